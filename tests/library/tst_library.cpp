/*
 * Checks that two Library instances in one process, each with its own data directory, keep their
 * indexes, thumbnails and searches apart, and that settings changed between batches apply from the
 * next batch. Each test opens libraries under a temporary directory and indexes pictures through a
 * BatchRun. It then checks row counts read straight from the SQL connection, along with the
 * results of listing, searching and removing.
 */
#include "indexing/indexer.h"
#include "support/batchrun.h"
#include "support/testindex.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace veldra;
using namespace veldra::test;

namespace {

// Gives -1 when the query fails or yields no row, so a missing table is told apart from an empty
// one (0).
int count(const Library& library, const QString& table)
{
    QSqlQuery query(library.connection());
    return query.exec("select count(*) from " + table) && query.next() ? query.value(0).toInt()
                                                                       : -1;
}

} // namespace

class TestLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // m_dir belongs to the test object and is shared by both tests, so each test writes under its
    // own subfolder.
    void init() { QVERIFY(m_dir.isValid()); }

    // Two libraries in one process neither store, list nor find the other's pictures.
    void twoLibrariesInOneProcessStayApart()
    {
        const QStringList files = writePictures(m_dir.path() + "/photos", 4);
        QCOMPARE(files.size(), 4);
        BatchRun recorder;
        // Only the first library reports to the recorder, which is why its three events stay
        // unchanged after the second library's batch further down.
        Library first(thumbnailSettings(m_dir.path() + "/first"), &recorder);
        Library second(thumbnailSettings(m_dir.path() + "/second"));
        QVERIFY(first.open());
        QVERIFY(second.open());
        // Each library needs its own named database connection, or both would share one index.
        QVERIFY(first.database().connectionName() != second.database().connectionName());

        recorder.run(first, files);
        QCOMPARE(recorder.events, QStringList({ "started 4", "range 0 4", "finished" }));
        QCOMPARE(recorder.lastProgress, 4);
        QCOMPARE(first.indexingFuture().results(), QList<int>(4, Indexed));

        QCOMPARE(count(first, "images"), 4);
        QCOMPARE(count(second, "images"), 0);
        const QMap<QString, QStringList> listed = first.listAll();
        QCOMPARE(listed.value(m_dir.path() + "/photos").size(), 4);
        QVERIFY(second.listAll().isEmpty());

        // Thumbnails in the first data directory only, in its box size.
        for (const QString& file : files) {
            // The thumbnail sits directly in the first data directory, whatever file name the
            // library chooses for it.
            QCOMPARE(first.thumbnailPath(file),
                m_dir.path() + "/first/" + QFileInfo(first.thumbnailPath(file)).fileName());
            QCOMPARE(QImage(first.thumbnailPath(file)).width(), 64);
            QVERIFY(!QFile::exists(second.thumbnailPath(file)));
        }
        // Pictures indexed side by side take their places as they finish.
        QVERIFY(
            files.contains(first.sourceImagePath(QFileInfo(listed.first().first()).fileName())));

        // Searches answer from their own index, also off the creating thread.
        QCOMPARE(first.findMoodImages(0, 0, 50).size(), 4);
        QVERIFY(second.findMoodImages(0, 0, 50).isEmpty());
        QCOMPARE(first.findSimilarImages(QUrl::fromLocalFile(files.first())).size(), 3);
        QVERIFY(second.findSimilarImages(QUrl::fromLocalFile(files.first())).isEmpty());
        // Only local files are searched, so a remote URL finds nothing.
        QVERIFY(first.findSimilarImages(QUrl("http://example.org/a.jpg")).isEmpty());
        int onWorker = -1;
        // The lambda captures first and onWorker by reference, so the thread must finish (wait)
        // before they are read or go out of scope.
        QThread* worker
            = QThread::create([&] { onWorker = int(first.findMoodImages(0, 0, 50).size()); });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(onWorker, 4);

        // The second indexes the same files as its own.
        BatchRun other;
        other.run(second, files);
        QCOMPARE(count(second, "images"), 4);
        QCOMPARE(count(first, "images"), 4);
        QCOMPARE(recorder.events.size(), 3);

        // Removing from one leaves the other whole.
        QCOMPARE(second.removeImages(second.listAll().first()).size(), 4);
        QCOMPARE(count(second, "images"), 0);
        QCOMPARE(count(first, "images"), 4);
        QVERIFY(QFile::exists(first.thumbnailPath(files.first())));
    }

    // A batch takes the settings it started with; later ones the new ones.
    void settingsApplyToTheNextBatch()
    {
        const QStringList files = writePictures(m_dir.path() + "/more", 2);
        BatchRun recorder;
        LibrarySettings settings = thumbnailSettings(m_dir.path() + "/switched");
        // The first batch runs with thumbnails off.
        settings.thumbnails = false;
        Library library(settings);
        QVERIFY(library.open());
        recorder.run(library, { files.first() });
        QVERIFY(!QFile::exists(library.thumbnailPath(files.first())));

        settings.thumbnails = true;
        // Takes effect only for the batch that starts after this call.
        library.setSettings(settings);
        recorder.run(library, { files.last() });
        QCOMPARE(QImage(library.thumbnailPath(files.last())).width(), 64);
        QCOMPARE(count(library, "images"), 2);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"
