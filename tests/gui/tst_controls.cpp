/*
 * Tests the application's own controls under its proxy style: the title bar of a frameless window,
 * the tool bar's page buttons, the widget bar, the colour palette and the colour selection dialog,
 * the design slider, and the layout animation that folds a widget. Each test builds a widget and
 * waits for it to be exposed. It then drives the widget with simulated mouse or wheel input and
 * checks positions, states, rendered pixels or signals recorded by QSignalSpy. Each _data method
 * fills rows that the test of the same name fetches.
 */
#include "designslider.h"
#include "designsliderextra.h"
#include "features/colorbins.h"
#include "gui/guitest.h"
#include "layoutanimation.h"
#include "line.h"
#include "palettewidget.h"
#include "proxystyle.h"
#include "selectcolordialog.h"
#include "stylesheets.h"
#include "toolbar.h"
#include "topbar.h"
#include "widgetbar.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

using namespace veldra;
using namespace veldra::test;

namespace {

// Plain grey picture for the slider; with width 201 and range -100 to 100, sliderMouse expects one
// value per pixel, so 50 pixels right of value 0 gives 50.
QPixmap groove(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(QColor(150, 150, 150));
    return pixmap;
}

// A frameless window with the title bar on top, as the main window has it.
struct Window
{
    QWidget window;
    // A child of window, so it is deleted with the window.
    TopBar* bar = new TopBar(&window);

    Window()
    {
        // Without the system frame, the TopBar is what moves, maximises and closes the window.
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        layout->addStretch(1);
        // Gives the bar the window it must move and whose state its buttons change.
        bar->setWindow(&window);
        window.setGeometry(100, 100, 640, 400);
        // On failure QVERIFY returns only from this constructor; the failure is still recorded,
        // and the calling test keeps running.
        QVERIFY(exposed(&window));
    }

    // Presses on the bar and releases after moving by offset.
    void drag(const QPoint& offset)
    {
        // A point inside the bar, away from its left edge in a 640-pixel-wide window.
        const QPoint start(300, 10);
        QTest::mousePress(bar, Qt::LeftButton, {}, start);
        QTest::mouseMove(bar, start + offset);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, start + offset);
    }
};

// Pixels of exactly this colour in the lower half (the text) of a button.
int textPixels(const QImage& image, const QRect& button, const QColor& color)
{
    int count = 0;
    // QRect::center() rounds down, so a button with top 10 and bottom 39 is scanned from row 24 to
    // 39, both ends included.
    for (int y = button.center().y(); y <= button.bottom(); ++y)
        for (int x = button.left(); x <= button.right(); ++x)
            count += image.pixelColor(x, y) == color ? 1 : 0;
    return count;
}

} // namespace

// The bars and the search controls, in the application's style.
class TestControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test, so all widgets here are drawn with the proxy style;
    // QApplication takes ownership of the style.
    void initTestCase() { QApplication::setStyle(new ProxyStyle); }

    // The bar moves the window unless maximised; its buttons work.
    void titleBar()
    {
        Window w;
        const QPoint start = w.window.pos();
        // QTRY_COMPARE retries, because the window system may apply the move later than the mouse
        // events.
        w.drag(QPoint(50, 20));
        QTRY_COMPARE(w.window.pos(), start + QPoint(50, 20));
        // Moving without a press does nothing.
        QTest::mouseMove(w.bar, QPoint(10, 10));
        QCOMPARE(w.window.pos(), start + QPoint(50, 20));

        QTest::mouseClick(w.bar->maximizeButton(), Qt::LeftButton);
        QTRY_VERIFY(w.window.isMaximized());
        // A maximised window must ignore drags, so its position is recorded to compare against.
        const QPoint maximized = w.window.pos();
        w.drag(QPoint(40, 30));
        QCOMPARE(w.window.pos(), maximized);
        // A double click on the bar toggles maximisation in both directions, as the following
        // steps show.
        QTest::mouseDClick(w.bar, Qt::LeftButton, {}, QPoint(300, 10));
        QTRY_VERIFY(!w.window.isMaximized());
        const QPoint restored = w.window.pos();
        w.drag(QPoint(-20, 5));
        QTRY_COMPARE(w.window.pos(), restored + QPoint(-20, 5));
        QTest::mouseDClick(w.bar, Qt::LeftButton, {}, QPoint(300, 10));
        QTRY_VERIFY(w.window.isMaximized());
        QTest::mouseClick(w.bar->maximizeButton(), Qt::LeftButton);
        QTRY_VERIFY(!w.window.isMaximized());

        QTest::mouseClick(w.bar->minimizeButton(), Qt::LeftButton);
        QTRY_VERIFY(w.window.isMinimized());
        // Brings the window back from minimised so the close button can be clicked.
        w.window.showNormal();
        QTest::mouseClick(w.bar->closeButton(), Qt::LeftButton);
        // Closing is expected to take effect at once, so no QTRY is used.
        QVERIFY(!w.window.isVisible());
    }

    void toolBarButtons_data()
    {
        // The colour passed to updateButtons, which the checked button's text must use.
        QTest::addColumn<QColor>("text");
        // The opposite colour, which must not appear in the checked button's text.
        QTest::addColumn<QColor>("other");
        QTest::newRow("black background") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("white background") << QColor(Qt::black) << QColor(Qt::white);
    }

    void toolBarButtons()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, other);
        ToolBar bar;
        bar.resize(900, 70);
        QVERIFY(exposed(&bar));
        // Must come before the click and the rendering so the checked button is drawn in this
        // row's text colour.
        bar.updateButtons(text);
        bar.searchColorButton()->click();
        // The dark grey background matches none of the colours counted below, so every counted
        // pixel comes from the buttons.
        const QImage image = rendered(&bar, QColor(90, 90, 90));
        const QRect checked = bar.searchColorButton()->geometry();
        const QRect unchecked = bar.searchMoodButton()->geometry();
        QVERIFY(textPixels(image, checked, text) > 10);
        QCOMPARE(textPixels(image, checked, other), 0);
        // The unchecked button never uses the row's text colour; it is drawn in grey 150 in both
        // rows.
        QCOMPARE(textPixels(image, unchecked, text), 0);
        QVERIFY(textPixels(image, unchecked, QColor(150, 150, 150)) > 10);

        // Home checks the invisible dummy, so no page stays selected.
        QTest::mouseClick(bar.homeButton(), Qt::LeftButton);
        QVERIFY(bar.dummyButton()->isChecked() && !bar.dummyButton()->isVisible());
        QVERIFY(!bar.searchColorButton()->isChecked());
    }

    void widgetBar()
    {
        WidgetBar bar;
        bar.setText("Color search");
        bar.resize(300, 24);
        QVERIFY(exposed(&bar));
        QSignalSpy clicked(&bar, &WidgetBar::clicked);

        // With the toggle hidden, toggleButton() returns null and clicks on the bar emit nothing.
        bar.setToggleButtonVisible(false);
        QVERIFY(!bar.toggleButton());
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(50, 10));
        QCOMPARE(clicked.size(), 0);

        bar.setToggleButtonVisible(true);
        QToolButton* button = bar.toggleButton();
        QVERIFY(button && button->isVisible() && button->isCheckable());
        // Once the toggle is shown, a click anywhere on the bar checks it and emits clicked.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(50, 10));
        QCOMPARE(clicked.size(), 1);
        QVERIFY(button->isChecked());
        // A click on the button itself unchecks it and also emits clicked.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 2);
        QVERIFY(!button->isChecked());
    }

    void paletteHitTesting_data()
    {
        // A point in the widget's coordinates.
        QTest::addColumn<QPoint>("pos");
        // The expected cell as (column, row), or (-1, -1) for no cell.
        QTest::addColumn<QPoint>("cell");
        // The rows fit a grid of 16-pixel cells with one-pixel lines, a pitch of 17: for x from 1
        // to 306 the column is (x - 1) / 17, so 17 gives 0, 18 gives 1 and 306 gives 17; rows work
        // the same up to y 170, row 9.
        QTest::newRow("first cell") << QPoint(1, 1) << QPoint(0, 0);
        QTest::newRow("outer top-left line") << QPoint(0, 0) << QPoint(-1, -1);
        QTest::newRow("line right of the first cell") << QPoint(17, 5) << QPoint(0, 0);
        QTest::newRow("just past that line") << QPoint(18, 18) << QPoint(1, 1);
        QTest::newRow("last pixel of a cell") << QPoint(16, 16) << QPoint(0, 0);
        QTest::newRow("outer right line") << QPoint(306, 5) << QPoint(17, 0);
        QTest::newRow("outer bottom line") << QPoint(5, 170) << QPoint(0, 9);
        // The grid has 18 columns, so 307 would be column 18, past the last one.
        QTest::newRow("right of the grid") << QPoint(307, 5) << QPoint(-1, -1);
        QTest::newRow("below the grid") << QPoint(5, 171) << QPoint(-1, -1);
    }

    void paletteHitTesting()
    {
        QFETCH(QPoint, pos);
        QFETCH(QPoint, cell);
        // cellAt is static, so hit testing is checked without creating a widget.
        QCOMPARE(PaletteWidget::cellAt(pos), cell);
    }

    void paletteClicks()
    {
        PaletteWidget palette;
        QVERIFY(exposed(&palette));
        QSignalSpy clicked(&palette, &PaletteWidget::clicked);
        // The bottom-right corner pixel, which is cell (17, 9) by the hit-testing rows.
        QTest::mouseClick(&palette, Qt::LeftButton, {}, QPoint(306, 170));
        // (A null point would mean the centre to QTest.)
        QTest::mouseClick(&palette, Qt::LeftButton, {}, QPoint(0, 1));
        // Of these four clicks only two are expected to emit; the last signal, yellow, comes from
        // cell (3, 4) at (56, 73).
        QTest::mouseClick(&palette, Qt::RightButton, {}, QPoint(20, 20));
        QTest::mouseClick(&palette, Qt::LeftButton, {}, QPoint(17 * 3 + 5, 17 * 4 + 5));
        QCOMPARE(clicked, QList<QVariantList>({ { QColor(0, 0, 0) }, { QColor(255, 255, 0) } }));
    }

    void selectedColors()
    {
        SelectColorDialog dialog;
        QVERIFY(exposed(&dialog));
        QSignalSpy changed(&dialog, &SelectColorDialog::selectionChanged);
        PaletteWidget* palette = dialog.paletteWidget();
        // Centre of the cell in column 0, row 4: (8, 76).
        const QPoint red(17 * 0 + 8, 17 * 4 + 8);
        const QPoint white(17 * 0 + 8, 17 * 9 + 8);

        // The same cell twice gives the colour twice, each time with the whole list.
        QTest::mouseClick(palette, Qt::LeftButton, {}, red);
        QTest::mouseClick(palette, Qt::LeftButton, {}, red);
        QTest::mouseClick(palette, Qt::LeftButton, {}, white);
        QCOMPARE(changed.size(), 3);
        // The second signal carries the whole list so far, both reds.
        QCOMPARE(changed[1][0].value<QVector<QColor>>(), (QVector<QColor> { Qt::red, Qt::red }));
        QCOMPARE(dialog.selectedColors(), (QVector<QColor> { Qt::red, Qt::red, Qt::white }));

        QListWidget* list = dialog.selectedColorView();
        // The second red, whose removal must leave the first.
        QListWidgetItem* item = list->item(1);

        // A click on a chosen colour removes just that one.
        list->scrollToItem(item);
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        QCOMPARE(changed.size(), 4);
        QCOMPARE(dialog.selectedColors(), (QVector<QColor> { Qt::red, Qt::white }));
        // What stays is not drawn as selected.
        QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());

        // Clearing emits once more, with an empty list, and empties the view.
        QTest::mouseClick(dialog.clearButton(), Qt::LeftButton);
        QCOMPARE(changed.size(), 5);
        QVERIFY(changed.last()[0].value<QVector<QColor>>().isEmpty());
        QCOMPARE(list->count(), 0);
    }

    void sliderRange_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // Expected is the value clamped to the range; in the empty range 5 to 5, 7 becomes 5.
        QTest::newRow("inside") << -100 << 100 << -37 << -37;
        QTest::newRow("below") << -100 << 100 << -101 << -100;
        QTest::newRow("above") << 0 << 100 << 1000 << 100;
        QTest::newRow("empty range") << 5 << 5 << 7 << 5;
    }

    void sliderRange()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(int, expected);
        // The spy comes after construction, so only setRange's signal is recorded.
        DesignSlider slider; // at 0
        QSignalSpy range(&slider, &DesignSlider::rangeChanged);
        slider.setRange(minimum, maximum);
        QCOMPARE(range, QList<QVariantList>({ { minimum, maximum } }));
        // Created after setRange, so a change of the value caused by the new range is not counted.
        QSignalSpy changed(&slider, &DesignSlider::valueChanged);
        slider.setValue(value);
        QCOMPARE(slider.value(), expected);
        // Only a change is reported.
        slider.setValue(value);
        // setRange already clamped 0 into the range; if that equals expected, nothing changed and
        // no signal is expected. "empty range": 0 became 5 before the spy and 7 clamps to 5, so 0
        // signals; "above": 0 to 100 gives 1. The repeated setValue adds none.
        QCOMPARE(changed.size(), expected == std::clamp(0, minimum, maximum) ? 0 : 1);
    }

    void sliderMouse()
    {
        DesignSlider slider;
        slider.setPixmap(groove(201, 10));
        slider.setRange(-100, 100);
        QVERIFY(exposed(&slider));
        QSignalSpy changed(&slider, &DesignSlider::valueChanged);
        const QRect picture = slider.pictureRect();
        const int y = picture.center().y();

        // The left end of the picture is the minimum, the right end the maximum.
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(picture.left(), y));
        QCOMPARE(slider.value(), -100);
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(picture.right(), y));
        QCOMPARE(slider.value(), 100);

        // Grab the upper triangle and drag past the left end: clamped.
        slider.setValue(0);
        // Pixel column of the handle at value 0; a press at y 1 hits the triangle and grabs the
        // handle without changing the value.
        const int x = slider.handlePosition();
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(x, 1));
        QCOMPARE(slider.value(), 0);
        QTest::mouseMove(&slider, QPoint(x + 50, 1));
        QCOMPARE(slider.value(), 50);
        // The drag keeps the value at the minimum when the pointer leaves the picture on the left.
        QTest::mouseMove(&slider, QPoint(-40, 1));
        QCOMPARE(slider.value(), -100);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(-40, 1));

        // At the start, the column between triangles and picture still grabs.
        QCOMPARE(slider.handlePosition(), picture.left());
        // A row two pixels above the picture.
        const int gap = picture.top() - 2;
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(1, gap));
        QCOMPARE(slider.value(), -100);
        // 50 pixels right of the handle at -100 gives -50, the same one-value-per-pixel mapping.
        QTest::mouseMove(&slider, QPoint(picture.left() + 50, gap));
        QCOMPARE(slider.value(), -50);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(picture.left() + 50, gap));

        // A press elsewhere in the slider's height puts the handle there.
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(picture.right() - 10, 1));
        QCOMPARE(slider.value(), 90);
        QVERIFY(!changed.isEmpty());

        // A notch of the wheel moves by the wheel lines, up to the end.
        slider.setValue(50);
        const int lines = QApplication::wheelScrollLines();
        // 120 is one wheel notch; away from the user lowers the value by one wheel-lines step.
        turnWheel(&slider, 120); // away from the user
        QCOMPARE(slider.value(), 50 - lines);
        // Two notches towards the user from 50 - lines give 50 + lines.
        turnWheel(&slider, -240); // towards the user
        QCOMPARE(slider.value(), 50 + lines);
        // One hundred notches would pass the maximum, so the value stops at 100.
        turnWheel(&slider, -12000);
        QCOMPARE(slider.value(), 100);
    }

    void layoutAnimation()
    {
        // A bar, an input of 100 pixels that folds, and the results below.
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* input = new QLabel("input");
        auto* results = new QLabel("results");
        layout->addWidget(new QLabel("bar"));
        layout->itemAt(0)->widget()->setFixedHeight(20);
        layout->addWidget(input);
        layout->addWidget(results, 1);
        input->setFixedHeight(100);
        results->setMinimumHeight(50);
        page.resize(200, 300);
        QVERIFY(exposed(&page));
        LayoutAnimation animation(layout);
        // No margins or spacing, so the results start right below the 20-pixel bar and the
        // 100-pixel input.
        QCOMPARE(results->geometry().top(), 120);

        // A second toggle mid-run goes back: the input stays.
        animation.toggleWidget(input);
        // Waits until folding has moved the results more than 10 pixels, then reverses while the
        // animation still runs.
        QTRY_VERIFY(results->y() < 110);
        animation.toggleWidget(input);
        QTRY_VERIFY(!animation.isRunning());
        QVERIFY(input->isVisible());
        QCOMPARE(input->geometry(), QRect(0, 20, 200, 100));

        animation.toggleWidget(input);
        // The input stays visible while folding and is hidden only when the animation ends.
        QVERIFY(animation.isRunning());
        QVERIFY(input->isVisible());
        QTRY_VERIFY(!animation.isRunning());
        QVERIFY(input->isHidden());
        QCOMPARE(results->geometry(), QRect(0, 20, 200, 280));
        // The page keeps its size; the freed 100 pixels go to the results, 180 + 100 = 280.
        QCOMPARE(page.size(), QSize(200, 300));

        animation.toggleWidget(input);
        QTRY_VERIFY(!animation.isRunning());
        QVERIFY(input->isVisible());
        QCOMPARE(input->geometry(), QRect(0, 20, 200, 100));
        // Unfolding gives both widgets their first geometry back, results 300 - 120 = 180 high.
        QCOMPARE(results->geometry(), QRect(0, 120, 200, 180));

        // Not shown: the change is immediate.
        page.hide();
        animation.toggleWidget(input);
        QVERIFY(!animation.isRunning());
        QVERIFY(input->isHidden());
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
