#include "thumbnail.h"

#include "imageloader.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>

namespace veldra {

QByteArray encodeThumbnail(const QString& path, const QImage& image, int size)
{
    const QImage scaled = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return QByteArray();

    // Extensions Qt cannot write (such as "GIF") keep their name but hold PNG
    // data; readers go by content.
    const QString name = thumbnailName(path);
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

bool writeThumbnail(const QString& file, const QByteArray& bytes)
{
    // Written aside and renamed into place, so a concurrent writer of the same
    // thumbnail or a crash never leaves half a file.
    QSaveFile out(file);
    if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly))
        return false;
    out.write(bytes);
    return out.commit();
}

QString makeThumbnail(const QString& dataPath, int size, const QString& path, const QImage* image)
{
    const QString file = thumbnailPath(dataPath, path);
    writeThumbnail(file, encodeThumbnail(path, image ? *image : loadImage(path), size));
    return file;
}

} // namespace veldra
