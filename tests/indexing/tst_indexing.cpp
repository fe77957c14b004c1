/*
 * Tests Lumerax's batch indexing from analyze through to the stored rows and thumbnail files. Each
 * test gets a fresh TestIndex and a Lumerax opened on it with 250-pixel thumbnails. The test also
 * records every indexStarted and indexFinished as entries in m_events. The tests feed batches of
 * generated pictures to analyze and wait for indexFinished. They then check the images, colors and
 * folder tables, the PNGs in the data path and the per-file codes in indexingFuture. Because of
 * initTestCase_data, every test runs once per row that addEngineRows adds.
 */
#include "indexing/indexer.h"
#include "indexing/thumbnail.h"
#include "shell/config.h"
#include "shell/lumerax.h"
#include "store/imagerecords.h"
#include "support/testindex.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace veldra;
using namespace veldra::test;

class TestIndexing : public QObject
{
    Q_OBJECT

private:
    // Runs one batch and waits for its end.
    bool index(const QStringList& files)
    {
        // Made before analyze is called, so no finish of this batch is emitted before the spy
        // exists.
        QSignalSpy finished(m_lumerax, &Lumerax::indexFinished);
        m_lumerax->analyze(files);
        // False when no finish arrives within two minutes.
        return finished.wait(120000);
    }

    static int rowCount(const QString& table)
    {
        // The table name is pasted into the SQL, so only the fixed names used in these tests
        // belong here.
        return TestIndex::scalar("select count(*) from " + table).toInt();
    }

private Q_SLOTS:
    void initTestCase_data() { addEngineRows(); }

    void init()
    {
        LUMERAX_INIT_TEST_INDEX(m_index);
        m_lumerax = new Lumerax;
        m_lumerax->openDatabase();
        // This is the size behind the 250-pixel-wide thumbnails checked in
        // indexesPicturesWithThumbnails.
        m_lumerax->setSetting(ThumbnailSizeSetting, 250);
        // Starts and ends of batches, each end with the rows stored by then.
        m_events.clear();
        connect(m_lumerax, &Lumerax::indexStarted, this, [this] { m_events << "started"; });
        // The count is taken when the signal fires, so the text gives the rows stored by then: two
        // batches of 5 and 3 give "finished 5" then "finished 8".
        connect(m_lumerax, &Lumerax::indexFinished, this,
            [this] { m_events << QString("finished %1").arg(rowCount("images")); });
    }

    void cleanup()
    {
        // Deleted before the index is reset, because deleting waits for a running batch that still
        // writes into that index.
        delete m_lumerax;
        m_index.reset();
    }

    void indexesPicturesWithThumbnails()
    {
        // An empty batch starts and finishes too.
        QVERIFY(index({}));
        // Even with no files, the batch reports both a start and a finish with zero rows.
        QCOMPARE(m_events, QStringList({ "started", "finished 0" }));
        const QStringList files = writePictures(m_index->path() + "/photos", 6);
        QSignalSpy started(m_lumerax, &Lumerax::indexStarted);
        QSignalSpy range(m_lumerax, &Lumerax::progressRangeChanged);
        QSignalSpy progress(m_lumerax, &Lumerax::progressValueChanged);
        QVERIFY(index(files));
        QCOMPARE(started.count(), 1);
        // The range spans the six files, and the last progress value reaches its end.
        QCOMPARE(range.last(), QVariantList({ 0, 6 }));
        QCOMPARE(progress.last().at(0).toInt(), 6);

        QCOMPARE(rowCount("images"), 6);
        QCOMPARE(rowCount("colors"), 6);
        QCOMPARE(rowCount("folder"), 1);
        for (const QString& file : files) {
            QVERIFY(!isNewImage(m_index->database(), file));
            const QImage thumbnail(thumbnailPath(file));
            // The width is the 250 set in init; 166 follows from the generated pictures'
            // proportions.
            QCOMPARE(thumbnail.size(), QSize(250, 166));
        }
        // listAll is keyed by folder path; each entry's file name maps back through
        // sourceImagePath to a file whose folder (the path minus its last section) is photos.
        const QStringList listed = m_lumerax->listAll().value(m_index->path() + "/photos");
        QCOMPARE(listed.size(), 6);
        QCOMPARE(
            m_lumerax->sourceImagePath(QFileInfo(listed.first()).fileName()).section('/', 0, -2),
            m_index->path() + "/photos");
    }

    void indexingTwiceAddsNothing()
    {
        const QStringList files = writePictures(m_index->path() + "/photos", 4);
        QVERIFY(index(files));
        const QDateTime written = QFileInfo(thumbnailPath(files.first())).lastModified();
        // Eight entries, each file twice; none adds a row, and the unchanged timestamp shows the
        // thumbnail was not rewritten.
        QVERIFY(index(files + files));
        QCOMPARE(rowCount("images"), 4);
        QCOMPARE(QFileInfo(thumbnailPath(files.first())).lastModified(), written);
        // The future holds the latest batch only, with one result per entry, first occurrences
        // included.
        QCOMPARE(m_lumerax->indexingFuture().results(), QList<int>(8, AlreadyIndexed));
    }

    // A batch added while one runs, or just ended unreported, waits its turn.
    void queuedBatchesRunOneAfterTheOther_data()
    {
        QTest::addColumn<bool>("firstDone");
        QTest::newRow("while it runs") << false;
        // The future has finished, but no event loop has run to report it, so the controller still
        // counts as indexing.
        QTest::newRow("as it ends") << true;
    }

    void queuedBatchesRunOneAfterTheOther()
    {
        QFETCH(bool, firstDone);
        const QStringList first = writePictures(m_index->path() + "/a", 5);
        const QStringList second = writePictures(m_index->path() + "/b", 3, 50);
        QSignalSpy finished(m_lumerax, &Lumerax::indexFinished);
        m_lumerax->analyze(first);
        if (firstDone)
            m_lumerax->indexingFuture().waitForFinished();
        QVERIFY(m_lumerax->isIndexing());
        m_lumerax->analyze(second);
        // Spins the event loop so that the queued batch can start after the first one's finish is
        // handled.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 60000);
        // The second finish counts rows from both batches: 5 + 3 = 8.
        QCOMPARE(m_events, QStringList({ "started", "finished 5", "started", "finished 8" }));
        QVERIFY(!m_lumerax->isIndexing());
    }

    void manyPicturesOnAllCoresAreAllStored()
    {
        // At least four workers, so pictures are stored concurrently; the default count is
        // restored after the batch.
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        const QStringList files = writePictures(m_index->path() + "/many", 500);
        QVERIFY(index(files));
        QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
        QCOMPARE(rowCount("images"), 500);
        QCOMPARE(rowCount("colors"), 500);
        QCOMPARE(TestIndex::scalar("select count(distinct sequence) from images").toInt(), 500);
        // 500 distinct values with a maximum of 499 mean the sequence runs 0..499 without gaps or
        // repeats under parallel writes.
        QCOMPARE(TestIndex::scalar("select max(sequence) from images").toInt(), 499);
        QCOMPARE(QDir(m_index->dataPath()).entryList({ "*.png" }).size(), 500);
    }

    void cancellingKeepsWhatWasIndexed()
    {
        const QStringList files = writePictures(m_index->path() + "/photos", 60);
        QSignalSpy finished(m_lumerax, &Lumerax::indexFinished);
        // Cancelled at the first progress, while the batch surely runs.
        const QMetaObject::Connection cancel
            = connect(m_lumerax, &Lumerax::progressValueChanged, this, [this](int done) {
                  // Waiting for a non-zero count makes sure at least one picture is stored before
                  // the cancel.
                  if (done > 0)
                      m_lumerax->cancelIndexing();
              });
        m_lumerax->analyze(files);
        m_lumerax->analyze(files); // queued, dropped by the cancel
        QVERIFY(finished.wait(60000));
        // A queued batch would have started as the first one ended.
        QVERIFY(!m_lumerax->isIndexing());
        QCOMPARE(finished.count(), 1);
        disconnect(cancel);
        const int stored = rowCount("images");
        QVERIFY(stored > 0);
        QCOMPARE(rowCount("colors"), stored);
        // The stored pictures still hold sequence 0..stored-1 with no holes.
        QCOMPARE(TestIndex::scalar("select max(sequence) from images").toInt(), stored - 1);
        QCOMPARE(QDir(m_index->dataPath()).entryList({ "*.png" }).size(), stored);
        const QList<int> results = m_lumerax->indexingFuture().results();
        // A cancelled batch still has one result per file, each either Indexed or NotIndexed.
        QCOMPARE(results.size(), 60);
        QCOMPARE(results.count(Indexed), stored);
        QCOMPARE(results.count(NotIndexed), 60 - stored);

        // Indexing the same files again fills in exactly what the cancel left out.
        QVERIFY(index(files));
        QCOMPARE(rowCount("images"), 60);
    }

    void destroyingTheControllerWaitsForTheBatch()
    {
        const QStringList files = writePictures(m_index->path() + "/photos", 30);
        m_lumerax->analyze(files);
        delete m_lumerax;
        m_lumerax = nullptr;
        // The delete returned only once the batch had stopped, so rows, colours and PNGs agree in
        // number.
        const int stored = rowCount("images");
        QCOMPARE(rowCount("colors"), stored);
        QCOMPARE(QDir(m_index->dataPath()).entryList({ "*.png" }).size(), stored);
        // Gives cleanup a controller to delete.
        m_lumerax = new Lumerax;
    }

    void interruptedWritesAreCleanedUpOnOpening()
    {
        const QStringList files = writePictures(m_index->path() + "/photos", 2);
        QVERIFY(index({ files.first() }));
        // As a killed indexer leaves them: an uncommitted and a committed thumbnail.
        const QString lost = thumbnailPath(files.last());
        const QString kept = thumbnailPath(files.first());
        // A thumbnail for the second file, which has no row, stands for a write that was never
        // committed.
        QVERIFY(QFile::copy(kept, lost));
        for (const QString& thumbnail : { lost, kept }) {
            QFile marker(thumbnail + ".pending");
            QVERIFY(marker.open(QIODevice::WriteOnly));
        }
        // A PNG with neither a marker nor a row, which opening must leave alone.
        const QString unrelated = m_index->dataPath() + "/0123456789abcdef0123456789abcdef.png";
        QVERIFY(QFile::copy(kept, unrelated));

        // Opening removes the marked thumbnail that has no row, keeps the committed one and
        // deletes every marker.
        m_lumerax->openDatabase();
        QVERIFY(!QFile::exists(lost));
        QVERIFY(QFile::exists(kept));
        QVERIFY(QFile::exists(unrelated));
        QVERIFY(QDir(m_index->dataPath()).entryList({ "*.pending" }).isEmpty());
        QCOMPARE(rowCount("images"), 1);
    }

    void withoutDatabaseNothingIsKept()
    {
        const QStringList files = writePictures(m_index->path() + "/photos", 3);
        Config::instance()->setValue("Database", "Engine", "QNOSUCHDRIVER");
        // Reopened on a driver that cannot load, so no store can succeed.
        m_lumerax->openDatabase();
        QVERIFY(index(files));
        // The batch still finishes, with StoreFailed for each file and no thumbnail left behind.
        QCOMPARE(m_lumerax->indexingFuture().results(), QList<int>(3, StoreFailed));
        QVERIFY(QDir(m_index->dataPath()).entryList({ "*.png" }).isEmpty());
    }

private:
    // Recreated by init and released by cleanup after the controller is gone.
    std::unique_ptr<TestIndex> m_index;
    // Owned by the test and deleted in cleanup or by the test itself.
    Lumerax* m_lumerax = nullptr;
    // Filled by the connections made in init.
    QStringList m_events;
};

QTEST_GUILESS_MAIN(TestIndexing)
#include "tst_indexing.moc"
