/*
 * Drives the main LumeraxGUI window through a first start with an empty index: the add-images
 * button must open a file dialog, and the tour button must index the bundled samples. Settings and
 * the data path are pointed into m_dir before the window is built once in initTestCase. Both tests
 * share that window and the Lumerax singleton's index, so the tour test starts from whatever the
 * dialog test left behind. cleanupTestCase deletes the window.
 */
#include "browser/thumbnailmodel.h"
#include "browser/thumbnailwidget.h"
#include "gui/guitest.h"
#include "indexpage.h"
#include "lumeraxgui.h"
#include "pages/firststartpanel.h"
#include "shell/config.h"
#include "shell/lumerax.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>

using namespace veldra;
using namespace veldra::test;

class TestFirstStart : public QObject
{
    Q_OBJECT

private:
    // Looks the page up by object name on every call, so it returns null if the window has no
    // child with that name.
    IndexPage* indexPage() const { return m_window->findChild<IndexPage*>("m_indexPage"); }

    // Adds up the thumbnail lists of all folders listAll returns, which gives the number of
    // indexed pictures across all folders.
    int indexedPictures() const
    {
        int count = 0;
        const auto all = Lumerax::instance()->listAll();
        for (const QStringList& thumbnails : all)
            count += thumbnails.size();
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Native-format user settings are read and written under m_dir for the rest of the run.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + "/native");
        Config::instance()->setDataPath(m_dir.path() + "/data");
        setApplicationIdentity();
        // The bundled samples, as the build tree has them beside the program.
        const QString samples = QCoreApplication::applicationDirPath() + "/Images";
        // Links the samples directory beside the test program only when nothing is there yet; a
        // failed link fails the setup.
        if (!QFileInfo::exists(samples))
            QVERIFY(QFile::link(LUMERAX_SAMPLES_DIR, samples));
        // The window is created only after settings, data path and samples are in place.
        m_window = new LumeraxGUI;
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void addImagesOpensTheFileDialog()
    {
        QVERIFY(indexPage()->firstStartPanel()->isVisible());
        QVERIFY(!indexPage()->thumbnailWidget()->isVisible());
        bool opened = false;
        // Rejects the dialog when it appears, as a user who cancels would; opened records that the
        // dialog was shown at all.
        whenModal<QFileDialog>([&opened](QFileDialog* dialog) {
            opened = true;
            dialog->reject();
        });
        // The handler is set up before the click because the modal dialog opens during the click.
        QTest::mouseClick(indexPage()->firstStartPanel()->addImagesButton(), Qt::LeftButton);
        QVERIFY(opened);
        // A cancelled dialog adds nothing, so the first-start panel stays up.
        QCOMPARE(indexedPictures(), 0);
        QVERIFY(indexPage()->firstStartPanel()->isVisible());
    }

    // The tour indexes copies of the samples; the hint returns on an empty index.
    void tourIndexesTheSamples()
    {
        QSignalSpy finished(Lumerax::instance(), &Lumerax::indexFinished);
        QTest::mouseClick(indexPage()->firstStartPanel()->tourButton(), Qt::LeftButton);
        // The tour indexes the pictures for real, so the test first waits up to 60 s for the batch
        // to end and then separately for the count.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(indexedPictures(), 9, 30000);

        // The tour's copies are expected under m_dir in three folders of three JPEGs each, and 3 x
        // 3 gives the 9 pictures counted above.
        const QString copies = m_dir.path() + "/Sample pictures";
        for (const char* folder : { "People", "Licenceplates", "Businesscards" })
            QCOMPARE(QDir(copies + '/' + folder).entryList({ "*.jpg" }).size(), 3);
        // The top-level rows of the page's model are folder headings, and all three must be the
        // copies, not the linked originals.
        const QStringList folders = texts(indexPage()->model());
        QCOMPARE(folders.size(), 3);
        for (const QString& folder : folders)
            QVERIFY2(folder.contains("Sample pictures"), qPrintable(folder));
        QTRY_VERIFY(indexPage()->thumbnailWidget()->isVisible());
        QVERIFY(!indexPage()->firstStartPanel()->isVisible());

        // A second tour adds nothing twice.
        finished.clear();
        // The count below stays at 9, so repeating the tour indexes no copy a second time.
        QTest::mouseClick(indexPage()->firstStartPanel()->tourButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 60000);
        QCOMPARE(indexedPictures(), 9);

        // Emptying the page's thumbnails puts the panel back in place of the grid.
        indexPage()->setThumbnails({});
        QVERIFY(indexPage()->firstStartPanel()->isVisible());
        QVERIFY(!indexPage()->thumbnailWidget()->isVisible());
    }

    // Deleting a null pointer does nothing, so this also holds when initTestCase failed before the
    // window was created.
    void cleanupTestCase() { delete m_window; }

private:
    QTemporaryDir m_dir;
    LumeraxGUI* m_window = nullptr;
};

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
