#include "library.h"

#include "base/thumbnailname.h"
#include "indexing/indexer.h"
#include "indexingobserver.h"
#include "search/imagesearch.h"
#include "store/imagerecords.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

namespace veldra {

Library::Library(const LibrarySettings& settings, IndexingObserver* observer)
    : m_settings(settings)
    , m_database(settings)
    , m_observer(observer)
    , m_pool(std::make_unique<QThreadPool>())
    , m_watcher(std::make_unique<QFutureWatcher<int>>())
{
    QFutureWatcher<int>* watcher = m_watcher.get();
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
    cancelIndexing();
    if (m_watcher->isRunning()) {
        m_watcher->cancel();
        m_watcher->waitForFinished();
    }
    m_pool->waitForDone();
}

void Library::setSettings(const LibrarySettings& settings)
{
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
    return veldra::thumbnailPath(dataPath(), sourcePath);
}

void Library::index(const QStringList& files)
{
    if (m_batchRunning) {
        m_pendingBatches.append(files);
        return;
    }
    m_batchRunning = true;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    // The batch works with the settings it started with.
    const LibrarySettings settings = m_settings;
    const IndexDatabase* database = &m_database;
    m_watcher->setFuture(QtConcurrent::mapped(
        m_pool.get(), files, [cancelled, settings, database](const QString& file) {
            return cancelled->load() ? int(NotIndexed) : indexImage(*database, settings, file);
        }));
    if (m_observer)
        m_observer->indexingStarted(files);
}

void Library::cancelIndexing()
{
    m_pendingBatches.clear();
    if (m_cancelled)
        m_cancelled->store(true);
}

void Library::setIndexingJobs(int jobs)
{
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

void Library::batchFinished()
{
    m_batchRunning = false;
    if (m_observer)
        m_observer->indexingFinished();
    if (!m_pendingBatches.isEmpty())
        index(m_pendingBatches.takeFirst());
}

QMap<QString, QStringList> Library::listAll() const
{
    return veldra::listAll(m_database);
}

QString Library::sourceImagePath(const QString& thumbnail) const
{
    return veldra::sourceImagePath(m_database, thumbnail);
}

QStringList Library::moveImages(const QString& folder, int position, const QStringList& thumbnails)
{
    return veldra::moveImages(m_database, folder, position, thumbnails);
}

QStringList Library::removeImages(const QStringList& thumbnails)
{
    return veldra::removeImages(m_database, thumbnails);
}

SearchResult Library::findSimilarImages(const QUrl& sample) const
{
    return similaritySearch(m_database, sample);
}

SearchResult Library::findColorImages(const QVector<QColor>& colors) const
{
    return colorSearch(m_database, colors);
}

SearchResult Library::findMoodImages(int temperature, int noise, int balance) const
{
    return moodSearch(m_database, temperature, noise, balance);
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
