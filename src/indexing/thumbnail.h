#pragma once

#include "base/thumbnailname.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace veldra {

// A large picture is reduced to the thumbnail in two steps: averages of whole
// blocks of pixels, down to no less than twice the thumbnail, then the
// toolkit's smooth scaling. The averages are gathered row by row, so that
// they can be taken while another pass holds the row in the caches.
class ThumbnailReducer
{
public:
    // Prepares the reduction of image into a size x size box; active() tells
    // whether the picture is large enough and in a format to be averaged.
    ThumbnailReducer(const QImage& image, int size);

    bool active() const { return m_factor > 1; }
    // The scan lines of the image, in order from the first.
    void addRow(const uchar* line);
    // The block averages once every row has been added, else null.
    QImage reduced() const { return m_row == m_height ? m_out : QImage(); }

private:
    int m_factor = 1;
    int m_width = 0;
    int m_height = 0;
    int m_row = 0;
    std::vector<uint32_t> m_blueRed, m_greenAlpha;
    QImage m_out;
};

// The thumbnail's file content: the image scaled into a size x size box and
// encoded as the thumbnail name's extension asks. Empty for a null image.
// reduced, if not null, holds the image's block averages (ThumbnailReducer).
QByteArray encodeThumbnail(
    const QString& path, const QImage& image, int size, const QImage& reduced = QImage());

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
