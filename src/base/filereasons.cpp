#include "filereasons.h"

#include <QFile>
#include <QFileInfo>

namespace veldra {

QString unreadableReason(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        // The toolkit reads names that are not UTF-8 with replacement
        // characters, so such a file cannot be found under the name it got.
        if (path.contains(QChar::ReplacementCharacter))
            return QStringLiteral("the file name is not valid UTF-8; rename it to use it");
        if (info.isSymLink())
            return QStringLiteral("a link to a file that does not exist");
        return QStringLiteral("no such file");
    }
    if (info.isDir())
        return QStringLiteral("it is a folder");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return reasonClause(file.errorString());
    return QString();
}

QString reasonClause(QString message)
{
    if (!message.isEmpty())
        message[0] = message.at(0).toLower();
    return message;
}

} // namespace veldra
