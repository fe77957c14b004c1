/*
 * Runs the lumerax-cli program as a child process and checks its exit codes, standard output and
 * standard error. Each slot builds its inputs in one temporary folder shared by the whole test
 * object and invokes the program through runCli. It then compares what the program prints or
 * writes against the library code the program wraps: detectEdges, FaceLocalizer, FaceDetector,
 * PlateLocator and the region renderers. The exit codes follow one convention: 0 for success, 1
 * when a file, folder or index fails, and 2 for a usage error with nothing on standard output.
 * Data-driven slots pair a _data function that fills rows with a slot that fetches them.
 */
#include "features/edgedetector.h"
#include "indexing/imageloader.h"
#include "recognition/face/facedetector.h"
#include "recognition/face/facelocalizer.h"
#include "recognition/plate/platelocator.h"
#include "recognition/regionrendering.h"
#include "support/clirun.h"
#include "support/exifjpeg.h"
#include "support/syntheticphotos.h"
#include "support/testindex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace veldra;
using test::CliRun;

namespace {

// Runs the program built at LUMERAX_CLI_PATH with the given arguments and returns what
// test::runProgram collects, read below as exitCode, out and err.
CliRun runCli(const QStringList& arguments)
{
    return test::runProgram(QStringLiteral(LUMERAX_CLI_PATH), arguments);
}

// Turns a JSON array of four-number arrays into rectangles, reading each as x, y, width and height
// in that order; for example [[10,20,30,40]] becomes one QRect at (10,20) of size 30 x 40.
QVector<QRect> jsonRects(const QJsonArray& array)
{
    QVector<QRect> rects;
    for (const QJsonValue& value : array) {
        const QJsonArray r = value.toArray();
        rects.append(QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()));
    }
    return rects;
}

// Saves a picture of one colour; false when that fails.
bool savePlain(
    const QString& path, int width, int height, QColor colour, const char* format = nullptr)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // A null format lets QImage::save pick the format from the file's suffix; the index test
    // passes "JPEG" so that a .JPG name is written as JPEG.
    return image.save(path, format);
}

QImage readBack(const QString& path)
{
    // Converts to RGB32 so an image read back compares equal to the RGB32 images the tests build
    // in memory, whatever format the file decoded to.
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The folder m_dir lives as long as the test object, so files written by one slot stay for later
// ones; slots pick distinct names or subfolders.
class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each slot, so every slot fails when the temporary folder could not be created.
    void init() { QVERIFY(m_dir.isValid()); }

    // The install test reads every command's help against the manual page.
    void helpAndVersion()
    {
        QCOMPARE(runCli({ "--version" }).exitCode, 0);
        const CliRun commandHelp = runCli({ "faces", "--help" });
        QCOMPARE(commandHelp.exitCode, 0);
        // Only the start of the help text is pinned, so the wording further down can change
        // without failing here.
        QVERIFY(commandHelp.out.startsWith("Usage: lumerax-cli faces"));
    }

    // Each row is an argument list the program must reject as a usage error; the files named in
    // the rows do not exist, so exit code 2 relies on the arguments being checked before any file
    // is opened.
    void usageErrorsExitWithTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList();
        QTest::newRow("unknown command") << QStringList({ "paint" });
        QTest::newRow("unknown option")
            << QStringList({ "edges", "--frobnicate", "a", "1", "2", "b" });
        // edges takes an input, two thresholds and an output, four arguments in all, so three is
        // too few and five too many.
        QTest::newRow("too few arguments") << QStringList({ "edges", "a.png", "20" });
        QTest::newRow("too many arguments") << QStringList({ "edges", "a", "1", "2", "b", "c" });
        QTest::newRow("threshold not a number")
            << QStringList({ "edges", "a.png", "low", "58", "b.png" });
        // --exact and --similar select different duplicate searches and are refused together.
        QTest::newRow("duplicates, both kinds")
            << QStringList({ "duplicates", "--exact", "--similar", "5" });
        // -1 and 2000 fall outside the accepted range and "many" is no number; tst_clifaults pins
        // that range as 1 to 1024.
        for (const char* jobs : { "-1", "many", "2000" })
            QTest::addRow("index --jobs %s", jobs) << QStringList({ "index", "--jobs", jobs, "." });
        // QTest::addRow formats printf-style, so the command name goes through qPrintable to fill
        // %s; --pixelate needs a file name after it.
        for (const QString command : { "faces", "plates" }) {
            QTest::addRow("%s without an image", qPrintable(command)) << QStringList { command };
            QTest::addRow("%s with two images", qPrintable(command))
                << QStringList { command, "a.png", "b.png" };
            QTest::addRow("%s, --pixelate without a file", qPrintable(command))
                << QStringList { command, "a.png", "--pixelate" };
        }
        // --min-face must be a positive whole number and is refused together with --classic.
        QTest::newRow("--min-face 0") << QStringList { "faces", "a.png", "--min-face", "0" };
        QTest::newRow("--min-face x") << QStringList { "faces", "a.png", "--min-face", "x" };
        QTest::newRow("--min-face with --classic")
            << QStringList { "faces", "a.png", "--min-face", "30", "--classic" };
    }

    // A usage error must say something on standard error and print nothing at all on standard
    // output.
    void usageErrorsExitWithTwo()
    {
        QFETCH(QStringList, arguments);
        const CliRun run = runCli(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(!run.err.isEmpty());
        QVERIFY(run.out.isEmpty());
    }

    void edgesWritesTheDetectorsPng()
    {
        // The formula mixes the channels differently at every pixel so the detector has varied
        // gradients to find; the check only needs the program and detectEdges to see the same
        // pixels.
        QImage image(64, 40, QImage::Format_RGB32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(
                    x, y, qRgb((x * 37 + y * 11) % 256, (x * x + y) % 256, (y * 53) % 256));
        const QString input = m_dir.filePath("in.png");
        const QString output = m_dir.filePath("edges.png");
        QVERIFY(image.save(input));

        // --data-dir keeps the program's data inside the temporary folder.
        const CliRun run
            = runCli({ "--data-dir", m_dir.filePath("data"), "edges", input, "20", "58", output });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.err.isEmpty());
        const QImage written(output);
        // The written PNG must equal, pixel for pixel, what detectEdges returns for thresholds 20
        // and 58 on the same image.
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32), detectEdges(image, 20, 58));
        // Writing into a folder that does not exist is a runtime failure, exit code 1, not a usage
        // error.
        QCOMPARE(
            runCli({ "edges", input, "20", "58", m_dir.filePath("no/dir/out.png") }).exitCode, 1);
    }

    void featuresPrintOneJsonLinePerPicture()
    {
        const QString file = m_dir.filePath("red.png");
        QVERIFY(savePlain(file, 50, 40, qRgb(255, 0, 0)));
        const QString missing = m_dir.filePath("missing.jpg");

        // The same file is named twice around a missing one: the missing file costs exactly one
        // line on standard error and exit code 1, while each readable file still gets its own
        // output line.
        const CliRun run = runCli({ "features", file, missing, file });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.contains(missing));
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // The prefix pins the field order and exact values, with bytes taken from the file's real
        // size; only the colorWeights object is left open, and its closing is checked below.
        const QString expected
            = QString("{\"file\":\"%1\",\"width\":50,\"height\":40,\"bytes\":%2,"
                      "\"rgn\":0,\"temperature\":99.99999999900001,\"colorWeights\":{")
                  .arg(file)
                  .arg(QFileInfo(file).size());
        QVERIFY2(lines[0].startsWith(expected), qPrintable(lines[0]));
        QVERIFY(lines[0].endsWith("}}"));
        // Both lines describe the same file, so they must match exactly, which also shows a result
        // does not depend on the failure before it.
        QCOMPARE(lines[1], lines[0]);
    }

    void indexAndList()
    {
        const QString pictures = m_dir.filePath("pictures");
        QVERIFY(QDir().mkpath(pictures + "/sub"));
        // Three PNGs of different colours at the top level; a JPEG with an upper-case suffix, a
        // broken PNG and a text file in or beside sub complete the mix.
        for (int i = 0; i < 3; ++i)
            QVERIFY(savePlain(QString("%1/p%2.png").arg(pictures).arg(i), 30, 20,
                qRgb(i * 80, 100, 200 - i * 50)));
        QVERIFY(savePlain(pictures + "/sub/GREEN.JPG", 10, 10, Qt::green, "JPEG"));
        // The bytes are cut short, so the file counts as a picture by its name and then fails when
        // read.
        QVERIFY(test::writeFile(pictures + "/sub/broken.png", "\x89PNG\r\n\x1a\n truncated"));
        // An empty text file is not counted at all: of six files the summary reports four indexed
        // and one failed.
        QVERIFY(test::writeFile(pictures + "/notes.txt", QByteArray()));

        const QString data = m_dir.filePath("index-data");
        // --verbose asks for the failed files and the progress lines on standard error.
        CliRun run = runCli({ "--data-dir", data, "index", "--jobs", "1", "--verbose", pictures });
        // One failed file makes the whole run exit with 1, even though four pictures were indexed.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out.trimmed(), QString("4 indexed, 0 skipped, 1 failed"));
        QVERIFY(run.err.contains("failed: " + pictures + "/sub/broken.png"));
        QVERIFY(run.err.contains("100%"));
        // The progress lines tell the pace and what is left.
        QVERIFY(run.err.contains(QRegularExpression("pictures/s, 00:00 left")));
        // Without a database option the index file in the data folder is lumerax.db.
        QVERIFY(QFile::exists(data + "/lumerax.db"));

        // p0 and p2 are already in the index, so they count as skipped and the run exits with 0.
        run = runCli({ "--data-dir", data, "index", pictures + "/p0.png", pictures + "/p2.png" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.trimmed(), QString("0 indexed, 2 skipped, 0 failed"));

        // Options may follow the command: --data-dir comes after list here.
        run = runCli({ "list", "--data-dir", data });
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        // Each line holds a folder and a thumbnail path separated by a tab; thumbnail names are 32
        // lower-case hex digits and keep the picture's suffix, three under the top folder and one,
        // ending in .JPG, under sub.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines
                     .filter(QRegularExpression("^" + QRegularExpression::escape(pictures) + "\t"
                         + data + "/[0-9a-f]{32}\\.png$"))
                     .size(),
            3);
        QVERIFY(lines.last().startsWith(pictures + "/sub\t" + data + "/"));
        QVERIFY(lines.last().endsWith(".JPG"));

        // The name :memory: gives an index with nothing in it and leaves no file named after it in
        // the data folder.
        run = runCli({ "list", "--database", ":memory:", "--data-dir", data });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QFile::exists(data + "/:memory:.db"));

        // A folder that does not exist counts as one failure and is named on standard error.
        run = runCli({ "--data-dir", data, "index", m_dir.filePath("nowhere") });
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("nowhere"));
        QCOMPARE(run.out.trimmed(), QString("0 indexed, 0 skipped, 1 failed"));
    }

    // A damaged index is an error with the engine's message, never an empty one.
    void damagedIndexFailsEveryCommandThatReadsIt_data()
    {
        QTest::addColumn<QStringList>("command");
        // The path is only named here; the slot writes the picture itself before each run.
        const QString picture = m_dir.filePath("sample.png");
        QTest::newRow("list") << QStringList { "list" };
        QTest::newRow("color") << QStringList { "color", "red" };
        QTest::newRow("similar") << QStringList { "similar", picture };
        QTest::newRow("index") << QStringList { "index", picture };
    }

    void damagedIndexFailsEveryCommandThatReadsIt()
    {
        QFETCH(QStringList, command);
        QVERIFY(savePlain(m_dir.filePath("sample.png"), 8, 8, Qt::red));
        const QString data = m_dir.filePath("damaged-data");
        QVERIFY(QDir().mkpath(data));
        // 8192 bytes of one letter are no SQLite file, so opening the index fails with SQLite's
        // own message.
        QVERIFY(test::writeFile(data + "/lumerax.db", QByteArray(8192, 'x')));

        const CliRun run = runCli(QStringList { "--data-dir", data } + command);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("file is not a database"), qPrintable(run.err));
        // index must not print its summary once the index fails to open.
        QVERIFY(!run.out.contains("indexed"));
    }

    // Rows come from test::addEngineRows, each with an engine column naming the database engine to
    // run against.
    void searches_data() { veldra::test::addEngineRows(); }

    void searches()
    {
        QFETCH(QString, engine);
        const QString data = m_dir.filePath("search-" + engine);
        QVERIFY(QDir().mkpath(data));
        // The MariaDB engine needs a running server: without one the row is skipped, with one the
        // engine and its socket are written to the data folder's config.ini before the program
        // starts.
        if (engine == "QMYSQL") {
            auto* server = veldra::test::MariaDbServer::instance();
            if (!server)
                QSKIP(qPrintable(veldra::test::MariaDbServer::unavailable()));
            QSettings ini(data + "/config.ini", QSettings::IniFormat);
            ini.setValue("Database/Engine", "QMYSQL");
            ini.setValue("Database/Socket", server->socket());
        }
        const QString pictures = m_dir.filePath("search-pictures-" + engine);
        QVERIFY(QDir().mkpath(pictures));
        // Red and orange are close while blue is far from both; the expected orders below rest on
        // that.
        const QList<QPair<QString, QRgb>> colours { { "red.png", qRgb(250, 10, 10) },
            { "orange.png", qRgb(250, 90, 10) }, { "blue.png", qRgb(10, 10, 250) } };
        for (const auto& [name, colour] : colours)
            QVERIFY(savePlain(pictures + "/" + name, 40, 30, colour));
        QCOMPARE(runCli({ "--data-dir", data, "index", pictures }).exitCode, 0);

        // similar leaves the query picture out and lists the rest nearest first; --sources prints
        // the original paths instead of thumbnails.
        CliRun run = runCli({ "--data-dir", data, "similar", pictures + "/red.png", "--sources" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts),
            QStringList({ pictures + "/orange.png", pictures + "/blue.png" }));
        run = runCli({ "--data-dir", data, "color", "#0000ff", "--sources" });
        QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts), QStringList({ pictures + "/blue.png" }));
        // Without --sources color prints thumbnail paths inside the data folder, and --limit 1
        // keeps only one.
        run = runCli({ "--data-dir", data, "color", "red", "--limit", "1" });
        QCOMPARE(run.exitCode, 0);
        const QStringList thumbnails = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(thumbnails.size(), 1);
        QVERIFY(thumbnails.first().startsWith(data + "/"));
        QVERIFY(QFile::exists(thumbnails.first()));
        // The three mood values are temperature, noise and balance, the names the range messages
        // in tst_clifaults use; red is expected first.
        run = runCli({ "--data-dir", data, "mood", "100", "0", "0", "--sources" });
        QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts).first(), pictures + "/red.png");

        // Asking for pictures similar to a file that does not exist fails with exit code 1.
        QCOMPARE(runCli({ "--data-dir", data, "similar", pictures + "/none.png" }).exitCode, 1);

        // A byte copy is an exact duplicate, and at colour distance 0.
        QVERIFY(QFile::copy(pictures + "/red.png", pictures + "/red-copy.png"));
        QCOMPARE(runCli({ "--data-dir", data, "index", pictures + "/red-copy.png" }).exitCode, 0);
        // The one group of duplicates is printed one path per line, red-copy.png before red.png.
        run = runCli({ "--data-dir", data, "duplicates" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, pictures + "/red-copy.png\n" + pictures + "/red.png\n");
        // --similar 0 looks for colour distance 0 instead of equal bytes, so the JSON reports
        // exact as false even though the two files hold the same bytes.
        run = runCli({ "--data-dir", data, "duplicates", "--json", "--similar", "0" });
        QCOMPARE(run.out,
            QString("{\"exact\": false, \"pictures\": [\"%1/red-copy.png\", \"%1/red.png\"]}\n")
                .arg(pictures));
        // Limited to the data folder, where no indexed picture lives, duplicates prints nothing; a
        // folder that does not exist exits with 1.
        QVERIFY(runCli({ "--data-dir", data, "duplicates", data }).out.isEmpty());
        QCOMPARE(runCli({ "--data-dir", data, "duplicates", pictures + "/nowhere" }).exitCode, 1);
    }

    // What the engine finds in the photo as the command reads it, as JSON and text.
    void detectorsPrintWhatTheEngineFinds_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QVector<QRect>>("expected");
        QTest::addColumn<int>("found");
        // Saves an image under the temporary folder and yields its path, or an empty path on
        // failure, which the slot's first check catches.
        const auto save = [this](const QImage& image, const QString& name) {
            const QString file = m_dir.filePath(name);
            return image.save(file) ? file : QString();
        };
        const QImage two
            = test::facePhoto(QSize(300, 200), { { QPoint(20, 40), 4 }, { QPoint(180, 90), 3 } });
        // The expected rectangles come from FaceLocalizer with 25 and 0.2, the values the
        // program's --classic output must match.
        QTest::newRow("faces, classic")
            << save(two, "two faces.png") << QStringList { "faces", "--classic" } << two.size()
            << FaceLocalizer(25, 0.2).locate(two) << 2;
        // A camera held upright stores the picture on its side with orientation 6.
        const QImage upright = test::facePhoto(QSize(160, 220), { { QPoint(30, 60), 4 } });
        // The JPEG holds the picture turned a quarter turn plus an orientation segment; the
        // program must turn it back, so the reported size is the upright 160 x 220 and the
        // rectangles are those found in loadImage's result.
        const QString turned = m_dir.filePath("portrait.jpg");
        test::writeFile(turned,
            test::jpegWithSegment(
                upright.transformed(QTransform().rotate(-90)), test::orientationSegment(6)));
        QTest::newRow("faces, upright")
            << turned << QStringList { "faces", "--classic" } << upright.size()
            << FaceLocalizer().locate(loadImage(turned)) << 1;
        // The face inside the head picture is 108 pixels; pasted at half size.
        QImage astronaut(640, 480, QImage::Format_RGB32);
        astronaut.fill(qRgb(120, 130, 140));
        const QImage head(QStringLiteral(LUMERAX_TEST_DATA "/astronaut-head.jpg"));
        // The head is drawn at half its size with its top-left corner at (200, 150).
        QPainter(&astronaut).drawImage(QRect(200, 150, head.width() / 2, head.height() / 2), head);
        const QString astronautFile = save(astronaut, "astronaut.png");
        QTest::newRow("faces, default detector")
            << astronautFile << QStringList { "faces" } << astronaut.size()
            << FaceDetector().locate(astronaut) << 1;
        // The classic rules find something else there: the switch is seen.
        const QVector<QRect> classic = FaceLocalizer(25, 0.2).locate(astronaut);
        // found is -1 when both detectors return the same rectangles, so the slot's size check
        // fails and shows the two rows no longer tell the detectors apart.
        QTest::newRow("faces, classic on the same")
            << astronautFile << QStringList { "faces", "--classic" } << astronaut.size() << classic
            << int(classic == FaceDetector().locate(astronaut) ? -1 : classic.size());
        // The face is about 54 pixels after halving 108, below a --min-face of 100, so nothing is
        // reported.
        QTest::newRow("faces, --min-face above the face")
            << astronautFile << QStringList { "faces", "--min-face", "100" } << astronaut.size()
            << QVector<QRect>() << 0;
        // KeepAspectRatio fits 1280 x 1024 into 640 x 480 by the smaller ratio, 480 / 1024, giving
        // 600 x 480; that reduced size is what the program reports.
        const QImage car = test::platePhoto(QSize(1280, 1024), QRect(400, 600, 320, 72), 44);
        const QImage reduced = car.scaled(640, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QTest::newRow("plates, reduced")
            << save(car, "car.png") << QStringList { "plates" } << reduced.size()
            << PlateLocator::locate(reduced, Detector::Default) << 1;
        const QString strokes
            = save(test::carPhoto(QSize(320, 240), QRect(100, 150, 110, 24), 7), "small car.png");
        // The classic rectangle is written out instead of computed, so any change in what the
        // classic plate rules return fails this row.
        QTest::newRow("plates, classic")
            << strokes << QStringList { "plates", "--classic" } << QSize(320, 240)
            << QVector<QRect> { QRect(84, 144, 145, 36) } << 1;
        // Strokes without letters are no plate to the default detector.
        QTest::newRow("plates, strokes by default")
            << strokes << QStringList { "plates" } << QSize(320, 240) << QVector<QRect>() << 0;
    }

    void detectorsPrintWhatTheEngineFinds()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QSize, size);
        QFETCH(QVector<QRect>, expected);
        QFETCH(int, found);
        // An empty path means the row's picture could not be saved.
        QVERIFY(!file.isEmpty());
        // Checks the row itself: the expected rectangles and the count must agree, which also
        // turns the -1 of the classic astronaut row into a failure.
        QCOMPARE(expected.size(), found);
        // The command name, faces or plates, doubles as the JSON key holding the rectangles.
        const QString key = options.first();
        const CliRun json = runCli(options + QStringList { file, "--json" });
        QCOMPARE(json.exitCode, 0);
        QVERIFY(json.err.isEmpty());
        QVERIFY2(json.out.startsWith(
                     QStringLiteral("{\"file\":\"%1\",\"width\":%2,\"height\":%3,\"%4\":[")
                         .arg(file)
                         .arg(size.width())
                         .arg(size.height())
                         .arg(key)),
            qPrintable(json.out));
        // The JSON is a single line ended by one newline.
        QCOMPARE(json.out.count('\n'), 1);
        const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(jsonRects(object.value(key).toArray()), expected);

        const CliRun text = runCli(options + QStringList { file });
        QCOMPARE(text.exitCode, 0);
        // The text form is a header such as "x.png: 300 x 200, 2 faces", where the key loses its
        // last letter and gets an s unless found is 1, so 1 face but 0 faces; then one line of x,
        // y, width and height per rectangle.
        QString lines = QStringLiteral("%1: %2 x %3, %4 %5%6\n")
                            .arg(file)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(found)
                            .arg(key.chopped(1), found == 1 ? "" : "s");
        for (const QRect& r : expected)
            lines += QString::asprintf("%d %d %d %d\n", r.x(), r.y(), r.width(), r.height());
        QCOMPARE(text.out, lines);
    }

    void regionsAreHiddenInTheWrittenPhotos()
    {
        const QImage image = test::facePhoto(QSize(160, 160), { { QPoint(30, 30), 4 } });
        const QString input = m_dir.filePath("face.png");
        QVERIFY(image.save(input));
        // The run below uses --classic, and its written files are compared against regions from
        // the default FaceLocalizer on this image.
        const QVector<QRect> faces = FaceLocalizer().locate(image);
        QCOMPARE(faces.size(), 1);

        const QString censored = m_dir.filePath("censored.png");
        const QString pixelated = m_dir.filePath("pixelated.png");
        // --censor and --pixelate may be given in one run, each writing its own file.
        const CliRun run = runCli(
            { "faces", input, "--classic", "--censor", censored, "--pixelate", pixelated });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readBack(censored), censorRegions(image, faces));
        // Pixelation is compared against pixelateRegions with 10, the cell value the program must
        // use.
        QCOMPARE(readBack(pixelated), pixelateRegions(image, faces, 10));
        // Censoring must change the picture, so the first equality is not between two untouched
        // copies.
        QVERIFY(readBack(censored) != image);

        // A censor path in a folder that does not exist is a runtime error reported in one line.
        const CliRun unwritable
            = runCli({ "faces", input, "--censor", m_dir.filePath("no/such/dir/c.png") });
        QCOMPARE(unwritable.exitCode, 1);
        QCOMPARE(unwritable.err.count('\n'), 1);

        // Plates are pixelated in the photo as reduced for the search.
        const QImage car = test::platePhoto(QSize(1280, 1024), QRect(400, 600, 320, 72), 44);
        // The car photo overwrites face.png, which the face checks above no longer need.
        QVERIFY(car.save(input));
        const QImage reduced = car.scaled(640, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(runCli({ "plates", input, "--pixelate", pixelated }).exitCode, 0);
        // The expected pixelation is built from the reduced 600 x 480 image and the rectangles
        // found in it, not from the full-size photo.
        QCOMPARE(readBack(pixelated),
            pixelateRegions(reduced, PlateLocator::locate(reduced, Detector::Default), 10));
    }

    void readCardPrintsUtf8Lines()
    {
        const QString file = m_dir.filePath("card.jpg");
        // The card is rendered at 1600 x 1000 with two lines of text and saved as JPEG at quality
        // 92.
        QVERIFY(test::cardPhoto({ "Jürgen Weiß", "10115 Berlin" }, 1600, 1000, 56)
                    .save(file, "JPG", 92));
        const CliRun run = runCli({ "read-card", file });
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        // Either accented letter on the first line is enough, so one misread character does not
        // fail the test, yet it shows the text comes out as UTF-8.
        QVERIFY2(lines[0].contains(QStringLiteral("ü")) || lines[0].contains(QStringLiteral("ß")),
            qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("10115 Berlin"));

        // The same lines as JSON, with boxes and confidences.
        const CliRun json = runCli({ "read-card", file, "--json" });
        QCOMPARE(json.exitCode, 0);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json.out.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray read = document.object().value("lines").toArray();
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[1].toObject().value("text").toString(), QStringLiteral("10115 Berlin"));
        const QJsonObject first = read[0].toObject().value("box").toObject();
        const QJsonObject second = read[1].toObject().value("box").toObject();
        QVERIFY(first.value("width").toInt() > 0 && first.value("height").toInt() > 0);
        // The second box starts at or below the bottom of the first, so the lines come in order
        // from top to bottom.
        QVERIFY(
            second.value("y").toInt() >= first.value("y").toInt() + first.value("height").toInt());
        // The default of -1 makes a missing confidence fail the range check.
        const double confidence = read[1].toObject().value("confidence").toDouble(-1);
        QVERIFY(confidence > 0 && confidence <= 1);

        // And as a vCard.
        const CliRun vcard = runCli({ "read-card", file, "--vcard" });
        QCOMPARE(vcard.exitCode, 0);
        // vCard lines end in CRLF, and the address is written with the postal code after the city.
        QVERIFY(vcard.out.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
        QVERIFY2(vcard.out.contains("ADR;TYPE=WORK:;;;Berlin;;10115;"), qPrintable(vcard.out));
        // --vcard and --json choose different outputs, so giving both is a usage error.
        QCOMPARE(runCli({ "read-card", file, "--vcard", "--json" }).exitCode, 2);

        // What is no JPEG is not read, and said so.
        QVERIFY(savePlain(m_dir.filePath("card.png"), 300, 200, Qt::white));
        // A PNG is refused with exit code 1, the program's message on standard error and nothing
        // on standard output.
        const CliRun png = runCli({ "read-card", m_dir.filePath("card.png") });
        QCOMPARE(png.exitCode, 1);
        QVERIFY(png.out.isEmpty());
        QVERIFY2(png.err.contains("Trouble with file format.\nCan't read the card. Sorry. :(\n"),
            qPrintable(png.err));
    }

private:
    // Created once per test object and removed with it; every slot writes into it.
    QTemporaryDir m_dir;
};

// The read-card test renders text, which wants a GUI application.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
