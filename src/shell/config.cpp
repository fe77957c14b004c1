#include "config.h"

#include "base/datafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace veldra {

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(applicationVersion));
    QCoreApplication::setOrganizationName(QString::fromLatin1(organizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(organizationDomain));
}

bool takeOverSettings(const QSettings& from, QSettings& to)
{
    if (!to.allKeys().isEmpty())
        return false;
    const QStringList keys = from.allKeys();
    for (const QString& key : keys)
        to.setValue(key, from.value(key));
    to.sync();
    return !keys.isEmpty();
}

static QString userDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void takeOverLegacyStores()
{
    const QString application = QCoreApplication::applicationName();
    const QSettings legacy(QString::fromLatin1(legacyOrganizationName), application);
    QSettings current;
    takeOverSettings(legacy, current);

    // The per-user data directory moves along with its index and thumbnails
    // unless the new place is in use already. A rename within one file system
    // either happens whole or not at all, so nothing is lost either way.
    const QString newData = userDataLocation();
    // Cleaned before use: the new organisation's folder need not exist yet.
    const QString oldData
        = QDir::cleanPath(QFileInfo(newData).absolutePath() + QLatin1String("/../")
            + QString::fromLatin1(legacyOrganizationName) + QLatin1Char('/') + application);
    if (!QFileInfo::exists(newData) && QFileInfo(oldData).isDir()) {
        QDir().mkpath(QFileInfo(newData).absolutePath());
        QDir().rename(oldData, newData);
    }
}

Config* Config::instance()
{
    static Config* config = new Config;
    return config;
}

static bool makeWritableDirectory(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

QString Config::chooseDataPath(
    const QString& overridePath, const QString& applicationDir, const QString& userDataDir)
{
    if (!overridePath.isEmpty()) {
        QDir().mkpath(overridePath);
        return QDir(overridePath).absolutePath();
    }
    // A system-wide installation cannot write beside its executable; the
    // per-user location keeps the index across reboots, the temporary
    // directory does not and is only the last resort.
    for (const QString& base : { applicationDir, userDataDir }) {
        if (base.isEmpty())
            continue;
        const QString candidate = base + QLatin1String("/thumbs");
        if (makeWritableDirectory(candidate))
            return QDir(candidate).absolutePath();
    }
    return QDir::tempPath();
}

QString Config::chooseSettingsFile(
    const QString& dataPath, const QString& userDataDir, const QString& userConfigDir)
{
    const QString besideData = dataPath + QLatin1String("/config.ini");
    const bool userData
        = !userDataDir.isEmpty() && QDir(dataPath) == QDir(userDataDir + QLatin1String("/thumbs"));
    if (!userData || userConfigDir.isEmpty() || QFileInfo::exists(besideData))
        return besideData;
    QDir().mkpath(userConfigDir);
    return userConfigDir + QLatin1String("/config.ini");
}

void Config::choosePaths() const
{
    if (!m_dataPath.isEmpty())
        return;
    const QString userData = userDataLocation();
    // An installed program (its data under share/, not beside it) keeps no
    // data beside itself, even where it could (run as root), unless an
    // earlier version did so already.
    QString applicationDir = QCoreApplication::applicationDirPath();
    const bool installed = bundledDataPath(QStringLiteral("bpv"), applicationDir)
        != QDir::cleanPath(applicationDir + QLatin1String("/bpv"));
    if (installed && !QFileInfo(applicationDir + QLatin1String("/thumbs")).isDir())
        applicationDir.clear();
    m_dataPath = chooseDataPath(qEnvironmentVariable("LUMERAX_DATA_DIR"), applicationDir, userData);
    m_settingsFile = chooseSettingsFile(
        m_dataPath, userData, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString Config::dataPath() const
{
    QMutexLocker locker(&m_mutex);
    choosePaths();
    return m_dataPath;
}

QString Config::settingsFile() const
{
    QMutexLocker locker(&m_mutex);
    choosePaths();
    return m_settingsFile;
}

void Config::setDataPath(const QString& path)
{
    const QString chosen = chooseDataPath(path, QString(), QString());
    QMutexLocker locker(&m_mutex);
    m_dataPath = chosen;
    m_settingsFile = chosen + QLatin1String("/config.ini");
}

LibrarySettings Config::librarySettings() const
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    LibrarySettings library;
    library.dataPath = dataPath();
    settings.beginGroup(QLatin1String(settingsGroup));
    library.thumbnails = settings.value(QStringLiteral("Thumbnails"), false).toBool();
    library.thumbnailSize
        = settings.value(QStringLiteral("ThumbnailSize"), defaultThumbnailSize).toInt();
    // In megapixels; 0 lifts the limit.
    const double megapixels
        = settings.value(QStringLiteral("MaxImageMegapixels"), double(defaultMaxImagePixels) / 1e6)
              .toDouble();
    library.maxImagePixels = megapixels > 0 ? qRound64(megapixels * 1e6) : 0;
    settings.endGroup();
    settings.beginGroup(QLatin1String(databaseGroup));
    library.engine = settings.value(QStringLiteral("Engine"), library.engine).toString();
    library.databaseName
        = settings.value(QStringLiteral("Database"), library.databaseName).toString();
    ServerSettings& server = library.server;
    server.host = settings.value(QStringLiteral("Host"), server.host).toString();
    server.userName = settings.value(QStringLiteral("Username"), server.userName).toString();
    server.password = settings.value(QStringLiteral("Password"), server.password).toString();
    server.port = settings.value(QStringLiteral("Port"), server.port).toInt();
    server.socket = settings.value(QStringLiteral("Socket")).toString();
    settings.endGroup();
    return library;
}

QVariant Config::value(const QString& group, const QString& key, const QVariant& defaultValue) const
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.beginGroup(group);
    const QVariant result = settings.value(key, defaultValue);
    settings.endGroup();
    return result;
}

void Config::setValue(const QString& group, const QString& key, const QVariant& value) const
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.beginGroup(group);
    // Every program start sets the same values: rewriting the file each time
    // would only cost a synced write.
    const bool scalar = value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::Int
        || value.typeId() == QMetaType::QString;
    if (!scalar || !settings.contains(key) || settings.value(key).toString() != value.toString())
        settings.setValue(key, value);
    settings.endGroup();
}

} // namespace veldra
