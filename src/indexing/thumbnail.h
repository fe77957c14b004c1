#pragma once

#include "base/thumbnailname.h"

#include <QImage>
#include <QString>

namespace veldra {

// The thumbnail's file content: the image scaled into a size x size box and
// encoded as the thumbnail name's extension asks. Empty for a null image.
QByteArray encodeThumbnail(const QString& path, const QImage& image, int size);

// Writes a thumbnail file so that it appears complete or not at all.
bool writeThumbnail(const QString& file, const QByteArray& bytes);

// Writes the thumbnail of path into the data directory, scaled into a size x
// size box, and returns its full path. The given image is used as it is;
// without one the file is decoded upright. The file appears complete or not
// at all.
QString makeThumbnail(
    const QString& dataPath, int size, const QString& path, const QImage* image = nullptr);

} // namespace veldra
