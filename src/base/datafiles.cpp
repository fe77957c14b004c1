/*
 * Picks a data folder: the one beside the executable if it exists, otherwise the installed one
 * reached through a relative path, otherwise the one beside the executable anyway, so that callers
 * still have a path to report.
 */
#include "datafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef LUMERAX_DATA_FROM_BINDIR
#define LUMERAX_DATA_FROM_BINDIR "../share/lumerax"
#endif

namespace veldra {

QString bundledDataPath(const QString& name, const QString& applicationDir)
{
    const QString beside = QDir::cleanPath(applicationDir + QLatin1Char('/') + name);
    if (QFileInfo(beside).isDir())
        return beside;
    // Going relative to the executable keeps a moved prefix working; cleanPath folds away the '..'
    // steps.
    const QString installed = QDir::cleanPath(applicationDir + QLatin1Char('/')
        + QLatin1String(LUMERAX_DATA_FROM_BINDIR) + QLatin1Char('/') + name);
    if (QFileInfo(installed).isDir())
        return installed;
    return beside;
}

QString bundledDataPath(const QString& name)
{
    return bundledDataPath(name, QCoreApplication::applicationDirPath());
}

} // namespace veldra
