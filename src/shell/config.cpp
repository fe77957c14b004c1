#include "config.h"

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

QString Config::dataPath() const
{
    QMutexLocker locker(&m_mutex);
    if (m_dataPath.isEmpty())
        m_dataPath = chooseDataPath(qEnvironmentVariable("LUMERAX_DATA_DIR"),
            QCoreApplication::applicationDirPath(),
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    return m_dataPath;
}

void Config::setDataPath(const QString& path)
{
    const QString chosen = chooseDataPath(path, QString(), QString());
    QMutexLocker locker(&m_mutex);
    m_dataPath = chosen;
}

LibrarySettings Config::librarySettings() const
{
    QSettings settings(dataPath() + QLatin1String("/config.ini"), QSettings::IniFormat);
    LibrarySettings library;
    library.dataPath = dataPath();
    settings.beginGroup(QLatin1String(settingsGroup));
    library.thumbnails = settings.value(QStringLiteral("Thumbnails"), false).toBool();
    library.thumbnailSize
        = settings.value(QStringLiteral("ThumbnailSize"), defaultThumbnailSize).toInt();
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
    QSettings settings(dataPath() + QLatin1String("/config.ini"), QSettings::IniFormat);
    settings.beginGroup(group);
    const QVariant result = settings.value(key, defaultValue);
    settings.endGroup();
    return result;
}

void Config::setValue(const QString& group, const QString& key, const QVariant& value) const
{
    QSettings settings(dataPath() + QLatin1String("/config.ini"), QSettings::IniFormat);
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
