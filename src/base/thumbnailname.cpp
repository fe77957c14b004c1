#include "thumbnailname.h"

#include <QCryptographicHash>

namespace veldra {

QString thumbnailName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    QString stem;
    QString extension;
    if (dot > slash) {
        stem = path.left(dot);
        extension = path.mid(dot + 1);
        if (extension == QLatin1String("gif"))
            extension = QStringLiteral("png");
    } else {
        stem = path + QLatin1Char('/');
        extension = QStringLiteral("png");
    }
    const QByteArray digest = QCryptographicHash::hash(stem.toLatin1(), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex()) + QLatin1Char('.') + extension;
}

QString thumbnailPath(const QString& dataPath, const QString& path)
{
    return dataPath + QLatin1Char('/') + thumbnailName(path);
}

} // namespace veldra
