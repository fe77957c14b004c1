#pragma once

#include "base/filereasons.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

namespace veldra::cli {

// Why a readable file did not decode: a truncated JPEG, or the decoder's word.
QString undecodableReason(const QString& path);

// The picture at path, upright by its EXIF orientation, or as stored. On
// failure prints the one-line error with its reason and returns a null image.
// Truncated JPEGs are refused either way.
enum class Orientation { Upright, AsStored };
QImage loadPhoto(const QString& path, Orientation orientation = Orientation::Upright);

// Writes the picture in the format its name asks for (PNG when given);
// on failure prints "cannot write PATH: reason" and returns false.
bool savePicture(const QImage& image, const QString& path, const char* format = nullptr);

// {"file":PATH,"width":W,"height":H,"KEY":[[x,y,w,h],...]} on one line, keys
// in this order.
void printRegionsJson(
    const QString& path, const QSize& size, const QString& key, const QVector<QRect>& regions);

// "PATH: W x H, N NOUNs" followed by one "x y width height" line per region.
void printRegions(
    const QString& path, const QSize& size, const QString& noun, const QVector<QRect>& regions);

} // namespace veldra::cli
