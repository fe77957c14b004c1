/*
 * Checks collectImageFiles, unreadableReason and reasonClause against real files made in one
 * shared QTemporaryDir. Each slot builds its own subfolder through path() and touch() and compares
 * the returned files, missing and skipped lists with paths built the same way. The folder is
 * removed when the test object is destroyed.
 */
#include "library/imagefiles.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace veldra;

class TestImageFiles : public QObject
{
    Q_OBJECT

private:
    // Every expected path is built here, so it has the same absolute form as the paths the library
    // returns.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Only the file's presence matters to these tests, so one byte of content is enough.
    bool touch(const QString& name) const { return test::writeFile(path(name), "x"); }

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Pictures of every level in name order; hidden, data and dangling ones passed over.
    void foldersAreSearchedThrough()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(path("photos/b/deep")));
        QVERIFY(QDir().mkpath(path("photos/.hidden")));
        QVERIFY(QDir().mkpath(path("photos/data")));
        for (const char* name : { "photos/z.png", "photos/a.JPG", "photos/b/deep/c.jpeg",
                 "photos/b/notes.txt", "photos/b/noextension", "photos/.d.png",
                 "photos/.hidden/e.png", "photos/data/thumb.png", "photos/b.png" })
            QVERIFY2(touch(name), name);
        // A link to an absent target; missing and skipped stay empty, so a dangling link found in
        // a folder is passed over, not reported.
        QCOMPARE(::symlink("nowhere.png", QFile::encodeName(path("photos/dangling.png"))), 0);
        // A link back up the tree is walked once.
        QCOMPARE(::symlink("..", QFile::encodeName(path("photos/b/deep/up"))), 0);

        // The second argument is the data folder, so photos/data/thumb.png is left out.
        const ImageFiles found = collectImageFiles({ path("photos") }, path("photos/data"));
        // The order follows the full path: photos/b.png comes before photos/b/deep/c.jpeg because
        // '.' sorts before '/'. The upper-case .JPG still counts as a picture.
        QCOMPARE(found.files,
            QStringList({ path("photos/a.JPG"), path("photos/b.png"), path("photos/b/deep/c.jpeg"),
                path("photos/z.png") }));
        QVERIFY(found.missing.isEmpty());
        QVERIFY(found.skipped.isEmpty());
    }

    // Files are taken as they are; unreadable named paths come back with the reason.
    void namedPaths()
    {
        QVERIFY(QDir().mkpath(path("named")));
        QVERIFY(touch("named/a.png"));
        QVERIFY(touch("named/b.png"));
        QVERIFY(touch("named/text.txt"));
        const ImageFiles found = collectImageFiles(
            { path("named/b.png"), path("named"), path("named/text.txt"), path("gone.png") },
            path("data"));
        // A named file is kept even without a picture extension (text.txt). A named folder is
        // expanded in place, and b.png appears only once though it is named and also inside the
        // folder.
        QCOMPARE(found.files,
            QStringList({ path("named/b.png"), path("named/a.png"), path("named/text.txt") }));
        QCOMPARE(found.missing.size(), 1);
        QCOMPARE(found.missing.first().path, path("gone.png"));
        QCOMPARE(found.missing.first().reason, QString("no such file"));
        QVERIFY(collectImageFiles({}, path("data")).files.isEmpty());
    }

    // A name that is not UTF-8 is reported, not mangled.
    void namesThatAreNotUtf8AreReported()
    {
        QVERIFY(QDir().mkpath(path("raw")));
        const QByteArray raw = QFile::encodeName(path("raw"));
        QVERIFY(test::writeRawName(raw + "/caf\xe9.jpg", "x"));
        QVERIFY(test::writeRawName(raw + "/notes\xe9.txt", "x"));
        QVERIFY(touch("raw/ok.png"));
        const ImageFiles found = collectImageFiles({ path("raw") }, path("data"));
        QCOMPARE(found.files, QStringList { path("raw/ok.png") });
        QCOMPARE(found.skipped.size(), 1);
        // The bad byte comes back as U+FFFD in the reported path. The undecodable .txt name is not
        // reported, since it would not be collected anyway.
        QCOMPARE(found.skipped.first().path, path("raw/caf\uFFFD.jpg"));
        QVERIFY(found.skipped.first().reason.contains("not valid UTF-8"));
        QCOMPARE(::unlink(raw + "/caf\xe9.jpg"), 0);
        QCOMPARE(::unlink(raw + "/notes\xe9.txt"), 0);
    }

    void unreadableReasons()
    {
        QVERIFY(touch("plain.png"));
        QCOMPARE(unreadableReason(path("plain.png")), QString());
        QCOMPARE(unreadableReason(path("none.png")), QString("no such file"));
        QCOMPARE(unreadableReason(m_dir.path()), QString("it is a folder"));
        QCOMPARE(::symlink("none.png", QFile::encodeName(path("link.png"))), 0);
        QCOMPARE(
            unreadableReason(path("link.png")), QString("a link to a file that does not exist"));
        // For example, "Permission denied" becomes "permission denied", and an empty message stays
        // empty.
        QCOMPARE(reasonClause("Permission denied"), QString("permission denied"));
        QCOMPARE(reasonClause(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(TestImageFiles)
#include "tst_imagefiles.moc"
