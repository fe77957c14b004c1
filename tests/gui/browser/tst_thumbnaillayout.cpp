/*
 * Checks ThumbnailLayout's geometry: how many columns fit a width, how leftover width spreads
 * between them, how sections of header and lines stack, and how points and rectangles map back to
 * sections, headers, rows and drop positions. The expected numbers follow from a cell of 200, a
 * header 80 high and a spacing of 15 at both ends and between cells and lines. threeSections gives
 * sections of 5, 0 and 1 thumbnails at width 1000, so the cells of a line start at x 15, 271, 527
 * and 783, and the two lines of section 0 start at y 95 and 310.
 */
#include "browser/thumbnaillayout.h"

#include <QTest>

using namespace veldra;

namespace {

// 1000 wide, grid 200: four columns, 41 extra pixels a gap; sections of 5, 0, 1.
ThumbnailLayout threeSections()
{
    ThumbnailLayout layout;
    layout.setGrid(1000, 200);
    layout.setSections({ 5, 0, 1 });
    return layout;
}

} // namespace

class TestThumbnailLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnsFitTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("extra");
        // Even below one cell's width the layout keeps one column.
        QTest::newRow("narrower than a cell") << 100 << 1 << 0;
        // Two cells and three spacings: 2 * 200 + 3 * 15 = 445.
        QTest::newRow("exactly two") << 445 << 2 << 0;
        QTest::newRow("one pixel short of two") << 444 << 1 << 0;
        // 4 * 200 + 5 * 15 = 875 leaves 125, shared by the three gaps between columns as 41 each,
        // truncated.
        QTest::newRow("four with room to share") << 1000 << 4 << 41;
        QTest::newRow("nothing") << 0 << 1 << 0;
    }
    void columnsFitTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, extra);
        ThumbnailLayout layout;
        layout.setGrid(width, 200);
        QCOMPARE(layout.columns(), columns);
        QCOMPARE(layout.extraSpacing(), extra);
        // The last cell ends a spacing before the width, give or take rounding.
        layout.setSections({ columns });
        if (columns > 1)
            QVERIFY(width - layout.cellRect(0, columns - 1).right() - 1 - 15 < columns);
    }

    void sectionsStackWhateverTheirSize()
    {
        const ThumbnailLayout layout = threeSections();
        QCOMPARE(layout.sectionCount(), 3);
        // Two lines, no line, one line: header, lines and the spacing around them.
        QCOMPARE(QList<int>({ layout.top(0), layout.top(1), layout.top(2) }),
            QList<int>({ 0, 525, 620 }));
        QCOMPARE(layout.contentHeight(), 930);
        QCOMPARE(layout.gridRect(0), QRect(0, 80, 1000, 445));
        // An empty section's grid is a lone spacing 15 high.
        QCOMPARE(layout.gridRect(1), QRect(0, 605, 1000, 15));
        QCOMPARE(layout.headerRect(2), QRect(0, 620, 1000, 80));
        QCOMPARE(ThumbnailLayout().contentHeight(), 0);

        // Points above all content give -1, and points below it stay with the last section.
        QCOMPARE(QList<int>({ layout.sectionAt(-1), layout.sectionAt(0), layout.sectionAt(524),
                     layout.sectionAt(525), layout.sectionAt(619), layout.sectionAt(620),
                     layout.sectionAt(5000) }),
            QList<int>({ -1, 0, 0, 1, 1, 2, 2 }));
        QCOMPARE(ThumbnailLayout().sectionAt(0), -1);
    }

    void hitTestsAtEdgesAndGaps_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("header");
        QTest::newRow("top of a header") << QPoint(500, 0) << 0 << -1 << true;
        // The line at y 80 still counts as header, while the spacing below starts at 81.
        QTest::newRow("last line of a header") << QPoint(500, 80) << 0 << -1 << true;
        QTest::newRow("spacing below a header") << QPoint(20, 81) << -1 << -1 << false;
        QTest::newRow("top left pixel of a cell") << QPoint(15, 95) << 0 << 0 << false;
        // The first cell covers x 15 to 214 and y 95 to 294.
        QTest::newRow("bottom right pixel of a cell") << QPoint(214, 294) << 0 << 0 << false;
        QTest::newRow("gap right of a cell") << QPoint(215, 95) << -1 << -1 << false;
        QTest::newRow("gap below a cell") << QPoint(100, 295) << -1 << -1 << false;
        QTest::newRow("left margin") << QPoint(14, 100) << -1 << -1 << false;
        // The fourth cell starts at 783, so x 982 is its last column of pixels.
        QTest::newRow("last column") << QPoint(982, 294) << 0 << 3 << false;
        QTest::newRow("second line") << QPoint(15, 310) << 0 << 4 << false;
        // The second line of section 0 holds only row 4, so the place of row 5 is empty.
        QTest::newRow("cell past the last thumbnail") << QPoint(300, 310) << -1 << -1 << false;
        QTest::newRow("header of an empty section") << QPoint(10, 600) << 1 << -1 << true;
        QTest::newRow("body of an empty section") << QPoint(20, 610) << -1 << -1 << false;
        QTest::newRow("right of the last column") << QPoint(999, 100) << -1 << -1 << false;
        QTest::newRow("left of everything") << QPoint(-5, 100) << -1 << -1 << false;
        QTest::newRow("above everything") << QPoint(20, -1) << -1 << -1 << false;
        QTest::newRow("below everything") << QPoint(20, 5000) << -1 << -1 << false;
    }
    void hitTestsAtEdgesAndGaps()
    {
        QFETCH(QPoint, point);
        QFETCH(int, section);
        QFETCH(int, row);
        QFETCH(bool, header);
        const ThumbnailLayout::Hit hit = threeSections().hitTest(point);
        QCOMPARE(hit.section, section);
        QCOMPARE(hit.row, row);
        QCOMPARE(hit.header, header);
    }

    void rowsInARectangle()
    {
        const ThumbnailLayout layout = threeSections();
        QCOMPARE(layout.rowsIn(0, QRect(0, 0, 1000, 525)), QVector<int>({ 0, 1, 2, 3, 4 }));
        // Only the cells the rectangle meets, in lines it meets.
        QCOMPARE(layout.rowsIn(0, QRect(200, 300, 100, 20)), QVector<int>({ 4 }));
        QCOMPARE(layout.rowsIn(0, QRect(200, 100, 100, 300)), QVector<int>({ 0, 1, 4 }));
        // y 296 to 308 lies wholly in the gap between the two lines.
        QCOMPARE(layout.rowsIn(0, QRect(0, 296, 1000, 13)), QVector<int>());
        QCOMPARE(layout.rowsIn(1, QRect(0, 0, 1000, 2000)), QVector<int>());
        // Section indexes outside 0 to 2 give no rows instead of failing.
        QCOMPARE(layout.rowsIn(3, QRect(0, 0, 1000, 2000)), QVector<int>());
        QCOMPARE(layout.rowsIn(-1, QRect(0, 0, 1000, 2000)), QVector<int>());
    }

    void dropTargets_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        QTest::addColumn<QRect>("indicator");
        QTest::newRow("header") << QPoint(20, 40) << -1 << -1 << QRect();
        QTest::newRow("above everything") << QPoint(20, -3) << -1 << -1 << QRect();
        // The indicator is 3 wide, placed in the middle of the spacing before the target cell; x 7
        // is the middle of the left margin 0 to 14.
        QTest::newRow("left half of the first cell")
            << QPoint(20, 100) << 0 << 0 << QRect(7, 95, 3, 200);
        QTest::newRow("right half of the second cell")
            << QPoint(460, 100) << 0 << 2 << QRect(498, 95, 3, 200);
        // Both points resolve to the gap between the second and third cells, x 471 to 526, whose
        // middle holds the indicator at 498.
        QTest::newRow("left half of the third cell, wide gap")
            << QPoint(540, 100) << 0 << 2 << QRect(498, 95, 3, 200);
        QTest::newRow("after the last thumbnail appends")
            << QPoint(600, 400) << 0 << 5 << QRect(242, 310, 3, 200);
        QTest::newRow("in the gap below the lines")
            << QPoint(20, 515) << 0 << 4 << QRect(7, 310, 3, 200);
        // An empty section accepts row 0, with a full cell-high indicator at the left margin just
        // below its header spacing.
        QTest::newRow("empty section") << QPoint(600, 610) << 1 << 0 << QRect(7, 620, 3, 200);
    }
    void dropTargets()
    {
        QFETCH(QPoint, point);
        QFETCH(int, section);
        QFETCH(int, row);
        QFETCH(QRect, indicator);
        const ThumbnailLayout::DropTarget target = threeSections().dropTarget(point);
        QCOMPARE(target.section, section);
        QCOMPARE(target.row, row);
        QCOMPARE(target.indicator, indicator);
    }
};

QTEST_APPLESS_MAIN(TestThumbnailLayout)
#include "tst_thumbnaillayout.moc"
