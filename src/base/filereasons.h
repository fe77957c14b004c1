#pragma once

#include <QString>

namespace veldra {

// Why the file at path cannot be opened for reading ("no such file",
// "permission denied", ...); empty when it can.
QString unreadableReason(const QString& path);

// A system or toolkit message as the clause after "cannot read PATH: ":
// its first letter in lower case.
QString reasonClause(QString message);

} // namespace veldra
