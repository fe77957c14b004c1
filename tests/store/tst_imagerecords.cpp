/*
 * Tests the image records store against a temporary index. init creates a fresh index for each
 * test and cleanup drops it, and the whole run repeats for each engine row that addEngineRows
 * adds. Pictures go in through insertImage with a fixed FeatureVector built by record. The images,
 * folder and colors tables are then read directly through the TestIndex SQL helpers. The checks
 * cover how folder paths are stored relative to the application directory, how inserts append to a
 * folder's contiguous sequence, how rows and files move between folders, and how removal deletes
 * rows, colour rows and thumbnails.
 */
#include "features/featurevector.h"
#include "indexing/thumbnail.h"
#include "store/folderpath.h"
#include "store/imagerecords.h"
#include "support/testindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <numeric>

using namespace veldra;
using namespace veldra::test;

namespace {

// Every field except the path and the colour weights is fixed, so stored columns can be compared
// with known numbers. The default weight puts 100 in bin 500.
FeatureVector record(const QString& path, QVector<QPair<int, int>> weights = { { 500, 100 } })
{
    FeatureVector features;
    features.fileName = path;
    features.width = 4;
    features.height = 3;
    features.bytes = 1234;
    features.rgn = 12.5;
    features.temperature = -22.25;
    features.colorWeights = weights;
    return features;
}

// Reads a folder's sequence numbers in ascending order. In the tests below a folder without a row
// gives an empty list.
QList<int> sequencesOf(const QString& folder)
{
    QList<int> sequences;
    const int fid = folderId(*currentIndex(), folder);
    for (const QVariantList& row : TestIndex::rows(
             QString("select sequence from images where fid = %1 order by sequence").arg(fid)))
        sequences << row.at(0).toInt();
    return sequences;
}

// Uses the same query as sequencesOf but returns file names, so the order shown is the stored
// sequence order.
QStringList namesOf(const QString& folder)
{
    QStringList names;
    const int fid = folderId(*currentIndex(), folder);
    for (const QVariantList& row : TestIndex::rows(
             QString("select img from images where fid = %1 order by sequence").arg(fid)))
        names << row.at(0).toString();
    return names;
}

// 0, 1, ... n - 1: the sequence of a folder of n images.
QList<int> contiguous(qsizetype n)
{
    QList<int> sequence(n);
    std::iota(sequence.begin(), sequence.end(), 0);
    return sequence;
}

// Writes a picture and indexes it.
bool indexPicture(const QString& path, int seed = 1)
{
    // The folder is created first so the picture can be written. The steps short-circuit, so a
    // failed write never inserts a row. The seed sets the picture's content.
    return QDir().mkpath(QFileInfo(path).path()) && writePicture(path, seed)
        && insertImage(*currentIndex(), record(path));
}

int imageId(const QString& name)
{
    // Looks an image up by file name alone, so the tests keep names unique across folders.
    return TestIndex::scalar(QString("select id from images where img = '%1'").arg(name)).toInt();
}

} // namespace

class TestImageRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test function runs once for every engine row added here.
    void initTestCase_data() { addEngineRows(); }
    // A fresh index per test keeps rows and sequences from leaking between tests.
    void init() { LUMERAX_INIT_TEST_INDEX(m_index); }
    void cleanup() { m_index.reset(); }

    void storedFolderPaths_data()
    {
        // Stored folder paths are relative to the application directory and start with a slash.
        // The directory itself is stored as an empty string.
        const QString app = QCoreApplication::applicationDirPath();
        QTest::addColumn<QString>("absolute");
        QTest::addColumn<QString>("stored");
        QTest::newRow("inside") << app + "/Images/People" << QString("/Images/People");
        QTest::newRow("the application directory") << app << QString();
        // A sibling whose name only extends the application directory's name must climb out with
        // /../, where a plain string-prefix test would give /2/x.
        QTest::newRow("sibling sharing the prefix") << app + "2/x"
                                                    << "/../" + QFileInfo(app).fileName() + "2/x";
        QTest::newRow("parent") << QDir::cleanPath(app + "/..") << QString("/..");
        // An unrelated path climbs to the root with one ../ per slash in the application
        // directory. For /opt/app that is two, so the result is /../../ followed by the path
        // without its leading slash.
        QTest::newRow("elsewhere")
            << QString("/home/anna/Photos")
            << "/" + QString("../").repeated(app.count('/')) + "home/anna/Photos";
    }

    void storedFolderPaths()
    {
        QFETCH(QString, absolute);
        QFETCH(QString, stored);
        QCOMPARE(storedFolderPath(absolute), stored);
        QCOMPARE(absoluteFolderPath(stored), absolute);
        // The stored form also resolves by plain concatenation onto the application directory
        // followed by cleanPath.
        QCOMPARE(QDir::cleanPath(QCoreApplication::applicationDirPath() + stored), absolute);
    }

    // A picture is known by its folder and exact name.
    void insertAppendsToTheFolder()
    {
        const QString folder = m_index->path() + "/photos";
        QVERIFY(isNewImage(*currentIndex(), folder + "/a.jpg"));
        QVERIFY(insertImage(*currentIndex(), record(folder + "/a.jpg")));
        QVERIFY(!isNewImage(*currentIndex(), folder + "/a.jpg"));
        // Lookup is exact and case-sensitive: A.jpg, a.jpeg and the same name in another folder
        // all count as new.
        QVERIFY(isNewImage(*currentIndex(), folder + "/A.jpg"));
        QVERIFY(isNewImage(*currentIndex(), folder + "/a.jpeg"));
        QVERIFY(isNewImage(*currentIndex(), m_index->path() + "/elsewhere/a.jpg"));
        QVERIFY(insertImage(*currentIndex(), record(folder + "/b.jpg", {})));
        QVERIFY(insertImage(*currentIndex(), record(m_index->path() + "/other/c.jpg")));

        // There are two folder rows, photos and other. The elsewhere path was only checked, never
        // inserted, so it made no folder.
        QCOMPARE(TestIndex::scalar("select count(*) from folder").toInt(), 2);
        // Each insert appends at the folder's next sequence, so a and b take 0 and 1.
        QCOMPARE(sequencesOf(folder), QList<int>({ 0, 1 }));
        QCOMPARE(namesOf(folder), QStringList({ "a.jpg", "b.jpg" }));
        // The first folder inserted gets id 1, and its path is stored in the relative form.
        QCOMPARE(TestIndex::scalar("select path from folder where id = 1").toString(),
            storedFolderPath(folder));

        const QVariantList a = TestIndex::rows("select timg, bytes, width, height, rgn, rcn, "
                                               "temperature from images where img = 'a.jpg'")
                                   .value(0);
        // timg holds the thumbnail name derived from the full source path.
        QCOMPARE(a.value(0).toString(), thumbnailName(folder + "/a.jpg"));
        // rcn is not set by record and reads 0. The other columns echo the fixed values: 1234
        // bytes, 4 by 3, rgn 12.5 and temperature -22.25.
        QCOMPARE(a.mid(1), QVariantList({ 1234, 4, 3, 12.5, 0, -22.25 }));
        const QString colors = "select %1 from colors where id = %2";
        // Each bin has its own column, named c_ plus the bin number, so weight 100 for bin 500
        // lands in c_500.
        QCOMPARE(TestIndex::scalar(colors.arg("c_500").arg(imageId("a.jpg"))).toInt(), 100);
        // Without weights the colour row holds only the id; every bin reads 0.
        const int b = imageId("b.jpg");
        QCOMPARE(TestIndex::scalar(colors.arg("count(*)").arg(b)).toInt(), 1);
        QCOMPARE(TestIndex::scalar(colors.arg("c_500 + c_0 + c_555").arg(b)).toInt(), 0);
    }

    // The colour row alone, as a repair writes it: an unknown bin stores nothing.
    void colorRowOnItsOwn()
    {
        QSqlDatabase db = currentIndex()->connection();
        QString error;
        // Bin 9999 has no column, so the whole row fails with an error message. The next check
        // shows that the valid weight for bin 500 is not written either.
        QVERIFY(!insertColorRow(db, 41, record("x.jpg", { { 500, 7 }, { 9999, 1 } }), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(TestIndex::scalar("select count(*) from colors where id = 41").toInt(), 0);
        error.clear();
        // With the known bins 500 and 0 the row stores 7 and 3. The check folds them into one
        // number: 7 + 10 * 3 = 37.
        QVERIFY(insertColorRow(db, 41, record("x.jpg", { { 500, 7 }, { 0, 3 } }), &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(
            TestIndex::scalar("select c_500 + 10 * c_0 from colors where id = 41").toInt(), 37);
    }

    void sourcePathsAndListing()
    {
        const QString outside = m_index->path() + "/photos";
        // A folder inside the application directory checks the relative storage form alongside the
        // outside folder.
        QTemporaryDir insideDir(QCoreApplication::applicationDirPath() + "/inside-XXXXXX");
        const QString inside = insideDir.path();
        // An empty index lists nothing at all.
        QVERIFY(listAll(*currentIndex()).isEmpty());
        QVERIFY(insertImage(*currentIndex(), record(outside + "/b.jpg")));
        QVERIFY(insertImage(*currentIndex(), record(outside + "/a.jpg")));
        QVERIFY(insertImage(*currentIndex(), record(inside + "/c.png")));

        // sourceImagePath maps a thumbnail name back to its folder plus file name.
        QCOMPARE(sourceImagePath(*currentIndex(), thumbnailName(outside + "/a.jpg")),
            outside + "/a.jpg");
        QCOMPARE(
            sourceImagePath(*currentIndex(), thumbnailName(inside + "/c.png")), inside + "/c.png");
        // An unknown thumbnail name yields the application directory followed by a slash, not an
        // empty string.
        QCOMPARE(sourceImagePath(*currentIndex(), "00000000000000000000000000000000.jpg"),
            QCoreApplication::applicationDirPath() + "/");

        // listAll keys by absolute folder path, and each list keeps sequence order: b before a, as
        // they were inserted.
        const QMap<QString, QStringList> all = listAll(*currentIndex());
        QCOMPARE(all.size(), 2);
        // Thumbnail paths are the data directory plus the thumbnail name, and thumbnailPath builds
        // the same path for the inside folder.
        QCOMPARE(all.value(outside),
            QStringList({ m_index->dataPath() + "/" + thumbnailName(outside + "/b.jpg"),
                m_index->dataPath() + "/" + thumbnailName(outside + "/a.jpg") }));
        QCOMPARE(all.value(inside), QStringList({ thumbnailPath(inside + "/c.png") }));
    }

    void rowMoves_data()
    {
        QTest::addColumn<QStringList>("moved");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        // Names as one string each: "f3 f0" is { "f3", "f0" }.
        const auto row = [](const char* name, const char* moved, const char* target, int position,
                             const char* first, const char* second) {
            const auto list
                = [](const char* names) { return QString(names).split(' ', Qt::SkipEmptyParts); };
            QTest::newRow(name) << list(moved) << QString(target) << position << list(first)
                                << list(second);
        };
        // Position counts in the target folder's current order, moved rows included. In F, 4 means
        // before f4, so moving f1 there gives f0 f2 f3 f1 f4, and 5 means after the last row.
        row("fourth to the front", "f3", "F", 0, "f3 f0 f1 f2 f4", "g0 g1");
        row("second to the end", "f1", "F", 5, "f0 f2 f3 f4 f1", "g0 g1");
        row("before the last", "f1", "F", 4, "f0 f2 f3 f1 f4", "g0 g1");
        // Several rows keep the order they were passed in, f4 before f0, not their old sequence.
        row("two into the other folder", "f4 f0", "G", 1, "f1 f2 f3", "g0 f4 f0 g1");
        // Positions are clamped: 40 in a two-row folder appends, and -3 in the next row puts the
        // row first.
        row("beyond the end is the end", "f2", "G", 40, "f0 f1 f3 f4", "g0 g1 f2");
        row("negative is the front", "g1", "F", -3, "g1 f0 f1 f2 f3 f4", "g0");
        // Emptying F deletes its folder row, which rowMoves sees as a folderId of 0.
        row("all away: the folder goes", "f0 f1 f2 f3 f4", "G", 0, "", "f0 f1 f2 f3 f4 g0 g1");
        // An empty id list changes nothing.
        row("nothing", "", "G", 0, "f0 f1 f2 f3 f4", "g0 g1");
    }

    void rowMoves()
    {
        QFETCH(QStringList, moved);
        QFETCH(QString, target);
        QFETCH(int, position);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        const QString folderF = m_index->path() + "/F";
        const QString folderG = m_index->path() + "/G";
        for (int i = 0; i < 5; ++i)
            QVERIFY(insertImage(*currentIndex(), record(QString("%1/f%2").arg(folderF).arg(i))));
        for (int i = 0; i < 2; ++i)
            QVERIFY(insertImage(*currentIndex(), record(QString("%1/g%2").arg(folderG).arg(i))));

        QList<int> ids;
        for (const QString& name : moved)
            ids << imageId(name);
        // Works on rows only, addressed by image ids and the target folder's id.
        moveImageRows(*currentIndex(), folderId(*currentIndex(), target == "F" ? folderF : folderG),
            position, ids);

        QCOMPARE(namesOf(folderF), first);
        QCOMPARE(namesOf(folderG), second);
        // After any move, both folders must number their rows 0 to n - 1 with no gaps.
        QCOMPARE(sequencesOf(folderF), contiguous(first.size()));
        QCOMPARE(sequencesOf(folderG), contiguous(second.size()));
        QCOMPARE(folderId(*currentIndex(), folderF) != 0, !first.isEmpty());
        // Moves never add or drop colour rows, so the 5 + 2 images keep 7.
        QCOMPARE(TestIndex::scalar("select count(*) from colors").toInt(), 7);
    }

    void filesMoveWithTheirRows()
    {
        const QString from = m_index->path() + "/from";
        const QString to = m_index->path() + "/to";
        for (const char* name : { "a.png", "b.png", "c.png", "d.png" })
            QVERIFY(indexPicture(from + "/" + name, name[0]));
        QVERIFY(indexPicture(to + "/t.png", 9));
        // b's destination is taken by a different file, c's source has gone.
        QVERIFY(writePicture(to + "/b.png", 7));
        QVERIFY(QFile::remove(from + "/c.png"));

        const QStringList thumbnails { thumbnailPath(from + "/a.png"),
            thumbnailPath(from + "/b.png"), thumbnailPath(from + "/c.png"),
            thumbnailPath(from + "/d.png"), thumbnailPath(from + "/not-indexed.png") };
        // Rows and files move together only for a and d. b is refused because its destination
        // exists, c because its file is gone, and not-indexed because it has no row. The returned
        // list holds only the thumbnails that moved.
        const QStringList moved = moveImages(*currentIndex(), to, 0, thumbnails);
        QCOMPARE(moved, QStringList({ thumbnails[0], thumbnails[3] }));

        QVERIFY(QFile::exists(to + "/a.png") && !QFile::exists(from + "/a.png"));
        QVERIFY(QFile::exists(to + "/d.png") && !QFile::exists(from + "/d.png"));
        QVERIFY(QFile::exists(from + "/b.png"));
        // to/b.png still has the pixel of seed 7, so the existing file was not overwritten.
        QCOMPARE(QImage(to + "/b.png").pixel(0, 0), qRgb(7 * 47 % 256, 7 * 91 % 256, 7 * 13));
        // The moved rows go to position 0 and keep a before d, so both come before t.
        QCOMPARE(namesOf(to), QStringList({ "a.png", "d.png", "t.png" }));
        // The refused rows, b and c, stay in from.
        QCOMPARE(namesOf(from), QStringList({ "b.png", "c.png" }));
        QCOMPARE(sourceImagePath(*currentIndex(), thumbnailName(from + "/a.png")), to + "/a.png");

        // Within its folder only the order changes; unknown folders take nothing.
        QCOMPARE(moveImages(*currentIndex(), to, 0, { thumbnailPath(to + "/t.png") }).size(), 1);
        // Moving t within its own folder to position 0 only reorders it, and its file stays put.
        QCOMPARE(namesOf(to), QStringList({ "t.png", "a.png", "d.png" }));
        QVERIFY(QFile::exists(to + "/t.png"));
        QVERIFY(QDir().mkpath(m_index->path() + "/new"));
        // A folder that has no row yet takes nothing, so the move returns empty and a.png stays in
        // to.
        QVERIFY(
            moveImages(*currentIndex(), m_index->path() + "/new", 0, { thumbnails[0] }).isEmpty());
        QVERIFY(QFile::exists(to + "/a.png"));
        QCOMPARE(namesOf(to), QStringList({ "t.png", "a.png", "d.png" }));
    }

    void removal_data()
    {
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QStringList>("left");
        // The values index into the five names a to e of folder f.
        QTest::newRow("first") << QList<int> { 0 } << QStringList { "b", "c", "d", "e" };
        QTest::newRow("last") << QList<int> { 4 } << QStringList { "a", "b", "c", "d" };
        QTest::newRow("scattered, out of order")
            << QList<int> { 3, 0, 1 } << QStringList { "c", "e" };
        QTest::newRow("all") << QList<int> { 0, 1, 2, 3, 4 } << QStringList {};
        // A repeated thumbnail is removed and reported once, which the test mirrors by
        // deduplicating the expected list.
        QTest::newRow("the same twice")
            << QList<int> { 1, 1 } << QStringList { "a", "c", "d", "e" };
    }

    // Rows, colours and thumbnails go; sequences stay contiguous; others untouched.
    void removal()
    {
        QFETCH(QList<int>, removed);
        QFETCH(QStringList, left);
        const QString folderF = m_index->path() + "/f";
        const QString folderG = m_index->path() + "/g";
        const QStringList names { "a", "b", "c", "d", "e" };
        QStringList thumbnails;
        for (const QString& name : names) {
            QVERIFY(insertImage(*currentIndex(), record(folderF + "/" + name)));
            thumbnails << thumbnailPath(folderF + "/" + name);
            // Each picture gets a thumbnail file so that deleting it on removal can be checked.
            QVERIFY(writeThumbnail(thumbnails.last(), "thumb"));
        }
        // Folder g is a bystander whose rows and sequence must survive untouched.
        QVERIFY(insertImage(*currentIndex(), record(folderG + "/x")));
        QVERIFY(insertImage(*currentIndex(), record(folderG + "/y")));

        QStringList request;
        for (int i : removed)
            request << thumbnails.at(i);
        QStringList expected = request;
        expected.removeDuplicates();
        // The returned list is the removed thumbnails in request order, without repeats.
        QCOMPARE(removeImages(*currentIndex(), request), expected);

        QCOMPARE(namesOf(folderF), left);
        QCOMPARE(sequencesOf(folderF), contiguous(left.size()));
        QCOMPARE(folderId(*currentIndex(), folderF) != 0, !left.isEmpty());
        QCOMPARE(namesOf(folderG), QStringList({ "x", "y" }));
        QCOMPARE(sequencesOf(folderG), QList<int>({ 0, 1 }));
        // The colour rows left equal the images left in f plus g's two, and none may point at a
        // removed image.
        QCOMPARE(TestIndex::scalar("select count(*) from colors").toInt(), left.size() + 2);
        const QString orphans
            = "select count(*) from colors where id not in (select id from images)";
        QCOMPARE(TestIndex::scalar(orphans).toInt(), 0);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(QFile::exists(thumbnails.at(i)), left.contains(names.at(i)));

        // A picture added afterwards takes the next free place.
        QVERIFY(insertImage(*currentIndex(), record(folderF + "/z")));
        // The new picture gets sequence left.size(), straight after the renumbered rows.
        QCOMPARE(namesOf(folderF), left + QStringList { "z" });
        QCOMPARE(sequencesOf(folderF), contiguous(left.size() + 1));
    }

    // Only thumbnails in the data directory are deleted, whatever path is passed.
    void removalKeepsTheSourceFiles()
    {
        const QString folder = m_index->path() + "/f";
        QVERIFY(indexPicture(folder + "/a.png"));
        const QString name = thumbnailName(folder + "/a.png");
        // A file of the thumbnail's name outside the data directory.
        const QString decoy = folder + "/" + name;
        // The decoy has the thumbnail's file name but lives in the picture folder.
        QVERIFY(writePicture(decoy, 2));

        // Only the decoy is reported, because its file name matches an indexed thumbnail. The
        // source path, the empty string and the relative path match nothing. The row goes, but
        // both the decoy file and the source picture stay.
        QCOMPARE(removeImages(*currentIndex(), { decoy, folder + "/a.png", QString(), "../a.png" }),
            QStringList({ decoy }));
        QVERIFY(QFile::exists(folder + "/a.png"));
        QVERIFY(QFile::exists(decoy));
        QVERIFY(listAll(*currentIndex()).isEmpty());
        // Once the row is gone the same name matches nothing, so a second removal reports nothing.
        QVERIFY(removeImages(*currentIndex(), { decoy }).isEmpty());
    }

    void withoutADatabaseNothingIsStoredOrRemoved()
    {
        const QString folder = m_index->path() + "/f";
        QVERIFY(insertImage(*currentIndex(), record(folder + "/a")));
        const QString thumbnail = thumbnailPath(folder + "/a");
        QVERIFY(writeThumbnail(thumbnail, "thumb"));
        // Passing false keeps QSqlDatabase::database from reopening the named connection, so it
        // stays closed.
        QSqlDatabase::database(m_index->database().connectionName(), false).close();
        // With the connection closed, removal neither reports nor deletes the thumbnail, and the
        // insert of b fails without recording it.
        QVERIFY(removeImages(*currentIndex(), { thumbnail }).isEmpty());
        QVERIFY(QFile::exists(thumbnail));
        QVERIFY(!insertImage(*currentIndex(), record(folder + "/b")));
        QVERIFY(isNewImage(*currentIndex(), folder + "/b"));
    }

private:
    std::unique_ptr<TestIndex> m_index;
};

QTEST_GUILESS_MAIN(TestImageRecords)
#include "tst_imagerecords.moc"
