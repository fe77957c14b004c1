/*
 * Drives ThumbnailWidget and its zoom overlay, ZoomWidget, through synthetic mouse, key, wheel,
 * context-menu, drag and enter or leave events. The tests check selections, scroll positions,
 * emitted signals, opened URLs, saved settings and when overlays close. Fixture builds a widget
 * over folders of generated pictures with hover zoom off, so clicks reach the grid. ZoomFixture
 * builds a bare ThumbnailView and opens overlays directly, stopping their pointer watch. Overlays
 * are held by QPointer, so a test sees deletion as the pointer turning null, and initTestCase
 * points settings at a temporary directory before any test writes them.
 */
#include "browser/thumbnaildelegate.h"
#include "browser/thumbnailmodel.h"
#include "browser/thumbnailview.h"
#include "browser/thumbnailwidget.h"
#include "browser/zoomwidget.h"
#include "gui/guitest.h"
#include "shell/config.h"
#include "shell/lumerax.h"
#include "support/testindex.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDropEvent>
#include <QEnterEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QUrl>

using namespace veldra;
using namespace veldra::test;

// Receives the URLs the view asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Each URL passed to open, in call order.
    QList<QUrl> urls;

public Q_SLOTS:
    // QDesktopServices calls this slot by its name, so the name and its QUrl parameter must match
    // the registration.
    void open(const QUrl& url) { urls << url; }
};

// Swallows leave events, as a window system sometimes does.
class LeaveEater : public QObject
{
    Q_OBJECT

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true for Leave keeps that event from reaching the watched object; every other
        // event takes the default path.
        return event->type() == QEvent::Leave || QObject::eventFilter(watched, event);
    }
};

namespace {

// Folders "/photos/f00" ... in a viewport 1000 wide (grid 200).
struct Fixture
{
    Fixture(int folders, int perFolder)
    {
        content = pictures.grid(folders, perFolder, true);
        model.setThumbnails(content);
        widget.setModel(&model);
        // Hover zoom is off, so pointer moves and clicks reach the grid instead of opening
        // overlays. The scroll bar is off, so the viewport keeps its width.
        view()->setZoomEnabled(false);
        view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget.resize(1000, 600);
        QVERIFY(exposed(&widget));
        // Waiting for the reset's scroll-to-top keeps it from undoing scroll positions set later;
        // processEvents then lets the view lay out.
        QVERIFY(timerFired(&widget, "scrollToTopTimer"));
        QCoreApplication::processEvents();
    }

    ThumbnailView* view() { return widget.view(); }
    QWidget* viewport() { return widget.view()->viewport(); }
    QModelIndex folder(int row) const { return model.index(row, 0); }
    QModelIndex thumbnail(int folderRow, int row) const
    {
        return model.index(row, 0, model.index(folderRow, 0));
    }
    QString name(int folderRow, int row) const
    {
        return thumbnail(folderRow, row).data().toString();
    }
    QPoint centre(const QModelIndex& index) { return view()->visualRect(index).center(); }
    void click(const QModelIndex& index, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, centre(index));
    }
    QModelIndexList selected()
    {
        QModelIndexList list = view()->selectionModel()->selectedIndexes();
        // The list is sorted so comparisons do not depend on the order of selection.
        std::sort(list.begin(), list.end());
        return list;
    }
    void select(const QList<int>& rows)
    {
        // Each row is added without clearing the selection, and only within folder 0.
        for (int row : rows)
            view()->selectionModel()->select(thumbnail(0, row), QItemSelectionModel::Select);
    }

    // Opens the context menu and returns its visible entries.
    QStringList openMenu()
    {
        // The event goes straight to the widget at local (50, 50), with the matching global
        // position.
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, QPoint(50, 50), widget.mapToGlobal(QPoint(50, 50)));
        QCoreApplication::sendEvent(&widget, &event);
        QStringList entries;
        for (QAction* action : menu()->actions()) {
            // Hidden actions are left out of the returned entries.
            if (action->isVisible())
                entries << action->text();
        }
        return entries;
    }
    // The menu is looked up afresh each time as the widget's QMenu child.
    QMenu* menu() { return widget.findChild<QMenu*>(); }
    void trigger(const QString& entry)
    {
        // Every action with matching text is triggered, then the menu is closed.
        for (QAction* action : menu()->actions()) {
            if (action->text() == entry)
                action->trigger();
        }
        menu()->close();
    }

    Pictures pictures;
    QMap<QString, QStringList> content;
    ThumbnailModel model;
    ThumbnailWidget widget;
};

// A bare view for zoom overlays, by default on a landscape and a portrait.
struct ZoomFixture
{
    explicit ZoomFixture(QMap<QString, QStringList> content = {})
    {
        if (content.isEmpty())
            content = { { "/a", { pictures.add("a", 120, 80), pictures.add("b", 80, 120) } } };
        view.setItemDelegate(new ThumbnailDelegate(&view));
        view.setModel(&model);
        // Zoom stays off so hovering never opens a second overlay; tests that need the hover path
        // turn it on.
        view.setZoomEnabled(false);
        view.resize(1000, 600);
        QVERIFY(exposed(&view));
        // Content arrives only after the view is shown, and the reset's delayed scroll is awaited
        // before the forced layout.
        model.setThumbnails(content);
        QVERIFY(timerFired(&view, "scrollToTopTimer"));
        view.doItemsLayout();
    }

    QModelIndex thumbnail(int row) const { return model.index(row, 0, model.index(0, 0)); }

    // An overlay as the hover check opens it, without the view's connections.
    QPointer<ZoomWidget> open(int row)
    {
        // Held by QPointer so a test can see the overlay delete itself.
        QPointer<ZoomWidget> zoom = new ZoomWidget(&view, thumbnail(row));
        zoom->show();
        // The pointer is not simulated here: the overlay's watch on it waits.
        zoom->findChild<QTimer*>("pointerCheckTimer")->stop();
        return zoom;
    }

    Pictures pictures;
    ThumbnailModel model;
    ThumbnailView view;
};

// The overlay the view opened last, if one is open.
QPointer<ZoomWidget> openOverlay()
{
    // Looks among top-level widgets for a visible ZoomWidget bound to a valid index. It returns
    // the first such widget, or null.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* candidate = qobject_cast<ZoomWidget*>(widget);
        if (candidate && candidate->isVisible() && candidate->index().isValid())
            return candidate;
    }
    return nullptr;
}

void enter(QWidget* widget)
{
    // A synthetic enter at local (5, 5), sent directly, so the overlay behaves as if the pointer
    // came in.
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget)
{
    // A bare Leave event, with no position.
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class TestThumbnailWidget : public QObject
{
    Q_OBJECT

private:
    // This directory lives as long as the test object, so settings saved in one test stay readable
    // in later ones.
    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        // The grid and offset go to the per-user settings store.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // The organization and application names pick the settings file inside that directory.
        QCoreApplication::setOrganizationName("VELDRA Test");
        QCoreApplication::setApplicationName("tst_thumbnailwidget");
    }

    void contextMenuDependsOnTheSelection_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("entries");
        // With nothing selected, no entries show and the menu stays hidden.
        QTest::newRow("none") << QList<int>() << QStringList();
        // One picture offers a search for similar files, and two offer a comparison. Three or more
        // leave only removal.
        QTest::newRow("one") << QList<int> { 2 }
                             << QStringList { "Similar Files", "Remove File from Index" };
        QTest::newRow("two") << QList<int> { 0, 3 }
                             << QStringList { "Compare Files", "Remove Files from Index" };
        QTest::newRow("three") << QList<int> { 0, 1, 2 }
                               << QStringList { "Remove Files from Index" };
    }
    void contextMenuDependsOnTheSelection()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, entries);
        Fixture f(2, 4);
        f.select(rows);
        QCOMPARE(f.openMenu(), entries);
        QCOMPARE(f.menu()->isVisible(), !rows.isEmpty());
        f.menu()->close();
    }

    void menuEntriesCarryTheNames()
    {
        Fixture f(2, 4);
        QSignalSpy similar(&f.widget, &ThumbnailWidget::findSimilar);
        QSignalSpy compare(&f.widget, &ThumbnailWidget::compareFiles);
        QSignalSpy removed(&f.widget, &ThumbnailWidget::removeFiles);
        f.select({ 1 });
        f.openMenu();
        // The source lookup is installed only after the menu opened, yet the emitted name still
        // carries it.
        f.model.setSourceLookup([](const QString& thumbnail) { return thumbnail + ".source"; });
        f.trigger("Similar Files");
        QCOMPARE(similar, QList<QVariantList>({ { f.name(0, 1) + ".source" } }));
        // Row 3 joins row 1, making two, so Compare Files appears; it sends thumbnail names, not
        // sources.
        f.select({ 3 });
        f.openMenu();
        f.trigger("Compare Files");
        QCOMPARE(compare, QList<QVariantList>({ { QStringList { f.name(0, 1), f.name(0, 3) } } }));

        // Removal asks the receiver; the rows stay until it has decided.
        f.select({ 0 });
        // Row 0 joins rows 1 and 3, giving three names in row order, with row 2 left out.
        const QStringList names { f.name(0, 0), f.name(0, 1), f.name(0, 3) };
        const QString kept = f.name(0, 2);
        f.openMenu();
        f.trigger("Remove Files from Index");
        QCOMPARE(removed, QList<QVariantList>({ { names } }));
        QCOMPARE(f.model.rowCount(f.folder(0)), 4);
        // The window's Delete key asks the same.
        f.widget.removeSelected();
        // A second request carries the same names, and the rows are still untouched.
        QCOMPARE(removed.size(), 2);
        QCOMPARE(removed.last().first().toStringList(), names);
    }

    void dropBesideTheViewIsIgnored()
    {
        Fixture f(1, 3);
        QMimeData data;
        // The enter event is accepted for data of this type.
        data.setData("application/lumerax", QByteArray());
        // Drops reach the widget that took the drag's entry.
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&f.widget, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&f.widget, &drop);
        // A drop on the widget outside the view is set to IgnoreAction and stays unaccepted, so no
        // row moves.
        QCOMPARE(drop.dropAction(), Qt::IgnoreAction);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(f.model.rowCount(f.folder(0)), 3);
    }

    void shiftSelectsARangeInOneFolder_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("clicked");
        QTest::newRow("backwards, up and left") << 8 << 2;
        QTest::newRow("forwards, down and left") << 3 << 5;
    }
    void shiftSelectsARangeInOneFolder()
    {
        QFETCH(int, anchor);
        QFETCH(int, clicked);
        Fixture f(1, 12);
        f.click(f.thumbnail(0, anchor));
        f.click(f.thumbnail(0, clicked), Qt::ShiftModifier);
        QModelIndexList expected;
        // The expected range is every row between anchor and clicked in model order, not a
        // rectangle.
        for (int row = std::min(anchor, clicked); row <= std::max(anchor, clicked); ++row)
            expected << f.thumbnail(0, row);
        QCOMPARE(f.selected(), expected);
    }

    // A rubber band or a Ctrl+click never selects across two folders.
    void selectionStaysInItsFolder()
    {
        Fixture f(2, 10);
        // From the gap left of folder 1 over folder 0 to folder 1's second.
        const QRect first = f.view()->visualRect(f.thumbnail(1, 0));
        const QRect second = f.view()->visualRect(f.thumbnail(1, 1));
        // Five pixels in from the left edge, in the spacing beside folder 1's first picture.
        const QPoint press(5, first.top() + 5);
        QTest::mousePress(f.viewport(), Qt::LeftButton, {}, press);
        // On its way, the band passes over a picture of folder 0.
        QTest::mouseMove(f.viewport(), f.centre(f.thumbnail(0, 2)));
        const QPoint end(second.right() + 5, first.bottom() - 5);
        QTest::mouseMove(f.viewport(), end);
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, {}, end);
        QCOMPARE(f.selected(), QModelIndexList({ f.thumbnail(1, 0), f.thumbnail(1, 1) }));

        // A Ctrl+click in another folder replaces the selection.
        f.click(f.thumbnail(0, 1));
        f.click(f.thumbnail(0, 2), Qt::ControlModifier);
        QCOMPARE(f.selected(), QModelIndexList({ f.thumbnail(0, 1), f.thumbnail(0, 2) }));
        f.click(f.thumbnail(1, 0), Qt::ControlModifier);
        QCOMPARE(f.selected(), QModelIndexList({ f.thumbnail(1, 0) }));
    }

    void headerClickScrollsItsFolderUp()
    {
        Fixture f(6, 10);
        const QRect header = f.view()->visualRect(f.folder(1));
        QSignalSpy clicked(&f.widget, &ThumbnailWidget::clicked);
        // Clicks inside the header, 300 right and 50 down from its corner.
        QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, header.topLeft() + QPoint(300, 50));
        QCOMPARE(clicked.first().first().value<QModelIndex>(), f.folder(1));
        // The view scrolls until the header's top is the viewport's top; QTRY waits out the
        // animation.
        QTRY_COMPARE(f.view()->verticalScrollBar()->value(), header.top());
    }

    void openFolderBoxOpensTheFolder()
    {
        AnimationClock clock;
        Fixture f(2, 3);
        UrlCatcher catcher;
        // File URLs go to the catcher only around the click, so nothing opens on the desktop.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        const QPoint box = f.view()->openFolderBox(f.folder(1)).center();
        QTest::mouseMove(f.viewport(), box);
        QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, box);
        QDesktopServices::unsetUrlHandler("file");
        // Folder row 1 is /photos/f01, opened as a local file URL.
        QCOMPARE(catcher.urls, QList<QUrl> { QUrl::fromLocalFile("/photos/f01") });
        // Opening the folder does not also scroll to it.
        clock.advance(1500);
        QCOMPARE(f.view()->verticalScrollBar()->value(), 0);
    }

    void ctrlWheelChangesTheGridByTheWheelLines()
    {
        Fixture f(2, 4);
        f.view()->setGridSize(250);
        // The wheel line count is application-wide, so it is saved here and put back afterwards.
        const int saved = QApplication::wheelScrollLines();
        QList<int> grids;
        // Towards the user and away with 3 lines, away with 5, towards with 80.
        for (const auto& [delta, lines] :
            QList<QPair<int, int>>({ { -120, 3 }, { 120, 3 }, { 120, 5 }, { -120, 80 } })) {
            QApplication::setWheelScrollLines(lines);
            turnWheel(f.viewport(), delta, Qt::ControlModifier);
            grids << f.view()->gridSize();
        }
        QApplication::setWheelScrollLines(saved);
        // Starting from 250, a turn towards the user adds the line count, giving 253. Turns away
        // subtract it, giving 250 and then 245. Eighty lines towards the user would reach 325,
        // which clamps to 300.
        QCOMPARE(grids, QList<int>({ 253, 250, 245, 300 }));
    }

    void quickWheelNotchesExtendOneAnimation()
    {
        AnimationClock clock;
        Fixture f(10, 10);
        for (int notch = 0; notch < 3; ++notch) {
            turnWheel(f.viewport(), -120);
            clock.advance(30);
        }
        // One cell per notch; each notch restarts the half-second animation.
        const int cells = 3 * f.view()->gridSize();
        // After 90 ms the animation is still under way.
        QVERIFY(f.view()->verticalScrollBar()->value() < cells);
        clock.advance(500);
        QCOMPARE(f.view()->verticalScrollBar()->value(), cells);
        clock.advance(500);
        // Another half second shows that it ends at the target without overshoot.
        QCOMPARE(f.view()->verticalScrollBar()->value(), cells);
    }

    void keyboardMovesWithinTheFolder_data()
    {
        QTest::addColumn<int>("key");
        // (folder, row); four columns, nine pictures a folder.
        QTest::addColumn<QPoint>("fromPlace");
        QTest::addColumn<QPoint>("toPlace");
        // Rows 0 to 3 and 4 to 7 fill two lines, and row 8 is alone on the third.
        QTest::newRow("left at the start goes back a folder")
            << int(Qt::Key_Left) << QPoint(1, 0) << QPoint(0, 8);
        QTest::newRow("left at the very start stays")
            << int(Qt::Key_Left) << QPoint(0, 0) << QPoint(0, 0);
        QTest::newRow("right at the very end stays")
            << int(Qt::Key_Right) << QPoint(1, 8) << QPoint(1, 8);
        QTest::newRow("down a line") << int(Qt::Key_Down) << QPoint(1, 1) << QPoint(1, 5);
        // Row 6 has nothing directly below it, so Down goes to row 8, the last picture.
        QTest::newRow("down into a short last line")
            << int(Qt::Key_Down) << QPoint(1, 6) << QPoint(1, 8);
        QTest::newRow("down from the last line to the next folder")
            << int(Qt::Key_Down) << QPoint(0, 8) << QPoint(1, 0);
        QTest::newRow("up from the first line to the folder before")
            << int(Qt::Key_Up) << QPoint(1, 2) << QPoint(0, 8);
        QTest::newRow("end") << int(Qt::Key_End) << QPoint(0, 2) << QPoint(1, 8);
        QTest::newRow("home") << int(Qt::Key_Home) << QPoint(1, 2) << QPoint(0, 0);
    }
    void keyboardMovesWithinTheFolder()
    {
        QFETCH(int, key);
        QFETCH(QPoint, fromPlace);
        QFETCH(QPoint, toPlace);
        Fixture f(2, 9);
        // The data rows assume four columns, so the count is checked first.
        QCOMPARE(f.view()->columns(), 4);
        // The click sets both the current index and a one-item selection.
        f.click(f.thumbnail(fromPlace.x(), fromPlace.y()));
        QTest::keyClick(f.view(), Qt::Key(key));
        const QModelIndex to = f.thumbnail(toPlace.x(), toPlace.y());
        QCOMPARE(f.view()->currentIndex(), to);
        // The selection follows into the new folder, never spanning two.
        QCOMPARE(f.selected(), QModelIndexList { to });
    }

    // Keys land on pictures; Ctrl+A takes the folder; Enter opens.
    void keysSelectAllAndOpen()
    {
        Fixture f(3, 5);
        f.model.setSourceLookup([](const QString& thumbnail) { return thumbnail + ".jpg"; });
        // There is focus but no current index, and the first arrow key must land on a picture, not
        // a folder.
        f.view()->setFocus();
        QTest::keyClick(f.view(), Qt::Key_Right);
        QVERIFY(f.view()->currentIndex().parent().isValid());
        QTest::keyClick(f.view(), Qt::Key_Down);
        QTest::keyClick(f.view(), Qt::Key_Down);
        const QModelIndex current = f.view()->currentIndex();
        QCOMPARE(current.parent(), f.folder(1));
        // SelectAll takes only the current folder's five pictures.
        QTest::keySequence(f.view(), QKeySequence::SelectAll);
        QCOMPARE(f.selected().size(), 5);
        for (const QModelIndex& index : f.selected())
            QCOMPARE(index.parent(), f.folder(1));

        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        // Return opens the current picture's source, found through the lookup, as a file URL.
        QTest::keyClick(f.view(), Qt::Key_Return);
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(
            catcher.urls, QList<QUrl> { QUrl::fromLocalFile(current.data().toString() + ".jpg") });
    }

    void settingsComeBackAfterARestart()
    {
        // The data path is kept so it can be put back at the end for later tests.
        const QString home = Config::instance()->dataPath();
        {
            Fixture f(30, 12);
            f.widget.setGridSize(240);
            // The new grid lays out before the offset is set, so 3333 is within range.
            QCoreApplication::processEvents();
            f.view()->verticalScrollBar()->setValue(3333);
            QCOMPARE(f.view()->verticalScrollBar()->value(), 3333);
            // Settings are saved explicitly, and the widget is destroyed at the end of the block.
            f.widget.saveSettings();
        }

        {
            Fixture f(30, 12);
            // The content is the same as before, so the saved offset applies.
            f.widget.restoreSettings();
            QCOMPARE(f.view()->gridSize(), 240);
            // The offset waits 10 ms for the layout of the new content.
            QCOMPARE(f.view()->verticalScrollBar()->value(), 0);
            QTRY_COMPARE(f.view()->verticalScrollBar()->value(), 3333);
        }

        // The place belongs to the index, the grid size to the user.
        QTemporaryDir other;
        // A different data path counts as another index.
        Config::instance()->setDataPath(other.path());
        {
            Fixture f(30, 12);
            f.widget.restoreSettings();
            QCOMPARE(f.view()->gridSize(), 240);
            // The offset timer still fires, but nothing is restored for this index.
            QVERIFY(timerFired(&f.widget, "restoreOffsetTimer"));
            QCOMPARE(f.view()->verticalScrollBar()->value(), 0);
        }
        Config::instance()->setDataPath(home);
    }

    // At the edges of the grid the overlay moves inward.
    void overlayStaysInsideTheGrid_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("scroll");
        QTest::newRow("top left corner") << 0 << 0;
        QTest::newRow("right edge") << 4 << 0;
        QTest::newRow("half scrolled out at the top") << 5 << 200;
        QTest::newRow("cut by the bottom edge") << 15 << 0;
    }
    void overlayStaysInsideTheGrid()
    {
        QFETCH(int, row);
        QFETCH(int, scroll);
        Pictures pictures;
        ZoomFixture f({ { "/a", QStringList(40, pictures.add("square", 100, 100)) } });
        f.view.verticalScrollBar()->setValue(scroll);
        // Each chosen picture must at least touch the viewport for the check to mean anything.
        QVERIFY(f.view.visualRect(f.thumbnail(row)).intersects(f.view.viewport()->rect()));
        QPointer<ZoomWidget> zoom = f.open(row);
        // The viewport is mapped to global coordinates, the frame in which the overlay's geometry
        // is compared.
        const QRect area(f.view.viewport()->mapToGlobal(QPoint(0, 0)), f.view.viewport()->size());
        QVERIFY(area.contains(zoom->geometry()));
        zoom->close();
    }

    // The wheel over an open overlay scrolls the grid, and the overlay goes.
    void wheelOverTheOverlayScrollsTheGrid()
    {
        Pictures pictures;
        ZoomFixture f({ { "/a", QStringList(60, pictures.add("square", 100, 100)) } });
        // Hover zoom is on, so moving over row 7 opens the overlay through the view itself.
        f.view.setZoomEnabled(true);
        QTest::mouseMove(f.view.viewport(), f.view.visualRect(f.thumbnail(7)).center());
        QPointer<ZoomWidget> zoom = openOverlay();
        QVERIFY(zoom);
        // Entering keeps the overlay open while the wheel turns.
        enter(zoom);
        QCOMPARE(f.view.verticalScrollBar()->value(), 0);
        turnWheel(zoom, -120);
        QTRY_VERIFY(f.view.verticalScrollBar()->value() > 0);
        // Either a closed or a deleted overlay counts.
        QTRY_VERIFY(!zoom || !zoom->isVisible());
    }

    // Not entered, an overlay closes; entered, it stays until the pointer is elsewhere.
    void overlayClosesWhenNotEnteredOrLeft()
    {
        ZoomFixture f;
        QPointer<ZoomWidget> passed = f.open(0);
        // The overlay was never entered, so it is closed when the enter check fires.
        QVERIFY(timerFired(passed, "enterCheckTimer"));
        QVERIFY(!passed || !passed->isVisible());

        QPointer<ZoomWidget> zoom = f.open(1);
        // The real cursor is placed on the overlay, so a pointer check finds it inside.
        QCursor::setPos(zoom->geometry().center());
        enter(zoom);
        QVERIFY(timerFired(zoom, "enterCheckTimer"));
        auto* check = zoom->findChild<QTimer*>("pointerCheckTimer");
        QSignalSpy ticks(check, &QTimer::timeout);
        // open() stopped this timer. Restarted, its tick with the cursor inside leaves the overlay
        // open.
        check->start();
        QVERIFY(ticks.wait());
        QVERIFY(zoom && zoom->isVisible());
        LeaveEater eater;
        // Leave events are eaten, so only the pointer check can notice the cursor going away.
        zoom->installEventFilter(&eater);
        QCursor::setPos(zoom->geometry().bottomRight() + QPoint(40, 40));
        // Waits until the overlay is deleted, not just hidden.
        QTRY_VERIFY(!zoom);
    }

    void leavingDuringZoomInReversesAndCloses()
    {
        AnimationClock clock;
        ZoomFixture f;
        QPointer<ZoomWidget> zoom = f.open(0);
        enter(zoom);
        // After 200 ms the zoom-in is partway, with the scale between 1.0 and 1.5.
        clock.advance(200);
        const double reached = zoom->scale();
        QVERIFY(reached > 1.0 && reached < 1.5);
        leave(zoom);
        // 60 ms after leaving, the scale is falling but the overlay is still alive.
        clock.advance(60);
        QVERIFY(zoom);
        QVERIFY(zoom->scale() < reached);
        clock.advance(200);
        QTRY_VERIFY(!zoom);
    }

    // Each carries the source picture the model names.
    void buttonsEmitAndClose_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("signal");
        // SIGNAL() strings let one test spy on either signal by its signature; each button is
        // found by its object name.
        QTest::newRow("similar") << "m_similarButton" << QByteArray(SIGNAL(findSimilar(QString)));
        QTest::newRow("faces") << "m_faceButton" << QByteArray(SIGNAL(recognizeFaces(QString)));
    }
    void buttonsEmitAndClose()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, signal);
        ZoomFixture f;
        QPointer<ZoomWidget> zoom = f.open(1);
        enter(zoom);
        // The lookup is installed after the overlay opened, yet the click still sends the source
        // name.
        f.model.setSourceLookup([](const QString& thumbnail) { return thumbnail + ".source"; });
        QSignalSpy emitted(zoom.data(), signal.constData());
        QTest::mouseClick(zoom->findChild<QToolButton*>(button), Qt::LeftButton);
        QCOMPARE(
            emitted, QList<QVariantList>({ { f.thumbnail(1).data().toString() + ".source" } }));
        // A button press also closes and deletes the overlay.
        QTRY_VERIFY(!zoom);
    }

    void dragFromTheOverlayStartsADrag()
    {
        ZoomFixture f;
        QPointer<ZoomWidget> zoom = f.open(0);
        enter(zoom);
        QSignalSpy drag(zoom.data(), &ZoomWidget::startDrag);
        const QPoint centre = zoom->rect().center();
        QTest::mousePress(zoom, Qt::LeftButton, {}, centre);
        // Two pixels is under the drag distance, so no drag starts yet.
        QTest::mouseMove(zoom, centre + QPoint(2, 2));
        QCOMPARE(drag.size(), 0);
        // Moving past the drag distance emits one startDrag.
        QTest::mouseMove(zoom, centre + QPoint(QApplication::startDragDistance() + 5, 0));
        QCOMPARE(drag.size(), 1);
        QTRY_VERIFY(!zoom);
        // The dragged picture also ends up selected in the view.
        QCOMPARE(f.view.selectionModel()->selectedIndexes(), QModelIndexList { f.thumbnail(0) });
    }

    // The overlay follows the grid while it scrolls; a reset closes it.
    void followsTheViewWhileItScrolls()
    {
        Pictures pictures;
        ZoomFixture f({ { "/a", QStringList(40, pictures.add("square", 100, 100)) } });
        f.view.setZoomEnabled(true);
        QTest::mouseMove(f.view.viewport(), f.view.visualRect(f.thumbnail(7)).center());
        QPointer<ZoomWidget> zoom = openOverlay();
        QVERIFY(zoom);
        QCOMPARE(zoom->index(), f.thumbnail(7));
        QCursor::setPos(zoom->geometry().center());
        enter(zoom);
        const QPoint before = zoom->geometry().center();
        f.view.verticalScrollBar()->setValue(60);
        // Scrolling 60 and repainting moves the overlay up by the same 60.
        f.view.viewport()->repaint();
        QCOMPARE(zoom->geometry().center(), before - QPoint(0, 60));
        // Empty content resets the model, which deletes the overlay.
        f.model.setThumbnails({});
        QTRY_VERIFY(!zoom);
    }

    void sharperPictureReplacesTheThumbnailOnce()
    {
        TestIndex index;
        const QString source = index.path() + "/photo.png";
        // A real 1200 by 800 photo, much larger than a stored thumbnail.
        QImage photo(1200, 800, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        QVERIFY(photo.save(source));
        Lumerax* controller = Lumerax::instance();
        controller->openDatabase();
        // Thumbnails are stored at size 250.
        controller->setSetting(ThumbnailSizeSetting, 250);
        QSignalSpy finished(controller, &Lumerax::indexFinished);
        controller->analyze({ source });
        // Indexing finishes asynchronously, and up to 20 seconds are allowed.
        QVERIFY(finished.wait(20000));
        const QMap<QString, QStringList> all = controller->listAll();
        // One folder holding the photo's thumbnail.
        QCOMPARE(all.size(), 1);

        ZoomFixture f(all);
        QPointer<ZoomWidget> zoom = f.open(0);
        enter(zoom);
        // Right after entry the overlay is not yet sharpened; within five seconds it must be.
        QVERIFY(!zoom->isSharpened());
        QTRY_VERIFY_WITH_TIMEOUT(zoom->isSharpened(), 5000);
        zoom->close();
        delete controller;
    }
};

QTEST_MAIN(TestThumbnailWidget)
#include "tst_thumbnailwidget.moc"
