#include "imagefiles.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>

namespace veldra {

QStringList collectImageFiles(
    const QStringList& paths, const QString& dataDirectory, QStringList& missing)
{
    QStringList filters;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QByteArray& format : formats)
        filters << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString dataPath = dataDirectory + QLatin1Char('/');

    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QStringList found;
            QDirIterator it(info.absoluteFilePath(), filters, QDir::Files | QDir::Readable,
                QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
            while (it.hasNext()) {
                const QString file = it.next();
                if (!file.startsWith(dataPath))
                    found << file;
            }
            found.sort();
            files << found;
        } else if (info.isFile()) {
            files << info.absoluteFilePath();
        } else {
            missing << path;
        }
    }
    files.removeDuplicates();
    return files;
}

} // namespace veldra
