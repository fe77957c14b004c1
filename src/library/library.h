#pragma once

#include "base/librarysettings.h"
#include "search/duplicates.h"
#include "search/searchresult.h"
#include "store/imagerecords.h"
#include "store/indexdatabase.h"

#include <QColor>
#include <QFuture>
#include <QMap>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <atomic>
#include <memory>

template <typename T> class QFutureWatcher;
class QThreadPool;

namespace veldra {

class IndexingObserver;

// One picture index and everything done with it: its database connections
// (one per thread), indexing with progress and cancel, the records, the
// searches and the thumbnail paths. Built from its settings by whoever starts
// the program and handed to those who need it; several may live side by side
// on different data directories. Indexing reports on the creating thread.
class Library
{
public:
    explicit Library(const LibrarySettings& settings, IndexingObserver* observer = nullptr);
    // Stops after the files in flight and waits for them.
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const LibrarySettings& settings() const { return m_settings; }
    // Takes new settings for the batches started from now on; the database
    // follows at the next open().
    void setSettings(const LibrarySettings& settings);

    // (Re)opens the database of the settings, creates the schema and clears
    // what killed indexers left behind. False when it could not be opened or
    // read; openError() then gives the database engine's message.
    bool open();
    bool isOpen() const;
    QString openError() const { return m_database.openError(); }

    const IndexDatabase& database() const { return m_database; }
    // This thread's connection to the index.
    QSqlDatabase connection() const { return m_database.connection(); }
    // The data directory the database was last opened in.
    QString dataPath() const { return m_database.dataPath(); }
    // The thumbnail of a source picture: the one its row names when it is
    // indexed (older indexes used another naming rule), otherwise the one
    // indexing would write.
    QString thumbnailPath(const QString& sourcePath) const;

    IndexingObserver* observer() const { return m_observer; }
    void setObserver(IndexingObserver* observer) { m_observer = observer; }

    // Indexes the files on the library's own thread pool, or queues them
    // behind the batch that is running.
    void index(const QStringList& files);
    // Stops after the files in flight and drops the queued batches; what was
    // indexed stays.
    void cancelIndexing();
    bool isIndexing() const { return m_batchRunning; }
    // Files indexed at once (at least 1); the processor's cores by default.
    void setIndexingJobs(int jobs);
    int indexingJobs() const;
    // The running (or last) batch: one result (an IndexResult) per file, in order.
    QFuture<int> indexingFuture() const;
    // Why the file at position of the running (or last) batch was not
    // indexed (results Unreadable and StoreFailed); empty otherwise.
    QString failureReason(int position) const;

    // The whole index by folder. Thumbnails deleted behind the index's back
    // are written again from their source pictures first. When the index
    // cannot be read the result is empty and error receives the database
    // engine's message (it stays empty otherwise).
    QMap<QString, QStringList> listAll(QString* error = nullptr) const;
    QString sourceImagePath(const QString& thumbnail) const;
    // Returns the thumbnails whose pictures moved; the others go to failures
    // with the reason. A move the database refuses moves nothing back and
    // forth: the files are renamed back.
    QStringList moveImages(const QString& folder, int position, const QStringList& thumbnails,
        QList<MoveFailure>* failures = nullptr);
    // Takes pictures out of the index (rows and thumbnails, never the source
    // files). Returns the thumbnails that were removed.
    QStringList removeImages(const QStringList& thumbnails);

    // The searches; they may run on any thread while the library lives.
    // A sample URL with the scheme http, https or ftp gives an empty result.
    // Thumbnails deleted behind the index's back are written again; results
    // whose thumbnail cannot be made are left out. An empty result of an
    // index that cannot be read sets error to the database engine's message.
    SearchResult findSimilarImages(const QUrl& sample, QString* error = nullptr) const;
    SearchResult findColorImages(const QVector<QColor>& colors, QString* error = nullptr) const;
    SearchResult findMoodImages(
        int temperature, int noise, int balance, QString* error = nullptr) const;

    // Empty when the index can be read; otherwise the database engine's
    // message (on SQLite, the verdict of its quick integrity check).
    QString readError() const;

    // Copies among the indexed pictures, limited to pictures in or below
    // folders when there are any: files of the same bytes, or pictures whose
    // colour weights lie within maxDistance of another of the group.
    QList<DuplicateGroup> exactDuplicates(const QStringList& folders = {}) const;
    QList<DuplicateGroup> similarPictures(int maxDistance, const QStringList& folders = {}) const;

private:
    void batchFinished();
    // Writes missing thumbnails again; with dropUnmade, those that cannot
    // be made are left out of the result.
    QStringList ensureThumbnails(const QStringList& thumbnails, bool dropUnmade) const;
    SearchResult checkedResult(SearchResult result, QString* error) const;

    LibrarySettings m_settings;
    IndexDatabase m_database;
    IndexingObserver* m_observer = nullptr;
    QList<QStringList> m_pendingBatches;
    // A batch counts as running until its end is reported: a future that has
    // just finished still owes its indexingFinished().
    bool m_batchRunning = false;
    // Indexing has a pool of its own: the toolkit paints and scales images
    // on the global pool, and a long batch there would freeze the window.
    std::unique_ptr<QThreadPool> m_pool;
    std::unique_ptr<QFutureWatcher<int>> m_watcher;
    // Set by cancelIndexing(): the files of the batch that have not started
    // yet are passed over, so every file still reports its result.
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    // The files of the running (or last) batch and why some failed.
    struct FailureReasons;
    QStringList m_batchFiles;
    std::shared_ptr<FailureReasons> m_reasons;
};

} // namespace veldra
