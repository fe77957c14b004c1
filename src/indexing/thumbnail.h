#pragma once

#include "base/thumbnailname.h"

#include <QImage>
#include <QString>

namespace veldra {

// The thumbnail's file content: the image scaled into a size x size box and
// encoded as the thumbnail name's extension asks. Empty for a null image.
QByteArray encodeThumbnail(const QString& path, const QImage& image, int size);

// Writes a thumbnail file so that it appears complete or not at all. On
// failure error receives the file system's message.
bool writeThumbnail(const QString& file, const QByteArray& bytes, QString* error = nullptr);

// Writes the thumbnail of path into the data directory, scaled into a size x
// size box, and returns its full path. The given image is used as it is;
// without one the file is decoded upright. The file appears complete or not
// at all.
QString makeThumbnail(
    const QString& dataPath, int size, const QString& path, const QImage* image = nullptr);

// Writes the thumbnail of an indexed picture again, under the name its row
// carries, from the source file. False, with the reason in error, when the
// source cannot be read or the file not written.
bool rebuildThumbnail(const QString& thumbnailFile, const QString& sourcePath, int size,
    qint64 maxPixels, QString* error = nullptr);

} // namespace veldra
