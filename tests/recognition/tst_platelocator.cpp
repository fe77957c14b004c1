/*
 * Checks the plate locator stage by stage, using hand-built edge images and synthetic photographs.
 * Single rows go through isCharacterRow, whole windows through acceptsWindow with an IntegralImage
 * of a matching photograph, candidate boxes through postProcess, and full photographs through
 * locate. The helpers build edge images in which a transition is a bright pixel followed by black,
 * so each data row places transitions at exact columns. That pins each limit the locator applies:
 * transition count, step strength, mean position, gaps and brightness balance. Each test slot
 * reads its cases from the matching _data slot through QFETCH.
 */
#include "base/integralimage.h"
#include "recognition/plate/platelocator.h"
#include "support/syntheticphotos.h"

#include <QTest>

using namespace veldra;
using veldra::test::carPhoto;
using veldra::test::twice;

namespace {

// One row of an edge image, 101 pixels: `width` 100 plus the pixel after it.
// Every listed position gets the given strength and is followed by black, so
// each is a falling step of that size.
QImage edgeRow(const QList<int>& positions, int strength = 255, const QList<int>& moderate = {})
{
    // The row starts black, so every unlisted pixel is a zero step. A moderate position written at
    // a transition's index would overwrite it, which characterRows avoids by keeping moderate
    // steps off and beside transitions.
    QImage row(101, 1, QImage::Format_RGB32);
    row.fill(qRgb(0, 0, 0));
    for (int i : positions)
        row.setPixel(i, 0, qRgb(strength, strength, strength));
    for (int i : moderate)
        row.setPixel(i, 0, qRgb(60, 60, 60));
    return row;
}

// Positions run from first to last inclusive, every step pixels. For example, steps(17, 83, 6)
// gives 17, 23, ... 83, twelve in all. last is included only when it lies on that grid.
QList<int> steps(int first, int last, int step)
{
    QList<int> positions;
    for (int i = first; i <= last; i += step)
        positions.append(i);
    return positions;
}

// An edge image 101 wide, black but for character rows (12 transitions) at rows.
QImage characterRowsAt(int height, const QList<int>& rows)
{
    // Every marked row is the row of the "12 transitions" case, which passes on its own, so the
    // window tests vary only which rows carry it.
    const QImage row = edgeRow(steps(17, 83, 6));
    QImage edges(101, height, QImage::Format_RGB32);
    edges.fill(qRgb(0, 0, 0));
    // Each listed y must be below height, since scanLine is written directly.
    for (int y : rows)
        std::copy_n(reinterpret_cast<const QRgb*>(row.constScanLine(0)), 101,
            reinterpret_cast<QRgb*>(edges.scanLine(y)));
    return edges;
}

} // namespace

class TestPlateLocator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void characterRows_data()
    {
        // Each case gives the transition columns, their brightness, how many moderate 60-level
        // steps to add between them, and whether the row must count as a character row.
        QTest::addColumn<QList<int>>("transitions");
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("moderateSteps");
        QTest::addColumn<bool>("isRow");
        // Window width 100: transitions every 6 pixels around the middle.
        QTest::newRow("12 transitions") << steps(17, 83, 6) << 255 << 0 << true;
        // steps(17, 83, 6) yields 12 positions and steps(20, 80, 6) yields 11, so the lower count
        // limit lies between them. The next pair puts the upper limit between 32 and 33.
        QTest::newRow("11 transitions") << steps(20, 80, 6) << 255 << 0 << false;
        QTest::newRow("32 transitions") << steps(19, 81, 2) << 255 << 0 << true;
        QTest::newRow("33 transitions") << steps(18, 82, 2) << 255 << 0 << false;
        // Strength 111 against 110 places the brightness a step needs to count as a transition.
        // The positions are the passing 12-transition set, so only strength changes.
        QTest::newRow("steps of 111") << steps(17, 83, 6) << 111 << 0 << true;
        QTest::newRow("steps of 110 are no transitions") << steps(17, 83, 6) << 110 << 0 << false;
        // Moderate steps leave the transition set as it is. 23 of them still let the row pass,
        // while 24 reject it.
        QTest::newRow("23 moderate steps") << steps(17, 83, 6) << 255 << 23 << true;
        QTest::newRow("24 moderate steps") << steps(17, 83, 6) << 255 << 24 << false;
        // Mean position sumPos / nTrans must lie strictly between 40 and 60.
        const auto centre = [](const char* name, const QList<int>& transitions, bool isRow) {
            QTest::newRow(name) << transitions << 255 << 0 << isRow;
        };
        // The 12 positions here sum to 480, a mean of exactly 40, so the row fails. The next row
        // sums to 492, a mean of 41, and passes.
        centre("centre 40", { 0, 7, 15, 22, 29, 36, 44, 51, 58, 65, 73, 80 }, false);
        centre("centre 41", { 0, 7, 15, 22, 30, 37, 45, 52, 60, 67, 75, 82 }, true);
        // These sum to 708, mean 59, which passes. The next row sums to 720, mean 60, which fails.
        centre("centre 59", { 19, 26, 34, 41, 48, 55, 63, 70, 77, 84, 92, 99 }, true);
        centre("centre 60", { 21, 28, 35, 42, 49, 56, 64, 71, 78, 85, 92, 99 }, false);
        // More than 20 pixels without a transition restart the count: the
        // first ten are forgotten and 24 remain; a gap of 20 keeps all 34.
        QTest::newRow("gap of 21 restarts the count")
            << (steps(10, 28, 2) + steps(50, 96, 2)) << 255 << 0 << true;
        QTest::newRow("gap of 20 keeps counting")
            << (steps(10, 28, 2) + steps(49, 95, 2)) << 255 << 0 << false;
        // More than 30 pixels without a transition end the row.
        QTest::newRow("30 leading pixels") << (steps(30, 48, 2) << 69 << 90) << 255 << 0 << true;
        // Both rows have 12 transitions and gaps of 20 black pixels after 48 and 69 (or 49 and
        // 70). Their means are 549 / 12 = 45.75 and 561 / 12 = 46.75, so only the 30 or 31 black
        // pixels before the first transition decide.
        QTest::newRow("31 leading pixels") << (steps(31, 49, 2) << 70 << 91) << 255 << 0 << false;
        // Twelve transitions from 10 to 76 with mean 43 would pass. The false result therefore
        // comes from the black run after 76, which restarts the count.
        QTest::newRow("long tail restarts the count") << steps(10, 76, 6) << 255 << 0 << false;
        // An all-black row has nothing to count or average, and must still come back false.
        QTest::newRow("no transitions") << QList<int>() << 255 << 0 << false;
    }

    void characterRows()
    {
        QFETCH(QList<int>, transitions);
        QFETCH(int, strength);
        QFETCH(int, moderateSteps);
        QFETCH(bool, isRow);
        // Moderate steps (60 followed by black) in the gaps between transitions.
        QList<int> moderate;
        // Moderate steps go on odd columns from 1, skipping any column that is a transition or
        // touches one. They therefore never overwrite a transition pixel or become the black pixel
        // after one. The loop stops once moderateSteps are found.
        for (int i = 1; i < 100 && moderate.size() < moderateSteps; i += 2) {
            if (!transitions.contains(i) && !transitions.contains(i + 1)
                && !transitions.contains(i - 1))
                moderate.append(i);
        }
        // Fails the case if the gaps held too few free columns, so a moderate-step count is never
        // silently cut short.
        QCOMPARE(moderate.size(), moderateSteps);
        const QImage row = edgeRow(transitions, strength, moderate);
        // Called with 0, 0 and 100, the window the edgeRow comment describes: width 100 plus the
        // following pixel.
        QCOMPARE(PlateLocator::isCharacterRow(row, 0, 0, 100), isRow);
    }

    void windowNeedsAQuarterToThreeQuartersCharacterRows_data()
    {
        QTest::addColumn<QList<int>>("characterRows");
        QTest::addColumn<bool>("accepted");
        // Height 20: rows 0, 2, ... 18 are read; 5 < k < 15 passes.
        QTest::newRow("5 rows") << QList<int> { 0, 2, 4, 6, 8 } << false;
        QTest::newRow("6 rows") << QList<int> { 0, 2, 4, 6, 8, 10 } << true;
        QTest::newRow("all 10 read rows") << steps(0, 18, 2) << true;
        // The same count of character rows on odd lines is not seen at all, so the window fails as
        // if it had none.
        QTest::newRow("odd rows are not read") << steps(1, 19, 2) << false;
    }

    void windowNeedsAQuarterToThreeQuartersCharacterRows()
    {
        QFETCH(QList<int>, characterRows);
        QFETCH(bool, accepted);
        // The edge image is one row taller than the window height of 20, as edgeRow is one pixel
        // wider than the width. The uniform grey photograph keeps both halves equally bright, so
        // only the character rows decide.
        const QImage edges = characterRowsAt(21, characterRows);
        QImage photo(101, 21, QImage::Format_RGB32);
        photo.fill(qRgb(100, 100, 100));
        const IntegralImage integral(photo, false);
        QCOMPARE(PlateLocator::acceptsWindow(edges, integral, 0, 0, 100, 20), accepted);
    }

    void windowHalvesMustBeEquallyBright_data()
    {
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("accepted");
        // Left mean over columns 0..50 is 100; the right mean over 50..100
        // includes column 50: (100 + 50 v) / 51.
        QTest::newRow("26 brighter") << 127 << true;
        QTest::newRow("27 brighter") << 128 << false;
        QTest::newRow("26 darker") << 74 << true;
        QTest::newRow("27 darker") << 73 << false;
    }

    void windowHalvesMustBeEquallyBright()
    {
        QFETCH(int, right);
        QFETCH(bool, accepted);
        // Character rows 0 and 2 are the rows read in a window of height 4. By the
        // quarter-to-three-quarters rule, 1 < 2 < 3, so they pass and only the halves' brightness
        // decides.
        const QImage edges = characterRowsAt(5, { 0, 2 });
        QImage photo(101, 5, QImage::Format_RGB32);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 101; ++x)
                photo.setPixel(x, y, x <= 50 ? qRgb(100, 0, 0) : qRgb(right, 0, 0));
        const IntegralImage integral(photo, true);
        QCOMPARE(PlateLocator::acceptsWindow(edges, integral, 0, 0, 100, 4), accepted);
    }

    void postProcessing_data()
    {
        QTest::addColumn<QVector<QRect>>("candidates");
        QTest::addColumn<QVector<QRect>>("plates");
        using R = QVector<QRect>;
        const auto row = [](const char* name, const R& candidates, const R& plates) {
            QTest::newRow(name) << candidates << plates;
        };
        // Every box is 100 wide, which gives round height limits: 40 is 0.4 of the width and kept,
        // while 45 is removed.
        const auto box = [](int x, int y, int h) { return QRect(x, y, 100, h); };
        row("a lone window is dropped", { box(0, 0, 20) }, {});
        // Every case after the first passes its boxes through twice. The first case shows that a
        // single candidate is not enough to be kept.
        row("box 100 x 40 is kept", twice({ box(5, 5, 40) }), { box(5, 5, 40) });
        row("box 100 x 45 is removed", twice({ box(5, 5, 45) }), {});
        // Width 100: t = 50, t2 = 25, so top edges join when less than 12.5 apart.
        row("tops 12 apart merge", twice({ box(0, 0, 20), box(0, 12, 20) }), { box(0, 0, 32) });
        row("tops 13 apart stay apart", twice({ box(0, 0, 20), box(0, 13, 20) }),
            { box(0, 0, 20), box(0, 13, 20) });
        row("tops 12 above merge", twice({ box(0, 12, 20), box(0, 0, 20) }), { box(0, 0, 32) });
        // Lefts at 0 and 49, each box 100 wide, join into one box spanning 0 to 149.
        row("lefts 49 apart merge", twice({ box(0, 0, 20), box(49, 0, 20) }),
            { QRect(0, 0, 149, 20) });
        row("lefts 50 apart stay apart", twice({ box(0, 0, 20), box(50, 0, 20) }),
            { box(0, 0, 20), box(50, 0, 20) });
        // Heights 20 and 69 differ by 49, so the boxes merge into one 69 high, above 0.4 of 100,
        // and nothing is left. Heights 20 and 70 stay apart: the 70-high box is removed and the
        // 20-high one kept.
        row("heights 49 apart merge, then the box is too high",
            twice({ box(0, 0, 20), box(0, 0, 69) }), {});
        row("heights 50 apart stay apart", twice({ box(0, 0, 20), box(0, 0, 70) }),
            { box(0, 0, 20) });
        row("merged box may reach 0.4 of its width", twice({ box(0, 0, 30), box(0, 10, 30) }),
            { box(0, 0, 40) });
        // A box one pixel high is dropped even though its copy merges with it and it stays within
        // the height limit.
        row("one-pixel-high box is dropped", twice({ box(0, 0, 1) }), {});
    }

    void postProcessing()
    {
        QFETCH(QVector<QRect>, candidates);
        QFETCH(QVector<QRect>, plates);
        QCOMPARE(PlateLocator::postProcess(candidates), plates);
    }

    void locateFindsPlates_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("plate");
        QTest::addColumn<int>("characters");
        QTest::addColumn<QVector<QRect>>("plates");
        const auto row = [](const char* name, QSize size, QRect plate, QVector<QRect> plates,
                             int characters = 7) {
            QTest::newRow(name) << size << plate << characters << plates;
        };
        // Each case draws a plate of the given rectangle and character count into a synthetic
        // photograph and expects the exact boxes locate returns. Here the found boxes are larger
        // than the drawn plate on every side.
        row("320 x 240", { 320, 240 }, { 100, 150, 110, 24 }, { { 84, 144, 145, 36 } });
        row("640 x 480", { 640, 480 }, { 200, 300, 160, 36 }, { { 192, 294, 169, 47 } });
        // With no characters drawn, the plate area has no character rows and nothing is found.
        row("blank plate", { 320, 240 }, { 100, 150, 110, 24 }, {}, 0);
        // Windows 3 pixels high on photographs 101 to 123 pixels wide: the
        // row step of 0.3 * 3 must still move on.
        row("101 wide", { 101, 60 }, { 10, 30, 80, 18 }, { { 0, 31, 99, 16 } });
        row("112 wide", { 112, 40 }, { 10, 15, 90, 18 }, { { 0, 16, 109, 16 } });
        row("123 wide", { 123, 80 }, { 20, 40, 80, 20 }, { { 0, 41, 114, 18 } });
        // A photograph 100 wide, or one 25 high, yields nothing even with a plate drawn in it.
        row("100 wide", { 100, 200 }, { 5, 30, 80, 18 }, {});
        row("25 high", { 200, 25 }, { 50, 2, 100, 20 }, {});
    }

    void locateFindsPlates()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, plate);
        QFETCH(int, characters);
        QFETCH(QVector<QRect>, plates);
        QCOMPARE(PlateLocator::locate(carPhoto(size, plate, characters)), plates);
    }

    void uniformPhotographsHaveNoPlates_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("black 640 x 480") << QSize(640, 480) << qRgb(0, 0, 0);
        QTest::newRow("white 640 x 480") << QSize(640, 480) << qRgb(255, 255, 255);
        // 101 by 26 is one pixel past the 100-wide and 25-high photographs that found nothing, so
        // this uniform grey image has windows to scan and must still give no plate.
        QTest::newRow("grey 101 x 26") << QSize(101, 26) << qRgb(128, 128, 128);
        // A null image made from size 0 by 0 must give an empty result.
        QTest::newRow("null") << QSize(0, 0) << qRgb(0, 0, 0);
    }

    void uniformPhotographsHaveNoPlates()
    {
        QFETCH(QSize, size);
        QFETCH(QRgb, colour);
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QVERIFY(PlateLocator::locate(image).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlateLocator)
#include "tst_platelocator.moc"
