#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace veldra {

// A path that was not taken, and why.
struct PassedOver
{
    QString path;
    QString reason;
};

// What collectImageFiles found.
struct ImageFiles
{
    QStringList files; // absolute paths without repeats
    QList<PassedOver> missing; // named by the caller and not readable
    QList<PassedOver> skipped; // found inside a folder and not readable
};

// The pictures below the given paths: files as they are, folders searched
// through (hidden names left out, each named folder's pictures in name order,
// links followed but never round in circles). The data directory is left
// out: its thumbnails are not the user's pictures. Names are read as bytes,
// so a name that is not UTF-8 is reported rather than lost.
ImageFiles collectImageFiles(const QStringList& paths, const QString& dataDirectory);

// Why the file at path cannot be opened for reading ("no such file",
// "permission denied", ...); empty when it can.
QString unreadableReason(const QString& path);

// A system or toolkit message as the clause after "cannot read PATH: ":
// its first letter in lower case.
QString reasonClause(QString message);

} // namespace veldra
