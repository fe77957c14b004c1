#pragma once

#include "base/librarysettings.h"

#include <QMutex>
#include <QString>
#include <QVariant>

class QSettings;

namespace veldra {

// Identity shared by the application and the command-line tool; it also
// decides where the native settings store and the per-user data live, so the
// organisation name has no spaces. Texts name the company in full.
inline constexpr auto applicationName = "LUMERAX Image Processing";
inline constexpr auto applicationVersion = "2.0";
inline constexpr auto organizationName = "veldra";
inline constexpr auto organizationDomain = "lumerax.org";
inline constexpr auto companyName = "VELDRA Technologies GmbH";
// The organisation name of earlier versions, whose stores are taken over.
inline constexpr auto legacyOrganizationName = "VELDRA Technologies GmbH";

void setApplicationIdentity();

// Copies every key of from into to when to holds none yet, so settings kept
// under an earlier name are taken over once and later changes are not
// overwritten. True when something was copied.
bool takeOverSettings(const QSettings& from, QSettings& to);

// Takes the native settings store and the per-user data directory of the
// earlier organisation name over into the current ones (once; nothing is
// lost when the move cannot be made).
void takeOverLegacyStores();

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

    // The data directory (index database, thumbnails), chosen and created on
    // first use.
    QString dataPath() const;
    // The settings file "config.ini": in the data directory, except when the
    // data lives in the per-user data location, where it goes to the per-user
    // configuration location (unless the data directory holds one already).
    QString settingsFile() const;
    // Uses another data directory from now on (created when missing), as
    // the command line's --data-dir asks.
    void setDataPath(const QString& path);

    // The index settings as the settings file holds them, in this data directory.
    LibrarySettings librarySettings() const;

    QVariant value(
        const QString& group, const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& group, const QString& key, const QVariant& value) const;

    // The choice behind dataPath(), with its inputs made explicit: an override
    // (LUMERAX_DATA_DIR) wins; otherwise "thumbs" in the application directory
    // (not for an installed program), then in the per-user data location,
    // then the temporary directory.
    static QString chooseDataPath(
        const QString& overridePath, const QString& applicationDir, const QString& userDataDir);
    // Where the settings file of a data directory chosen as above lives.
    static QString chooseSettingsFile(
        const QString& dataPath, const QString& userDataDir, const QString& userConfigDir);

private:
    Config() = default;
    void choosePaths() const;

    mutable QMutex m_mutex;
    mutable QString m_dataPath;
    mutable QString m_settingsFile;
};

} // namespace veldra
