/*
 * Checks how ThumbnailView lays out folders and their pictures in a fixed-size viewport, maps
 * points to indexes, clamps grid sizes, scrolls, and loads pictures only when painted. Each test
 * builds a Fixture and fills its model through set() or setGrid(). Those wait for the reset's
 * scroll-to-top timer and then force a layout. The test then reads geometry, scroll bar values,
 * signals or the pixmap cache. Expected geometry assumes the default grid of 150, a spacing of 15
 * and an 80-pixel header in a 1000 by 600 viewport.
 */
#include "browser/thumbnaildelegate.h"
#include "browser/thumbnailmodel.h"
#include "browser/thumbnailview.h"
#include "gui/guitest.h"

#include <QPixmapCache>
#include <QScrollBar>
#include <QSignalSpy>

using namespace veldra;
using namespace veldra::test;

namespace {

// A view whose viewport is exactly width x height pixels.
struct Fixture
{
    explicit Fixture(int width = 1000, int height = 600)
    {
        view.setItemDelegate(new ThumbnailDelegate(&view));
        // With no frame and no vertical scroll bar, the viewport stays exactly width wide whether
        // or not the content scrolls.
        view.setFrameShape(QFrame::NoFrame);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setModel(&model);
        view.resize(width, height);
        QVERIFY(exposed(&view));
    }

    void set(const QMap<QString, QStringList>& content)
    {
        // Each call replaces the whole content through a model reset.
        model.setThumbnails(content);
        // A reset scrolls to the top a moment later.
        QVERIFY(timerFired(&view, "scrollToTopTimer"));
        layout();
    }
    void layout()
    {
        // The view lays out on the next turn of the event loop.
        QCoreApplication::processEvents();
        // doItemsLayout applies the pending layout at once, so visualRect and indexAt read final
        // geometry.
        view.doItemsLayout();
    }
    QModelIndex folder(int row) const { return model.index(row, 0); }
    QModelIndex thumbnail(int folderRow, int row) const
    {
        return model.index(row, 0, model.index(folderRow, 0));
    }
    QImage grab() { return view.viewport()->grab().toImage(); }
    void setGrid(int folders, int perFolder) { set(pictures.grid(folders, perFolder)); }

    Pictures pictures;
    ThumbnailModel model;
    ThumbnailView view;
};

} // namespace

class TestThumbnailView : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void itemRectanglesFollowTheGrid_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("row");
        QTest::addColumn<QRect>("rect");
        // Grid 150, spacing 15, five columns with 40 extra pixels between them.
        QTest::newRow("first, enlarged") << QSize(100, 100) << 0 << QRect(15, 95, 150, 150);
        // A 300 by 100 picture scales to 150 by 50 and is centred in the cell: 95 + (150 - 50) / 2
        // = 145.
        QTest::newRow("panorama letterboxed") << QSize(300, 100) << 0 << QRect(15, 145, 150, 50);
        // Row 4 is the fifth column, so x = 15 + 4 * (150 + 15 + 40) = 835. The 75-wide picture is
        // centred there: 835 + 37 = 872.
        QTest::newRow("portrait pillarboxed") << QSize(50, 100) << 4 << QRect(872, 95, 75, 150);
        // Row 1 starts at 15 + 205 = 220. The 600 by 400 picture shrinks to 150 by 100 and is
        // centred at 95 + 25 = 120.
        QTest::newRow("larger than the cell") << QSize(600, 400) << 1 << QRect(220, 120, 150, 100);
    }
    void itemRectanglesFollowTheGrid()
    {
        QFETCH(QSize, picture);
        QFETCH(int, row);
        QFETCH(QRect, rect);
        Fixture f;
        // Nine copies of one picture fill a single folder over two lines; the folder's own rect is
        // its full-width header.
        f.set({ { "/a", QStringList(9, f.pictures.add("p", picture.width(), picture.height())) } });
        QCOMPARE(f.view.visualRect(f.thumbnail(0, row)), rect);
        QCOMPARE(f.view.visualRect(f.folder(0)), QRect(0, 0, 1000, 80));
    }

    void hiddenHeadersTakeNoRoom()
    {
        Fixture f;
        f.setGrid(2, 7);
        // With headers hidden, the first picture starts after the top spacing alone.
        f.view.setHeadersVisible(false);
        f.layout();
        QCOMPARE(f.view.headerHeight(), 0);
        QCOMPARE(f.view.visualRect(f.thumbnail(0, 0)).top(), 15);
        // Two lines: 2 * 150 + 3 * 15.
        QCOMPARE(f.view.visualRect(f.thumbnail(1, 0)).top(), 345 + 15);
        f.view.setHeadersVisible(true);
        f.layout();
        // Showing headers again puts the 80-pixel header back above the spacing: 80 + 15 = 95.
        QCOMPARE(f.view.visualRect(f.thumbnail(0, 0)).top(), 95);
    }

    void indexAtHitsPicturesOnly_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("folder");
        QTest::addColumn<int>("row"); // -1: the folder, -2: nothing
        // The header spans y 0 to 80 across the whole width, so even its far right maps to the
        // folder.
        QTest::newRow("header, far right") << QPoint(990, 40) << 0 << -1;
        // The panorama is drawn 150 by 50, from y 145 to 195, in a cell starting at 95. The point
        // y 100 is inside the cell but outside the picture.
        QTest::newRow("letterbox above the picture") << QPoint(90, 100) << 0 << -2;
        QTest::newRow("picture") << QPoint(90, 170) << 0 << 0;
    }
    void indexAtHitsPicturesOnly()
    {
        QFETCH(QPoint, point);
        QFETCH(int, folder);
        QFETCH(int, row);
        Fixture f;
        const QString panorama = f.pictures.add("pano", 300, 100);
        f.set({ { "/a", QStringList(9, panorama) }, { "/b", QStringList(2, panorama) } });
        const QModelIndex expected
            = row == -1 ? f.folder(folder) : (row == -2 ? QModelIndex() : f.thumbnail(folder, row));
        QCOMPARE(f.view.indexAt(point), expected);
    }

    void gridSizeIsClamped()
    {
        // From 150 to between 100 and 300; only a change is reported.
        Fixture f;
        QSignalSpy changed(&f.view, &ThumbnailView::gridChanged);
        // 150 equals the current size and emits nothing. 1000 and 10 clamp to 300 and 100, and the
        // second 250 is a repeat.
        for (int value : { 150, 1000, 10, 250, 250 })
            f.view.setGridSize(value);
        QCOMPARE(changed, QList<QVariantList>({ { 300 }, { 100 }, { 250 } }));
        QCOMPARE(f.view.gridSize(), 250);
    }

    void gridChangeKeepsThePlaceInTheSection_data()
    {
        QTest::addColumn<int>("gridSize");
        QTest::addColumn<bool>("painted");
        QTest::newRow("250 after a paint") << 250 << true;
        QTest::newRow("200 before any paint") << 200 << false;
    }
    void gridChangeKeepsThePlaceInTheSection()
    {
        QFETCH(int, gridSize);
        QFETCH(bool, painted);
        Fixture f;
        f.setGrid(30, 13);
        const int top = f.view.visualRect(f.folder(10)).top();
        // The view is left 100 pixels past folder 10's header top. After the grid change, that
        // header must again sit 100 pixels above the viewport.
        f.view.verticalScrollBar()->setValue(top + 100);
        // The painted case checks that a paint before the change does not move the anchor.
        if (painted)
            f.grab();
        const int columns = f.view.columns();
        f.view.setGridSize(gridSize);
        f.layout();
        // The column count must change, so that the folder heights above folder 10 really move.
        QVERIFY(f.view.columns() != columns);
        QCOMPARE(f.view.visualRect(f.folder(10)).top(), -100);
    }

    void longJumpsAreImmediate_data()
    {
        QTest::addColumn<int>("folder");
        QTest::addColumn<bool>("immediate");
        QTest::newRow("near: animated") << 3 << false;
        QTest::newRow("far: jump") << 150 << true;
    }
    void longJumpsAreImmediate()
    {
        QFETCH(int, folder);
        QFETCH(bool, immediate);
        Fixture f;
        f.setGrid(200, 20);
        const int target = f.view.visualRect(f.folder(folder)).top();
        f.view.scrollTo(f.folder(folder), QAbstractItemView::PositionAtTop);
        // The near target is reached only through an animation, so right after scrollTo the value
        // still differs. The far one is set at once.
        QCOMPARE(f.view.verticalScrollBar()->value() == target, immediate);
        // QTRY waits for the animation to finish in the near case.
        QTRY_COMPARE(f.view.verticalScrollBar()->value(), target);
    }

    void ensureVisibleScrollsOnlyAsFarAsNeeded()
    {
        AnimationClock clock;
        Fixture f;
        f.setGrid(3, 20);
        // Row 15 lies on the fourth line: top 95 + 3 * 165 = 590, bottom 739.
        f.view.scrollTo(f.thumbnail(0, 15));
        // Advancing the clock lets the scroll animation end before the value is read.
        clock.advance(1000);
        // It scrolls only as far as needed: the bottom 739 plus one, less the 600 height, gives
        // 140, so the picture ends at the viewport's bottom edge.
        QCOMPARE(f.view.verticalScrollBar()->value(), 140);
        f.view.scrollTo(f.thumbnail(0, 16)); // now visible: no movement
        clock.advance(1000);
        // Row 16 shares row 15's line in five columns, so it was already fully visible.
        QCOMPARE(f.view.verticalScrollBar()->value(), 140);
    }

    void picturesLoadWhenFirstPainted()
    {
        Pictures pictures;
        QMap<QString, QStringList> content;
        for (int folder = 0; folder < 40; ++folder) {
            QStringList names;
            for (int i = 0; i < 5; ++i)
                names << pictures.add(QStringLiteral("p%1_%2").arg(folder).arg(i), 8, 8);
            // Zero-padded folder names keep the QMap's sorted order equal to the numeric order, so
            // first() and last() are f00 and f39.
            content.insert(QStringLiteral("/f%1").arg(folder, 2, 10, QLatin1Char('0')), names);
        }
        // The pixmap cache is process-wide, so it is cleared to let the checks see only this
        // view's loads. Pictures are found in it by their names.
        QPixmapCache::clear();
        Fixture f;
        f.set(content);
        f.grab();
        QPixmap pixmap;
        // Only what was painted is loaded.
        QVERIFY(QPixmapCache::find(content.first().first(), &pixmap));
        QVERIFY(!QPixmapCache::find(content.last().first(), &pixmap));
        // f05 lies below the first screen. Each one-line folder takes 80 + 150 + 2 * 15 = 260
        // pixels, so f05 starts at 1300.
        QVERIFY(!QPixmapCache::find(content[QStringLiteral("/f05")].first(), &pixmap));
        f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum());
        f.grab();
        QVERIFY(QPixmapCache::find(content.last().first(), &pixmap));
        // Scrolling straight to the end never painted f05, so it is still not loaded.
        QVERIFY(!QPixmapCache::find(content[QStringLiteral("/f05")].first(), &pixmap));
    }

    void resetScrollsToTheTop()
    {
        Fixture f;
        f.setGrid(20, 10);
        f.view.verticalScrollBar()->setValue(2000);
        // Different content resets the model even while the view is scrolled down.
        f.model.setThumbnails(f.pictures.grid(20, 11));
        // QTRY waits for the delayed scroll-to-top that follows the reset.
        QTRY_COMPARE(f.view.verticalScrollBar()->value(), 0);
    }
};

QTEST_MAIN(TestThumbnailView)
#include "tst_thumbnailview.moc"
