/*
 * Derives a thumbnail's file name from a source path by hashing the whole path and keeping only a
 * short alphanumeric extension, then joins that name to a data directory.
 */
#include "thumbnailname.h"

#include <QCryptographicHash>

namespace veldra {

namespace {

bool isPlainExtension(QStringView extension)
{
    if (extension.isEmpty() || extension.size() > 8)
        return false;
    for (QChar c : extension) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

} // namespace

QString thumbnailName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    QString extension = QStringLiteral("png");
    // The dot must come after the last slash, so a dot in a directory name, as in "/a.b/c", gives
    // no extension; with no slash at all, lastIndexOf gives -1 and any dot counts.
    if (dot > slash) {
        const QStringView given = QStringView(path).mid(dot + 1);
        // A path ending in "." gives an empty extension, which keeps "png".
        if (isPlainExtension(given) && given != QLatin1String("gif"))
            extension = given.toString();
    }
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex()) + QLatin1Char('.') + extension;
}

QString thumbnailPath(const QString& dataPath, const QString& path)
{
    return dataPath + QLatin1Char('/') + thumbnailName(path);
}

} // namespace veldra
