#pragma once

#include "base/filereasons.h" // unreadableReason, reasonClause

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

} // namespace veldra
