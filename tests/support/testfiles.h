#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace veldra::test {

// Writes bytes to path, replacing the file; false when that fails.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The bytes of the file, or none when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of the image encoded in format ("PNG", "JPEG", ...).
inline QByteArray imageBytes(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A small JPEG whose frame header claims side x side pixels.
inline QByteArray bombJpeg(int side = 15000)
{
    QByteArray bomb = imageBytes(QImage(16, 16, QImage::Format_RGB32), "JPEG");
    const qsizetype sof = bomb.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        return QByteArray();
    bomb[sof + 5] = bomb[sof + 7] = char(side >> 8);
    bomb[sof + 6] = bomb[sof + 8] = char(side & 0xFF);
    return bomb;
}

// Writes bytes under a name given as raw bytes (Qt cannot name non-UTF-8 ones).
inline bool writeRawName(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

} // namespace veldra::test
