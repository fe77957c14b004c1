#pragma once

#include "base/librarysettings.h"

#include <QMutex>
#include <QString>
#include <QVariant>

namespace veldra {

// Identity shared by the application and the command-line tool; it also
// decides where the native settings store and the per-user data live.
inline constexpr auto applicationName = "LUMERAX Image Processing";
inline constexpr auto applicationVersion = "2.0";
inline constexpr auto organizationName = "VELDRA Technologies GmbH";
inline constexpr auto organizationDomain = "lumerax.org";

void setApplicationIdentity();

// Qt global colour number of the thumbnail views' background (2 black, 3 white)
// until the user picks one.
inline constexpr int defaultBackgroundColor = 2;

// The settings file "config.ini" in the data directory. Every call opens the
// file anew, so values written by another thread or process are seen; only
// the data directory is chosen once.
class Config
{
public:
    static Config* instance();

    // The data directory (settings file, index database, thumbnails), chosen
    // and created on first use.
    QString dataPath() const;
    // Uses another data directory from now on (created when missing), as
    // the command line's --data-dir asks.
    void setDataPath(const QString& path);

    // The index settings as the settings file holds them, in this data directory.
    LibrarySettings librarySettings() const;

    QVariant value(
        const QString& group, const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& group, const QString& key, const QVariant& value) const;

    // The choice behind dataPath(), with its inputs made explicit: an override
    // (LUMERAX_DATA_DIR) wins; otherwise "thumbs" in the application directory,
    // then in the per-user data location, then the temporary directory.
    static QString chooseDataPath(
        const QString& overridePath, const QString& applicationDir, const QString& userDataDir);

private:
    Config() = default;

    mutable QMutex m_mutex;
    mutable QString m_dataPath;
};

} // namespace veldra
