/*
 * Keeps one controller that owns the Library, built from the settings file's library settings, and
 * relays the library's indexing callbacks, received through the private IndexingObserver base, as
 * signals. setting and setSetting map a SettingId to keys in the settings file's two groups. A
 * changed database name is written and the library is reopened with fresh settings. analyze
 * reloads the settings before each batch. m_batch keeps the batch's file list, so per-file
 * reports, which arrive by position, can be signalled with the file name.
 */
#include "lumerax.h"

#include "config.h"
#include "library/library.h"

#include <algorithm>

namespace veldra {

namespace {

Lumerax* s_instance = nullptr;

const QString lumeraxGroup = QLatin1String(settingsGroup);
const QString databaseSettingsGroup = QLatin1String(databaseGroup);
const QString databaseKey = QStringLiteral("Database");

} // namespace

Lumerax* Lumerax::instance()
{
    // The constructor stores itself in s_instance, so the new object needs no holder here.
    if (!s_instance)
        new Lumerax(nullptr);
    return s_instance;
}

Lumerax::Lumerax(QObject* parent)
    : QObject(parent)
    , m_library(std::make_unique<Library>(
          Config::instance()->librarySettings(), static_cast<IndexingObserver*>(this)))
{
    // Set for any instance, including one built with a parent outside instance().
    s_instance = this;
}

Lumerax::~Lumerax()
{
    // The library waits for the files in flight before it goes.
    m_library.reset();
    // Only the current instance clears the pointer; an older one destroyed later leaves a newer
    // one in place.
    if (s_instance == this)
        s_instance = nullptr;
}

QVariant Lumerax::setting(int id) const
{
    Config* config = Config::instance();
    switch (id) {
    case ThumbnailSizeSetting:
        // With thumbnails off the size reads as an invalid QVariant, whatever size is stored.
        if (config->value(lumeraxGroup, QStringLiteral("Thumbnails"), false).toBool())
            return config->value(
                lumeraxGroup, QStringLiteral("ThumbnailSize"), defaultThumbnailSize);
        return QVariant();
    case SimilaritySetting:
        return config->value(lumeraxGroup, QStringLiteral("Similarity"), 0);
    case DatabaseSetting:
        return config->value(
            databaseSettingsGroup, databaseKey, QString::fromLatin1(defaultDatabase));
    default:
        return QVariant();
    }
}

void Lumerax::setSetting(int id, const QVariant& value)
{
    Config* config = Config::instance();
    const QString fallback = QString::fromLatin1(defaultDatabase);
    // Read before the switch, so both the database case and the reset compare against the name in
    // use.
    const QString database = config->value(databaseSettingsGroup, databaseKey, fallback).toString();
    switch (id) {
    case ThumbnailSizeSetting:
        config->setValue(lumeraxGroup, QStringLiteral("Thumbnails"), true);
        config->setValue(lumeraxGroup, QStringLiteral("ThumbnailSize"), value);
        break;
    case SimilaritySetting:
        config->setValue(lumeraxGroup, QStringLiteral("Similarity"), value);
        break;
    case DatabaseSetting:
        // The same name leaves the file and the open library as they are, with no reopen.
        if (value.toString() == database)
            break;
        config->setValue(databaseSettingsGroup, databaseKey, value);
        openDatabase();
        break;
    default:
        // Any id other than the three resets the settings: thumbnails off, similarity 0, and the
        // default database, which is reopened only when another one was set.
        config->setValue(lumeraxGroup, QStringLiteral("Thumbnails"), false);
        config->setValue(lumeraxGroup, QStringLiteral("Similarity"), 0);
        if (database != fallback) {
            config->setValue(databaseSettingsGroup, databaseKey, fallback);
            openDatabase();
        }
        break;
    }
}

void Lumerax::openDatabase()
{
    // The library is given the settings as now written before it opens, so a new database name
    // reaches it.
    m_library->setSettings(Config::instance()->librarySettings());
    m_library->open();
}

void Lumerax::analyze(const QStringList& files)
{
    // Thumbnail settings written since the last batch apply to this one.
    m_library->setSettings(Config::instance()->librarySettings());
    m_library->index(files);
}

void Lumerax::cancelIndexing()
{
    m_library->cancelIndexing();
}

bool Lumerax::isIndexing() const
{
    return m_library->isIndexing();
}

QFuture<int> Lumerax::indexingFuture() const
{
    return m_library->indexingFuture();
}

void Lumerax::indexingStarted(const QStringList& files)
{
    m_batch = files;
    Q_EMIT indexStarted();
}

void Lumerax::progressRange(int minimum, int maximum)
{
    Q_EMIT progressRangeChanged(minimum, maximum);
}

void Lumerax::progress(int done)
{
    Q_EMIT progressValueChanged(done);
}

void Lumerax::fileIndexed(int position, int result)
{
    // value() gives an empty file name for a position outside the batch instead of failing.
    Q_EMIT fileFinished(m_batch.value(position), result);
}

void Lumerax::indexingFinished()
{
    Q_EMIT indexFinished();
}

QMap<QString, QStringList> Lumerax::listAll(QString* error) const
{
    return m_library->listAll(error);
}

QString Lumerax::sourceImagePath(const QString& thumbnail) const
{
    return m_library->sourceImagePath(thumbnail);
}

QStringList Lumerax::moveImages(const QString& folder, int position, const QStringList& thumbnails,
    QList<MoveFailure>* failures)
{
    return m_library->moveImages(folder, position, thumbnails, failures);
}

QStringList Lumerax::removeImages(const QStringList& thumbnails)
{
    return m_library->removeImages(thumbnails);
}

} // namespace veldra
