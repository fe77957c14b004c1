#pragma once

#include <QString>

namespace veldra {

// Name of the thumbnail of a source picture: the MD5 of the whole path's UTF-8
// bytes (extension included) as 32 hex digits, ".", the extension ("gif"
// becomes "png"). Hashing every byte keeps names unique per file whatever
// script the name is written in, and keeps "a.gif" apart from "a.png". An
// extension that is not a plain word of letters and digits, or none at all,
// gives "png", so no name carries separators, spaces or control characters.
//
// Indexes written by older builds hold names made by another rule: code that
// needs the thumbnail of an indexed file reads it from the file's row.
QString thumbnailName(const QString& path);

// Full path of that thumbnail in a data directory.
QString thumbnailPath(const QString& dataPath, const QString& path);

} // namespace veldra
