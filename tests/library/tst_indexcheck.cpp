/*
 * Exercises checkIndex, which compares a library's rows, colour rows, thumbnails and folder
 * sequences with the files on disk and then reports or mends each difference. init() makes a fresh
 * test index for the engine of the current global data row and opens a Library with 64-pixel
 * thumbnails. It points currentIndex() at that library's database and indexes five pictures into
 * one folder. Each slot then damages rows or files directly and checks the findings of a plain
 * check, a Repair run and a RepairAndPrune run. cleanup() clears currentIndex() before the library
 * and index it refers to go away.
 */
#include "features/featurevector.h"
#include "indexing/imageloader.h"
#include "indexing/indexer.h"
#include "library/indexcheck.h"
#include "library/library.h"
#include "support/testfiles.h"
#include "support/testindex.h"

#include <QDir>
#include <QSqlQuery>
#include <QTest>

using namespace veldra;
using namespace veldra::test;

namespace {

// A repair run marks what it mended with repaired set to true, so counting with false gives the
// findings still open.
int countOf(const IndexCheckReport& report, IndexProblem kind, bool repaired)
{
    int count = 0;
    for (const IndexFinding& finding : report.findings)
        count += finding.kind == kind && finding.repaired == repaired ? 1 : 0;
    return count;
}

// Builds a failure message from the error line, which is empty when there is no error, followed by
// one line per finding.
QString describe(const IndexCheckReport& report)
{
    QStringList lines { report.error };
    for (const IndexFinding& finding : report.findings)
        lines << QString("%1 %2 %3 %4")
                     .arg(problemKey(finding.kind), finding.subject, finding.detail,
                         finding.repaired ? "repaired" : "open");
    return lines.join('\n');
}

// A column of the given picture's row.
QVariant columnOf(const char* column, const QString& picture)
{
    // Rows are matched by file name alone, because img holds the name without its folder.
    return TestIndex::scalar(QString("SELECT %1 FROM images WHERE img = '%2'")
                                 .arg(column, QFileInfo(picture).fileName()));
}

// The sequences of the folder of the given picture, in order.
QList<int> sequencesBeside(const QString& picture)
{
    QList<int> result;
    const QString name = QFileInfo(picture).fileName();
    // The inner query finds the picture's folder id. The outer query lists every sequence in that
    // folder in ascending order.
    for (const QVariantList& row : TestIndex::rows(
             QString("SELECT sequence FROM images WHERE fid = (SELECT fid FROM images WHERE img "
                     "= '%1') ORDER BY sequence")
                 .arg(name)))
        result << row.at(0).toInt();
    return result;
}

} // namespace

class TestIndexCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every slot runs once per engine row added here.
    // damagedDatabaseIsReportedAndRebuiltIndexesMend reads the engine column with QFETCH_GLOBAL.
    void initTestCase_data() { addEngineRows(); }

    void init()
    {
        LUMERAX_INIT_TEST_INDEX(m_index);
        m_settings = m_index->settings();
        m_settings.thumbnails = true;
        m_settings.thumbnailSize = 64;
        m_library = std::make_unique<Library>(m_settings);
        QVERIFY(m_library->open());
        currentIndex() = &m_library->database();
        m_pictures = writePictures(m_index->path() + "/photos", 5);
        QCOMPARE(m_pictures.size(), 5);
        // Each picture must index freshly, otherwise the later row counts would not hold.
        for (const QString& picture : std::as_const(m_pictures))
            QCOMPARE(indexImage(m_library->database(), m_settings, picture), int(Indexed));
    }

    void cleanup()
    {
        currentIndex() = nullptr;
        m_library.reset();
        m_index.reset();
    }

    // Every kind of drift: reported untouched, then repaired; only pruning drops a lost picture.
    void eachKindOfDriftIsFoundAndMended()
    {
        // The untouched library must already be clean, even with pruning allowed, before any drift
        // is made.
        QVERIFY(checkIndex(*m_library, CheckMode::RepairAndPrune).findings.isEmpty());
        QCOMPARE(TestIndex::scalar("SELECT COUNT(*) FROM images").toInt(), 5);
        const QString data = m_library->dataPath();
        // A colour row lost.
        const int colorless = columnOf("id", m_pictures[1]).toInt();
        // Uses the images row id, which is also the key of the picture's colors row.
        QVERIFY(execSql(QString("DELETE FROM colors WHERE id = %1").arg(colorless)));
        // A thumbnail deleted behind the index's back.
        const QString lostThumbnail = veldra::thumbnailPath(data, m_pictures[2]);
        QVERIFY(QFile::remove(lostThumbnail));
        // A picture deleted, with its thumbnail left behind.
        QVERIFY(QFile::remove(m_pictures[3]));
        // A thumbnail of no picture, beside files that only look alike.
        const QString orphan = data + "/0123456789abcdef0123456789abcdef.png";
        // The orphan is a copy of a real thumbnail, so only its name ties it to no row. The two
        // orphans use 32 lower-case hex digits and are removed by repair. notes.png and the
        // upper-case hex name must survive repair.
        QVERIFY(QFile::copy(veldra::thumbnailPath(data, m_pictures[0]), orphan));
        // Thumbnails keep the extension's case (GREEN.JPG).
        const QString upperOrphan = data + "/fedcba9876543210fedcba9876543210.JPG";
        QVERIFY(QFile::copy(orphan, upperOrphan));
        QVERIFY(writeFile(data + "/notes.png", "mine"));
        QVERIFY(writeFile(data + "/0123456789ABCDEF0123456789ABCDEF.png", "mine too"));
        // A gap and a repeat in the folder's order.
        QVERIFY(execSql("UPDATE images SET sequence = sequence * 2"));
        QVERIFY(execSql(QString("UPDATE images SET sequence = -1 WHERE img = '%1'")
                            .arg(QFileInfo(m_pictures[4]).fileName())));

        IndexCheckReport report = checkIndex(*m_library);
        QVERIFY(report.error.isEmpty());
        QCOMPARE(countOf(report, IndexProblem::MissingColors, false), 1);
        QCOMPARE(countOf(report, IndexProblem::MissingThumbnail, false), 1);
        QCOMPARE(countOf(report, IndexProblem::MissingSource, false), 1);
        QCOMPARE(countOf(report, IndexProblem::OrphanThumbnail, false), 2);
        QCOMPARE(countOf(report, IndexProblem::SequenceGap, false), 1);
        QCOMPARE(countOf(report, IndexProblem::Integrity, false), 0);
        // Six open findings: one colours, one thumbnail, one source, two orphans and one sequence.
        QCOMPARE(report.remaining(), 6);
        // Looking changed nothing.
        QVERIFY(QFile::exists(orphan));
        QVERIFY(!QFile::exists(lostThumbnail));
        QCOMPARE(
            TestIndex::scalar(QString("SELECT COUNT(*) FROM colors WHERE id = %1").arg(colorless))
                .toInt(),
            0);

        report = checkIndex(*m_library, CheckMode::Repair);
        QVERIFY2(!report.clean(), qPrintable(describe(report)));
        // Repair mends everything except the vanished picture, whose row only pruning may drop.
        QCOMPARE(report.remaining(), 1);
        QCOMPARE(countOf(report, IndexProblem::MissingSource, false), 1);
        // The colour row is the one indexing computes.
        const FeatureVector expected(m_pictures[1], loadImage(m_pictures[1]));
        for (const auto& [key, weight] : expected.colorWeights)
            QCOMPARE(TestIndex::scalar(
                         QString("SELECT c_%1 FROM colors WHERE id = %2").arg(key).arg(colorless))
                         .toInt(),
                weight);
        const QImage rebuilt(lostThumbnail);
        // The rebuilt thumbnail's longer side equals thumbnailSize.
        QCOMPARE(std::max(rebuilt.width(), rebuilt.height()), 64);
        QVERIFY(!QFile::exists(orphan));
        QVERIFY(!QFile::exists(upperOrphan));
        // Files that do not match the thumbnail naming, and config.ini, stay in the data folder.
        for (const char* kept :
            { "/notes.png", "/0123456789ABCDEF0123456789ABCDEF.png", "/config.ini" })
            QVERIFY2(QFile::exists(data + kept), kept);
        // Repair renumbers the folder densely from 0, in the order the sequences had.
        QCOMPARE(sequencesBeside(m_pictures[0]), QList<int>({ 0, 1, 2, 3, 4 }));
        // The picture that went first stays first.
        QCOMPARE(columnOf("sequence", m_pictures[4]).toInt(), 0);

        // A second repair finds only what it may not mend on its own.
        report = checkIndex(*m_library, CheckMode::Repair);
        QCOMPARE(report.findings.size(), 1);
        QCOMPARE(report.findings.first().kind, IndexProblem::MissingSource);
        QCOMPARE(report.findings.first().subject, m_pictures[3]);

        const QString vanishedThumbnail = veldra::thumbnailPath(data, m_pictures[3]);
        QVERIFY(QFile::exists(vanishedThumbnail));
        // Pruning drops the vanished picture's row and its leftover thumbnail, and renumbers the
        // remaining four to 0..3.
        report = checkIndex(*m_library, CheckMode::RepairAndPrune);
        QVERIFY2(report.clean(), qPrintable(describe(report)));
        QCOMPARE(countOf(report, IndexProblem::MissingSource, true), 1);
        QVERIFY(!QFile::exists(vanishedThumbnail));
        QCOMPARE(TestIndex::scalar("SELECT COUNT(*) FROM images").toInt(), 4);
        QCOMPARE(sequencesBeside(m_pictures[0]), QList<int>({ 0, 1, 2, 3 }));
        QVERIFY(checkIndex(*m_library).findings.isEmpty());
    }

    // Pruning empties folders; a row without its folder row counts as vanished.
    void pruningEmptiesFoldersAndCatchesRowsWithoutFolder()
    {
        const QString other = m_index->path() + "/other/lone.png";
        QVERIFY(QDir().mkpath(QFileInfo(other).path()));
        QVERIFY(writePicture(other, 9));
        QCOMPARE(indexImage(m_library->database(), m_settings, other), int(Indexed));
        QVERIFY(QFile::remove(other));
        const int folders = TestIndex::scalar("SELECT COUNT(*) FROM folder").toInt();
        // A row pointing at a folder row that is not there.
        QVERIFY(execSql("UPDATE images SET fid = 999 WHERE img = 'p0000.png'"));

        // Two open MissingSource findings: lone.png, whose file was removed, and p0000.png, whose
        // fid names no folder row.
        IndexCheckReport report = checkIndex(*m_library, CheckMode::Repair);
        QCOMPARE(countOf(report, IndexProblem::MissingSource, false), 2);
        report = checkIndex(*m_library, CheckMode::RepairAndPrune);
        QVERIFY2(report.clean(), qPrintable(describe(report)));
        // lone.png was the only picture in its folder, so pruning it also drops that folder row.
        QCOMPARE(TestIndex::scalar("SELECT COUNT(*) FROM folder").toInt(), folders - 1);
        QCOMPARE(TestIndex::scalar("SELECT COUNT(*) FROM images WHERE fid = 999").toInt(), 0);
        // p0000.png was pruned, so the photos folder holds four pictures numbered 0..3.
        QCOMPARE(sequencesBeside(m_pictures[1]), QList<int>({ 0, 1, 2, 3 }));
    }

    // A picture that cannot be read any more is left for the user, named.
    void unreadableSourceIsNotMendedSilently()
    {
        // The file now holds text, so the thumbnail cannot be rebuilt from it. The finding stays
        // open and its detail gives the reason.
        QVERIFY(writeFile(m_pictures[0], "no longer a picture"));
        QVERIFY(QFile::remove(veldra::thumbnailPath(m_library->dataPath(), m_pictures[0])));
        const IndexCheckReport report = checkIndex(*m_library, CheckMode::Repair);
        QCOMPARE(report.remaining(), 1);
        QCOMPARE(countOf(report, IndexProblem::MissingThumbnail, false), 1);
        QVERIFY(report.findings.first().detail.contains("cannot read"));
    }

    void damagedDatabaseIsReportedAndRebuiltIndexesMend()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != "QSQLITE")
            QSKIP("a damaged index structure is made here with SQLite's writable schema");
        // The index's declaration no longer matches its entries.
        QVERIFY(execSql("PRAGMA writable_schema = ON"));
        // The stored definition of imagesByThumbnail is rewritten to a different column, so it
        // disagrees with the entries already there.
        QVERIFY(
            execSql("UPDATE sqlite_master SET sql = 'create index imagesByThumbnail on images ( "
                    "img )' WHERE name = 'imagesByThumbnail'"));
        QVERIFY(execSql("PRAGMA writable_schema = OFF"));
        QVERIFY(m_library->open());

        IndexCheckReport report = checkIndex(*m_library);
        QVERIFY2(countOf(report, IndexProblem::Integrity, false) > 0, qPrintable(describe(report)));
        // A Repair run must leave the report clean, and a plain check afterwards must find
        // nothing.
        report = checkIndex(*m_library, CheckMode::Repair);
        QVERIFY2(report.clean(), qPrintable(describe(report)));
        QVERIFY(checkIndex(*m_library).findings.isEmpty());
    }

    void closedIndexIsAnError()
    {
        LibrarySettings settings = m_settings;
        settings.dataPath = m_index->path() + "/not/a/dir";
        settings.engine = "QSQLITE";
        // A plain file named not sits where the folder not/a/dir must be created, so the library
        // cannot open. open()'s result is ignored, and checkIndex must put the failure in error.
        QVERIFY(writeFile(m_index->path() + "/not", "a file where a folder should be"));
        Library closed(settings);
        closed.open();
        const IndexCheckReport report = checkIndex(closed);
        QVERIFY(!report.error.isEmpty());
        QVERIFY(!report.clean());
    }

private:
    std::unique_ptr<TestIndex> m_index;
    LibrarySettings m_settings;
    std::unique_ptr<Library> m_library;
    QStringList m_pictures;
};

QTEST_GUILESS_MAIN(TestIndexCheck)
#include "tst_indexcheck.moc"
