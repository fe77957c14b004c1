/*
 * Drives the command-line indexer as a child process against a temporary data directory of 800 x
 * 600 JPEGs, and checks that the SQLite index stays consistent when the indexer is killed or when
 * two run at once. startIndexing launches each run, and waitForThumbnails holds back the kill
 * until enough thumbnails exist. inspect reads integrity and counts straight from the database
 * file into an IndexState, and orphans compares the thumbnail files on disk with the stored timg
 * names. The kill test needs its rounds in order: each round compares against the image count the
 * previous one left, and a final run that is not killed must skip exactly what was already stored.
 */
#include "indexing/thumbnail.h"
#include "support/testindex.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Pictures large enough that indexing a few hundred takes seconds.
QStringList makePictures(const QString& folder, int count)
{
    return veldra::test::writePictures(folder, count, 0, QSize(800, 600), "jpg");
}

// The process is created on the heap and only started, not awaited; the caller waits for it and
// deletes it. Every run shares the data directory, so later runs see what earlier ones stored.
QProcess* startIndexing(const QString& data, const QStringList& paths)
{
    auto* process = new QProcess;
    process->start(
        QStringLiteral(LUMERAX_CLI_PATH), QStringList { "--data-dir", data, "index" } + paths);
    return process;
}

struct IndexState
{
    QString integrity;
    int images = 0;
    int withoutColors = 0;
    int withoutThumbnail = 0;
    // Rows minus distinct fid/img pairs: three rows with only two distinct pairs give 1.
    int duplicates = 0;
    // True when, for every fid, the sequence values are 0 to n-1 without repeats; sequences 0, 1,
    // 3 give max + 1 = 4 against a count of 3 and make it false.
    bool contiguous = true;
    QStringList thumbnails; // timg of every row
};

// The connection has its own name and lives in an inner block, so db and query are destroyed
// before removeDatabase runs. If the file cannot be opened, the default state comes back with an
// empty integrity string, which the integrity comparisons reject.
IndexState inspect(const QString& data)
{
    IndexState state;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspection");
        db.setDatabaseName(data + "/lumerax.db");
        if (db.open()) {
            QSqlQuery query(db);
            const auto value = [&](const QString& sql) {
                // A failed query or an empty result yields a null QVariant, which reads as 0 or as
                // an empty string.
                return query.exec(sql) && query.next() ? query.value(0) : QVariant();
            };
            state.integrity = value("PRAGMA integrity_check").toString();
            state.images = value("select count(*) from images").toInt();
            state.withoutColors
                = value("select count(*) from images where id not in ( select id from colors )")
                      .toInt();
            state.duplicates
                = value("select count(*) - count(distinct fid || '/' || img) from images").toInt();
            state.contiguous
                = value("select count(*) from ( select fid from images group by fid having "
                        "max( sequence ) + 1 <> count(*) or count(distinct sequence) <> count(*) )")
                      .toInt()
                == 0;
            query.exec("select timg from images");
            while (query.next()) {
                state.thumbnails << query.value(0).toString();
                // Stored timg names are relative to the data directory.
                if (!QFile::exists(data + "/" + state.thumbnails.last()))
                    ++state.withoutThumbnail;
            }
        }
    }
    QSqlDatabase::removeDatabase("inspection");
    return state;
}

// Waits for count thumbnails while the indexer runs, so the kill lands mid-run.
bool waitForThumbnails(QProcess* process, const QString& data, int count)
{
    const QRegularExpression name("^[0-9a-f]{32}\\.\\w+$");
    QElapsedTimer timer;
    timer.start();
    // Polls every 2 ms for up to 60 s. The result is true only when enough thumbnail-named files
    // exist while the indexer still runs; an early exit or the timeout gives false.
    while (timer.elapsed() < 60000) {
        if (QDir(data).entryList(QDir::Files).filter(name).size() >= count)
            return process->state() == QProcess::Running;
        if (process->waitForFinished(2))
            return false;
    }
    return false;
}

// Thumbnail files in the data directory that no row names.
QStringList orphans(const QString& data, const IndexState& state)
{
    // A set makes each directory entry a single lookup.
    const QSet<QString> stored(state.thumbnails.begin(), state.thumbnails.end());
    QStringList lost;
    const QRegularExpression name("^[0-9a-f]{32}\\.\\w+$");
    for (const QString& file : QDir(data).entryList(QDir::Files))
        if (name.match(file).hasMatch() && !stored.contains(file))
            lost << file;
    return lost;
}

} // namespace

class TestRobustness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Four rounds each start the indexer on the same 300 pictures, kill it, and check the
    // database; a fifth run then finishes the job.
    void killedIndexingLeavesAConsistentIndex()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath("data");
        const QStringList pictures = makePictures(dir.filePath("photos"), 300);
        QCOMPARE(pictures.size(), 300);

        int previous = 0;
        for (int round = 0; round < 4; ++round) {
            QProcess* process = startIndexing(data, { dir.filePath("photos") });
            QVERIFY(process->waitForStarted());
            // Waiting for previous + 25 files forces each round past what the last kill left
            // behind. The kill follows at once, and SIGKILL cannot be handled, so the indexer gets
            // no chance to tidy up.
            QVERIFY2(waitForThumbnails(process, data, previous + 25),
                qPrintable("the indexer ended before it could be killed: "
                    + process->readAllStandardError()));
            ::kill(pid_t(process->processId()), SIGKILL);
            QVERIFY(process->waitForFinished());
            delete process;

            const IndexState state = inspect(data);
            QCOMPARE(state.integrity, QString("ok"));
            QCOMPARE(state.withoutColors, 0);
            QCOMPARE(state.withoutThumbnail, 0);
            QCOMPARE(state.duplicates, 0);
            QVERIFY(state.contiguous);
            // A kill must never lose rows stored by earlier rounds.
            QVERIFY(state.images >= previous);
            // At most the pictures being stored when the kill came.
            QVERIFY2(orphans(data, state).size() <= 2, qPrintable(orphans(data, state).join(' ')));
            previous = state.images;
        }
        // Had all 300 been stored before the last kill, the rounds would have interrupted nothing.
        QVERIFY2(previous < 300, "the kills came too late to interrupt anything");

        QProcess* process = startIndexing(data, { dir.filePath("photos") });
        QVERIFY(process->waitForFinished(120000));
        QCOMPARE(process->exitCode(), 0);
        // Pictures already stored count as skipped: with previous at 180, the line must read 120
        // indexed, 180 skipped, 0 failed.
        QCOMPARE(QString(process->readAllStandardOutput()).trimmed(),
            QString("%1 indexed, %2 skipped, 0 failed").arg(300 - previous).arg(previous));
        delete process;

        const IndexState state = inspect(data);
        QCOMPARE(state.integrity, QString("ok"));
        QCOMPARE(state.images, 300);
        QCOMPARE(state.duplicates, 0);
        QCOMPARE(state.withoutThumbnail, 0);
        QVERIFY(state.contiguous);
        QCOMPARE(orphans(data, state), QStringList());
        // A finished run leaves no .pending files behind.
        QVERIFY(QDir(data).entryList({ "*.pending" }).isEmpty());
    }

    // Both indexers start at once against the same data directory and folder; neither may fail,
    // and each picture must appear once with its thumbnail.
    void twoProcessesIndexingOneFolderStoreEachPictureOnce()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath("data");
        const QStringList pictures = makePictures(dir.filePath("photos"), 120);
        QCOMPARE(pictures.size(), 120);
        QProcess* first = startIndexing(data, { dir.filePath("photos") });
        QProcess* second = startIndexing(data, { dir.filePath("photos") });
        QVERIFY(first->waitForFinished(120000));
        QVERIFY(second->waitForFinished(120000));
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(second->exitCode(), 0);
        delete first;
        delete second;

        const IndexState state = inspect(data);
        QCOMPARE(state.images, 120);
        QCOMPARE(state.duplicates, 0);
        QCOMPARE(state.withoutThumbnail, 0);
        QVERIFY(state.contiguous);
        QCOMPARE(orphans(data, state), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestRobustness)
#include "tst_robustness.moc"
