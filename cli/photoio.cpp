/*
 * Picture input and output shared by the imaging commands. loadPhoto checks that a file can be
 * read and fits the configured pixel limit before decoding it, and explains failed decodes through
 * undecodableReason. savePicture writes results, and two printers emit found regions as text or
 * JSON. Failures are printed through fail, so callers only test for a null image or false.
 */
#include "photoio.h"

#include "commandline.h"

#include "indexing/imageloader.h"
#include "shell/config.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>

namespace veldra::cli {

// Works from the cheapest explanation to the most specific: unreadable file, empty file, truncated
// JPEG, unknown format, then the decoder's own message. The last line is reached only when the
// data decodes here.
QString undecodableReason(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadableReason(path);
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return QStringLiteral("the file is empty");
    if (!isCompleteJpeg(data))
        return QStringLiteral("truncated JPEG: the file ends before the picture does");
    // Decoding from the bytes already read avoids opening the file a second time.
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    if (reader.format().isEmpty())
        return QStringLiteral("not a picture in a readable format");
    if (reader.read().isNull())
        return QStringLiteral("damaged %1 picture: %2")
            .arg(QString::fromLatin1(reader.format()).toUpper(), reader.errorString());
    return QStringLiteral("the picture could not be decoded");
}

QImage loadPhoto(const QString& path, Orientation orientation)
{
    // Checked first: the loader would try every image plug-in on a missing file.
    if (const QString reason = unreadableReason(path); !reason.isEmpty()) {
        fail(QStringLiteral("cannot read image %1: %2").arg(path, reason));
        return {};
    }
    // Refused on the header's word, before any pixel is decoded.
    const qint64 maxPixels = Config::instance()->librarySettings().maxImagePixels;
    QImageReader probe(path);
    // The size comes from the header alone; a file that no reader recognises gives an invalid
    // size, which skips the check and leaves the file to the decoder.
    const QSize declared = probe.canRead() ? probe.size() : QSize();
    // The product is taken in 64 bits, so 50000 x 50000 = 2.5e9 does not overflow; a maxPixels of
    // 0 or less turns the check off.
    if (maxPixels > 0 && declared.isValid()
        && qint64(declared.width()) * declared.height() > maxPixels) {
        fail(QStringLiteral("cannot read image %1: %2")
                 .arg(path, pixelLimitError(declared, maxPixels)));
        return {};
    }
    QImage image;
    if (orientation == Orientation::Upright) {
        // Upright passes the pixel limit to loadImage; AsStored decodes the raw bytes with QImage
        // and applies no EXIF turn.
        image = loadImage(path, nullptr, maxPixels);
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray data = file.readAll();
            // The decoder would fill the missing rest of a truncated JPEG with grey.
            if (isCompleteJpeg(data))
                image = QImage::fromData(data);
        }
    }
    if (image.isNull())
        fail(QStringLiteral("cannot read image %1: %2").arg(path, undecodableReason(path)));
    return image;
}

bool savePicture(const QImage& image, const QString& path, const char* format)
{
    QImageWriter writer(path, format);
    // A null format lets the writer choose by the file name's suffix.
    if (writer.write(image))
        return true;
    fail(QStringLiteral("cannot write %1: %2").arg(path, reasonClause(writer.errorString())));
    return false;
}

void printRegionsJson(
    const QString& path, const QSize& size, const QString& key, const QVector<QRect>& regions)
{
    QJsonArray boxes;
    // Each box is written as [x, y, width, height].
    for (const QRect& r : regions)
        boxes.append(QJsonArray { r.x(), r.y(), r.width(), r.height() });
    // Every value is written by QJsonDocument, so any file name stays valid JSON.
    out() << jsonObject({ { QStringLiteral("file"), jsonText(path) },
        { QStringLiteral("width"), jsonText(size.width()) },
        { QStringLiteral("height"), jsonText(size.height()) }, { key, jsonText(boxes) } })
          << Qt::endl;
}

void printRegions(
    const QString& path, const QSize& size, const QString& noun, const QVector<QRect>& regions)
{
    // One substitution for all: a "%1" in the file name stays as it is.
    out() << QStringLiteral("%1: %2 x %3, %4 %5%6")
                 .arg(path, QString::number(size.width()), QString::number(size.height()),
                     QString::number(regions.size()), noun,
                     regions.size() == 1 ? QString() : QStringLiteral("s"))
          << Qt::endl;
    // With zero regions only the header line is printed, for example "a.jpg: 640 x 480, 0 plates".
    for (const QRect& r : regions)
        out() << r.x() << ' ' << r.y() << ' ' << r.width() << ' ' << r.height() << Qt::endl;
}

} // namespace veldra::cli
