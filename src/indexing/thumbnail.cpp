#include "thumbnail.h"

#include "imageloader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace veldra {

namespace {

// Averages blocks of factor x factor pixels (fewer at the right and bottom
// edges) of a 32-bit image whose four channels average independently. Sums
// of two channels share a word in 16-bit halves: factor <= 16 keeps them
// apart.
QImage boxReduced(const QImage& image, int factor)
{
    const int w = image.width();
    const int h = image.height();
    const int reducedWidth = (w + factor - 1) / factor;
    const int reducedHeight = (h + factor - 1) / factor;
    QImage out(reducedWidth, reducedHeight, image.format());
    if (out.isNull())
        return out;
    out.setColorSpace(image.colorSpace());
    std::vector<uint32_t> blueRed(w), greenAlpha(w);
    for (int oy = 0; oy < reducedHeight; ++oy) {
        const int top = oy * factor;
        const int rows = std::min(factor, h - top);
        std::fill(blueRed.begin(), blueRed.end(), 0);
        std::fill(greenAlpha.begin(), greenAlpha.end(), 0);
        for (int y = top; y < top + rows; ++y) {
            const uint32_t* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                blueRed[x] += line[x] & 0x00ff00ffu;
                greenAlpha[x] += (line[x] >> 8) & 0x00ff00ffu;
            }
        }
        uint32_t* outLine = reinterpret_cast<uint32_t*>(out.scanLine(oy));
        for (int ox = 0; ox < reducedWidth; ++ox) {
            const int left = ox * factor;
            const int end = left + std::min(factor, w - left);
            uint32_t br = 0, ga = 0;
            for (int x = left; x < end; ++x) {
                br += blueRed[x];
                ga += greenAlpha[x];
            }
            const uint32_t count = uint32_t(rows * (end - left));
            const auto average = [&](uint32_t sum) { return (sum + count / 2) / count; };
            outLine[ox] = average(ga >> 16) << 24 | average(br >> 16) << 16
                | average(ga & 0xffff) << 8 | average(br & 0xffff);
        }
    }
    return out;
}

// The image scaled smoothly into a size x size box, keeping its aspect ratio.
// A large picture is first reduced by whole blocks to no less than twice the
// thumbnail: the toolkit's smooth scaling of the rest looks the same, at a
// fraction of the work.
QImage scaledIntoBox(const QImage& image, int size)
{
    QSize target = image.size().scaled(size, size, Qt::KeepAspectRatio);
    target = QSize(std::max(target.width(), 1), std::max(target.height(), 1));
    const QImage::Format format = image.format();
    const bool averagable
        = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
    const int factor = std::min(
        { image.width() / (2 * target.width()), image.height() / (2 * target.height()), 16 });
    if (!averagable || factor < 2)
        return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return boxReduced(image, factor)
        .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray encodeAs(const QString& name, const QImage& image, int size)
{
    const QImage scaled = scaledIntoBox(image, size);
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

QByteArray encodeThumbnail(const QString& path, const QImage& image, int size)
{
    return encodeAs(thumbnailName(path), image, size);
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
        thumbnailFile, encodeAs(QFileInfo(thumbnailFile).fileName(), image, size), error);
}

QString makeThumbnail(const QString& dataPath, int size, const QString& path, const QImage* image)
{
    const QString file = thumbnailPath(dataPath, path);
    writeThumbnail(file, encodeThumbnail(path, image ? *image : loadImage(path), size));
    return file;
}

} // namespace veldra
