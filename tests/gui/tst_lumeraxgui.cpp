/*
 * End-to-end tests of the main LumeraxGUI window against a real index. They cover adding two
 * folders of generated PNGs, a colour search, moving pictures by drag and drop, removal with a
 * confirmation, refreshes during indexing, keyboard shortcuts, settings restored across a restart,
 * and German catalogues. QtTest runs the slots in declaration order, and they share one window and
 * one index, so each test depends on the state the earlier ones left. endToEnd creates m_window,
 * the confirmed removal leaves six pictures, and picturesArriveWhileIndexing adds three more. The
 * helpers in the anonymous namespace write test pictures, answer the next file dialog, find folder
 * rows in a ThumbnailModel and count the rows of the images table directly.
 */
#include "browser/thumbnailmodel.h"
#include "browser/thumbnailview.h"
#include "browser/thumbnailwidget.h"
#include "colorsearchpage.h"
#include "foldermodel.h"
#include "gui/guitest.h"
#include "indexing/indexer.h"
#include "indexpage.h"
#include "library/indexingobserver.h"
#include "library/library.h"
#include "lumeraxgui.h"
#include "pages/facesearchpage.h"
#include "shell/config.h"
#include "shell/lumerax.h"
#include "store/indexdatabase.h"
#include "tabwidget.h"
#include "windows/setup.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>

using namespace veldra;
using namespace veldra::test;

namespace {

// A photo-like picture dominated by one colour, with some texture.
bool writeColouredPicture(const QString& path, const QColor& colour, int seed)
{
    // A 96 x 64 picture in which every channel of every pixel is the colour's channel shifted by
    // the same noise n.
    QImage image(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // n runs from -11 to 11 in a diagonal pattern that the seed shifts, so pictures of one
            // colour differ; x=1, y=0, seed=0 gives 7 % 23 - 11 = -4.
            const int n = ((x * 7 + y * 13 + seed * 31) % 23) - 11;
            // clamp keeps each channel within 0..255; with the colours used here, 30 to 220, the
            // noise of at most 11 never reaches either end.
            image.setPixel(x, y,
                qRgb(std::clamp(colour.red() + n, 0, 255), std::clamp(colour.green() + n, 0, 255),
                    std::clamp(colour.blue() + n, 0, 255)));
        }
    // The file format follows the path's suffix, and save returns false when the file cannot be
    // written.
    return image.save(path);
}

// Answers the next file dialog with the four files prefix0.png ... of a folder.
void chooseFiles(const QString& folder, const QString& prefix)
{
    // Captures by value because the handler runs later, when the dialog appears, after this
    // function has returned.
    whenModal<QFileDialog>([=](QFileDialog* dialog) {
        QString names;
        for (int i = 0; i < 4; ++i)
            names += QStringLiteral("\"%1%2.png\" ").arg(prefix).arg(i);
        dialog->setDirectory(folder);
        // fileNameEdit is the name field of Qt's widget-based file dialog.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(names);
        // Calls accept by name, as pressing the dialog's open button would.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// Scans only top-level rows, whose text is a folder path, and returns an invalid index if no row
// matches exactly.
QModelIndex folderIndex(ThumbnailModel* model, const QString& folder)
{
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == folder)
            return model->index(row, 0);
    return QModelIndex();
}

QStringList thumbnailsOf(ThumbnailModel* model, const QString& folder)
{
    const QModelIndex parent = folderIndex(model, folder);
    // An unknown folder gives an empty list instead of the top-level rows that an invalid parent
    // would list.
    return parent.isValid() ? texts(model, parent) : QStringList();
}

int indexedCount()
{
    QSqlQuery query(Lumerax::instance()->library().connection());
    // Counts rows directly in the images table; -1 means the query failed, and no expected count
    // equals it.
    return query.exec("select count(*) from images") && query.next() ? query.value(0).toInt() : -1;
}

} // namespace

class TestLumeraxGUI : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + "/native");
        Config::instance()->setDataPath(m_dir.path() + "/data");
        setApplicationIdentity();
        m_red = m_dir.path() + "/photos/red";
        m_blue = m_dir.path() + "/photos/blue";
        QVERIFY(QDir().mkpath(m_red) && QDir().mkpath(m_blue));
        for (int i = 0; i < 4; ++i) {
            QVERIFY(writeColouredPicture(
                QString("%1/r%2.png").arg(m_red).arg(i), QColor(220, 30, 30), i));
            QVERIFY(writeColouredPicture(
                QString("%1/b%2.png").arg(m_blue).arg(i), QColor(30, 40, 220), i));
        }
    }

    // From a fresh data directory to a search and a move, as a user does it.
    void endToEnd()
    {
        auto* window = new LumeraxGUI;
        // Kept in m_window so the later tests reuse this window instead of starting their own.
        m_window = window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Even a small screen (the test's is 800 x 600) holds the whole window.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(window->geometry()));
        QVERIFY(window->minimumSizeHint().width() < screen.width());
        auto* stack = window->findChild<QStackedWidget*>("m_basicStackedWidget");
        auto* indexPage = window->findChild<IndexPage*>("m_indexPage");
        auto* tabs = window->findChild<TabWidget*>("m_tabWidget");
        // A fresh start shows the index page.
        QCOMPARE(stack->currentWidget(), indexPage);
        Config* config = Config::instance();

        // Add images: two folders, one batch each; the second queues.
        Lumerax* controller = Lumerax::instance();
        QSignalSpy finished(controller, &Lumerax::indexFinished);
        auto* add = window->findChild<QToolButton*>("m_addToIndex");
        // Each chooseFiles call sets up the answer for the next dialog, so it must come before its
        // click.
        chooseFiles(m_red, "r");
        add->click();
        chooseFiles(m_blue, "b");
        add->click();
        // Waits up to 20 s for both batches to report indexFinished.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        // The folder chosen last is stored as IndexPath.
        QCOMPARE(config->value("Lumerax", "IndexPath").toString(), m_blue);
        // 4 red + 4 blue pictures give 8 rows.
        QCOMPARE(indexedCount(), 8);
        QVERIFY(window->findChild<QWidget*>("progressHolder")->isHidden());
        // The end of a batch says what it did.
        QCOMPARE(window->statusBar()->currentMessage(), QString("4 added, 0 failed"));
        QVERIFY(window->findChild<QToolButton*>("failedFiles")->isHidden());

        ThumbnailModel* model = indexPage->model();
        // Child rows under a folder heading hold thumbnail file paths, which is why each one is
        // checked on disk.
        QCOMPARE(thumbnailsOf(model, m_blue).size(), 4);
        const QStringList redThumbnails = thumbnailsOf(model, m_red);
        QCOMPARE(redThumbnails.size(), 4);
        for (const QString& thumbnail : redThumbnails)
            QVERIFY(QFile::exists(thumbnail));
        QVERIFY(tabs->folderModel()->findFolder(m_red));

        // A colour search brings its page up, red pictures first.
        auto* colorPage = window->findChild<ColorSearchPage*>("m_colorSearchPage");
        // Searches for the exact red the pictures were made from; their pixels lie within 11 of
        // it.
        colorPage->findSimilarColor({ QColor(220, 30, 30) });
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentWidget(), colorPage, 30000);
        QVERIFY(!tabs->isFolderTabActive());
        QVERIFY(colorPage->model()->rowCount() > 0);
        // The results sit as children of one heading row, and the first four must all be red
        // thumbnails.
        const QModelIndex results = colorPage->model()->index(0, 0);
        QVERIFY(colorPage->model()->rowCount(results) >= 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY(
                redThumbnails.contains(colorPage->model()->index(i, 0, results).data().toString()));
        // Home goes back to the index page and its folder tab.
        window->findChild<QToolButton*>("m_btnHome")->click();
        QCOMPARE(stack->currentWidget(), indexPage);
        QVERIFY(tabs->isFolderTabActive());

        // Drag the first red thumbnail onto the blue folder.
        const QString moving = thumbnailsOf(model, m_red).first();
        // sourceImagePath maps a thumbnail's file name back to its source picture; name is that
        // picture's own file name, one of r0.png to r3.png.
        const QString name
            = QFileInfo(controller->sourceImagePath(QFileInfo(moving).fileName())).fileName();
        const QModelIndex source = model->index(0, 0, folderIndex(model, m_red));
        const QModelIndex target = folderIndex(model, m_blue);
        QVERIFY(source.isValid() && target.isValid());
        // mimeData hands the caller a new object, so unique_ptr frees it after the drop.
        std::unique_ptr<QMimeData> payload(model->mimeData({ source }));
        // Dropping at row 0 under the blue heading moves the file on disk and in the index.
        QVERIFY(model->dropMimeData(payload.get(), Qt::MoveAction, 0, 0, target));
        // The view takes the dragged row out after a move, as a drag does.
        QVERIFY(model->removeRow(source.row(), source.parent()));
        QVERIFY(QFile::exists(m_blue + "/" + name));
        QVERIFY(!QFile::exists(m_red + "/" + name));
        QCOMPARE(
            QFileInfo(controller->sourceImagePath(QFileInfo(moving).fileName())).path(), m_blue);
        const QMap<QString, QStringList> listing = controller->listAll();
        // Blue now has 4 + 1 pictures and red 4 - 1, and the moved thumbnail path is unchanged and
        // listed first, since it was dropped at row 0.
        QCOMPARE(listing.value(m_blue).size(), 5);
        QCOMPARE(listing.value(m_red).size(), 3);
        QCOMPARE(listing.value(m_blue).first(), moving);

        // A move refused (the name is taken) is said; the grid shows the truth.
        QVERIFY(QFile::copy(m_blue + "/" + name, m_red + "/" + name));
        std::unique_ptr<QMimeData> back(model->mimeData({ model->index(0, 0, target) }));
        // The drop itself still returns true, and the refusal shows up later as a message box,
        // hence QTRY_VERIFY.
        QVERIFY(model->dropMimeData(back.get(), Qt::MoveAction, 0, 0, folderIndex(model, m_red)));
        QTRY_VERIFY(window->findChild<QMessageBox*>());
        auto* box = window->findChild<QMessageBox*>();
        // The details begin with the refused file's name followed by ": ".
        QVERIFY2(box->detailedText().startsWith(name + ": "), qPrintable(box->detailedText()));
        box->close();
        // After the refusal, both the index and the grid still list the picture first in blue.
        QCOMPARE(controller->listAll().value(m_blue).first(), moving);
        QCOMPARE(thumbnailsOf(model, m_blue).first(), moving);
        QCOMPARE(thumbnailsOf(model, m_red).size(), 3);
        // Removing the copy leaves the red folder with three files again, which the removal test
        // expects on disk.
        QVERIFY(QFile::remove(m_red + "/" + name));
    }

    // Removal asks first, then drops the pictures from the index; files stay.
    void removalAsksAndKeepsTheFiles_data()
    {
        // Runs twice, No and then Yes, in this order; the counts in the later tests depend on
        // that.
        QTest::addColumn<bool>("confirm");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }

    void removalAsksAndKeepsTheFiles()
    {
        QFETCH(bool, confirm);
        QVERIFY(m_window);
        auto* indexPage = m_window->findChild<IndexPage*>("m_indexPage");
        const QStringList red = thumbnailsOf(indexPage->model(), m_red);
        // Three red pictures remain after endToEnd moved one away.
        QCOMPARE(red.size(), 3);
        // A grid large enough to scroll, scrolled into the middle.
        ThumbnailView* view = indexPage->thumbnailWidget()->view();
        // The largest grid size in a 700 x 560 window makes the content taller than the viewport,
        // so it can scroll to 150.
        view->setGridSize(view->maximumGridSize());
        m_window->resize(700, 560);
        view->doItemsLayout();
        QCoreApplication::processEvents();
        QScrollBar* bar = view->verticalScrollBar();
        QVERIFY(bar->maximum() >= 150);
        bar->setValue(150);
        // Any modelReset would mean the grid was reloaded.
        QSignalSpy reset(indexPage->model(), &QAbstractItemModel::modelReset);
        QString question;
        // confirm is copied into the handler, while question is captured by reference so the
        // handler can hand back the dialog's text.
        whenModal<QMessageBox>([=, &question](QMessageBox* box) {
            question = box->text();
            box->button(confirm ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        // Asks to remove the first two red thumbnails.
        Q_EMIT indexPage->thumbnailWidget()->removeFiles(red.mid(0, 2));
        // The question names the pictures.
        QVERIFY(question.contains("r0.png") || question.contains("r1.png")
            || question.contains("r2.png") || question.contains("r3.png"));
        // Yes removes two of the three red thumbnails, leaving 1, and takes the index from 8 rows
        // to 6; No changes nothing.
        QCOMPARE(thumbnailsOf(indexPage->model(), m_red).size(), confirm ? 1 : 3);
        QCOMPARE(indexedCount(), confirm ? 6 : 8);
        // The thumbnail file goes with its index row, while the source pictures stay: three in the
        // red folder.
        QCOMPARE(QFile::exists(red.at(0)), !confirm);
        QCOMPARE(QDir(m_red).entryList(QDir::Files).size(), 3);
        // No reload: the grid keeps its content and place.
        QCOMPARE(reset.size(), 0);
        view->doItemsLayout();
        QCoreApplication::processEvents();
        // With fewer rows the content can get shorter, so the old position only has to hold up to
        // the new maximum.
        QCOMPARE(bar->value(), std::min(150, bar->maximum()));
        if (!confirm)
            QCOMPARE(bar->value(), 150);
    }

    // Pictures indexed meanwhile arrive without a reset or a jump.
    void picturesArriveWhileIndexing()
    {
        QVERIFY(m_window);
        auto* indexPage = m_window->findChild<IndexPage*>("m_indexPage");
        auto* tabs = m_window->findChild<TabWidget*>("m_tabWidget");
        ThumbnailView* view = indexPage->thumbnailWidget()->view();
        // A third folder of three green pictures, which are indexed directly through the Library.
        const QString green = m_dir.path() + "/photos/green";
        QVERIFY(QDir().mkpath(green));
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << QString("%1/g%2.png").arg(green).arg(i);
            QVERIFY(writeColouredPicture(files.last(), QColor(30, 200, 40), i));
        }
        // The files go into the index behind the window's back ...
        Lumerax* controller = Lumerax::instance();
        Library& library = controller->library();
        IndexingObserver* observer = library.observer();
        // Without the observer the window hears nothing of this batch, so the green pictures end
        // up indexed but not shown.
        library.setObserver(nullptr);
        library.index(files);
        QTRY_VERIFY_WITH_TIMEOUT(!library.isIndexing(), 20000);
        // The observer is put back only after indexing has stopped.
        library.setObserver(observer);
        // Indexed but not seen: the grid has no green folder yet.
        QCOMPARE(thumbnailsOf(indexPage->model(), green).size(), 0);

        // ... and the first report of an indexed file brings them in.
        QScrollBar* bar = view->verticalScrollBar();
        const int place = bar->value();
        QSignalSpy reset(indexPage->model(), &QAbstractItemModel::modelReset);
        // A single Indexed report is enough; timerFired waits for the window's refreshTimer, after
        // which all three green pictures are present.
        Q_EMIT controller->fileFinished(files.first(), Indexed);
        QVERIFY(timerFired(m_window, "refreshTimer"));
        QCOMPARE(thumbnailsOf(indexPage->model(), green).size(), 3);
        QCOMPARE(reset.size(), 0);
        view->doItemsLayout();
        QCOMPARE(bar->value(), std::min(place, bar->maximum()));
        QVERIFY(tabs->folderModel()->findFolder(green));

        // A failed file is named one click away.
        Q_EMIT controller->indexStarted();
        // A batch made up by hand: one Unreadable and one AlreadyIndexed report between start and
        // finish.
        Q_EMIT controller->fileFinished(m_dir.path() + "/broken.png", Unreadable);
        Q_EMIT controller->fileFinished(files.at(1), AlreadyIndexed);
        Q_EMIT controller->indexFinished();
        // Unreadable counts as failed, and AlreadyIndexed gets its own part, which appears here
        // but not in endToEnd's "4 added, 0 failed".
        QCOMPARE(m_window->statusBar()->currentMessage(),
            QString("0 added, 1 failed, 1 already indexed"));
        auto* failed = m_window->findChild<QToolButton*>("failedFiles");
        QVERIFY(!failed->isHidden());
        QString details;
        whenModal<QMessageBox>([&details](QMessageBox* box) {
            details = box->detailedText();
            box->button(QMessageBox::Ok)->click();
        });
        failed->click();
        // The details hold the path of the failed file.
        QCOMPARE(details, m_dir.path() + "/broken.png");
    }

    // The standard keys reach their actions from anywhere in the window.
    void shortcuts()
    {
        QVERIFY(m_window);
        auto* indexPage = m_window->findChild<IndexPage*>("m_indexPage");
        ThumbnailView* view = indexPage->thumbnailWidget()->view();
        m_window->activateWindow();
        // Window shortcuts reach their actions only while the window is active.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        view->setFocus();

        // Starting from 200, each zoom step is 25: in to 225, then out twice to 175.
        view->setGridSize(200);
        QTest::keySequence(m_window, QKeySequence::ZoomIn);
        QCOMPARE(view->gridSize(), 225);
        QTest::keySequence(m_window, QKeySequence::ZoomOut);
        QTest::keySequence(m_window, QKeySequence::ZoomOut);
        QCOMPARE(view->gridSize(), 175);

        // Find: pictures like the current one, on the similarity page.
        QTest::keyClick(view, Qt::Key_Right);
        // A valid parent means the current index is a thumbnail under a folder heading, not the
        // heading itself.
        QVERIFY(view->currentIndex().parent().isValid());
        auto* similar = m_window->findChild<QWidget*>("m_similarSearchPage");
        auto* stack = m_window->findChild<QStackedWidget*>("m_basicStackedWidget");
        QTest::keySequence(m_window, QKeySequence::Find);
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentWidget(), similar, 20000);

        // F11 switches full screen on, and pressing it again switches it off.
        QTest::keyClick(m_window, Qt::Key_F11);
        QTRY_VERIFY(m_window->isFullScreen());
        QTest::keyClick(m_window, Qt::Key_F11);
        QTRY_VERIFY(!m_window->isFullScreen());

        // Delete asks about the selected picture; No keeps it.
        m_window->findChild<QToolButton*>("m_btnHome")->click();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Right);
        // Delete acts on the selection, so the current thumbnail is made the only selected item.
        view->selectionModel()->select(view->currentIndex(), QItemSelectionModel::ClearAndSelect);
        const int pictures = indexedCount();
        QString question;
        whenModal<QMessageBox>([&question](QMessageBox* box) {
            question = box->text();
            box->button(QMessageBox::No)->click();
        });
        QTest::keyClick(view, Qt::Key_Delete);
        // The question names the file name of the picture behind the current thumbnail, read
        // through SourcePathRole.
        QVERIFY(question.contains(
            QFileInfo(view->currentIndex().data(ThumbnailModel::SourcePathRole).toString())
                .fileName()));
        QCOMPARE(indexedCount(), pictures);

        // Open asks for files (in the window again, the question gone).
        m_window->activateWindow();
        // The Open shortcut needs the window active again after the message box.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        bool asked = false;
        whenModal<QFileDialog>([&asked](QFileDialog* dialog) {
            asked = true;
            dialog->reject();
        });
        QTest::keySequence(m_window, QKeySequence::Open);
        QVERIFY(asked);
        // Back to the index page for the following test.
        m_window->findChild<QToolButton*>("m_btnHome")->click();
    }

    void backgroundAndGeometryComeBack()
    {
        QVERIFY(m_window);
        // Turns the white background on, and the restarted window must show it checked.
        m_window->findChild<QToolButton*>("m_btnWhiteBackground")->click();
        m_window->setGeometry(40, 50, 900, 700);
        const QRect geometry = m_window->geometry();
        // The window is closed as on a normal exit and pending deferred deletes are run before the
        // delete, so the next window reads back what this one left.
        QVERIFY(m_window->close());
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_window;

        auto* window = new LumeraxGUI;
        m_window = window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The new window comes back with the geometry set before the close.
        QCOMPARE(window->geometry(), geometry);
        QVERIFY(window->findChild<QToolButton*>("m_btnWhiteBackground")->isChecked());
        // Six left after the removal, three green ones indexed since.
        QCOMPARE(indexedCount(), 9);
    }

    void germanCatalogues()
    {
        QTranslator qt;
        // Both catalogues are loaded from resources, and a failed load fails the test.
        QVERIFY(qt.load(":/i18n/qt_de_DE"));
        QTranslator lumerax;
        QVERIFY(lumerax.load(":/i18n/lumerax_de_DE"));
        QCoreApplication::installTranslator(&qt);
        QCoreApplication::installTranslator(&lumerax);
        {
            Setup setup;
            QCOMPARE(setup.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->text(),
                QStringLiteral("Speichern"));
            FaceSearchPage page;
            // A missing file gives the empty-result label, here in its German form.
            page.recognize(m_dir.path() + "/missing.png");
            QCOMPARE(page.resultLabel()->text(), QStringLiteral("Leer :("));
        }
        // The translators are removed before they go out of scope at the end of this function.
        QCoreApplication::removeTranslator(&lumerax);
        QCoreApplication::removeTranslator(&qt);
    }

    // m_window is a QPointer, so this also works if the window was already destroyed.
    void cleanupTestCase() { delete m_window; }

private:
    QTemporaryDir m_dir;
    QString m_red;
    QString m_blue;
    // A QPointer turns null when the window is destroyed, which the QVERIFY(m_window) checks of
    // the later tests rely on.
    QPointer<LumeraxGUI> m_window;
};

QTEST_MAIN(TestLumeraxGUI)
#include "tst_lumeraxgui.moc"
