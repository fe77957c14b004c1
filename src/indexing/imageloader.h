#pragma once

#include "base/librarysettings.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace veldra {

struct ExifInfo
{
    int orientation = 0; // tag 0x0112, 0 when absent or outside 0..8
    bool found = false; // an APP1 segment starting with "Exif" was found
};

// Reads the orientation from the first APP1 "Exif" segment of a file.
ExifInfo readExif(const QString& path);

// The same on the file's bytes. Never reads outside data, whatever the
// segment's lengths and offsets claim.
ExifInfo readExif(QByteArrayView data);

// False for a JPEG stream that ends before its end-of-image marker (a
// truncated file); true for complete ones and for anything not a JPEG.
bool isCompleteJpeg(QByteArrayView data);

// The size a JPEG's frame header declares; invalid for anything else.
QSize jpegSize(QByteArrayView data);

// The message for a picture refused by the pixel limit.
QString pixelLimitError(const QSize& size, qint64 maxPixels);

// Decodes a picture (trying every image plug-in if the content is not
// recognised) and turns it upright by its EXIF orientation. Null on failure,
// truncated JPEGs included, with the reason in error. Pictures whose header
// declares more than maxPixels pixels (0: no limit) are refused before
// anything is decoded.
QImage loadImage(
    const QString& path, QString* error = nullptr, qint64 maxPixels = defaultMaxImagePixels);

// Turns a decoded picture as an EXIF orientation asks, mirrored ones (2, 4,
// 5, 7) included, as QImageReader's automatic transformation does; other
// values leave it unchanged.
QImage applyOrientation(const QImage& image, int orientation);

} // namespace veldra
