#pragma once

#include <QString>

namespace veldra {

// Name of the thumbnail of a source picture: the MD5 of the path without its
// extension as 32 hex digits, ".", the extension ("gif" becomes "png"). A file
// name without "." gets the extension "png" and the digest of the path
// followed by "/", which no path with an extension can produce.
QString thumbnailName(const QString& path);

// Full path of that thumbnail in a data directory.
QString thumbnailPath(const QString& dataPath, const QString& path);

} // namespace veldra
