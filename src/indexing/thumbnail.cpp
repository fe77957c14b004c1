#include "thumbnail.h"

#include "imageloader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace veldra {

namespace {

QByteArray encodeAs(const QString& name, const QImage& image, int size)
{
    const QImage scaled = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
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
