/*
 * Qt Test suite for CardImage. The loading tests write JPEG bytes built by the cardtestimages.h
 * helpers into a temporary directory and check the loaded size, the EXIF orientation and that
 * broken input fails. The remaining tests check pixel operations (bilinear sampling, the Otsu
 * threshold, rescaling, smoothing, the edge map and binarisation) on small images built in code,
 * with expected values worked out by hand. Each slot with a _data partner runs once per row added
 * there, and QFETCH reads the columns by the names given in addColumn. All slots share m_dir,
 * which initTestCase checks before any file is written.
 */
#include "cardtestimages.h"

#include "recognition/card/cardimage.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace veldra;
using namespace veldra::test;

namespace {

// 64 x 32 picture: black top-left block, white elsewhere. Where the block
// lands tells how the loader turned the picture.
QImage markedPicture()
{
    // The sides add up to 96, which orientationTurnsUpright uses to get the height from the
    // expected width for either a turned or an unturned result.
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The block spans columns and rows 0 to 15, so its centre (8, 8) is the point the orientation
    // rows follow.
    painter.fillRect(0, 0, 16, 16, Qt::black);
    return image;
}

// Every pixel gets the same grey through greyPixel, so any derived value can be checked against a
// single number.
CardImage uniform(int w, int h, int grey)
{
    return CardImage(w, h, CardImage::greyPixel(grey));
}

} // namespace

class TestCardImage : public QObject
{
    Q_OBJECT

private:
    // Created once per test run; every file below is written inside it and removed with it.
    QTemporaryDir m_dir;
    // Each slot writes under fixed names in the same directory, so a later write replaces the file
    // an earlier one left.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // JFIF, EXIF-only and combined headers must all load at 64 x 32. BMP bytes under a .jpg name
    // must not load, so the name alone is not enough to accept a file.
    void acceptsOnlyJpeg_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        const QByteArray jpeg = jpegBytes(markedPicture());
        QTest::newRow("jfif") << "a.jpg" << jpeg << true;
        QTest::newRow("exif only") << "b.jpg" << withOrientation(jpeg, 1, false) << true;
        QTest::newRow("jfif and exif") << "c.jpg" << withOrientation(jpeg, 1, true) << true;
        QTest::newRow("bmp named jpg") << "e.jpg" << imageBytes(markedPicture(), "BMP") << false;
        // Twelve bytes end inside the header, before any frame data.
        QTest::newRow("too short") << "g.jpg" << jpeg.left(12) << false;
        QTest::newRow("empty file") << "h.jpg" << QByteArray() << false;
    }
    void acceptsOnlyJpeg()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        QVERIFY(writeFile(path(file), bytes));
        CardImage image(path(file).toStdString());
        // A failed load must leave the image empty and 0 x 0, not keep a partial size.
        QCOMPARE(image.isEmpty(), !loads);
        QCOMPARE(image.width(), loads ? 64 : 0);
        QCOMPARE(image.height(), loads ? 32 : 0);
    }

    void orientationTurnsUpright_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("keepJfif");
        QTest::addColumn<bool>("littleEndian");
        QTest::addColumn<int>("width");
        QTest::addColumn<QPoint>("block");
        // The stored picture is the marked one; the tag says how to show it.
        for (bool keepJfif : { false, true })
            for (bool little : { false, true }) {
                const auto row = [&](int orientation, int width, QPoint block) {
                    QTest::addRow(
                        "%d%s%s", orientation, keepJfif ? " jfif" : "", little ? " II" : " MM")
                        << orientation << keepJfif << little << width << block;
                };
                // Worked case for orientation 2, a horizontal mirror: the centre (8, 8) moves to
                // (63 - 8, 8) = (55, 8). Orientation 3 turns the image 180 degrees to (55, 23),
                // and 4 mirrors it vertically to (8, 23).
                row(1, 64, { 8, 8 });
                row(2, 64, { 55, 8 });
                row(3, 64, { 55, 23 });
                row(4, 64, { 8, 23 });
                // Orientations 5 to 8 swap the axes, giving 32 x 64. Orientation 6 puts the block
                // at (31 - 8, 8) = (23, 8), 7 at (23, 55) and 8 at (8, 55).
                row(5, 32, { 8, 8 });
                row(6, 32, { 23, 8 });
                row(7, 32, { 23, 55 });
                row(8, 32, { 8, 55 });
                // Each row is added four times, for every mix of JFIF kept or dropped and little-
                // or big-endian EXIF, which the row name marks as II or MM.
                row(9, 64, { 8, 8 }); // out of range: as 1
            }
    }
    void orientationTurnsUpright()
    {
        QFETCH(int, orientation);
        QFETCH(bool, keepJfif);
        QFETCH(bool, littleEndian);
        QFETCH(int, width);
        QFETCH(QPoint, block);
        const QString file = path("turned.jpg");
        QVERIFY(writeFile(file,
            withOrientation(jpegBytes(markedPicture()), orientation, keepJfif, littleEndian)));
        CardImage image(file.toStdString());
        QCOMPARE(image.width(), width);
        // The height follows from the 96 total: 64 wide means 32 high and 32 wide means 64 high.
        QCOMPARE(image.height(), 96 - width);
        image.convertToGrey();
        // The JPEG edge blurs the block, so the check is a dark level below 40 at its centre
        // rather than exact black.
        QVERIFY2(image.grey(block.x(), block.y()) < 40, "the black block is not where it belongs");
        // Every decoded pixel is present: the far corner from the block is white.
        QVERIFY(
            image.grey(image.width() - 1 - block.x() / 2, image.height() - 1 - block.y() / 2) > 200
            || image.grey(image.width() / 2, image.height() / 2) > 200);
    }

    void everyPixelLandsInItsPlace_data()
    {
        QTest::addColumn<int>("orientation");
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("%d", orientation) << orientation;
    }
    void everyPixelLandsInItsPlace()
    {
        // A ramp whose level tells each stored pixel's row and column; the
        // rows are no whole number of decoding batches.
        QFETCH(int, orientation);
        // 37 rows is the odd height the existing comment refers to. The ramp 4r + c peaks at 4 *
        // 36 + 39 = 183, so it fits a grey byte.
        constexpr int w = 40;
        constexpr int h = 37;
        QImage stored(w, h, QImage::Format_RGB32);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                stored.setPixel(c, r, qRgb(4 * r + c, 4 * r + c, 4 * r + c));
        const QString file = path("ramp.jpg");
        // The last argument keeps a JFIF header beside the EXIF block.
        QVERIFY(writeFile(file, withOrientation(jpegBytes(stored, 100), orientation, true)));
        CardImage colour;
        // Both the colour and the grey loader must apply the same orientation, which the
        // comparison at each pixel checks.
        QVERIFY(colour.load(file.toStdString()));
        CardImage grey;
        QVERIFY(grey.loadGrey(file.toStdString()));
        // Orientations 5 and above swap width and height, so the expected size trades w and h.
        const bool swapped = orientation >= 5;
        QCOMPARE(grey.width(), swapped ? h : w);
        QCOMPARE(grey.height(), swapped ? w : h);
        QCOMPARE(colour.width(), grey.width());
        colour.convertToGrey();
        for (int x = 0; x < grey.width(); ++x)
            for (int y = 0; y < grey.height(); ++y) {
                // Where the upright pixel was stored.
                int c = swapped ? y : x;
                int r = swapped ? x : y;
                // Columns are mirrored for 2, 3, 7 and 8, and rows for 3, 4, 6 and 7. For
                // orientation 6 at upright (0, 0), c = 0 and r = 0, then r becomes 36: the upright
                // top-left pixel was stored in the bottom-left corner.
                if (orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8)
                    c = w - 1 - c;
                if (orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7)
                    r = h - 1 - r;
                // Loading grey directly must give the same pixels as loading in colour and then
                // converting.
                QCOMPARE(grey.pixel(x, y), colour.pixel(x, y));
                // The three-level tolerance allows for JPEG loss on the ramp.
                QVERIFY2(std::abs(grey.grey(x, y) - (4 * r + c)) <= 3,
                    qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        // Loading the same path grey after colour turns what is loaded grey.
        CardImage again;
        // The path is the same as the colour load just before, yet loadGrey must still leave grey
        // pixels that match a fresh grey load.
        QVERIFY(again.load(file.toStdString()));
        QVERIFY(again.loadGrey(file.toStdString()));
        QCOMPARE(again.pixel(3, 5), grey.pixel(3, 5));
    }

    // A single-component JPEG must come out as an opaque grey pixel, with red equal to blue, a
    // level within 2 of 200 and alpha 0xFF.
    void greyJpegHasOneComponent()
    {
        QImage grey(20, 10, QImage::Format_Grayscale8);
        grey.fill(200);
        QVERIFY(writeFile(path("grey.jpg"), jpegBytes(grey)));
        CardImage image(path("grey.jpg").toStdString());
        QCOMPARE(image.width(), 20);
        const uint32_t p = image.pixel(5, 5);
        QCOMPARE((p >> 16) & 0xFF, p & 0xFF);
        QVERIFY(std::abs(int(p & 0xFF) - 200) <= 2);
        QCOMPARE(p >> 24, 0xFFu);
    }

    // A load of the path already held must return true and keep the old 64-wide pixels, even
    // though the file now holds a 10 x 10 picture.
    void loadingTheSamePathAgainReadsNothing()
    {
        const QString file = path("again.jpg");
        QVERIFY(writeFile(file, jpegBytes(markedPicture())));
        CardImage image(file.toStdString());
        QCOMPARE(image.width(), 64);
        // The file changes on disk; the loaded pixels must not.
        QImage other(10, 10, QImage::Format_RGB32);
        other.fill(Qt::gray);
        QVERIFY(writeFile(file, jpegBytes(other)));
        QVERIFY(image.load(file.toStdString()));
        QCOMPARE(image.width(), 64);
        QCOMPARE(image.path(), file.toStdString());
    }

    void brokenFilesLeaveTheImageEmpty_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray jpeg = jpegBytes(cardPhoto({ "Truncated" }, 400, 300, 30));
        QTest::newRow("truncated half") << jpeg.left(jpeg.size() / 2);
        QTest::newRow("truncated after header") << jpeg.left(700);
        QTest::newRow("truncated before header end") << jpeg.left(200);
        QByteArray precision = jpeg;
        // In the SOF0 segment, the marker is followed by a two-byte length, the precision byte at
        // +4, the height at +5 and +6 and the width at +7 and +8.
        const int sof = int(precision.indexOf("\xFF\xC0"));
        QVERIFY(sof > 0);
        precision[sof + 4] = 7; // sample precision
        QTest::newRow("bad precision") << precision;
        QTest::newRow("huge dimensions")
            << QByteArray(jpeg).replace(sof + 5, 4, "\xFF\xF0\xFF\xF0");
        QTest::newRow("zero height") << QByteArray(jpeg).replace(sof + 5, 2, QByteArray(2, 0));
        // The EXIF length points far past the end.
        QTest::newRow("exif length past the end")
            << withOrientation(jpeg, 6, false).replace(4, 2, "\x7F\xFF").left(2000);
        QByteArray scrambled = jpeg;
        // Inverting 200 bytes from the frame marker onward destroys that marker and the header
        // data after it.
        for (int i = sof; i < sof + 200 && i < scrambled.size(); ++i)
            scrambled[i] = char(0xFF - uchar(scrambled[i]));
        QTest::newRow("scrambled header") << scrambled;
    }
    void brokenFilesLeaveTheImageEmpty()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeFile(path("broken.jpg"), bytes));
        // A broken file, an absent file and an empty path must each make load return false and
        // leave the size 0 x 0.
        for (const QString& file : { path("broken.jpg"), path("missing.jpg"), QString() }) {
            CardImage image;
            QVERIFY(!image.load(file.toStdString()));
            QCOMPARE(QSize(image.width(), image.height()), QSize(0, 0));
        }
    }

    void bilinearSampling_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("expected");
        // Grey levels 0 10 / 100 110 in a 2 x 2 image (x across).
        QTest::newRow("pixel") << 1.0 << 1.0 << 110;
        QTest::newRow("between columns") << 0.5 << 0.0 << 5;
        QTest::newRow("between rows") << 0.0 << 0.25 << 25;
        QTest::newRow("centre") << 0.5 << 0.5 << 55;
        QTest::newRow("last column, nearly the last row") << 1.0 << 0.999 << 110;
        // Coordinates outside the image are clamped to the nearest edge pixel. A 1 x 1 image
        // returns its one level for every row.
        QTest::newRow("off the left, clamped") << -3.0 << 1.0 << 100;
        QTest::newRow("off the bottom right, clamped") << 9.0 << 9.0 << 110;
    }
    void bilinearSampling()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, expected);
        CardImage image(2, 2);
        image.setPixel(0, 0, CardImage::greyPixel(0));
        image.setPixel(1, 0, CardImage::greyPixel(10));
        image.setPixel(0, 1, CardImage::greyPixel(100));
        image.setPixel(1, 1, CardImage::greyPixel(110));
        QCOMPARE(image.bilinearGrey(x, y), expected);
        QCOMPARE(uniform(1, 1, 77).bilinearGrey(x, y), 77);
    }

    void otsuSplit()
    {
        int histogram[256] = {};
        // No pixels, or all of one level: nothing to split.
        QCOMPARE(otsuThreshold(histogram, 128), 128);
        histogram[255] = 10;
        QCOMPARE(otsuThreshold(histogram, 0), 0);
        // Two levels: the brighter one starts the upper class.
        histogram[40] = 30;
        // The levels are 40 and 255, and the result 41 is the first level of the bright class.
        QCOMPARE(otsuThreshold(histogram, 0), 41);
        // A third level nearer the dark one joins the dark class.
        histogram[60] = 30;
        // Adding 30 pixels at 60 gives classes {40, 60} and {255}, so the split moves to 61.
        QCOMPARE(otsuThreshold(histogram, 0), 61);
        histogram[0] = 5;
        histogram[255] = 0;
        histogram[60] = 0;
        // The levels 0 and 40 remain, so the bright class starts at 1.
        QCOMPARE(otsuThreshold(histogram, 0), 1);
    }

    void rescaling_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<bool>("byWidth");
        QTest::addColumn<int>("target");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("upscale by width") << QSize(100, 40) << true << 250 << QSize(250, 100);
        // Worked case: 2000 * 250 / 3000 = 166.67, which rounds down to 166. Likewise 7 * 1 / 3
        // gives 2 for the one-row case.
        QTest::newRow("downscale by width") << QSize(3000, 2000) << true << 250 << QSize(250, 166);
        QTest::newRow("portrait by height") << QSize(2000, 3000) << false << 250 << QSize(166, 250);
        QTest::newRow("to one row") << QSize(7, 3) << false << 1 << QSize(2, 1);
        // 3 * 250 / 1000 = 0.75 rounds to zero rows, and the result must be fully empty, 0 x 0.
        QTest::newRow("too flat") << QSize(1000, 3) << true << 250 << QSize(0, 0);
    }
    void rescaling()
    {
        QFETCH(QSize, source);
        QFETCH(bool, byWidth);
        QFETCH(int, target);
        QFETCH(QSize, expected);
        // Each pixel encodes its own coordinates, so every read is checked.
        CardImage image(source.width(), source.height());
        for (int x = 0; x < source.width(); ++x)
            for (int y = 0; y < source.height(); ++y)
                image.setPixel(x, y, 0xFF000000u | uint32_t(x) << 12 | uint32_t(y));
        const CardImage scaled
            = byWidth ? image.scaledToWidth(target) : image.scaledToHeight(target);
        QCOMPARE(QSize(scaled.width(), scaled.height()), expected);
        for (int x = 0; x < scaled.width(); ++x)
            for (int y = 0; y < scaled.height(); ++y) {
                const uint32_t p = scaled.pixel(x, y);
                QVERIFY(int((p >> 12) & 0xFFF) < source.width());
                QVERIFY(int(p & 0xFFF) < source.height());
            }
        QVERIFY(CardImage().scaledToWidth(250).isEmpty());
    }

    void smoothingWeightsByPosition()
    {
        CardImage image = uniform(3, 3, 0);
        image.setPixel(1, 1, CardImage::greyPixel(160));
        const CardImage smooth = image.smoothed();
        // Inside the image the weights are 1 2 1 / 2 4 2 / 1 2 1 over 16, so the centre keeps 160
        // * 4 / 16 = 40. Border pixels are expected to use other divisors: 9 at a corner and 12 on
        // an edge.
        QCOMPARE(smooth.grey(1, 1), 160 * 4 / 16);
        QCOMPARE(smooth.grey(0, 0), 160 / 9);
        QCOMPARE(smooth.grey(1, 0), 160 * 2 / 12);

        // Inside a larger image, beside its border, and in images without
        // an inside (two columns or two rows).
        CardImage large = uniform(5, 4, 0);
        large.setPixel(2, 1, CardImage::greyPixel(160));
        const CardImage largeSmooth = large.smoothed();
        QCOMPARE(largeSmooth.grey(2, 1), 160 * 4 / 16);
        // The horizontal neighbour takes weight 2 of 16 (20) and the diagonal one 1 of 16 (10).
        // The top-edge pixel takes 2 of 12, and a pixel two steps away gets nothing.
        QCOMPARE(largeSmooth.grey(1, 1), 160 * 2 / 16);
        QCOMPARE(largeSmooth.grey(3, 2), 160 / 16);
        QCOMPARE(largeSmooth.grey(2, 0), 160 * 2 / 12);
        QCOMPARE(largeSmooth.grey(4, 3), 0);
        for (const QSize size : { QSize(2, 5), QSize(5, 2) }) {
            CardImage thin = uniform(size.width(), size.height(), 0);
            thin.setPixel(1, 1, CardImage::greyPixel(180));
            const CardImage thinSmooth = thin.smoothed();
            // With only two columns or rows, even (1, 1) lies on the border: it gets 180 * 4 / 12
            // = 60, and the corner gets 180 / 9 = 20.
            QCOMPARE(thinSmooth.grey(1, 1), 180 * 4 / 12);
            QCOMPARE(thinSmooth.grey(0, 0), 180 / 9);
        }
    }

    void smoothingLeavesThinImagesAlone()
    {
        // Images one pixel wide or high must come back unchanged. The levels i * 30 stay at or
        // below 180.
        for (const QSize size : { QSize(1, 7), QSize(7, 1), QSize(1, 1) }) {
            const int w = size.width();
            CardImage image(w, size.height());
            for (int i = 0; i < w * size.height(); ++i)
                image.setPixel(i % w, i / w, CardImage::greyPixel(i * 30));
            const CardImage smooth = image.smoothed();
            for (int i = 0; i < w * size.height(); ++i)
                QCOMPARE(smooth.pixel(i % w, i / w), image.pixel(i % w, i / w));
        }
    }

    void edgeMap()
    {
        // Left half 100, right half 106: a step of 6 is an edge at t = 5
        // only, and the first column and row stay black.
        CardImage image(8, 6);
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 6; ++y)
                image.setPixel(x, y, CardImage::greyPixel(x < 4 ? 100 : 106));
        // Copies are taken so that the two thresholds act on the same input, since applyEdgeMap
        // changes its image in place.
        CardImage five = image;
        five.applyEdgeMap(5);
        CardImage six = image;
        six.applyEdgeMap(6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                // The step of 6 exceeds 5 but not 6, so only threshold 5 marks column 4, the first
                // column of the right half. Row 0 stays black.
                const bool edge = x == 4 && y >= 1;
                QCOMPARE(five.pixel(x, y), edge ? 0xFFFFFFFFu : 0xFF000000u);
                QCOMPARE(six.pixel(x, y), 0xFF000000u);
            }
    }

    void uniformImageTurnsBlack()
    {
        const CardImage image = uniform(120, 80, 150);
        const int threshold = image.binarisationThreshold();
        // With a single level of 150, the threshold must sit just above it, so that every pixel
        // falls below and turns black.
        QVERIFY2(threshold > 150 && threshold <= 160, qPrintable(QString::number(threshold)));
        const CardImage binary = image.binarised();
        QCOMPARE(binary.pixel(0, 0), 0xFF000000u);
        QCOMPARE(binary.pixel(119, 79), 0xFF000000u);
    }

    void darkTextOnLightCard()
    {
        CardImage card
            = CardImage::fromQImage(cardPhoto({ "Anna Becker", "Tel. 030 123456" }, 800, 500, 40));
        card.convertToGrey();
        // The crop keeps the card's inside, away from its outer edges.
        const CardImage inner = card.copy(100, 62, 600, 375);
        // The ink is grey 20, the paper 245: the valley right after the ink.
        const int threshold = inner.binarisationThreshold();
        QVERIFY2(threshold > 20 && threshold < 200, qPrintable(QString::number(threshold)));
        // Paper pixels are expected to keep their grey rather than turn white, as the check at
        // (300, 5) shows.
        const CardImage binary = inner.binarised();
        QCOMPARE(binary.pixel(300, 5), inner.pixel(300, 5)); // paper stays
        int black = 0;
        for (int x = 0; x < binary.width(); ++x)
            for (int y = 0; y < binary.height(); ++y)
                black += binary.pixel(x, y) == 0xFF000000u;
        QVERIFY(black > 1000);
    }

    void faintTextIsNotSwallowedByThePaper()
    {
        // Soft grey text: the ink forms no peak of its own. The card must
        // not turn black as a whole.
        CardImage card = CardImage::fromQImage(
            cardPhoto({ "Kraft Elektro GmbH", "Hauptstraße 12" }, 800, 500, 30));
        card.convertToGrey();
        CardImage inner = card.copy(100, 62, 600, 375);
        // Four passes spread the faint ink further into the paper before binarising.
        for (int pass = 0; pass < 4; ++pass)
            inner = inner.smoothed();
        const CardImage binary = inner.binarised();
        // The crop's bottom-right corner is paper and must keep its value instead of turning
        // black.
        QCOMPARE(binary.pixel(590, 370), inner.pixel(590, 370));
    }
};

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(TestCardImage)
#include "tst_cardimage.moc"
