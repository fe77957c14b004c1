/*
 * Drives a Library end to end through faults: awkward file names, thumbnails stored under an older
 * naming rule, refused or failing database writes, damaged database files, a dropped server
 * connection and unreadable pictures. init() gives each slot a fresh temporary folder and a
 * Library whose data folder lies inside it. cleanup() destroys the library before the folder.
 * Pictures are indexed through BatchRun, whose results and reasons line up with the files given.
 * Outcomes are then checked through listAll, thumbnailPath, sourceImagePath, the search and move
 * calls, and raw rows read with rowsOf or TestIndex::scalar.
 */
#include "indexing/imageloader.h"
#include "indexing/indexer.h"
#include "shell/config.h"
#include "store/imagerecords.h"
#include "support/batchrun.h"
#include "support/testfiles.h"
#include "support/testindex.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace veldra;
using namespace veldra::test;

namespace {

// Older builds' name: MD5 of the Latin-1 path without its extension.
QString oldThumbnailName(const QString& path)
{
    const qsizetype dot = path.lastIndexOf('.');
    QString extension = path.mid(dot + 1);
    // A .gif source gets a .png name. Every other extension is kept as written, case included.
    if (extension == "gif")
        extension = "png";
    // For example, /x/a.png hashes the bytes of /x/a, and the name is 32 lower-case hex digits
    // followed by .png.
    return QString::fromLatin1(
               QCryptographicHash::hash(path.left(dot).toLatin1(), QCryptographicHash::Md5).toHex())
        + "." + extension;
}

// Folder, name and sequence of every row, for "nothing changed" checks.
QStringList rowsOf(const QSqlDatabase& db)
{
    QStringList rows;
    QSqlQuery query(db);
    // The inner join drops rows without a folder row. Ordering by id lets two snapshots be
    // compared line by line.
    query.exec("select folder.path, images.img, images.sequence, images.timg from images join "
               "folder on images.fid = folder.id order by images.id");
    while (query.next())
        rows << QString("%1|%2|%3|%4")
                    .arg(query.value(0).toString(), query.value(1).toString(),
                        query.value(2).toString(), query.value(3).toString());
    return rows;
}

} // namespace

class TestIndexFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new folder for every slot, so no files or database carry over from one slot to the
        // next.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // The data folder holds the database file and the thumbnails, and it lies inside the
        // temporary folder.
        m_library.reset(new Library(thumbnailSettings(m_dir->filePath("data"))));
        QVERIFY(m_library->open());
    }

    void cleanup()
    {
        // The library goes first because its data folder lies inside m_dir.
        m_library.reset();
        m_dir.reset();
    }

    void hostileNamesEndToEnd()
    {
        const QString folder = m_dir->filePath("hostile");
        QVERIFY(QDir().mkpath(folder));
        // Besides non-Latin letters, quotes and a newline, the names include %1 and %2, which
        // would be replaced if a name were ever passed through arg(). a.gif sits beside a.png, and
        // the old rule gives both the same thumbnail name.
        const QStringList names { QString::fromUtf8("照片.jpg"), QString::fromUtf8("写真.jpg"),
            QString::fromUtf8("дом.png"), QString::fromUtf8("кот.png"), "Sale %1 off (%2).png",
            "quote \"double\" 'single'.png", "new\nline.png", "a.gif", "a.png" };
        QStringList files;
        for (int i = 0; i < names.size(); ++i) {
            files << folder + "/" + names.at(i);
            // Qt writes no GIF: a PNG under that name, read by its content.
            const char* format = names.at(i).endsWith(".jpg") ? "JPEG" : "PNG";
            // Each picture gets its own width, 24 + i, and its own hue, so every thumbnail can be
            // matched to its source by size.
            QImage picture(24 + i, 16, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 35, 200, 200));
            QVERIFY2(writeFile(files.last(), imageBytes(picture, format)), qPrintable(names.at(i)));
        }
        // A name that is not UTF-8: the bytes of Latin-1 "café.jpg".
        const QByteArray latin1 = QFile::encodeName(folder) + "/caf\xe9.jpg";
        QVERIFY(writeRawName(latin1, imageBytes(QImage(8, 8, QImage::Format_RGB32), "JPEG")));
        // This decoded form of the raw bytes is the name handed to the batch.
        const QString latin1Name = QFile::decodeName(latin1);

        BatchRun batch;
        batch.run(*m_library, files + QStringList { latin1Name });
        for (int i = 0; i < files.size(); ++i)
            QVERIFY2(batch.results.at(i) == Indexed, qPrintable(names.at(i)));
        // The undecodable name is indexed or reported, never skipped silently.
        QVERIFY(batch.results.last() == Indexed
            || (batch.results.last() == Unreadable && !batch.reasons.last().isEmpty()));

        QString error;
        const QMap<QString, QStringList> listing = m_library->listAll(&error);
        QVERIFY(error.isEmpty());
        const QStringList thumbnails = listing.value(folder);
        // One thumbnail per file, plus one for the raw name only when it was indexed.
        QCOMPARE(thumbnails.size(), files.size() + (batch.results.last() == Indexed ? 1 : 0));
        // No two rows share a thumbnail, a.gif and a.png included.
        QCOMPARE(QSet<QString>(thumbnails.begin(), thumbnails.end()).size(), thumbnails.size());
        QStringList sources;
        for (const QString& thumbnail : thumbnails) {
            QVERIFY(QFile::exists(thumbnail));
            sources << m_library->sourceImagePath(QFileInfo(thumbnail).fileName());
        }
        for (const QString& file : std::as_const(files)) {
            QVERIFY2(sources.contains(file), qPrintable(file));
            // For every file, thumbnailPath and sourceImagePath lead back to each other.
            QCOMPARE(
                m_library->sourceImagePath(QFileInfo(m_library->thumbnailPath(file)).fileName()),
                file);
        }
        // Each thumbnail shows its own picture.
        for (int i = 0; i < files.size(); ++i)
            QCOMPARE(QImage(m_library->thumbnailPath(files.at(i))).size(),
                QSize(24 + i, 16).scaled(64, 64, Qt::KeepAspectRatio));

        // Searched by content.
        const SearchResult mood = m_library->findMoodImages(0, 0, 50, &error);
        // The search must return every indexed thumbnail, so rows of every name take part in it.
        QCOMPARE(QSet<QString>(mood.begin(), mood.end()),
            QSet<QString>(thumbnails.begin(), thumbnails.end()));

        // Removing one touches no other row or file.
        const QString gone = m_library->thumbnailPath(files.at(0));
        const QString kept = m_library->thumbnailPath(files.at(1));
        // removeImages returns the thumbnails it removed.
        QCOMPARE(m_library->removeImages({ gone }), QStringList { gone });
        QVERIFY(!QFile::exists(gone));
        QVERIFY(QFile::exists(kept));
        const QStringList after = m_library->listAll().value(folder);
        QCOMPARE(after.size(), thumbnails.size() - 1);
        for (const QString& thumbnail : after)
            QVERIFY(QFile::exists(thumbnail));
        for (const QString& file : std::as_const(files))
            QVERIFY(QFile::exists(file));
        // Qt cannot remove what it cannot name.
        QCOMPARE(::unlink(latin1.constData()), 0);
    }

    void thumbnailsUnderOldNamesKeepWorking()
    {
        const QString folder = m_dir->filePath("old");
        const QStringList files = writePictures(folder, 3);
        QVERIFY(!files.isEmpty());
        BatchRun batch;
        batch.run(*m_library, files);
        QCOMPARE(batch.results, QList<int>({ Indexed, Indexed, Indexed }));

        // As an older build left it: the row and the file carry the old name.
        const QString oldName = oldThumbnailName(files.at(0));
        const QString data = m_library->dataPath() + "/";
        // The file is renamed and the timg column is set to the old name, so the row and the disk
        // agree on it.
        QVERIFY(QFile::rename(m_library->thumbnailPath(files.at(0)), data + oldName));
        QSqlQuery update(m_library->connection());
        update.prepare("update images set timg = ? where img = 'p0000.png'");
        update.addBindValue(oldName);
        QVERIFY(update.exec());

        // thumbnailPath follows the stored name rather than deriving a new one.
        QCOMPARE(m_library->thumbnailPath(files.at(0)), data + oldName);
        QVERIFY(m_library->listAll().value(folder).contains(data + oldName));
        QCOMPARE(m_library->sourceImagePath(oldName), files.at(0));
        QVERIFY(m_library->findSimilarImages(QUrl::fromLocalFile(files.at(1)))
                    .contains(data + oldName));
        // Indexed again, it is the same picture: nothing new.
        batch.run(*m_library, { files.at(0) });
        // The source already has a row under the old name, so no second row or thumbnail is made.
        QCOMPARE(batch.results, QList<int>({ AlreadyIndexed }));

        const QString other = m_dir->filePath("other");
        QVERIFY(QDir().mkpath(other));
        QVERIFY(writePicture(other + "/x.png", 7));
        batch.run(*m_library, { other + "/x.png" });
        // The moved picture keeps its file name, so its source becomes other/p0000.png while its
        // thumbnail keeps the old name.
        QCOMPARE(
            m_library->moveImages(other, 0, { data + oldName }), QStringList { data + oldName });
        QCOMPARE(m_library->sourceImagePath(oldName), other + "/p0000.png");
        QCOMPARE(m_library->removeImages({ data + oldName }), QStringList { data + oldName });
        QVERIFY(!QFile::exists(data + oldName));
    }

    void aThumbnailTwoOldRowsShareStaysWithTheOther()
    {
        const QString folder = m_dir->filePath("shared");
        const QStringList files = writePictures(folder, 2);
        BatchRun batch;
        batch.run(*m_library, files);
        // Two names that the old rule mapped onto one thumbnail.
        const QString data = m_library->dataPath() + "/";
        // Both rows now point at the one file shared.png, as two names that collided under the old
        // rule would.
        QVERIFY(QFile::remove(m_library->thumbnailPath(files.at(1))));
        QVERIFY(QFile::rename(m_library->thumbnailPath(files.at(0)), data + "shared.png"));
        QVERIFY(execSql("update images set timg = 'shared.png'", m_library->connection()));

        // One row is dropped. The file stays because the remaining row still refers to it.
        QCOMPARE(m_library->removeImages({ data + "shared.png" }).size(), 1);
        QCOMPARE(
            TestIndex::scalar("select count(*) from images", m_library->connection()).toInt(), 1);
        QVERIFY(QFile::exists(data + "shared.png"));
    }

    void refusedMoveLeavesFilesAndRows_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("reason");
        // Three refusals: a trigger that fails every update of images, a read-only connection, and
        // a trigger that fails deletes from folder, which only dropping the emptied folder
        // reaches.
        QTest::newRow("trigger") << "create trigger refuse before update on images begin select "
                                    "raise(abort, 'moves refused'); end"
                                 << "moves refused";
        QTest::newRow("read-only") << "PRAGMA query_only = 1"
                                   << "readonly";
        QTest::newRow("folder drop refused")
            << "create trigger refuse before delete on folder begin select raise(abort, 'folder "
               "stays'); end"
            << "folder stays";
    }

    void refusedMoveLeavesFilesAndRows()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, reason);
        const QString b = m_dir->filePath("b");
        const QStringList inA = writePictures(m_dir->filePath("a"), 3);
        QVERIFY(QDir().mkpath(b) && writePicture(b + "/b.png", 10));
        BatchRun batch;
        batch.run(*m_library, inA + QStringList { b + "/b.png" });
        const QStringList rowsBefore = rowsOf(m_library->connection());
        const QMap<QString, QStringList> before = m_library->listAll();
        // The refusal is installed after the snapshots, so rowsBefore and before hold the state to
        // compare against.
        QVERIFY(execSql(refusal, m_library->connection()));

        // All of a: the last move would also drop the emptied folder.
        QStringList thumbnails;
        for (const QString& file : inA)
            thumbnails << m_library->thumbnailPath(file);
        QList<MoveFailure> failures;
        // Nothing moves, and there is one failure per thumbnail, each carrying the refusal's
        // message. The first failure names the first thumbnail given.
        QVERIFY(m_library->moveImages(b, 0, thumbnails, &failures).isEmpty());
        QCOMPARE(failures.size(), 3);
        for (const MoveFailure& failure : std::as_const(failures))
            QVERIFY2(failure.reason.contains(reason), qPrintable(failure.reason));
        QCOMPARE(failures.first().thumbnail, thumbnails.first());

        for (const QString& file : inA)
            QVERIFY(QFile::exists(file));
        // The destination holds only its own picture, so no source file was left there.
        QCOMPARE(QDir(b).entryList(QDir::Files), QStringList { "b.png" });
        execSql("PRAGMA query_only = 0", m_library->connection());
        QCOMPARE(rowsOf(m_library->connection()), rowsBefore);
        QCOMPARE(m_library->listAll(), before);
    }

    void takenDestinationIsNamedAndTheRestMoves()
    {
        const QString b = m_dir->filePath("b");
        const QStringList inA = writePictures(m_dir->filePath("a"), 2);
        BatchRun batch;
        batch.run(*m_library, inA + writePictures(b, 1, 10));
        // b/p0000.png is taken by b's own picture.
        QList<MoveFailure> failures;
        const QStringList thumbnails { m_library->thumbnailPath(inA.at(0)),
            m_library->thumbnailPath(inA.at(1)) };
        // inA's p0000.png collides with the destination's own p0000.png and fails. p0001.png
        // moves, so only the second thumbnail is returned.
        QCOMPARE(
            m_library->moveImages(b, 1, thumbnails, &failures), QStringList { thumbnails.at(1) });
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().thumbnail, thumbnails.at(0));
        QVERIFY2(failures.first().reason.contains("already exists"),
            qPrintable(failures.first().reason));
        QVERIFY(QFile::exists(inA.at(0)));
        QVERIFY(QFile::exists(b + "/p0001.png"));
    }

    void damagedIndexIsAnError_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("damaged pages") << "pages";
    }

    void damagedIndexIsAnError()
    {
        QFETCH(QString, damage);
        // Empty answers of a healthy index are no error.
        QString list, mood, color;
        // On the still empty library each call returns nothing and leaves its error string empty,
        // so an empty result alone does not mean failure.
        QVERIFY(m_library->listAll(&list).isEmpty() && list.isEmpty());
        QVERIFY(m_library->findMoodImages(0, 0, 50, &mood).isEmpty() && mood.isEmpty());
        QVERIFY(m_library->findColorImages({ Qt::red }, &color).isEmpty() && color.isEmpty());

        const QString folder = m_dir->filePath("photos");
        const QStringList files = writePictures(folder, 40);
        BatchRun batch;
        batch.run(*m_library, files);
        const LibrarySettings settings = m_library->settings();
        const QString database = m_library->dataPath() + "/lumerax.db";
        m_library.reset(); // checkpoints and closes the database
        QFile file(database);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        // The file must be well over 2 * 4096 bytes, so the pages damage still overwrites most of
        // it.
        QVERIFY(size > 16 * 4096);
        // garbage overwrites the whole file with a fixed byte pattern, and truncated keeps the
        // first half.
        if (damage == "garbage") {
            QByteArray noise(size, '\0');
            for (qsizetype i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + 13) % 251);
            file.write(noise);
        } else if (damage == "truncated") {
            QVERIFY(file.resize(size / 2));
        } else {
            // Everything after the first two pages: schema readable, data not.
            file.seek(2 * 4096);
            file.write(QByteArray(size - 2 * 4096, '\x5a'));
        }
        file.close();

        Library library(settings);
        // open() may succeed on a damaged file. Either way, the reads below must fail with a
        // message.
        const bool opened = library.open();
        QString listError;
        QVERIFY(library.listAll(&listError).isEmpty());
        QString searchError;
        QVERIFY(library.findMoodImages(0, 0, 50, &searchError).isEmpty());
        if (!opened)
            QVERIFY(!library.openError().isEmpty());
        QVERIFY2(!listError.isEmpty(), qPrintable(damage));
        QVERIFY2(!searchError.isEmpty(), qPrintable(damage));
        // The read failure is also available through readError().
        QVERIFY(!library.readError().isEmpty());

        // Indexing into the damaged database fails at storing and gives a reason.
        batch.run(library, writePictures(m_dir->filePath("more"), 1, 50));
        QCOMPARE(batch.results, QList<int>({ StoreFailed }));
        QVERIFY(!batch.reasons.first().isEmpty());
    }

    // The pixel limit comes from the settings file and reaches the loader.
    void pixelLimitIsRefusedWhileIndexing()
    {
        Config* config = Config::instance();
        config->setDataPath(m_dir->filePath("config"));
        // 0.0001 megapixels times one million is 100 pixels, and 0 gives 0.
        config->setValue("Lumerax", "MaxImageMegapixels", 0.0001);
        QCOMPARE(config->librarySettings().maxImagePixels, 100);
        config->setValue("Lumerax", "MaxImageMegapixels", 0);
        QCOMPARE(config->librarySettings().maxImagePixels, 0);

        LibrarySettings tight = m_library->settings();
        tight.maxImagePixels = 100;
        m_library->setSettings(tight);
        BatchRun batch;
        // The reason below shows this picture is 24 by 16, which is 384 pixels, above the 100
        // allowed.
        batch.run(*m_library, writePictures(m_dir->filePath("larger"), 1, 3));
        QCOMPARE(batch.results, QList<int>({ Unreadable }));
        QCOMPARE(batch.reasons.first(), "24 x 16 pixels, above the limit of 0.0001 megapixels");
    }

    // A failed thumbnail or row fails the file with its reason; nothing is kept.
    void storeFailuresCarryTheReason()
    {
        const QStringList files = writePictures(m_dir->filePath("photos"), 3);
        // A directory where the thumbnail must go: it cannot be written.
        QVERIFY(QDir().mkpath(m_library->thumbnailPath(files.last())));
        BatchRun batch;
        // The picture itself is readable, so the failure comes from storing.
        batch.run(*m_library, { files.last() });
        QCOMPARE(batch.results, QList<int>({ StoreFailed }));
        QVERIFY(!batch.reasons.first().isEmpty());

        // The trigger refuses every insert into images with the text of a disk-full error, and
        // that text must reach each reason unchanged.
        QVERIFY(execSql("create trigger refuse before insert on images begin select "
                        "raise(abort, 'database or disk is full'); end",
            m_library->connection()));
        batch.run(*m_library, files.mid(0, 2));
        QCOMPARE(batch.results, QList<int>({ StoreFailed, StoreFailed }));
        for (const QString& reason : std::as_const(batch.reasons))
            QVERIFY2(reason.contains("database or disk is full"), qPrintable(reason));
        // No row is left, and no .png or .pending file remains in the data folder.
        QCOMPARE(
            TestIndex::scalar("select count(*) from images", m_library->connection()).toInt(), 0);
        QCOMPARE(QDir(m_library->dataPath()).entryList({ "*.png", "*.pending" }, QDir::Files),
            QStringList());
    }

    void serverGoneIsNamed()
    {
        // Needs a configured MySQL test server and is skipped with the helper's reason otherwise.
        TestIndex index(QStringLiteral("QMYSQL"));
        if (!index.valid())
            QSKIP(qPrintable(index.skipReason()));
        Library& library = index.library();
        const QString folder = m_dir->filePath("photos");
        const QStringList files = writePictures(folder, 2);
        const QString other = m_dir->filePath("other");
        QVERIFY(QDir().mkpath(other) && writePicture(other + "/x.png", 5));
        BatchRun batch;
        batch.run(library, files + QStringList { other + "/x.png" });
        QCOMPARE(batch.results, QList<int>({ Indexed, Indexed, Indexed }));
        const QString thumbnail = library.listAll().value(folder).first();

        // The server ends the connection, as a restart or a timeout would.
        const int id = TestIndex::scalar("select connection_id()", library.connection()).toInt();
        {
            // The killing connection is closed inside the scope and removed after it, so no
            // QSqlDatabase handle to it remains when removeDatabase runs.
            QSqlDatabase killer = QSqlDatabase::addDatabase("QMYSQL", "killer");
            const ServerSettings& server = index.settings().server;
            killer.setConnectOptions("UNIX_SOCKET=" + server.socket);
            killer.setPort(server.port);
            killer.setUserName(server.userName);
            killer.setPassword(server.password);
            QVERIFY(killer.open());
            QVERIFY(execSql(QString("kill connection %1").arg(id), killer));
            killer.close();
        }
        QSqlDatabase::removeDatabase("killer");

        QString error;
        // The next read fails with the client's message for a lost connection.
        QVERIFY(library.listAll(&error).isEmpty());
        QVERIFY2(
            error.contains("gone away") || error.contains("Lost connection"), qPrintable(error));
        QList<MoveFailure> failures;
        // A move over the lost connection fails with a reason and leaves every source file in
        // place.
        QVERIFY(library.moveImages(other, 0, { thumbnail }, &failures).isEmpty());
        QCOMPARE(failures.size(), 1);
        QVERIFY(!failures.first().reason.isEmpty());
        for (const QString& file : files)
            QVERIFY(QFile::exists(file));
    }

    // The batch goes on past them, and keeps nothing of them.
    void brokenPhotoSaysWhy()
    {
        const QString folder = m_dir->filePath("photos");
        const QStringList files = writePictures(folder, 1);
        QVERIFY(writeFile(folder + "/broken.jpg", "no picture at all"));
        BatchRun batch;
        // Broken content, a good picture and an absent file are given in that order, and only the
        // middle one is kept.
        batch.run(*m_library, { folder + "/broken.jpg", files.first(), folder + "/missing.jpg" });
        QCOMPARE(batch.results, QList<int>({ Unreadable, Indexed, Unreadable }));
        QCOMPARE(batch.reasons.first(), "not a picture any image plug-in can read");
        QVERIFY2(batch.reasons.last().contains("No such file"), qPrintable(batch.reasons.last()));
        QVERIFY(!QFile::exists(m_library->thumbnailPath(folder + "/broken.jpg")));
        QCOMPARE(m_library->listAll().value(folder).size(), 1);
    }

    void deletedThumbnailsAreRebuilt()
    {
        const QString folder = m_dir->filePath("photos");
        // 100 by 50 pictures give 64 by 32 thumbnails.
        const QStringList files = writePictures(folder, 3, 0, QSize(100, 50));
        BatchRun batch;
        batch.run(*m_library, files);
        QStringList thumbnails;
        for (const QString& file : files)
            thumbnails << m_library->thumbnailPath(file);
        for (const QString& thumbnail : std::as_const(thumbnails))
            QVERIFY(QFile::remove(thumbnail));

        // listAll recreates the deleted thumbnails from their sources.
        const QStringList listed = m_library->listAll().value(folder);
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()),
            QSet<QString>(thumbnails.begin(), thumbnails.end()));
        for (const QString& thumbnail : std::as_const(thumbnails))
            QCOMPARE(QImage(thumbnail).size(), QSize(64, 32));

        // Its source gone too: searches leave it out, the listing keeps it.
        QVERIFY(QFile::remove(thumbnails.at(1)));
        // Picture 1 loses both thumbnail and source, while picture 2 loses only its thumbnail,
        // which the search rebuilds.
        QVERIFY(QFile::remove(files.at(1)));
        QVERIFY(QFile::remove(thumbnails.at(2)));
        const SearchResult mood = m_library->findMoodImages(0, 0, 50);
        QCOMPARE(QSet<QString>(mood.begin(), mood.end()),
            QSet<QString>({ thumbnails.at(0), thumbnails.at(2) }));
        QVERIFY(QFile::exists(thumbnails.at(2)));
        // The listing still holds all three rows, including the one whose source is gone.
        QCOMPARE(m_library->listAll().value(folder).size(), 3);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Library> m_library;
};

QTEST_GUILESS_MAIN(TestIndexFaults)
#include "tst_indexfaults.moc"
