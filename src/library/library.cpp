/*
 * Owns the index database, a private thread pool and a future watcher that drive indexing one
 * batch at a time. index maps indexImage over the batch's files on the pool, or queues the files
 * while a batch runs. The watcher's signals are relayed to the observer on the watcher's thread,
 * and batchFinished starts the next queued batch. Each batch has its own cancel flag and
 * failure-reason table, shared with the worker lambda by shared pointers. Listing, moving,
 * removing and searching call free functions on the database, and listings and search results get
 * their missing thumbnails rebuilt.
 */
#include "library.h"

#include "base/thumbnailname.h"
#include "indexing/indexer.h"
#include "indexingobserver.h"
#include "search/imagesearch.h"
#include "store/imagerecords.h"

#include "indexing/thumbnail.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>
#include <QtConcurrent>

namespace veldra {

// Written by pool threads under the mutex and read by failureReason. Entries are keyed by file
// path, so a file listed twice in one batch keeps only the last reason written.
struct Library::FailureReasons
{
    QMutex mutex;
    QHash<QString, QString> byFile;
};

Library::Library(const LibrarySettings& settings, IndexingObserver* observer)
    : m_settings(settings)
    , m_database(settings)
    , m_observer(observer)
    , m_pool(std::make_unique<QThreadPool>())
    , m_watcher(std::make_unique<QFutureWatcher<int>>())
{
    QFutureWatcher<int>* watcher = m_watcher.get();
    // The watcher is the context object, so these lambdas run on its thread and are disconnected
    // when the watcher is destroyed.
    QObject::connect(watcher, &QFutureWatcher<int>::finished, watcher, [this] { batchFinished(); });
    QObject::connect(watcher, &QFutureWatcher<int>::progressRangeChanged, watcher,
        [this](int minimum, int maximum) {
            if (m_observer)
                m_observer->progressRange(minimum, maximum);
        });
    QObject::connect(
        watcher, &QFutureWatcher<int>::progressValueChanged, watcher, [this](int done) {
            if (m_observer)
                m_observer->progress(done);
        });
    // resultsReadyAt gives the half-open range [begin, end) of indexes into the batch.
    QObject::connect(watcher, &QFutureWatcher<int>::resultsReadyAt, watcher,
        [this, watcher](int begin, int end) {
            if (!m_observer)
                return;
            for (int i = begin; i < end; ++i)
                m_observer->fileIndexed(i, watcher->resultAt(i));
        });
}

Library::~Library()
{
    // Workers hold a raw pointer to m_database, so pending work is cancelled and every worker is
    // awaited here, before the members are destroyed.
    cancelIndexing();
    if (m_watcher->isRunning()) {
        m_watcher->cancel();
        m_watcher->waitForFinished();
    }
    m_pool->waitForDone();
}

void Library::setSettings(const LibrarySettings& settings)
{
    // A running batch keeps its own copy, so the new settings take effect from the next batch.
    m_settings = settings;
}

bool Library::open()
{
    if (!m_database.open(m_settings))
        return false;
    recoverInterruptedIndexing(m_database);
    return true;
}

bool Library::isOpen() const
{
    return m_database.connection().isOpen();
}

QString Library::thumbnailPath(const QString& sourcePath) const
{
    // A name stored in the index is preferred. Otherwise the name is computed from the source
    // path.
    const QString stored = storedThumbnailName(m_database, sourcePath);
    if (!stored.isEmpty())
        return dataPath() + QLatin1Char('/') + stored;
    return veldra::thumbnailPath(dataPath(), sourcePath);
}

void Library::index(const QStringList& files)
{
    if (m_batchRunning) {
        // A queued batch is kept whole and started by batchFinished in arrival order.
        m_pendingBatches.append(files);
        return;
    }
    m_batchRunning = true;
    // A new flag per batch, so cancelling one batch cannot stop the next. Files not yet started
    // return NotIndexed, while running ones finish.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    // The batch works with the settings it started with.
    const LibrarySettings settings = m_settings;
    const IndexDatabase* database = &m_database;
    auto reasons = std::make_shared<FailureReasons>();
    m_reasons = reasons;
    m_batchFiles = files;
    // mapped keeps results in input order, so result i belongs to files[i]. That is the position
    // fileIndexed and failureReason use.
    m_watcher->setFuture(QtConcurrent::mapped(
        m_pool.get(), files, [cancelled, settings, database, reasons](const QString& file) {
            if (cancelled->load())
                return int(NotIndexed);
            QString reason;
            const int result = indexImage(*database, settings, file, &reason);
            if (!reason.isEmpty()) {
                QMutexLocker locker(&reasons->mutex);
                reasons->byFile.insert(file, reason);
            }
            return result;
        }));
    if (m_observer)
        m_observer->indexingStarted(files);
}

void Library::cancelIndexing()
{
    // Cancelling also drops every queued batch, not just the running one.
    m_pendingBatches.clear();
    if (m_cancelled)
        m_cancelled->store(true);
}

void Library::setIndexingJobs(int jobs)
{
    // Fewer than one thread is raised to one.
    m_pool->setMaxThreadCount(std::max(jobs, 1));
}

int Library::indexingJobs() const
{
    return m_pool->maxThreadCount();
}

QFuture<int> Library::indexingFuture() const
{
    return m_watcher->future();
}

QString Library::failureReason(int position) const
{
    // Positions refer to the most recently started batch, since m_batchFiles is replaced at each
    // start.
    if (!m_reasons || position < 0 || position >= m_batchFiles.size())
        return QString();
    QMutexLocker locker(&m_reasons->mutex);
    return m_reasons->byFile.value(m_batchFiles.at(position));
}

void Library::batchFinished()
{
    // The flag is cleared first, so the index call below starts the next batch instead of queueing
    // it again.
    m_batchRunning = false;
    if (m_observer)
        m_observer->indexingFinished();
    if (!m_pendingBatches.isEmpty())
        index(m_pendingBatches.takeFirst());
}

QMap<QString, QStringList> Library::listAll(QString* error) const
{
    QMap<QString, QStringList> folders = veldra::listAll(m_database, error);
    for (auto it = folders.begin(); it != folders.end(); ++it)
        it.value() = ensureThumbnails(it.value(), false);
    return folders;
}

QString Library::sourceImagePath(const QString& thumbnail) const
{
    return veldra::sourceImagePath(m_database, thumbnail);
}

QStringList Library::moveImages(const QString& folder, int position, const QStringList& thumbnails,
    QList<MoveFailure>* failures)
{
    return veldra::moveImages(m_database, folder, position, thumbnails, failures);
}

QStringList Library::removeImages(const QStringList& thumbnails)
{
    return veldra::removeImages(m_database, thumbnails);
}

SearchResult Library::findSimilarImages(const QUrl& sample, QString* error) const
{
    return checkedResult(similaritySearch(m_database, sample), error);
}

SearchResult Library::findColorImages(const QVector<QColor>& colors, QString* error) const
{
    return checkedResult(colorSearch(m_database, colors), error);
}

SearchResult Library::findMoodImages(int temperature, int noise, int balance, QString* error) const
{
    return checkedResult(moodSearch(m_database, temperature, noise, balance), error);
}

SearchResult Library::checkedResult(SearchResult result, QString* error) const
{
    // The searches answer an unreadable index with nothing; only then is it
    // worth asking the database whether that nothing is the truth.
    if (result.isEmpty()) {
        if (error)
            *error = readError();
        return result;
    }
    // Only non-empty results pay for thumbnail rebuilding.
    return ensureThumbnails(result, true);
}

QString Library::readError() const
{
    return m_database.readError();
}

// Finds the listed thumbnails that do not exist, rebuilds them in parallel from their sources, and
// with dropUnmade removes those that could not be made. Example: [a, b, c] with b missing and its
// rebuild failing gives [a, c].
QStringList Library::ensureThumbnails(const QStringList& thumbnails, bool dropUnmade) const
{
    struct Missing
    {
        QString thumbnail;
        QString source;
        bool made = false;
    };
    QList<Missing> missing;
    for (const QString& thumbnail : thumbnails) {
        if (!QFileInfo::exists(thumbnail))
            missing.append({ thumbnail,
                veldra::sourceImagePath(m_database, QFileInfo(thumbnail).fileName()) });
    }
    if (missing.isEmpty())
        return thumbnails;

    // Rebuilt where they are found missing rather than when the index opens:
    // opening stays as quick for a large index, and only what is shown is
    // paid for. Pure file work, so it runs on the global pool.
    const int size = m_settings.thumbnailSize;
    const qint64 maxPixels = m_settings.maxImagePixels;
    // blockingMap waits until every rebuild has ended before returning.
    QtConcurrent::blockingMap(missing, [size, maxPixels](Missing& item) {
        item.made = rebuildThumbnail(item.thumbnail, item.source, size, maxPixels);
    });
    if (!dropUnmade)
        return thumbnails;
    QStringList kept = thumbnails;
    for (const Missing& item : std::as_const(missing)) {
        if (!item.made)
            kept.removeOne(item.thumbnail);
    }
    return kept;
}

QList<DuplicateGroup> Library::exactDuplicates(const QStringList& folders) const
{
    return veldra::exactDuplicates(m_database, folders);
}

QList<DuplicateGroup> Library::similarPictures(int maxDistance, const QStringList& folders) const
{
    return veldra::similarPictures(m_database, maxDistance, folders);
}

} // namespace veldra
