/*
 * Checks the start-up helpers, each called on its own: turning command-line arguments into
 * absolute picture paths, packing paths into a hand-over message and unpacking them, finding
 * bundled data, copying the sample pictures, and indexing named paths. Only the indexing test
 * needs an order of calls. The library is opened with startLibrary before Lumerax::instance is
 * fetched, and a signal spy is attached before indexPaths starts the batch. The controller is
 * deleted at the end.
 */
#include "base/datafiles.h"
#include "shell/lumerax.h"
#include "shell/startup.h"
#include "support/testfiles.h"
#include "support/testindex.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace veldra;
using namespace veldra::test;

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first argument is the program and never yields a path. Relative arguments resolve
    // against the base passed as /work, so sub/../b.png cleans to /work/b.png.
    void commandLinePaths_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("program only") << QStringList { "lumerax" } << QStringList();
        QTest::newRow("relative and absolute") << QStringList { "lumerax", "a.jpg", "sub/../b.png",
            "/abs/c.gif" } << QStringList { "/work/a.jpg", "/work/b.png", "/abs/c.gif" };
        QTest::newRow("options and web addresses are not files") << QStringList { "lumerax",
            "-style", "--reverse", "www.lumerax.org", "x.jpg" } << QStringList { "/work/x.jpg" };
        // Upper-case is no web address: it may be a file.
        QTest::newRow("WWW is a file")
            << QStringList { "lumerax", "WWW.jpg" } << QStringList { "/work/WWW.jpg" };
        // A file URL is percent-decoded to a local path, so %20 becomes a space. A bare file: with
        // no path yields nothing.
        QTest::newRow("file URLs of the desktop")
            << QStringList { "lumerax", "file:///home/anna/Bild%20eins.jpg", "file:" }
            << QStringList { "/home/anna/Bild eins.jpg" };
        // An empty argument adds no path rather than resolving to the base directory.
        QTest::newRow("empty argument") << QStringList { "lumerax", "" } << QStringList();
    }

    void commandLinePaths()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, paths);
        // The base directory is passed explicitly, so the expected paths do not depend on where
        // the test runs.
        QCOMPARE(veldra::commandLinePaths(arguments, "/work"), paths);
    }

    // The running instance gets the paths back unchanged, also odd ones.
    void handOverKeepsThePaths()
    {
        // Spaces, non-ASCII letters, a semicolon and a literal %20 must all survive the round trip
        // unchanged.
        const QStringList paths { "/a/b c.jpg", "/ü/ß.png", "/x;y/%20.gif" };
        QCOMPARE(handedOverPaths(handOverMessage("http://www.a.org", paths)), paths);
        QCOMPARE(handedOverPaths(handOverMessage(QString(), paths)), paths);
        // With no paths there is nothing to decode, and an empty message also gives an empty list.
        // The check below shows that such a message is the first argument alone.
        QVERIFY(handedOverPaths(handOverMessage("http://www.a.org", {})).isEmpty());
        QVERIFY(handedOverPaths(QString()).isEmpty());
        QCOMPARE(handOverMessage("http://www.a.org", {}), QString("http://www.a.org"));
        // A line break in a name cannot travel; the other paths still do.
        QCOMPARE(handedOverPaths(handOverMessage(QString(), { "/a\nb.jpg", "/c.jpg" })),
            QStringList { "/c.jpg" });
    }

    // The lookup order is a folder of that name beside the program, then share/lumerax under the
    // prefix, and failing both the path beside the program.
    void bundledDataBesideOrUnderShare()
    {
        QTemporaryDir root;
        const QString bin = root.path() + "/prefix/bin";
        QVERIFY(QDir().mkpath(bin));
        // Neither: named beside the program.
        QCOMPARE(bundledDataPath("bpv", bin), bin + "/bpv");
        // Once prefix/share/lumerax/bpv exists, it is chosen over the missing folder beside the
        // program.
        QVERIFY(QDir().mkpath(root.path() + "/prefix/share/lumerax/bpv"));
        QCOMPARE(bundledDataPath("bpv", bin), root.path() + "/prefix/share/lumerax/bpv");
        // A build tree's folder beside the program wins.
        QVERIFY(QDir().mkpath(bin + "/bpv"));
        QCOMPARE(bundledDataPath("bpv", bin), bin + "/bpv");
    }

    // The tour copies the samples once and makes the copies the user's.
    void samplePicturesAreCopied()
    {
        QTemporaryDir root;
        const QString samples = root.path() + "/share/Images";
        QVERIFY(QDir().mkpath(samples + "/People"));
        QVERIFY(writeFile(samples + "/People/a.jpg", "a"));
        QVERIFY(writeFile(samples + "/README.md", "licences"));
        // The source is made read-only to check that the copy comes out writable instead of
        // keeping the source's permissions.
        QFile::setPermissions(samples + "/People/a.jpg", QFile::ReadOwner | QFile::ReadGroup);

        // The copy path is the parent of the given directory plus Sample pictures, so
        // .../data/thumbs gives .../data/Sample pictures.
        const QString copy = samplePicturesCopyPath(root.path() + "/data/thumbs");
        QCOMPARE(copy, root.path() + "/data/Sample pictures");
        QVERIFY(copySamplePictures(samples, copy));
        QVERIFY(QFile::exists(copy + "/README.md"));
        QVERIFY(QFileInfo(copy + "/People/a.jpg").isWritable());

        QVERIFY(writeFile(copy + "/People/a.jpg", "changed by the user"));
        // A second copy over existing files leaves the user's edit in place and still reports
        // success.
        QVERIFY(copySamplePictures(samples, copy));
        QCOMPARE(readFile(copy + "/People/a.jpg"), QByteArray("changed by the user"));

        // A missing source folder is a failure.
        QVERIFY(!copySamplePictures(root.path() + "/missing", copy));
        // A destination that cannot be made is a failure, not a silent no.
        QVERIFY(writeFile(root.path() + "/file", "x"));
        // The destination's parent is a plain file, so the folder cannot be created.
        QVERIFY(!copySamplePictures(samples, root.path() + "/file/below"));
    }

    // Named paths are indexed in one batch; what names nothing comes back.
    void namedPathsAreIndexed()
    {
        TestIndex index;
        QTemporaryDir pictures;
        QVERIFY(QDir().mkpath(pictures.path() + "/trip/day"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(pictures.path() + "/trip/day/one.png"));
        QVERIFY(image.save(pictures.path() + "/trip/two.jpg"));
        QVERIFY(image.save(pictures.path() + "/single.png"));
        QVERIFY(writeFile(pictures.path() + "/trip/notes.txt", "not a picture"));
        QVERIFY(QDir().mkpath(pictures.path() + "/empty"));

        // The library must open before the controller singleton is fetched.
        QVERIFY(startLibrary().isOpen());
        Lumerax* controller = Lumerax::instance();
        // The spy is attached before indexPaths so that the finished signal of the batch it starts
        // cannot be missed.
        QSignalSpy finished(controller, &Lumerax::indexFinished);
        // indexPaths returns the paths that name nothing on disk right away. The existing folder
        // and file are indexed in the background.
        const QStringList missing = indexPaths({ pictures.path() + "/trip",
            pictures.path() + "/single.png", pictures.path() + "/gone.jpg" });
        QCOMPARE(missing, QStringList { pictures.path() + "/gone.jpg" });
        // Exactly one indexFinished shows that the folder and the single file ran as one batch.
        // The wait allows up to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);

        int indexed = 0;
        const auto all = controller->listAll();
        for (const QStringList& thumbnails : all)
            indexed += thumbnails.size();
        // The total is 3: one.png from the nested day folder, two.jpg and single.png. notes.txt is
        // not a picture and is skipped.
        QCOMPARE(indexed, 3);

        // Nothing to index starts no batch.
        QVERIFY(indexPaths({}).isEmpty());
        // An existing folder with no pictures reports no missing path, and the next check shows no
        // batch is left running.
        QVERIFY(indexPaths({ pictures.path() + "/empty" }).isEmpty());
        QVERIFY(!controller->isIndexing());
        delete controller;
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
