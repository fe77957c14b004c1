/*
 * Tests plate detection on a synthetic street photo from the test support code. Plates are drawn
 * as text boxes, and distractors are drawn onto the same photo. PlateDetector::locate and
 * PlateLocator::locate, with a Detector choice, return boxes. findsOnly() accepts exactly one box
 * with an IoU of at least 0.5 against the drawn plate. The tests cover character heights, blur and
 * tilt, several plates in top-to-bottom order, signs and grilles that must be rejected, image
 * formats, degenerate sizes, a huge picture, the Classic choice matching the default call, and the
 * grouping of glyphs into rows.
 */
#include "recognition/plate/platedetector.h"
#include "recognition/plate/platelocator.h"
#include "support/syntheticphotos.h"

#include <QPainter>
#include <QTest>

using namespace veldra;

namespace {

// A light sign with dark letters, on a pole.
void drawSign(QImage& image, const QRect& sign, const QStringList& lines, const QString& family,
    double capShare)
{
    // The pole runs from the sign's bottom edge to the foot of the picture, is 6 pixels wide and
    // is centred on the sign.
    QPainter painter(&image);
    painter.fillRect(sign.center().x() - 3, sign.bottom(), 6, image.height(), QColor(90, 90, 90));
    painter.setPen(QPen(QColor(30, 30, 30), 2));
    painter.setBrush(QColor(240, 240, 240));
    // Inset by one pixel so that the 2-pixel outline stays within sign.
    painter.drawRect(sign.adjusted(1, 1, -1, -1));
    // Lines share the sign's height equally: two lines on a 70-pixel sign get 35 each, and a
    // capShare of 0.55 asks for 19.25-pixel capitals.
    const double lineHeight = double(sign.height()) / lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        // Each line box keeps an 8-pixel margin on both sides.
        const QRectF box(sign.x() + 8, sign.y() + i * lineHeight, sign.width() - 16, lineHeight);
        test::drawPlateText(painter, box, lines[i], family, i == 0, lineHeight * capShare);
    }
}

// Horizontal motion blur over the whole picture.
QImage blurred(const QImage& image, int length)
{
    // Each output pixel is the mean of length pixels starting at x - length / 2. With length 6 at
    // x 10 that is x 7 to 12; near the borders the edge pixel is repeated. Length 1 leaves the
    // picture unchanged, which the tilt-only rows rely on.
    QImage out(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            int r = 0, g = 0, b = 0;
            for (int i = 0; i < length; ++i) {
                const QRgb p = image.pixel(qBound(0, x + i - length / 2, image.width() - 1), y);
                r += qRed(p);
                g += qGreen(p);
                b += qBlue(p);
            }
            // Integer division truncates each channel's mean.
            out.setPixel(x, y, qRgb(r / length, g / length, b / length));
        }
    return out;
}

double iou(const QRect& a, const QRect& b)
{
    const QRect shared = a.intersected(b);
    // Disjoint boxes return 0 before any division.
    if (shared.isEmpty())
        return 0;
    const double area = double(shared.width()) * shared.height();
    return area / (double(a.width()) * a.height() + double(b.width()) * b.height() - area);
}

// The one plate found matches `plate` at IoU 0.5 or more.
bool findsOnly(const QVector<QRect>& found, const QRect& plate)
{
    // The warnings say why a check failed, since QVERIFY only reports false.
    if (found.size() != 1) {
        qWarning() << "found" << found << "expected" << plate;
        return false;
    }
    if (iou(found.first(), plate) < 0.5) {
        qWarning() << "found" << found.first() << "IoU" << iou(found.first(), plate) << "with"
                   << plate;
        return false;
    }
    return true;
}

} // namespace

class TestPlateDetector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Plates alone in the picture, characters 9 to 40 pixels high.
    void findsAPlateAtEveryCharacterHeight_data()
    {
        QTest::addColumn<QRect>("plate");
        QTest::addColumn<int>("capHeight");
        // Plate heights are about twice the capital height, and the last row puts a plate against
        // the left border.
        QTest::newRow("80 wide, 9 high characters") << QRect(300, 300, 80, 18) << 9;
        QTest::newRow("150 wide, 22 high characters") << QRect(200, 330, 150, 34) << 22;
        QTest::newRow("260 wide, 40 high characters") << QRect(100, 280, 260, 60) << 40;
        QTest::newRow("at the left edge") << QRect(0, 300, 120, 28) << 16;
    }

    void findsAPlateAtEveryCharacterHeight()
    {
        QFETCH(QRect, plate);
        QFETCH(int, capHeight);
        QImage image = test::streetPhoto();
        test::drawTextPlate(image, plate, capHeight);
        QVERIFY(findsOnly(PlateDetector::locate(image), plate));
        // The dispatching locator with Detector::Default must find the same single plate.
        QVERIFY(findsOnly(PlateLocator::locate(image, Detector::Default), plate));
    }

    void findsBlurredAndTiltedPlates_data()
    {
        QTest::addColumn<int>("blur");
        QTest::addColumn<double>("angle");
        QTest::newRow("blur 6") << 6 << 0.0;
        QTest::newRow("tilted 5 degrees") << 1 << 5.0;
        QTest::newRow("tilted -8 degrees") << 1 << -8.0;
        QTest::newRow("tilted and blurred") << 4 << 6.0;
    }

    void findsBlurredAndTiltedPlates()
    {
        QFETCH(int, blur);
        QFETCH(double, angle);
        QImage image = test::streetPhoto();
        const QRect plate(240, 320, 160, 36);
        test::drawTextPlate(image, plate, 20, QStringLiteral("KX 482 LM"), angle);
        QTransform turn;
        turn.translate(QRectF(plate).center().x(), QRectF(plate).center().y());
        turn.rotate(angle);
        turn.translate(-QRectF(plate).center().x(), -QRectF(plate).center().y());
        // The expected box is the axis-aligned outline of the plate rotated about its centre. At 5
        // degrees, 160 x 36 becomes about 162.5 x 49.8.
        const QRect outline = turn.mapRect(QRectF(plate)).toAlignedRect();
        QVERIFY(findsOnly(PlateDetector::locate(blurred(image, blur)), outline));
    }

    void findsEveryPlateOfSeveralCars()
    {
        QImage image = test::streetPhoto();
        // Capitals are 6/10 of each plate's height: 14, 20 and 18 pixels.
        const QVector<QRect> plates
            = { QRect(40, 300, 100, 24), QRect(260, 380, 150, 34), QRect(480, 330, 120, 30) };
        for (const QRect& plate : plates)
            test::drawTextPlate(image, plate, plate.height() * 6 / 10);
        const QVector<QRect> found = PlateDetector::locate(image);
        // The plates' tops are 300, 380 and 330, so plate 0 comes first, then plate 2, then plate
        // 1.
        QCOMPARE(found.size(), 3);
        // Top to bottom.
        QVERIFY(iou(found[0], plates[0]) >= 0.5);
        QVERIFY(iou(found[1], plates[2]) >= 0.5);
        QVERIFY(iou(found[2], plates[1]) >= 0.5);
    }

    // Light signs with dark letters are not plates.
    void rejectsSigns_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QRect>("sign");
        const auto row
            = [](const char* name, const QStringList& lines, const char* family,
                  const QRect& sign) { QTest::newRow(name) << lines << QString(family) << sign; };
        // Signs sit high in the picture, at y 60 to 130.
        row("street name", { "Elm Street" }, "DejaVu Sans", { 200, 80, 200, 36 });
        row("two lines", { "PARKING", "Mon - Fri 8 - 18" }, "DejaVu Sans", { 200, 60, 160, 70 });
        row("broad capitals", { "BOOKS" }, "DejaVu Sans", { 200, 80, 180, 50 });
        // Squeezed as narrow as plate lettering: only the serifs tell.
        row("narrow serif capitals", { "BAKERY" }, "DejaVu Serif", { 200, 80, 110, 40 });
    }

    void rejectsSigns()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, family);
        QFETCH(QRect, sign);
        QImage image = test::streetPhoto();
        drawSign(image, sign, lines, family, 0.55);
        QVERIFY(PlateDetector::locate(image).isEmpty());
        // Beside a real plate, only the plate.
        const QRect plate(240, 360, 150, 34);
        test::drawTextPlate(image, plate, 20);
        QVERIFY(findsOnly(PlateDetector::locate(image), plate));
    }

    // Evenly spaced solid bars and windows make many edges but are no letters.
    void rejectsGrillesAndWindows_data()
    {
        QTest::addColumn<QSize>("bar");
        QTest::addColumn<QSize>("pitch");
        // A pitch of 0 in one direction steps by the whole grille, leaving a single row or column
        // of bars.
        QTest::newRow("vertical slats") << QSize(3, 24) << QSize(7, 0);
        QTest::newRow("horizontal slats") << QSize(150, 3) << QSize(0, 7);
        QTest::newRow("row of windows") << QSize(12, 18) << QSize(22, 0);
        QTest::newRow("grid of windows") << QSize(10, 14) << QSize(18, 24);
    }

    void rejectsGrillesAndWindows()
    {
        QFETCH(QSize, bar);
        QFETCH(QSize, pitch);
        QImage image = test::streetPhoto();
        QPainter painter(&image);
        const QRect grille(200, 300, 180, 60);
        painter.fillRect(grille, QColor(200, 200, 200));
        // Vertical slats, for example, start at x 204 and step by 7 while x + 3 < 379, giving 25
        // slats in one row at y 304.
        for (int y = grille.top() + 4; y + bar.height() < grille.bottom();
             y += pitch.height() ? pitch.height() : grille.height())
            for (int x = grille.left() + 4; x + bar.width() < grille.right();
                 x += pitch.width() ? pitch.width() : grille.width())
                painter.fillRect(QRect(QPoint(x, y), bar), QColor(25, 25, 25));
        // Painting is ended before the detector reads the image.
        painter.end();
        QVERIFY(PlateDetector::locate(image).isEmpty());
    }

    // Any format: boxes inside; grey-keeping formats give the same boxes.
    void pictureFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("sameBoxes");
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32) << true;
        QTest::newRow("RGB888") << int(QImage::Format_RGB888) << true;
        QTest::newRow("Grayscale8") << int(QImage::Format_Grayscale8) << true;
        QTest::newRow("Grayscale16") << int(QImage::Format_Grayscale16) << true;
        QTest::newRow("RGBX64") << int(QImage::Format_RGBX64) << true;
        QTest::newRow("RGBA16FPx4") << int(QImage::Format_RGBA16FPx4) << true;
        // Palette and 1-bit conversions change the grey values, so only containment is checked for
        // them.
        QTest::newRow("Indexed8") << int(QImage::Format_Indexed8) << false;
        QTest::newRow("Mono") << int(QImage::Format_Mono) << false;
    }

    void pictureFormats()
    {
        QFETCH(int, format);
        QFETCH(bool, sameBoxes);
        QImage image = test::streetPhoto();
        test::drawTextPlate(image, QRect(240, 320, 160, 36), 20);
        const QImage converted = image.convertToFormat(QImage::Format(format));
        // Both detectors must keep boxes inside the picture; only Default is compared with the
        // RGB32 result.
        for (const Detector detector : { Detector::Default, Detector::Classic }) {
            const QVector<QRect> found = PlateLocator::locate(converted, detector);
            for (const QRect& box : found)
                QVERIFY(converted.rect().contains(box));
            if (sameBoxes && detector == Detector::Default)
                QCOMPARE(found, PlateLocator::locate(image, detector));
        }
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        // Sizes around small limits, including the null image that stays unpainted.
        QTest::newRow("null") << QSize(0, 0);
        QTest::newRow("0 x 100") << QSize(0, 100);
        QTest::newRow("1 x 480") << QSize(1, 480);
        QTest::newRow("640 x 1") << QSize(640, 1);
        QTest::newRow("23 x 11") << QSize(23, 11);
        QTest::newRow("24 x 12") << QSize(24, 12);
        QTest::newRow("25 x 480") << QSize(25, 480);
    }

    void degenerateSizes()
    {
        QFETCH(QSize, size);
        QImage image(size, QImage::Format_RGB32);
        if (!image.isNull()) {
            // Stripes, so that there is something dark to look at.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(
                        x, y, (x / 3 + y / 5) % 2 ? qRgb(240, 240, 240) : qRgb(10, 10, 10));
        }
        // The only demand here is that locating returns and all boxes lie within the image.
        for (const Detector detector : { Detector::Default, Detector::Classic }) {
            const QVector<QRect> found = PlateLocator::locate(image, detector);
            for (const QRect& box : found)
                QVERIFY(image.rect().contains(box));
        }
    }

    // The grey values add up to more than 2^32.
    void hugeLightPicture()
    {
        // 24 million pixels of grey around 220 add up to about 5.3 × 10^9, above 2^32 ≈ 4.29 ×
        // 10^9.
        QImage image(6000, 4000, QImage::Format_RGB32);
        image.fill(QColor(225, 222, 215));
        const QRect plate(2500, 3000, 520, 110);
        test::drawTextPlate(image, plate, 75);
        QVERIFY(findsOnly(PlateDetector::locate(image), plate));
    }

    // The classic choice is the classic rules, rectangle for rectangle.
    void classicChoiceIsTheClassicRules_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("plate");
        QTest::newRow("320 x 240") << QSize(320, 240) << QRect(100, 150, 110, 24);
        QTest::newRow("640 x 480") << QSize(640, 480) << QRect(200, 300, 160, 36);
        QTest::newRow("123 wide") << QSize(123, 80) << QRect(20, 40, 80, 20);
    }

    void classicChoiceIsTheClassicRules()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, plate);
        const QImage image = test::carPhoto(size, plate, 7);
        QVERIFY(!PlateLocator::locate(image).isEmpty());
        // locate() without a detector must equal Detector::Classic box for box.
        QCOMPARE(PlateLocator::locate(image, Detector::Classic), PlateLocator::locate(image));
    }

    void glyphsChainIntoRowsOfOneHeight()
    {
        QImage grey(300, 100, QImage::Format_Grayscale8);
        grey.fill(230);
        QPainter painter(&grey);
        // Two rows of rings of two heights, and a smaller ring after the first.
        painter.setPen(QPen(Qt::black, 2));
        // The upper row has 20-pixel rings every 16 pixels and ends at x 94. The lower row has
        // 12-pixel rings every 14 pixels.
        for (int i = 0; i < 5; ++i) {
            painter.drawRect(20 + i * 16, 10, 10, 20);
            painter.drawRect(20 + i * 14, 60, 8, 12);
        }
        // The ring at x 102 follows the upper row but is 12 pixels high against the row's 20, so
        // it forms its own row.
        painter.drawRect(102, 18, 10, 12);
        painter.end();
        const auto rows = PlateDetector::textRows(PlateDetector::glyphs(grey));
        QVector<int> sizes;
        for (const auto& row : rows)
            sizes << int(row.size());
        // Sorted because the test does not depend on the order of the rows.
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QVector<int> { 1, 5, 5 }));
    }
};

// QTEST_MAIN supplies a GUI application object, unlike the face tests' core-only main.
QTEST_MAIN(TestPlateDetector)
#include "tst_platedetector.moc"
