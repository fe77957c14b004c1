/*
 * Qt Test cases for the duplicate-finding GUI: a SimilarityBand with its two spin boxes and its
 * bandChanged signal, a DuplicatesPage driven by a finder lambda passed to its constructor, and
 * the context menu of the folder tree on a TabWidget. Each test builds its widgets on the stack
 * and acts through their public controls, such as setValue, click, setChecked or an emitted
 * signal. Results are read back through QSignalSpy or model rows. The page's model is read only
 * after searchFinished has arrived. Each context menu is answered by a zero-delay timer that is
 * queued before the menu opens.
 */
#include "browser/thumbnailmodel.h"
#include "duplicatespage.h"
#include "foldermodel.h"
#include "similarityband.h"
#include "tabwidget.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace veldra;

class TestDuplicatesPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The maximum never drops below the minimum; "no maximum" stays -1.
    void bandKeepsItsEndsInOrder()
    {
        SimilarityBand band;
        // Each bandChanged emission carries (minimum, maximum), and the checks below read only the
        // latest one with last().
        QSignalSpy changed(&band, &SimilarityBand::bandChanged);
        // A fresh band reports -1, the value for no maximum.
        QCOMPARE(band.maximum(), -1);
        band.minimumBox()->setValue(300);
        QCOMPARE(changed.last(), QVariantList({ 300, -1 }));
        // A maximum of 100, below the minimum of 300, raises the maximum to 300; the minimum is
        // not lowered.
        band.maximumBox()->setValue(100);
        QCOMPARE(band.maximum(), 300);
        QCOMPARE(changed.last(), QVariantList({ 300, 300 }));
        band.setBand(0, 0);
        QCOMPARE(changed.last(), QVariantList({ 0, 0 }));
        // A negative maximum given to setBand comes back as -1 and is not clamped to the minimum
        // of 50.
        band.setBand(50, -7);
        QCOMPARE(changed.last(), QVariantList({ 50, -1 }));
        // The spin box's own upper limit is kept as a real maximum and is not turned into -1.
        band.maximumBox()->setValue(band.maximumBox()->maximum());
        QCOMPARE(band.maximum(), band.maximumBox()->maximum());
    }

    // The finder gets the page's choice; each group is a row under its heading.
    void groupsAreShownAsRows()
    {
        // Records every (exact, maxDistance) pair the page passes to the finder, in call order.
        QList<std::pair<bool, int>> asked;
        const QList<DuplicateGroup> groups { { false, { "/p/a.jpg", "/p/b.jpg", "/p/c.jpg" } },
            { true, { "/p/d.jpg", "/q/d.jpg" } } };
        // The finder returns nothing for an exact search and both groups for a similar one, so the
        // two searches below give different row counts.
        DuplicatesPage page(nullptr, [&](bool exact, int maxDistance) {
            asked << std::pair { exact, maxDistance };
            return exact ? QList<DuplicateGroup>() : groups;
        });
        // Exact search is the starting choice, so the distance box stays disabled until the
        // similar radio button is checked.
        QVERIFY(!page.distanceBox()->isEnabled());
        QSignalSpy finished(&page, &DuplicatesPage::searchFinished);

        page.findButton()->click();
        // wait() runs the event loop until searchFinished arrives, and only then is the model
        // read.
        QVERIFY(finished.wait());
        QCOMPARE(page.model()->rowCount(), 0);
        // The find button is usable again after a finished search.
        QVERIFY(page.findButton()->isEnabled());

        page.similarButton()->setChecked(true);
        QVERIFY(page.distanceBox()->isEnabled());
        page.distanceBox()->setValue(250);
        page.findButton()->click();
        QVERIFY(finished.wait());
        // The first search passed exact=true with the box's starting value of 100; the second
        // passed exact=false with the 250 set just before it.
        QVERIFY(asked == (QList<std::pair<bool, int>> { { true, 100 }, { false, 250 } }));

        ThumbnailModel* model = page.model();
        QCOMPARE(model->rowCount(), 2);
        const QModelIndex first = model->index(0, 0);
        const QModelIndex second = model->index(1, 0);
        // A row's text is exactly what the static heading() builds from the 1-based group number
        // and the group.
        QCOMPARE(first.data().toString(), DuplicatesPage::heading(1, groups.at(0)));
        QCOMPARE(second.data().toString(), DuplicatesPage::heading(2, groups.at(1)));
        QVERIFY(second.data().toString().contains("exact copies"));
        QVERIFY(!first.data().toString().contains("exact"));
        // Each group's paths are child rows of its heading: three under the first, two under the
        // second.
        QCOMPARE(model->rowCount(first), 3);
        QCOMPARE(model->rowCount(second), 2);
        // Past a thousand groups the headings still sort in their order.
        QVERIFY(DuplicatesPage::heading(999, groups.at(0))
            < DuplicatesPage::heading(1000, groups.at(0)));
    }

    // The folder menu limits the searches to a folder, or lifts the limit.
    void folderMenuChoosesTheScope()
    {
        TabWidget tabs;
        tabs.setFolders({ { "/photos/trips", { "t1.jpg" } } });
        tabs.resize(300, 400);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QTreeView* view = tabs.folderView();
        QModelIndex folder = view->model()->index(0, 0);
        // Follows first children down to a row that has none, the deepest node, which the test
        // takes as the folder holding the picture.
        while (view->model()->rowCount(folder) > 0)
            folder = view->model()->index(0, 0, folder);
        QVERIFY(folder.isValid());
        QSignalSpy chosen(&tabs, &TabWidget::searchScopeChosen);
        // Opens the view's context menu at a point and picks the action with the given index, or
        // closes the menu with Escape when that action is disabled.
        const auto choose = [&](int action, const QPoint& at) {
            // Chosen as a user would, once the menu is up.
            QTimer::singleShot(0, [action] {
                // Queued before the menu opens, this runs from the event loop once the menu is up;
                // a failing QVERIFY here only returns from this lambda, not from the test
                // function.
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu);
                QAction* item = menu->actions().at(action);
                if (item->isEnabled()) {
                    // Making the item active and then pressing Return triggers it as a keyboard
                    // user would.
                    menu->setActiveAction(item);
                    QTest::keyClick(menu, Qt::Key_Return);
                } else {
                    QTest::keyClick(menu, Qt::Key_Escape);
                }
            });
            // Emitting the view's own signal stands in for a right-click at that point.
            Q_EMIT view->customContextMenuRequested(at);
        };
        // Action 0 on a folder limits the scope to that folder's path.
        choose(0, view->visualRect(folder).center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.last().first().toString(), folder.data(FolderModel::PathRole).toString());
        QVERIFY(!chosen.last().first().toString().isEmpty());
        // Action 1 lifts the limit, which is reported as an empty path.
        choose(1, view->visualRect(folder).center());
        QCOMPARE(chosen.last().first().toString(), QString());
        // Below the last folder there is no folder to choose.
        choose(0, QPoint(5, view->viewport()->height() - 2));
        // Still two emissions: at that point action 0 is either disabled and the menu is escaped,
        // or it emits no scope.
        QCOMPARE(chosen.size(), 2);
    }
};

QTEST_MAIN(TestDuplicatesPage)
#include "tst_duplicatespage.moc"
