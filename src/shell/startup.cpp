/*
 * Start-up helpers shared by the programs. startLibrary writes the thumbnail and database settings
 * through the controller and opens its library. commandLinePaths and the hand-over pair turn
 * arguments into absolute paths and carry them, one per line, to another instance. The
 * sample-picture helpers place and copy files beside the data directory, and indexPaths feeds
 * paths to the controller's indexing.
 */
#include "startup.h"

#include "base/librarysettings.h"
#include "library/imagefiles.h"
#include "library/library.h"
#include "lumerax.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace veldra {

Library& startLibrary(const QString& database)
{
    Lumerax* controller = Lumerax::instance();
    controller->setSetting(ThumbnailSizeSetting, defaultThumbnailSize);
    controller->setSetting(
        DatabaseSetting, database.isEmpty() ? QString::fromLatin1(defaultDatabase) : database);
    // Opened here whatever setSetting did, so the library is opened even when the database name
    // was already the stored one.
    controller->openDatabase();
    return controller->library();
}

QStringList commandLinePaths(const QStringList& arguments, const QString& workingDir)
{
    const QDir base(workingDir);
    QStringList paths;
    // Starts at 1 because the first argument is the program path.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-'))
            || argument.startsWith(QLatin1String("www")))
            continue;
        QString path = argument;
        if (argument.startsWith(QLatin1String("file:"))) {
            path = QUrl(argument).toLocalFile();
            if (path.isEmpty())
                continue;
        }
        // For example, "pics/../x.jpg" against "/home/u" gives "/home/u/x.jpg".
        paths << QDir::cleanPath(base.absoluteFilePath(path));
    }
    return paths;
}

QString handOverMessage(const QString& webAddress, const QStringList& paths)
{
    QString message = webAddress;
    for (const QString& path : paths) {
        if (!path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r')))
            message += QLatin1Char('\n') + path;
    }
    return message;
}

QStringList handedOverPaths(const QString& message)
{
    QStringList lines = message.split(QLatin1Char('\n'));
    // The first line is the web address and is dropped. Empty lines are dropped too, so an empty
    // message or one holding only a web address yields no paths.
    lines.removeFirst();
    lines.removeAll(QString());
    return lines;
}

QString samplePicturesCopyPath(const QString& dataPath)
{
    // Takes the data path's parent: "/d/thumbs" gives "/d/Sample pictures".
    return QFileInfo(dataPath).absolutePath() + QLatin1String("/Sample pictures");
}

bool copySamplePictures(const QString& source, const QString& destination)
{
    const QDir from(source);
    if (!from.exists() || !QDir().mkpath(destination))
        return false;
    bool complete = true;
    QDirIterator it(source, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = destination + QLatin1Char('/') + from.relativeFilePath(file);
        // Files already present are kept and do not make the result incomplete.
        if (QFileInfo::exists(target))
            continue;
        // A failed copy marks the result incomplete, but the remaining files are still tried.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target)) {
            complete = false;
            continue;
        }
        // Copies of read-only installed files stay the user's to move.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return complete;
}

QStringList indexPaths(const QStringList& paths)
{
    QStringList missing;
    if (paths.isEmpty())
        return missing;
    Lumerax* controller = Lumerax::instance();
    // The library's data path is passed to collectImageFiles along with the paths.
    const ImageFiles found = collectImageFiles(paths, controller->library().dataPath());
    for (const PassedOver& path : found.missing)
        missing << path.path;
    if (!found.files.isEmpty())
        controller->analyze(found.files);
    return missing;
}

} // namespace veldra
