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

CliRun runCli(const QStringList& arguments)
{
    return test::runProgram(QStringLiteral(LUMERAX_CLI_PATH), arguments);
}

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
    return image.save(path, format);
}

QImage readBack(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }

    void helpAndVersion()
    {
        const CliRun help = runCli({ "--help" });
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("edges") && help.out.contains("--data-dir"));
        QCOMPARE(runCli({ "--version" }).out, QString("lumerax-cli 2.0\n"));

        for (const QString usage : { "edges [options] IMAGE LOW HIGH OUT", "faces [options] IMAGE",
                 "plates [options] IMAGE" }) {
            const CliRun commandHelp = runCli({ usage.section(' ', 0, 0), "--help" });
            QCOMPARE(commandHelp.exitCode, 0);
            QVERIFY(commandHelp.out.startsWith("Usage: lumerax-cli " + usage));
        }
    }

    void usageErrorsExitWithTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList();
        QTest::newRow("unknown command") << QStringList({ "paint" });
        QTest::newRow("unknown option")
            << QStringList({ "edges", "--frobnicate", "a", "1", "2", "b" });
        QTest::newRow("too few arguments") << QStringList({ "edges", "a.png", "20" });
        QTest::newRow("too many arguments") << QStringList({ "edges", "a", "1", "2", "b", "c" });
        QTest::newRow("threshold not a number")
            << QStringList({ "edges", "a.png", "low", "58", "b.png" });
        QTest::newRow("duplicates, both kinds")
            << QStringList({ "duplicates", "--exact", "--similar", "5" });
        for (const char* jobs : { "-1", "many", "2000" })
            QTest::addRow("index --jobs %s", jobs) << QStringList({ "index", "--jobs", jobs, "." });
        for (const QString command : { "faces", "plates" }) {
            QTest::addRow("%s without an image", qPrintable(command)) << QStringList { command };
            QTest::addRow("%s with two images", qPrintable(command))
                << QStringList { command, "a.png", "b.png" };
            QTest::addRow("%s, --pixelate without a file", qPrintable(command))
                << QStringList { command, "a.png", "--pixelate" };
        }
    }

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
        QImage image(64, 40, QImage::Format_RGB32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(
                    x, y, qRgb((x * 37 + y * 11) % 256, (x * x + y) % 256, (y * 53) % 256));
        const QString input = m_dir.filePath("in.png");
        const QString output = m_dir.filePath("edges.png");
        QVERIFY(image.save(input));

        const CliRun run
            = runCli({ "--data-dir", m_dir.filePath("data"), "edges", input, "20", "58", output });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.err.isEmpty());
        const QImage written(output);
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32), detectEdges(image, 20, 58));
        QCOMPARE(
            runCli({ "edges", input, "20", "58", m_dir.filePath("no/dir/out.png") }).exitCode, 1);
    }

    // A few bytes claiming 15000 x 15000 pixels are refused before decoding.
    void bombsAreRefused_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("features") << QStringList { "features" };
        QTest::newRow("faces") << QStringList { "faces", "--json" };
        QTest::newRow("plates") << QStringList { "plates", "--json" };
    }

    void bombsAreRefused()
    {
        QFETCH(QStringList, command);
        const QString file = m_dir.filePath("bomb.jpg");
        QVERIFY(test::writeFile(file, test::bombJpeg(15000)));
        command.insert(1, file);
        const CliRun run = runCli(command);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(
            run.err.contains(file + ": 15000 x 15000 pixels, above the limit of 100 megapixels"),
            qPrintable(run.err));
    }

    void featuresPrintOneJsonLinePerPicture()
    {
        const QString file = m_dir.filePath("red.png");
        QVERIFY(savePlain(file, 50, 40, qRgb(255, 0, 0)));
        const QString missing = m_dir.filePath("missing.jpg");

        const CliRun run = runCli({ "features", file, missing, file });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.contains(missing));
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QString expected
            = QString("{\"file\":\"%1\",\"width\":50,\"height\":40,\"bytes\":%2,"
                      "\"rgn\":0,\"temperature\":99.99999999900001,\"colorWeights\":{")
                  .arg(file)
                  .arg(QFileInfo(file).size());
        QVERIFY2(lines[0].startsWith(expected), qPrintable(lines[0]));
        QVERIFY(lines[0].contains("\"400\":83,\"401\":66,"));
        QVERIFY(
            lines[0].endsWith("\"500\":100,\"501\":83,\"502\":33,\"510\":83,\"511\":66,\"512\":16,"
                              "\"520\":33,\"521\":16}}"));
        QCOMPARE(lines[1], lines[0]);
    }

    void indexAndList()
    {
        const QString pictures = m_dir.filePath("pictures");
        QVERIFY(QDir().mkpath(pictures + "/sub"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(savePlain(QString("%1/p%2.png").arg(pictures).arg(i), 30, 20,
                qRgb(i * 80, 100, 200 - i * 50)));
        QVERIFY(savePlain(pictures + "/sub/GREEN.JPG", 10, 10, Qt::green, "JPEG"));
        QVERIFY(test::writeFile(pictures + "/sub/broken.png", "\x89PNG\r\n\x1a\n truncated"));
        QVERIFY(test::writeFile(pictures + "/notes.txt", QByteArray()));

        const QString data = m_dir.filePath("index-data");
        CliRun run = runCli({ "--data-dir", data, "index", "--jobs", "1", "--verbose", pictures });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out.trimmed(), QString("4 indexed, 0 skipped, 1 failed"));
        QVERIFY(run.err.contains("failed: " + pictures + "/sub/broken.png"));
        QVERIFY(run.err.contains("100%"));
        // The progress lines tell the pace and what is left.
        QVERIFY(run.err.contains(QRegularExpression("pictures/s, 00:00 left")));
        QVERIFY(QFile::exists(data + "/lumerax.db"));

        run = runCli({ "--data-dir", data, "index", pictures + "/p0.png", pictures + "/p2.png" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.trimmed(), QString("0 indexed, 2 skipped, 0 failed"));

        run = runCli({ "list", "--data-dir", data });
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines
                     .filter(QRegularExpression("^" + QRegularExpression::escape(pictures) + "\t"
                         + data + "/[0-9a-f]{32}\\.png$"))
                     .size(),
            3);
        QVERIFY(lines.last().startsWith(pictures + "/sub\t" + data + "/"));
        QVERIFY(lines.last().endsWith(".JPG"));

        run = runCli({ "list", "--json", "--data-dir", data });
        QCOMPARE(run.exitCode, 0);
        const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(json.keys(), QStringList({ pictures, pictures + "/sub" }));
        QCOMPARE(json.value(pictures).toArray().size(), 3);

        run = runCli({ "list", "--database", ":memory:", "--data-dir", data });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QFile::exists(data + "/:memory:.db"));

        run = runCli({ "--data-dir", data, "index", m_dir.filePath("nowhere") });
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("nowhere"));
        QCOMPARE(run.out.trimmed(), QString("0 indexed, 0 skipped, 1 failed"));
    }

    // A damaged index is an error with the engine's message, never an empty one.
    void damagedIndexFailsEveryCommandThatReadsIt_data()
    {
        QTest::addColumn<QStringList>("command");
        const QString picture = m_dir.filePath("sample.png");
        QTest::newRow("list") << QStringList { "list" };
        QTest::newRow("list --json") << QStringList { "list", "--json" };
        QTest::newRow("color") << QStringList { "color", "red" };
        QTest::newRow("mood") << QStringList { "mood", "0", "0", "50" };
        QTest::newRow("similar") << QStringList { "similar", picture };
        QTest::newRow("index") << QStringList { "index", picture };
    }

    void damagedIndexFailsEveryCommandThatReadsIt()
    {
        QFETCH(QStringList, command);
        QVERIFY(savePlain(m_dir.filePath("sample.png"), 8, 8, Qt::red));
        const QString data = m_dir.filePath("damaged-data");
        QVERIFY(QDir().mkpath(data));
        QVERIFY(test::writeFile(data + "/lumerax.db", QByteArray(8192, 'x')));

        const CliRun run = runCli(QStringList { "--data-dir", data } + command);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("file is not a database"), qPrintable(run.err));
        QVERIFY(!run.out.contains("indexed"));
    }

    void searches_data() { veldra::test::addEngineRows(); }

    void searches()
    {
        QFETCH(QString, engine);
        const QString data = m_dir.filePath("search-" + engine);
        QVERIFY(QDir().mkpath(data));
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
        const QList<QPair<QString, QRgb>> colours { { "red.png", qRgb(250, 10, 10) },
            { "orange.png", qRgb(250, 90, 10) }, { "blue.png", qRgb(10, 10, 250) } };
        for (const auto& [name, colour] : colours)
            QVERIFY(savePlain(pictures + "/" + name, 40, 30, colour));
        QCOMPARE(runCli({ "--data-dir", data, "index", pictures }).exitCode, 0);

        CliRun run = runCli({ "--data-dir", data, "similar", pictures + "/red.png", "--sources" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts),
            QStringList({ pictures + "/orange.png", pictures + "/blue.png" }));
        run = runCli({ "--data-dir", data, "color", "#0000ff", "--sources" });
        QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts), QStringList({ pictures + "/blue.png" }));
        run = runCli({ "--data-dir", data, "color", "red", "--limit", "1" });
        QCOMPARE(run.exitCode, 0);
        const QStringList thumbnails = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(thumbnails.size(), 1);
        QVERIFY(thumbnails.first().startsWith(data + "/"));
        QVERIFY(QFile::exists(thumbnails.first()));
        run = runCli({ "--data-dir", data, "mood", "100", "0", "0", "--sources" });
        QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts).first(), pictures + "/red.png");

        QCOMPARE(runCli({ "--data-dir", data, "similar", pictures + "/none.png" }).exitCode, 1);
        QCOMPARE(runCli({ "--data-dir", data, "mood", "1", "x", "3" }).exitCode, 2);
        QCOMPARE(runCli({ "--data-dir", data, "color", "red", "--limit", "-2" }).exitCode, 2);

        // A byte copy is an exact duplicate, and at colour distance 0.
        QVERIFY(QFile::copy(pictures + "/red.png", pictures + "/red-copy.png"));
        QCOMPARE(runCli({ "--data-dir", data, "index", pictures + "/red-copy.png" }).exitCode, 0);
        run = runCli({ "--data-dir", data, "duplicates" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, pictures + "/red-copy.png\n" + pictures + "/red.png\n");
        run = runCli({ "--data-dir", data, "duplicates", "--json", "--similar", "0" });
        QCOMPARE(run.out,
            QString("{\"exact\": false, \"pictures\": [\"%1/red-copy.png\", \"%1/red.png\"]}\n")
                .arg(pictures));
        QVERIFY(runCli({ "--data-dir", data, "duplicates", data }).out.isEmpty());
        QCOMPARE(runCli({ "--data-dir", data, "duplicates", pictures + "/nowhere" }).exitCode, 1);
    }

    // --classic: the classic localiser's rectangles, in its order and shape.
    void facesPrintsWhatTheLocaliserFinds()
    {
        const QImage image
            = test::facePhoto(QSize(300, 200), { { QPoint(20, 40), 4 }, { QPoint(180, 90), 3 } });
        const QString input = m_dir.filePath("two faces.png");
        QVERIFY(image.save(input));
        const QVector<QRect> faces = FaceLocalizer(25, 0.2).locate(image);
        QCOMPARE(faces.size(), 2);

        const CliRun json = runCli({ "faces", input, "--json", "--classic" });
        QCOMPARE(json.exitCode, 0);
        QVERIFY(json.err.isEmpty());
        // Keys in this order, one line.
        QVERIFY(json.out.startsWith(QStringLiteral("{\"file\":\"%1\",\"width\":300,\"height\":200,"
                                                   "\"faces\":[[")
                                        .arg(input)));
        QCOMPARE(json.out.count('\n'), 1);
        const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(object.value("file").toString(), input);
        QCOMPARE(jsonRects(object.value("faces").toArray()), faces);

        const CliRun text = runCli({ "faces", "--classic", input });
        QCOMPARE(text.exitCode, 0);
        QString expected = QStringLiteral("%1: 300 x 200, 2 faces\n").arg(input);
        for (const QRect& r : faces)
            expected += QString::asprintf("%d %d %d %d\n", r.x(), r.y(), r.width(), r.height());
        QCOMPARE(text.out, expected);
    }

    void facesWritesCensoredAndPixelatedPhotos()
    {
        const QImage image = test::facePhoto(QSize(160, 160), { { QPoint(30, 30), 4 } });
        const QString input = m_dir.filePath("face.png");
        QVERIFY(image.save(input));
        const QVector<QRect> faces = FaceLocalizer().locate(image);
        QCOMPARE(faces.size(), 1);

        const QString censored = m_dir.filePath("censored.png");
        const QString pixelated = m_dir.filePath("pixelated.png");
        const CliRun run = runCli(
            { "faces", input, "--classic", "--censor", censored, "--pixelate", pixelated });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readBack(censored), censorRegions(image, faces));
        QCOMPARE(readBack(pixelated), pixelateRegions(image, faces, 10));
        QVERIFY(readBack(censored) != image);

        const CliRun unwritable
            = runCli({ "faces", input, "--censor", m_dir.filePath("no/such/dir/c.png") });
        QCOMPARE(unwritable.exitCode, 1);
        QCOMPARE(unwritable.err.count('\n'), 1);
    }

    // A camera held upright stores the picture on its side with orientation 6;
    // faces are searched in the upright picture.
    void facesReadsThePhotoUpright()
    {
        const QImage upright = test::facePhoto(QSize(160, 220), { { QPoint(30, 60), 4 } });
        const QImage stored = upright.transformed(QTransform().rotate(-90));
        const QString input = m_dir.filePath("portrait.jpg");
        QVERIFY(test::writeFile(input, test::jpegWithSegment(stored, test::orientationSegment(6))));

        const QVector<QRect> faces = FaceLocalizer().locate(loadImage(input));
        QCOMPARE(faces.size(), 1);
        const CliRun run = runCli({ "faces", input, "--json", "--classic" });
        QCOMPARE(run.exitCode, 0);
        const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(object.value("width").toInt(), 160);
        QCOMPARE(object.value("height").toInt(), 220);
        QCOMPARE(jsonRects(object.value("faces").toArray()), faces);
    }

    // Without --classic the default detector runs; --min-face bounds it.
    void facesUsesTheDefaultDetector()
    {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(qRgb(120, 130, 140));
        const QImage head = QImage(QStringLiteral(LUMERAX_TEST_DATA "/astronaut-head.jpg"));
        QVERIFY(!head.isNull());
        // The face inside the head picture is 108 pixels; pasted at half size.
        QPainter(&image).drawImage(QRect(200, 150, head.width() / 2, head.height() / 2), head);
        const QString input = m_dir.filePath("astronaut.png");
        QVERIFY(image.save(input));
        const QVector<QRect> faces = FaceDetector().locate(image);
        QCOMPARE(faces.size(), 1);
        QVERIFY(FaceLocalizer(25, 0.2).locate(image) != faces);

        CliRun run = runCli({ "faces", input, "--json" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(
            jsonRects(QJsonDocument::fromJson(run.out.toUtf8()).object().value("faces").toArray()),
            faces);
        run = runCli({ "faces", input, "--min-face", "100" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("%1: 640 x 480, 0 faces\n").arg(input));

        for (const QStringList& wrong :
            { QStringList { "--min-face", "0" }, QStringList { "--min-face", "x" },
                QStringList { "--min-face", "30", "--classic" } }) {
            run = runCli(QStringList { "faces", input } + wrong);
            QCOMPARE(run.exitCode, 2);
            QVERIFY(run.err.contains("--min-face"));
        }
    }

    void platesWorksOnThePhotoReducedTo640x480()
    {
        const QImage image = test::platePhoto(QSize(1280, 1024), QRect(400, 600, 320, 72), 44);
        const QString input = m_dir.filePath("car.png");
        QVERIFY(image.save(input));
        const QImage reduced
            = image.scaled(640, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QVector<QRect> plates = PlateLocator::locate(reduced, Detector::Default);
        QCOMPARE(plates.size(), 1);

        const QString pixelated = m_dir.filePath("plates.png");
        const CliRun run = runCli({ "plates", input, "--json", "--pixelate", pixelated });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(
            QStringLiteral("{\"file\":\"%1\",\"width\":600,\"height\":480,\"plates\":[[")
                .arg(input)));
        const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(jsonRects(object.value("plates").toArray()), plates);
        QCOMPARE(readBack(pixelated), pixelateRegions(reduced, plates, 10));
    }

    // --classic gives the classic rules' rectangles, in their order and in
    // the same output shapes; the default detector reads letters instead.
    void platesClassicSwitch()
    {
        const QImage image = test::carPhoto(QSize(320, 240), QRect(100, 150, 110, 24), 7);
        const QString input = m_dir.filePath("small car.png");
        QVERIFY(image.save(input));
        const CliRun run = runCli({ "plates", input, "--classic" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("%1: 320 x 240, 1 plate\n84 144 145 36\n").arg(input));
        // Strokes without letters are no plate to the default detector.
        const CliRun byDefault = runCli({ "plates", input });
        QCOMPARE(byDefault.exitCode, 0);
        QCOMPARE(byDefault.out, QStringLiteral("%1: 320 x 240, 0 plates\n").arg(input));

        // Two windows of classic candidates: both rectangles in scan order.
        QImage two = test::carPhoto(QSize(640, 480), QRect(60, 300, 160, 36), 7);
        const QImage second = test::carPhoto(QSize(640, 480), QRect(400, 120, 160, 36), 7);
        for (int y = 0; y < 240; ++y)
            for (int x = 320; x < 640; ++x)
                two.setPixel(x, y, second.pixel(x, y));
        const QString twoCars = m_dir.filePath("two cars.png");
        QVERIFY(two.save(twoCars));
        const CliRun json = runCli({ "plates", twoCars, "--json", "--classic" });
        QCOMPARE(json.exitCode, 0);
        const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(object.keys(), (QStringList { "file", "height", "plates", "width" }));
        QCOMPARE(jsonRects(object.value("plates").toArray()), PlateLocator::locate(two));

        const QImage lettered = test::platePhoto(QSize(320, 240), QRect(100, 150, 120, 28), 16);
        QVERIFY(lettered.save(input));
        const QVector<QRect> plates = PlateLocator::locate(lettered, Detector::Default);
        QCOMPARE(plates.size(), 1);
        const CliRun found = runCli({ "plates", input });
        const QRect& r = plates[0];
        QCOMPARE(found.out,
            input
                + QString::asprintf(
                    ": 320 x 240, 1 plate\n%d %d %d %d\n", r.x(), r.y(), r.width(), r.height()));
    }

    void platesLeavesSmallPhotosAsTheyAre()
    {
        const QString narrow = m_dir.filePath("narrow.png");
        QVERIFY(savePlain(narrow, 100, 200, Qt::white));
        for (const QStringList& options :
            { QStringList { "--json" }, QStringList { "--json", "--classic" } }) {
            const CliRun none = runCli(QStringList { "plates", narrow } + options);
            QCOMPARE(none.exitCode, 0);
            QCOMPARE(none.out.trimmed(),
                QStringLiteral("{\"file\":\"%1\",\"width\":100,\"height\":200,\"plates\":[]}")
                    .arg(narrow));
        }
    }

    void readCardFailsOnWhatIsNoJpeg()
    {
        QVERIFY(savePlain(m_dir.filePath("card.png"), 300, 200, Qt::white));
        const CliRun run = runCli({ "read-card", m_dir.filePath("card.png") });
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains("Trouble with file format.\nCan't read the card. Sorry. :(\n"),
            qPrintable(run.err));
    }

    void readCardPrintsUtf8Lines()
    {
        const QString file = m_dir.filePath("card.jpg");
        QVERIFY(test::cardPhoto({ "Jürgen Weiß", "10115 Berlin" }, 1600, 1000, 56)
                    .save(file, "JPG", 92));
        const CliRun run = runCli({ "read-card", file });
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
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
        int previousBottom = -1;
        for (const QJsonValue& line : read) {
            const QJsonObject box = line.toObject().value("box").toObject();
            QVERIFY(box.value("width").toInt() > 0 && box.value("height").toInt() > 0);
            // In reading order, top to bottom.
            QVERIFY(box.value("y").toInt() > previousBottom);
            previousBottom = box.value("y").toInt() + box.value("height").toInt() - 1;
            const double confidence = line.toObject().value("confidence").toDouble(-1);
            QVERIFY(confidence > 0 && confidence <= 1);
        }

        // And as a vCard.
        const CliRun vcard = runCli({ "read-card", file, "--vcard" });
        QCOMPARE(vcard.exitCode, 0);
        QVERIFY(vcard.out.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
        QVERIFY2(vcard.out.contains("ADR;TYPE=WORK:;;;Berlin;;10115;"), qPrintable(vcard.out));
        QCOMPARE(runCli({ "read-card", file, "--vcard", "--json" }).exitCode, 2);
    }

private:
    QTemporaryDir m_dir;
};

// The read-card test renders text, which wants a GUI application.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
