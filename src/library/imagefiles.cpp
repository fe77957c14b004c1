/*
 * Gathers the picture files below a list of paths and records every path it passes over, with the
 * reason. collectImageFiles makes one FileCollector and feeds it each path through addPath. Files
 * named directly are checked one by one. Named folders are walked recursively by addFolder on raw
 * name bytes. The result in found and the set of visited folders are shared across all paths, so a
 * folder reached twice is searched only once. The data directory is left out at any depth.
 */
#include "imagefiles.h"

#include "base/filereasons.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QUtf8StringView>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldra {

namespace {

// Turns an errno value into readable text through strerror and reasonClause, so it must be called
// before another system call can change errno.
QString reasonText(int error)
{
    return reasonClause(QString::fromLocal8Bit(std::strerror(error)));
}

// Walks the folders with the system's own calls on the names' bytes: the
// toolkit would give a name that is not UTF-8 with replacement characters,
// and then neither find it nor say so.
class FileCollector
{
public:
    // The trailing slash makes the later prefix test match only the data directory and what is
    // below it. For example, "/d/.veldra" becomes "/d/.veldra/", which "/d/.veldra2/a.png" does
    // not start with.
    explicit FileCollector(const QString& dataDirectory)
        : m_dataPath(dataDirectory + QLatin1Char('/'))
    {
        // Extensions are stored in lower case, so "PHOTO.JPG" matches a reader format "jpg".
        const QList<QByteArray> formats = QImageReader::supportedImageFormats();
        for (const QByteArray& format : formats)
            m_extensions.insert(QString::fromLatin1(format).toLower());
    }

    void addPath(const QString& path)
    {
        const QFileInfo info(path);
        // isDir follows links. The access test needs both read permission, to list the folder, and
        // search permission, to stat its entries.
        if (info.isDir()) {
            const QByteArray folder = QFile::encodeName(info.absoluteFilePath());
            // A folder the caller named is always reported.
            if (::access(folder.constData(), R_OK | X_OK) != 0) {
                found.missing.append({ path, reasonText(errno) });
                return;
            }
            QStringList files;
            addFolder(folder, files);
            // Sorts all pictures found under this one named folder together, while results from
            // different named paths stay in the order the caller gave them.
            files.sort();
            found.files << files;
        } else if (info.isFile()) {
            // An empty reason is taken to mean the file is readable.
            if (const QString reason = unreadableReason(path); !reason.isEmpty())
                found.missing.append({ path, reason });
            else
                found.files << info.absoluteFilePath();
        } else {
            // The path is neither a folder nor a regular file, for instance because it does not
            // exist, so it is reported as missing with whatever reason unreadableReason gives.
            found.missing.append({ path, unreadableReason(path) });
        }
    }

    ImageFiles found;

private:
    bool isPicture(const QByteArray& name) const
    {
        // A name must have a dot after its first byte. "a.tar.PNG" is tested with "png", and a
        // name with no dot is never a picture.
        const qsizetype dot = name.lastIndexOf('.');
        return dot > 0 && m_extensions.contains(QString::fromLatin1(name.mid(dot + 1)).toLower());
    }

    void addFolder(const QByteArray& folder, QStringList& files)
    {
        struct stat status;
        // stat follows links, so the key identifies the target folder by device and inode. When
        // stat fails, nothing is recorded and opendir decides.
        if (::stat(folder.constData(), &status) == 0) {
            const auto key = std::make_pair(status.st_dev, status.st_ino);
            // A link back up the tree would lead round in circles.
            if (m_visited.contains(key))
                return;
            m_visited.insert(key);
        }
        DIR* directory = ::opendir(folder.constData());
        if (!directory) {
            found.skipped.append({ QFile::decodeName(folder), reasonText(errno) });
            return;
        }
        QList<QByteArray> names;
        while (const dirent* entry = ::readdir(directory)) {
            const QByteArray name(entry->d_name);
            // Skips "." and ".." as well as hidden names.
            if (!name.startsWith('.'))
                names << name;
        }
        ::closedir(directory);
        // Byte order, so the walk order does not depend on readdir.
        std::sort(names.begin(), names.end());
        for (const QByteArray& name : std::as_const(names)) {
            const QByteArray path = folder + '/' + name;
            struct stat entry;
            if (::stat(path.constData(), &entry) != 0)
                continue; // a dangling link, or gone meanwhile
            const bool isFolder = S_ISDIR(entry.st_mode);
            // Only folders and picture-named regular files go on, so a non-UTF-8 name is reported
            // only if it would have been indexed.
            if (!isFolder && (!S_ISREG(entry.st_mode) || !isPicture(name)))
                continue;
            if (!QUtf8StringView(name).isValidUtf8()) {
                found.skipped.append({ QString::fromUtf8(path),
                    QStringLiteral("the name is not valid UTF-8; rename it to index it") });
                continue;
            }
            const QString file = QFile::decodeName(path);
            // The second test catches the data directory itself, whose path lacks the trailing
            // slash.
            if (file.startsWith(m_dataPath) || file + QLatin1Char('/') == m_dataPath)
                continue;
            if (isFolder) {
                addFolder(path, files);
            } else if (::access(path.constData(), R_OK) != 0) {
                found.skipped.append({ file, reasonText(errno) });
            } else {
                files << file;
            }
        }
    }

    QString m_dataPath;
    QSet<QString> m_extensions;
    // Device and inode pairs of folders already walked during this collection.
    QSet<std::pair<dev_t, ino_t>> m_visited;
};

} // namespace

ImageFiles collectImageFiles(const QStringList& paths, const QString& dataDirectory)
{
    FileCollector collector(dataDirectory);
    for (const QString& path : paths)
        collector.addPath(path);
    // Keeps the first occurrence, so a file named directly and also found inside a named folder
    // appears once, at its first place.
    collector.found.files.removeDuplicates();
    return collector.found;
}

} // namespace veldra
