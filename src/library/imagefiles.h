#pragma once

#include <QString>
#include <QStringList>

namespace veldra {

// The readable pictures below the given paths (files as they are, folders
// searched through, each folder's pictures in name order), as absolute paths
// without repeats. The data directory is left out: its thumbnails are not the
// user's pictures. Paths that name nothing are added to missing.
QStringList collectImageFiles(
    const QStringList& paths, const QString& dataDirectory, QStringList& missing);

} // namespace veldra
