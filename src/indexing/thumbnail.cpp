#include "thumbnail.h"

#include "imageloader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace veldra {

namespace {

// The thumbnail's size: the image's scaled into the box, as QImage::scaled
// makes it.
QSize boxSize(const QImage& image, int size)
{
    const QSize target = image.size().scaled(size, size, Qt::KeepAspectRatio);
    return QSize(std::max(target.width(), 1), std::max(target.height(), 1));
}

QImage scaledIntoBox(const QImage& image, int size, const QImage& reduced)
{
    if (!reduced.isNull())
        return reduced.scaled(
            boxSize(image, size), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ThumbnailReducer reducer(image, size);
    if (!reducer.active())
        return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < image.height(); ++y)
        reducer.addRow(image.constScanLine(y));
    return scaledIntoBox(image, size, reducer.reduced());
}

QByteArray encodeAs(const QString& name, const QImage& image, int size, const QImage& reduced)
{
    const QImage scaled = scaledIntoBox(image, size, reduced);
    if (scaled.isNull())
        return QByteArray();

    // Extensions Qt cannot write (such as "GIF") keep their name but hold PNG
    // data; readers go by content.
    QByteArray format = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower().toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = "png";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, format.constData()))
        return QByteArray();
    return bytes;
}

} // namespace

// Sums of two channels share a word in 16-bit halves: blocks of at most
// 16 x 16 pixels keep them apart. Premultiplied or opaque pixels average
// channel by channel.
ThumbnailReducer::ThumbnailReducer(const QImage& image, int size)
    : m_width(image.width())
    , m_height(image.height())
{
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return;
    const QSize target = boxSize(image, size);
    m_factor = std::min({ m_width / (2 * target.width()), m_height / (2 * target.height()), 16 });
    if (m_factor < 2)
        return;
    m_out
        = QImage((m_width + m_factor - 1) / m_factor, (m_height + m_factor - 1) / m_factor, format);
    if (m_out.isNull()) {
        m_factor = 1;
        return;
    }
    m_out.setColorSpace(image.colorSpace());
    m_blueRed.assign(size_t(m_width), 0);
    m_greenAlpha.assign(size_t(m_width), 0);
}

void ThumbnailReducer::addRow(const uchar* bytes)
{
    if (!active() || m_row >= m_height)
        return;
    const int w = m_width;
    const uint32_t* line = reinterpret_cast<const uint32_t*>(bytes);
    uint32_t* blueRed = m_blueRed.data();
    uint32_t* greenAlpha = m_greenAlpha.data();
    // Written in vectors: the optimiser leaves this loop scalar at -O2.
    typedef uint32_t Words __attribute__((vector_size(16)));
    constexpr int lanes = 4;
    int x = 0;
    for (; x + lanes <= w; x += lanes) {
        Words pixels, br, ga;
        std::memcpy(&pixels, line + x, sizeof pixels);
        std::memcpy(&br, blueRed + x, sizeof br);
        std::memcpy(&ga, greenAlpha + x, sizeof ga);
        br += pixels & 0x00ff00ffu;
        ga += (pixels >> 8) & 0x00ff00ffu;
        std::memcpy(blueRed + x, &br, sizeof br);
        std::memcpy(greenAlpha + x, &ga, sizeof ga);
    }
    for (; x < w; ++x) {
        blueRed[x] += line[x] & 0x00ff00ffu;
        greenAlpha[x] += (line[x] >> 8) & 0x00ff00ffu;
    }
    ++m_row;
    if (m_row % m_factor != 0 && m_row != m_height)
        return;

    // A block row is complete (the last may be lower).
    const int factor = m_factor;
    const int rows = (m_row - 1) % factor + 1;
    uint32_t* out = reinterpret_cast<uint32_t*>(m_out.scanLine((m_row - 1) / factor));
    const uint32_t blockCount = uint32_t(rows * factor);
    const uint64_t blockReciprocal = (uint64_t(1) << 32) / blockCount + 1;
    for (int ox = 0, left = 0; left < w; ++ox, left += factor) {
        const int end = std::min(left + factor, w);
        uint32_t br = 0, ga = 0;
        for (int x = left; x < end; ++x) {
            br += blueRed[x];
            ga += greenAlpha[x];
        }
        // (sum + count / 2) / count by a reciprocal: exact for every sum of
        // up to count 8-bit values and count up to 256.
        const uint32_t count = uint32_t(rows * (end - left));
        const uint64_t reciprocal
            = count == blockCount ? blockReciprocal : (uint64_t(1) << 32) / count + 1;
        const auto average
            = [&](uint32_t sum) { return uint32_t(((sum + count / 2) * reciprocal) >> 32); };
        out[ox] = average(ga >> 16) << 24 | average(br >> 16) << 16 | average(ga & 0xffff) << 8
            | average(br & 0xffff);
    }
    std::fill(m_blueRed.begin(), m_blueRed.end(), 0);
    std::fill(m_greenAlpha.begin(), m_greenAlpha.end(), 0);
}

QByteArray encodeThumbnail(
    const QString& path, const QImage& image, int size, const QImage& reduced)
{
    return encodeAs(thumbnailName(path), image, size, reduced);
}

bool writeThumbnail(const QString& file, const QByteArray& bytes, QString* error)
{
    // Written aside and renamed into place, so a concurrent writer of the same
    // thumbnail or a crash never leaves half a file.
    QSaveFile out(file);
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (bytes.isEmpty())
        return fail(QStringLiteral("the thumbnail could not be encoded"));
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    if (out.write(bytes) != bytes.size() || !out.commit())
        return fail(out.errorString());
    return true;
}

bool rebuildThumbnail(const QString& thumbnailFile, const QString& sourcePath, int size,
    qint64 maxPixels, QString* error)
{
    const QImage image = loadImage(sourcePath, error, maxPixels);
    if (image.isNull())
        return false;
    // The name decides the format, whichever rule made it.
    return writeThumbnail(
        thumbnailFile, encodeAs(QFileInfo(thumbnailFile).fileName(), image, size, QImage()), error);
}

QString makeThumbnail(const QString& dataPath, int size, const QString& path, const QImage* image)
{
    const QString file = thumbnailPath(dataPath, path);
    writeThumbnail(file, encodeThumbnail(path, image ? *image : loadImage(path), size));
    return file;
}

} // namespace veldra
