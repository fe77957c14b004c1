/*
 * Runs lumerax-cli against awkward or broken inputs and checks each failure's exit code and
 * message. The inputs include file names with placeholders, quotes, newlines or bytes that are not
 * UTF-8, unreadable files and folders, negative and out-of-range numbers, damaged or oversized
 * pictures, a copy of the program without its imaging module, a settings file, and the check
 * command's repairs. init gives each slot a fresh temporary folder, opened for group and others so
 * runs made with unprivileged set to true can read it, and m_data names a data folder inside it.
 * Some runs go through /bin/sh so names can be passed as raw bytes. Runtime errors are expected at
 * exit code 1 with the reason on standard error, usage mistakes at 2.
 */
#include "support/clirun.h"
#include "support/testfiles.h"
#include "support/testindex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace veldra;
using test::CliRun;

namespace {

// Forwards unprivileged to test::runProgram; slots set it where file permissions are meant to deny
// access.
CliRun runCli(const QStringList& arguments, bool unprivileged = false)
{
    return test::runProgram(QStringLiteral(LUMERAX_CLI_PATH), arguments, unprivileged);
}

// Through the shell, for names whose bytes are not UTF-8.
CliRun runShell(const QByteArray& script)
{
    // Under sh -c the argument after the script becomes $0, so scripts call the program as "$0"
    // and can build arguments from raw bytes with printf.
    return test::runProgram(QStringLiteral("/bin/sh"),
        { "-c", QString::fromLatin1(script), QStringLiteral(LUMERAX_CLI_PATH) });
}

// Makes a 40 x 30 picture whose colour depends on seed, so different seeds give different
// pictures; seed 1 gives red 60, green 120 and blue 200 - 30 = 170.
QByteArray pictureBytes(int seed, const char* format = "PNG")
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(seed * 60 % 256, 120, 200 - seed * 30 % 200));
    return test::imageBytes(image, format);
}

} // namespace

class TestCliFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Replacing the folder before each slot means permission changes and files from one slot never
    // reach the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Unprivileged runs must reach the test's files.
        QVERIFY(QFile::setPermissions(m_dir->path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                | QFileDevice::ExeGroup));
        // The data folder is only named here; slots that need it to exist create it.
        m_data = m_dir->filePath("data");
    }

    // "%1" and quotes in names reach every output as they are.
    void namesWithPlaceholdersStayIntact()
    {
        const QString folder = m_dir->filePath("Sale %1 off");
        QVERIFY(QDir().mkpath(folder));
        // The name holds %2, %L1, quotes, braces and a newline, each of which QString::arg or an
        // unescaped JSON writer would alter.
        const QString picture = folder + "/50% \"%2\" {x}\n%L1.png";
        QVERIFY(test::writeFile(picture, pictureBytes(1)));

        for (const QString command : { "faces", "plates" }) {
            CliRun run = runCli({ command, "--json", picture });
            QCOMPARE(run.exitCode, 0);
            QJsonParseError error;
            // The JSON must parse and give the name back unchanged, so the quotes and newline were
            // escaped.
            const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(run.out));
            QCOMPARE(json.value("file").toString(), picture);
            QCOMPARE(json.value("width").toInt(), 40);

            run = runCli({ command, picture });
            QCOMPARE(run.exitCode, 0);
            // A plain-coloured picture yields a count of 0 in the text header.
            QVERIFY2(run.out.startsWith(picture + ": 40 x 30, 0 "), qPrintable(run.out));
        }
        CliRun run = runCli({ "features", picture });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(
            QJsonDocument::fromJson(run.out.toUtf8()).object().value("file").toString(), picture);

        QCOMPARE(runCli({ "--data-dir", m_data, "index", folder }).exitCode, 0);
        run = runCli({ "--data-dir", m_data, "list", "--json" });
        QCOMPARE(run.exitCode, 0);
        // list --json is an object keyed by folder, and the one key must be the folder with %1 in
        // its name.
        QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8()).object().keys(), QStringList { folder });
        // The only indexed picture is found by colour and its path printed unchanged.
        run = runCli({ "--data-dir", m_data, "color", "--sources", "#3c78c8" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, picture + "\n");
    }

    // What the walk passes over is counted as failed and named with --verbose.
    void passedOverFilesAreCountedAndNamed()
    {
        const QString photos = m_dir->filePath("photos");
        QVERIFY(QDir().mkpath(photos + "/locked"));
        QVERIFY(test::writeFile(photos + "/a.png", pictureBytes(1)));
        QVERIFY(test::writeFile(photos + "/b.jpg", pictureBytes(2, "JPEG")));
        QVERIFY(test::writeFile(photos + "/locked/c.png", pictureBytes(3)));
        QVERIFY(test::writeFile(photos + "/private.png", pictureBytes(4)));
        // With only WriteOwner left, private.png and the locked folder cannot be read by the
        // unprivileged run.
        QVERIFY(QFile::setPermissions(photos + "/private.png", QFileDevice::WriteOwner));
        QVERIFY(QFile::setPermissions(photos + "/locked", QFileDevice::WriteOwner));
        // encodeName gives the folder's path as file-system bytes, so raw bytes can be appended to
        // it.
        const QByteArray raw = QFile::encodeName(photos);
        // "café.jpg" written in Latin-1; a text file of such a name is no picture.
        QVERIFY(test::writeRawName(raw + "/caf\xe9.jpg", pictureBytes(5, "JPEG")));
        QVERIFY(test::writeRawName(raw + "/notes\xe9.txt", "text"));
        QVERIFY(QDir().mkpath(m_data));
        // 0x7777 sets every read, write and execute flag for owner, user, group and other, so the
        // unprivileged run can create its index here.
        QVERIFY(QFile::setPermissions(m_data, QFileDevice::Permissions(0x7777)));

        CliRun run = runCli({ "--data-dir", m_data, "index", "--verbose", photos }, true);
        QCOMPARE(run.exitCode, 1);
        // a.png and b.jpg are indexed; private.png, the locked folder and the Latin-1 JPEG are the
        // three failures, and locked/c.png is never reached.
        QCOMPARE(run.out.trimmed(), QString("2 indexed, 0 skipped, 3 failed"));
        QVERIFY2(run.err.contains("failed: " + photos + "/private.png: permission denied"),
            qPrintable(run.err));
        QVERIFY(run.err.contains("failed: " + photos + "/locked: permission denied"));
        // The name is shown with U+FFFD in place of the byte that is not UTF-8.
        QVERIFY(run.err.contains("/caf\uFFFD.jpg: the name is not valid UTF-8"));
        // The text file with a bad name is left out without a word, since only pictures are
        // reported.
        QVERIFY(!run.err.contains("notes"));

        // Without --verbose the count still tells.
        run = runCli({ "--data-dir", m_data, "index", photos }, true);
        // The two pictures indexed by the first run now count as skipped, and the three failures
        // stay.
        QCOMPARE(run.out.trimmed(), QString("0 indexed, 2 skipped, 3 failed"));
        QCOMPARE(run.exitCode, 1);

        // A folder named on the command line that cannot be read is always reported.
        run = runCli({ "--data-dir", m_data, "index", photos + "/locked" }, true);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("cannot index " + photos + "/locked: permission denied"),
            qPrintable(run.err));
        QCOMPARE(run.out.trimmed(), QString("0 indexed, 0 skipped, 1 failed"));

        // Named directly, such a file is reported with its real reason.
        run = runShell("cd '" + raw + "' && \"$0\" --data-dir '" + QFile::encodeName(m_data)
            + "' index \"$(printf 'caf\\351.jpg')\"");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("not valid UTF-8"), qPrintable(run.err));
        // The file exists, so the reason must be the name's encoding, not a missing file.
        QVERIFY(!run.err.contains("no such file"));
        QCOMPARE(run.out.trimmed(), QString("0 indexed, 0 skipped, 1 failed"));
        // faces fails the same way when given the raw name as an absolute path.
        run = runShell("\"$0\" faces \"$(printf '" + raw + "/caf\\351.jpg')\"");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("not valid UTF-8"), qPrintable(run.err));
        // The temporary folder's removal cannot name these.
        QCOMPARE(::unlink(raw + "/caf\xe9.jpg"), 0);
        QCOMPARE(::unlink(raw + "/notes\xe9.txt"), 0);
    }

    void negativeNumbersAreArgumentsAndRangesAreChecked()
    {
        QVERIFY(QDir().mkpath(m_dir->filePath("p")));
        QVERIFY(test::writeFile(m_dir->filePath("p/a.png"), pictureBytes(1)));
        QVERIFY(test::writeFile(m_dir->filePath("p/b.png"), pictureBytes(2)));
        QCOMPARE(runCli({ "--data-dir", m_data, "index", m_dir->filePath("p") }).exitCode, 0);

        // Each row puts a negative number where an option might be expected, and it must be read
        // as a mood value; the last row ends the options with --.
        for (const QStringList& arguments : { QStringList { "mood", "-50", "20", "50" },
                 QStringList { "mood", "--limit", "5", "-100", "0", "0" },
                 QStringList { "mood", "-7", "--sources", "0", "100" },
                 QStringList { "mood", "--", "-50", "20", "50" } }) {
            const CliRun run = runCli(QStringList { "--data-dir", m_data } + arguments);
            QVERIFY2(run.exitCode == 0, qPrintable(arguments.join(' ') + ": " + run.err));
            // Two pictures are indexed, so each search prints two lines.
            QCOMPARE(run.out.count('\n'), 2);
        }

        const QList<std::pair<QStringList, QString>> refused {
            { { "mood", "-101", "0", "0" },
                "temperature must be between -100 and 100, not '-101'" },
            { { "mood", "101", "0", "0" }, "temperature must be between -100 and 100" },
            { { "mood", "0", "-1", "0" }, "noise must be between 0 and 100, not '-1'" },
            { { "mood", "0", "0", "101" }, "balance must be between 0 and 100" },
            { { "mood", "0.5", "0", "0" }, "temperature must be between -100 and 100, not '0.5'" },
            { { "mood", "--limit", "-3", "0", "0", "0" }, "--limit must be 0 or more, not '-3'" },
            { { "edges", "a.png", "-5", "10", "out.png" }, "LOW must be 0 or more, not '-5'" },
            { { "duplicates", "--similar", "-1" }, "--similar must be 0 or more" },
            { { "index", "--jobs", "0", "." }, "--jobs must be between 1 and 1024, not '0'" },
            { { "faces", "--min-face", "-20", "a.png" }, "--min-face must be 1 or more" },
        };
        // Each value is a usage error with exit code 2, its message on standard error and nothing
        // printed; 0.5 shows that a value inside the range is still refused when it is not whole.
        for (const auto& [arguments, message] : refused) {
            const CliRun run = runCli(QStringList { "--data-dir", m_data } + arguments);
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.err.contains(message), qPrintable(run.err));
            QVERIFY(run.out.isEmpty());
        }
    }

    void errorsSayWhy()
    {
        const QString photo = m_dir->filePath("photo.jpg");
        const QByteArray jpeg = pictureBytes(1, "JPEG");
        QVERIFY(test::writeFile(photo, jpeg));
        const QString truncated = m_dir->filePath("truncated.jpg");
        // Two thirds of the JPEG's bytes remain, so decoding starts and runs out of data.
        QVERIFY(test::writeFile(truncated, jpeg.left(jpeg.size() * 2 / 3)));
        const QString locked = m_dir->filePath("locked.jpg");
        QVERIFY(test::writeFile(locked, jpeg));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        const QString missing = m_dir->filePath("missing.jpg");
        const QString notes = m_dir->filePath("notes.png");
        QVERIFY(test::writeFile(notes, "not a picture"));
        const QString out = m_dir->filePath("out.png");
        // A few bytes claiming 15000 x 15000 pixels are refused before decoding.
        const QString bomb = m_dir->filePath("bomb.jpg");
        QVERIFY(test::writeFile(bomb, test::bombJpeg(15000)));
        // 15000 x 15000 is 225 megapixels, above the 100 megapixel limit the message names.
        const QString tooLarge = "15000 x 15000 pixels, above the limit of 100 megapixels";

        const QList<std::pair<QStringList, QString>> cases {
            { { "edges", locked, "20", "58", out }, "permission denied" },
            { { "edges", missing, "20", "58", out }, "no such file" },
            { { "edges", truncated, "20", "58", out }, "truncated JPEG" },
            { { "edges", m_dir->path(), "20", "58", out }, "it is a folder" },
            { { "edges", notes, "20", "58", out }, "not a picture" },
            // Every command loads through one path: one row each is enough.
            { { "faces", notes, "--json" }, "not a picture" },
            { { "plates", missing, "--json" }, "no such file" },
            { { "features", bomb }, tooLarge },
            { { "read-card", locked }, "permission denied" },
        };
        for (const auto& [arguments, reason] : cases) {
            // Runs are unprivileged so that locked.jpg's missing read permission takes effect.
            const CliRun run = runCli(arguments, true);
            QCOMPARE(run.exitCode, 1);
            // The reason follows the named file after a colon, so each message says which file
            // failed.
            QVERIFY2(run.err.contains(arguments.at(1) + ": " + reason),
                qPrintable(arguments.join(' ') + " -> " + run.err));
            // One line (Qt's JPEG reader warns on its own), nothing on the output.
            QVERIFY2(run.err.count('\n') == 1 || reason == "truncated JPEG", qPrintable(run.err));
            QVERIFY(run.out.isEmpty());
            // A generic message about an empty image must not stand in for the reason.
            QVERIFY(!run.err.contains("Image is empty"));
            // No failed load may leave an output file behind; the run after the loop shows out is
            // written once the input is readable.
            QVERIFY(!QFile::exists(out));
        }
        QCOMPARE(runCli({ "edges", photo, "20", "58", out }).exitCode, 0);
        QVERIFY(!QImage(out).isNull());
    }

    // Without the imaging module searches work and the rest says why.
    void searchesRunWithoutTheImagingModule()
    {
        // The copy runs from the temporary folder; searches and colour names must still work from
        // it, while index, which reads pictures, fails with exit code 1 and nothing on standard
        // output.
        const QString alone = m_dir->filePath("lumerax-cli");
        QVERIFY(QFile::copy(QStringLiteral(LUMERAX_CLI_PATH), alone));
        const auto run = [&](const QStringList& arguments) {
            return test::runProgram(alone, QStringList { "--data-dir", m_data } + arguments);
        };
        for (const QStringList& arguments :
            { QStringList { "mood", "0", "0", "50" }, QStringList { "color", "red", "#00f" } }) {
            const CliRun search = run(arguments);
            QCOMPARE(search.exitCode, 0);
            QVERIFY2(search.err.isEmpty(), qPrintable(search.err));
        }
        // An unknown colour name stays a usage error in the copy.
        QCOMPARE(run({ "color", "reddish" }).exitCode, 2);
        const CliRun index = run({ "index", m_dir->path() });
        QCOMPARE(index.exitCode, 1);
        QVERIFY2(index.err.contains("cannot load the imaging commands"), qPrintable(index.err));
        QVERIFY(index.out.isEmpty());
    }

    // A run's options are the run's: the settings file is read, never written.
    void settingsFileIsOnlyRead()
    {
        QVERIFY(QDir().mkpath(m_data));
        // config.ini selects the database name family and 40-pixel thumbnails; the runs below
        // check that both take effect.
        const QByteArray settings = "[Database]\nDatabase=family\n\n[Lumerax]\nThumbnailSize=40\n";
        QVERIFY(test::writeFile(m_data + "/config.ini", settings));
        QVERIFY(QDir().mkpath(m_dir->filePath("p")));
        const QString picture = m_dir->filePath("p/a.png");
        QVERIFY(test::writeFile(picture, pictureBytes(1)));

        CliRun run = runCli({ "--data-dir", m_data, "index", picture });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFile::exists(m_data + "/family.db"));
        QVERIFY(!QFile::exists(m_data + "/lumerax.db"));
        run = runCli({ "--data-dir", m_data, "list" });
        const QImage thumbnail(run.out.section('\t', 1).trimmed());
        // The thumbnail's longer side is 40, as the settings ask.
        QCOMPARE(std::max(thumbnail.width(), thumbnail.height()), 40);

        // --database other applies to this run only: it creates other.db, and config.ini stays
        // byte for byte as it was.
        run = runCli({ "--data-dir", m_data, "list", "--database", "other" });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.isEmpty());
        QVERIFY(QFile::exists(m_data + "/other.db"));
        QCOMPARE(test::readFile(m_data + "/config.ini"), settings);
        // The settings file's database is still the one used.
        run = runCli({ "--data-dir", m_data, "list" });
        // The next run without --database sees the one picture in family.db again.
        QCOMPARE(run.out.count('\n'), 1);

        // An empty data folder or database name, given as a separate argument or after =, is a
        // usage error whose message says a value is needed.
        for (const QStringList& arguments :
            { QStringList { "--data-dir", "", "list" }, QStringList { "list", "--data-dir=" },
                QStringList { "list", "--database", "" } }) {
            run = runCli(arguments);
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.err.contains("needs a"), qPrintable(run.err));
        }
    }

    void checkReportsAndRepairs()
    {
        const QString photos = m_dir->filePath("photos");
        QVERIFY(QDir().mkpath(photos));
        for (int i = 0; i < 3; ++i)
            QVERIFY(test::writeFile(QString("%1/p%2.png").arg(photos).arg(i), pictureBytes(i)));
        QCOMPARE(runCli({ "--data-dir", m_data, "index", photos }).exitCode, 0);
        CliRun run = runCli({ "--data-dir", m_data, "check" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString("the index is sound\n"));

        QVERIFY(QFile::remove(photos + "/p2.png"));
        // A file named like a thumbnail in the data folder that no index entry points to.
        const QString orphan = m_data + "/ffffffffffffffffffffffffffffffff.png";
        QVERIFY(test::writeFile(orphan, pictureBytes(7)));

        // Two problems: the removed picture and the orphaned thumbnail.
        run = runCli({ "--data-dir", m_data, "check" });
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.endsWith("2 problems found\n"));
        QVERIFY(run.out.contains("picture gone: " + photos + "/p2.png"));

        // --repair removes the orphan but keeps the entry for the gone picture, so one problem is
        // left and the exit code stays 1.
        run = runCli({ "--data-dir", m_data, "check", "--repair" });
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.endsWith("2 problems found, 1 repaired, 1 left\n"));
        QVERIFY(!QFile::exists(orphan));

        // --prune together with --repair drops the gone picture's entry; the JSON reports the one
        // problem found and a clean index, with exit code 0.
        run = runCli({ "--data-dir", m_data, "check", "--repair", "--prune", "--json" });
        QCOMPARE(run.exitCode, 0);
        const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(json.value("clean").toBool(), true);
        QCOMPARE(json.value("found").toInt(), 1);
        QCOMPARE(runCli({ "--data-dir", m_data, "check" }).exitCode, 0);

        // --prune without --repair is a usage error.
        run = runCli({ "--data-dir", m_data, "check", "--prune" });
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains("--prune needs --repair"));
        // An index that cannot be opened is an error, not a clean report.
        QVERIFY(test::writeFile(m_data + "/broken.db", QByteArray(4096, 'x')));
        // --database broken selects broken.db, which was just filled with junk bytes.
        run = runCli({ "--data-dir", m_data, "check", "--database", "broken" });
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.err.isEmpty());
    }

private:
    // Held by unique_ptr so init can replace the folder before every slot, removing the previous
    // slot's folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the data folder inside m_dir, set anew by init.
    QString m_data;
};

QTEST_GUILESS_MAIN(TestCliFaults)
#include "tst_clifaults.moc"
