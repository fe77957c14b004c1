/*
 * Exercises the program's pages end to end: face, plate and business-card recognition, the folder
 * tree and its model, the index page, and the similarity, colour and mood searches. Each test
 * builds the widgets it needs, drives them through their public calls, simulated clicks or emitted
 * signals, and checks labels, models and captured signals. initTestCase writes the shared face
 * photos into m_dir once for the whole run. init and cleanup give every test function its own
 * TestIndex and opened database, so pictures indexed in one test never reach the next. Recognition
 * results are not hard-coded: they are compared with what the recognizers, the fitting helper and
 * the region painters give for the same photo.
 */
#include "base/datafiles.h"
#include "browser/thumbnaildelegate.h"
#include "browser/thumbnailmodel.h"
#include "browser/thumbnailview.h"
#include "browser/thumbnailwidget.h"
#include "colorsearchpage.h"
#include "designslider.h"
#include "designsliderextra.h"
#include "detectorchoice.h"
#include "foldermodel.h"
#include "gui/guitest.h"
#include "indexpage.h"
#include "moodsearchpage.h"
#include "pages/businesscardpage.h"
#include "pages/facesearchpage.h"
#include "pages/firststartpanel.h"
#include "pages/licenseplatepage.h"
#include "pages/recognitionpageframe.h"
#include "pagewiring.h"
#include "palettewidget.h"
#include "recognition/card/bcr.h"
#include "recognition/face/facedetector.h"
#include "recognition/face/facelocalizer.h"
#include "recognition/plate/platelocator.h"
#include "recognition/regionrendering.h"
#include "sampleimagewidget.h"
#include "search/searchmanager.h"
#include "selectcolordialog.h"
#include "shell/config.h"
#include "shell/lumerax.h"
#include "similarsearchpage.h"
#include "support/syntheticphotos.h"
#include "support/testfiles.h"
#include "support/testindex.h"
#include "tabwidget.h"
#include "widgetbar.h"
#include "windows/setupsearch.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

using namespace veldra;
using namespace veldra::test;

namespace {

using Folders = QMap<QString, QStringList>;

// Paths that are never read: the folder model only counts the files, so pictures(3) gives a folder
// the label count 3.
QStringList pictures(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("/data/%1.jpg").arg(i);
    return list;
}

// The tree in one line: every label, with its children in braces after it.
QString tree(const FolderModel& model, const QModelIndex& parent = QModelIndex())
{
    QStringList items;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const QString children = tree(model, index);
        // Recursion bottoms out at leaves, whose empty child string adds no braces, so a lone
        // folder reads "b ( 3 )" and a parent "a ( 5 ) { b ( 3 ), c ( 2 ) }".
        items << index.data().toString() + (children.isEmpty() ? "" : " { " + children + " }");
    }
    return items.join(", ");
}

// A label without a pixmap gives a null image, which the tests use to tell "no picture shown".
QImage labelImage(QLabel* label)
{
    return label->pixmap().toImage();
}

// The photo as the page shows it: fitted into the label, never enlarged.
QImage fitted(const QImage& image, const QLabel* label)
{
    // boundedTo caps the room at the photo's own size, so a 260x160 photo in a 400x300 label stays
    // 260x160, while in a 130x200 label the room is 130x160 and the aspect-kept result 130x80.
    const QSize room = label->contentsRect().size().boundedTo(image.size());
    // QImage equality also compares formats, so the expected image is brought to RGB32 to compare
    // equal with the label's pixmap.
    return image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// Answers the next file dialog with file (cancels it when empty).
void answerFileDialog(const QString& file, QString* startFolder)
{
    // Must be called before the click that opens the dialog, because the dialog's own event loop
    // blocks until it is answered; whenModal retries each pass until a QFileDialog is the active
    // modal widget.
    whenModal<QFileDialog>([=](QFileDialog* dialog) {
        *startFolder = dialog->directory().absolutePath();
        // The start folder is recorded before selecting, since selectFile may change the dialog's
        // directory.
        dialog->selectFile(file);
        // invokeMethod calls the slot by name, so the same path serves both accepting and
        // cancelling.
        QMetaObject::invokeMethod(dialog, file.isEmpty() ? "reject" : "accept");
    });
}

} // namespace

// Test functions run in declaration order; the face and card tests use only m_dir, the later ones
// the per-test index created in init.
class TestPages : public QObject
{
    Q_OBJECT

private:
    // A folder inside this test's TestIndex, so indexed pictures and folder labels share one root.
    QString folder(const QString& name) const { return m_index->path() + "/" + name; }

    // The label text the tab's folder tree shows for path, or an empty string when the model has
    // no such folder.
    QString label(const TabWidget& tabs, const QString& path) const
    {
        QStandardItem* item = tabs.folderModel()->findFolder(path);
        return item ? item->index().data().toString() : QString();
    }

    // The x where a slider's handle stands for value.
    static int positionOf(DesignSlider* slider, int value)
    {
        // The slider is put back afterwards, so the probe leaves the page as it found it.
        const int old = slider->value();
        // Blocking signals keeps the temporary values from reaching the page, which would
        // otherwise start searches the test counts.
        const QSignalBlocker blocker(slider);
        slider->setValue(value);
        const int x = slider->handlePosition();
        slider->setValue(old);
        return x;
    }

private Q_SLOTS:
    // Runs once before all tests, before the first init, so m_index is still empty here.
    void initTestCase()
    {
        // Gives QSettings and Config their application identity before any page reads or writes
        // settings.
        setApplicationIdentity();
        // The drawn faces below are made for the classic rules.
        setChosenDetector(Detector::Classic);
        // Every generated file below lives in m_dir; a temporary directory that could not be made
        // would fail them all later with less clear messages.
        QVERIFY(m_dir.isValid());
        // The bundled samples, as the build tree has them beside the program.
        const QString samples = QCoreApplication::applicationDirPath() + "/Images";
        // Only links when nothing is there yet, so a real copy in the build tree is kept.
        if (!QFileInfo::exists(samples))
            QFile::link(LUMERAX_SAMPLES_DIR, samples);
        QVERIFY(QFileInfo::exists(samples));
        m_twoFaces = m_dir.path() + "/two-faces.png";
        // Two drawn faces of different sizes, so the test can tell the cut-outs apart and sum
        // their widths.
        QVERIFY(facePhoto(QSize(260, 160), { { QPoint(20, 30), 4 }, { QPoint(150, 40), 3 } })
                    .save(m_twoFaces));
        m_noFace = m_dir.path() + "/no-face.png";
        QVERIFY(facePhoto(QSize(200, 120), {}).save(m_noFace));
        m_broken = m_dir.path() + "/broken.jpg";
        // A file with a picture's extension but text inside, for the undecodable cases.
        QVERIFY(writeFile(m_broken, "not a picture"));
    }

    void faceFindsFacesAndCutsThemOut()
    {
        // A placeholder picture, and no toggles until there are faces.
        FaceSearchPage page;
        // Before any recognition the page already shows a picture, and both toggles stay hidden
        // until there are faces.
        QVERIFY(page.pixelButton()->isHidden() && page.censorButton()->isHidden());
        QVERIFY(!labelImage(page.sourceLabel()).isNull());
        // The spy is attached before recognize, which finishes synchronously: the count is checked
        // straight after the call with no waiting.
        QSignalSpy finished(&page, &FaceSearchPage::searchFinished);
        page.recognize(m_twoFaces);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(page.faces().size(), 2);
        QVERIFY(!page.pixelButton()->isHidden() && !page.censorButton()->isHidden());

        // Cut-outs sit side by side, so the strip is as wide as all faces together and as tall as
        // the tallest: for faces 40 and 30 wide, 50 and 38 tall, it is 70x50.
        int width = 0;
        int height = 0;
        for (const QRect& face : page.faces()) {
            width += face.width();
            height = std::max(height, face.height());
        }
        // The result strip must exactly match the cut-outs' combined size; a margin or spacing
        // between them would fail this comparison.
        const QImage strip = labelImage(page.resultLabel());
        QCOMPARE(strip.size(), QSize(width, height));
        // The first cut-out is the photo's pixels.
        const QRect first = page.faces().first();
        QCOMPARE(
            strip.pixel(first.width() / 2, first.height() / 2), page.photo().pixel(first.center()));
        // The source label shows the plain photo, fitted and never enlarged.
        QCOMPARE(labelImage(page.sourceLabel()), fitted(page.photo(), page.sourceLabel()));
    }

    // The photo fills the room it gets and never holds the window at a size.
    void photoFillsTheRoomItGets()
    {
        // A photo larger than the page, so the label has to scale it down instead of showing it at
        // its own size.
        const QString large = m_dir.path() + "/large.png";
        QVERIFY(facePhoto(QSize(1600, 1200), {}).save(large));
        FaceSearchPage page;
        page.resize(1100, 900);
        QVERIFY(exposed(&page));
        page.recognize(large);
        // The first size is taken after exposure, so it reflects the 1100x900 layout rather than a
        // default size.
        const QSize big = page.sourceLabel()->pixmap().size();
        // A pixmap over 500 wide or 400 tall proves the photo used the room it was given instead
        // of a fixed small size.
        QVERIFY2(big.width() > 500 || big.height() > 400, qPrintable(QString::number(big.width())));
        page.resize(560, 420);
        // QTRY because the pixmap follows the resize only after the resulting layout events have
        // been handled.
        QTRY_VERIFY(page.sourceLabel()->pixmap().height() < big.height());
        QVERIFY(page.sourceLabel()->pixmap().height() <= page.sourceLabel()->height());
        // If the minimum size hint followed the pixmap, the window could not shrink below the
        // shown photo; this keeps it under the new height.
        QVERIFY(page.minimumSizeHint().height() < 420);
        QCOMPARE(labelImage(page.sourceLabel()), fitted(page.photo(), page.sourceLabel()));
    }

    // decoded tells whether the page should still hold a photo: a picture without faces decodes, a
    // text file or a missing file does not.
    void faceEmptyResults_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("no face") << m_noFace << true;
        QTest::newRow("undecodable") << m_broken << false;
        QTest::newRow("missing") << m_dir.path() + "/missing.png" << false;
    }

    void faceEmptyResults()
    {
        QFETCH(QString, file);
        QFETCH(bool, decoded);
        FaceSearchPage page;
        // A successful recognition with the pixel toggle on comes first, so the test proves the
        // empty result clears faces, text and toggle state left from before.
        page.recognize(m_twoFaces);
        page.pixelButton()->click();
        QSignalSpy finished(&page, &FaceSearchPage::searchFinished);
        page.recognize(file);
        QCOMPARE(finished.count(), 1);
        QVERIFY(page.faces().isEmpty());
        // A decoded photo stays even with no faces; a file that cannot be read leaves a null
        // photo.
        QCOMPARE(page.photo().isNull(), !decoded);
        QCOMPARE(page.resultLabel()->text(), QStringLiteral("Empty :("));
        QVERIFY(page.pixelButton()->isHidden() && page.censorButton()->isHidden());
        QVERIFY(!page.pixelButton()->isChecked());
    }

    // The toggles exclude each other; the next photo shows plain.
    void faceToggles_data()
    {
        // clicks is a sequence of presses, p for the pixel toggle and c for the censor toggle, in
        // order; shown is the state expected at the end.
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("shown");
        QTest::newRow("censored over pixelated") << QString("pc") << QString("censored");
        QTest::newRow("pixelated over censored") << QString("cp") << QString("pixelated");
        QTest::newRow("censored off again") << QString("pcc") << QString("plain");
    }

    void faceToggles()
    {
        QFETCH(QString, clicks);
        QFETCH(QString, shown);
        FaceSearchPage page;
        page.show();
        page.recognize(m_twoFaces);
        // "pcc" turns pixelating on, switches to censoring, then turns censoring off, leaving both
        // toggles unchecked and the photo plain.
        for (QChar c : clicks)
            QTest::mouseClick(c == 'p' ? page.pixelButton() : page.censorButton(), Qt::LeftButton);
        QCOMPARE(page.pixelButton()->isChecked(), shown == "pixelated");
        QCOMPARE(page.censorButton()->isChecked(), shown == "censored");
        // The expected picture is painted with the same region functions the page uses, with 10 as
        // the pixel block size, and then fitted like the label.
        const QImage expected = shown == "pixelated"
            ? pixelateRegions(page.photo(), page.faces(), 10)
            : shown == "censored" ? censorRegions(page.photo(), page.faces())
                                  : page.photo();
        QCOMPARE(labelImage(page.sourceLabel()), fitted(expected, page.sourceLabel()));
        // Recognizing again resets both toggles even though the same file is loaded.
        page.recognize(m_twoFaces);
        QVERIFY(!page.pixelButton()->isChecked() && !page.censorButton()->isChecked());
        QCOMPARE(labelImage(page.sourceLabel()), fitted(page.photo(), page.sourceLabel()));
    }

    void plateLargePhotosAreReduced_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("reduced");
        // The expected sizes fit inside 640x480: 1000x2000 scaled by 480/2000 = 0.24 gives
        // 240x480.
        QTest::newRow("portrait") << QSize(1000, 2000) << QSize(240, 480);
        // A photo already within 640x480 keeps its size.
        QTest::newRow("fits") << QSize(640, 480) << QSize(640, 480);
        // One pixel too wide forces scaling: 100 * 640 / 641 is 99.84, which ends up as 99.
        QTest::newRow("just too wide") << QSize(641, 100) << QSize(640, 99);
    }

    void plateLargePhotosAreReduced()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, reduced);
        const QString file = m_dir.path() + "/car.png";
        // The plate is placed in proportion to the photo, so it keeps its share of the picture in
        // every row's size.
        const QRect plate(
            size.width() * 3 / 8, size.height() * 5 / 8, size.width() / 4, size.height() / 12);
        // The last argument is derived from the plate's height and so also scales with the photo.
        QVERIFY(test::platePhoto(size, plate, plate.height() * 6 / 10).save(file));
        LicensePlatePage page;
        page.recognizeFile(file);
        QCOMPARE(page.photo().size(), reduced);
        // The plates and their cut-outs come from the reduced photo.
        QCOMPARE(page.plates(), PlateLocator::locate(page.photo(), page.detector()));
        // Some reduced photos may yield no plate; the cut-out check is then skipped instead of
        // indexing an empty list.
        if (!page.plates().isEmpty()) {
            const QRect first = page.plates().first();
            QCOMPARE(
                labelImage(page.resultLabel()).pixel(0, 0), page.photo().pixel(first.topLeft()));
        }
    }

    // One drawn plate; the result label shows its cut-out, and the pixel toggle affects only the
    // source label.
    void plateFoundAndPixelated()
    {
        const QString file = m_dir.path() + "/car.png";
        QVERIFY(test::platePhoto(QSize(320, 240), QRect(100, 150, 120, 28), 16).save(file));
        LicensePlatePage page;
        page.show();
        page.recognizeFile(file);
        QCOMPARE(page.plates().size(), 1);
        QCOMPARE(labelImage(page.resultLabel()).size(), page.plates().first().size());
        // A real mouse click is used because the page must be shown for the toggle to react as a
        // user sees it.
        QTest::mouseClick(page.pixelButton(), Qt::LeftButton);
        QVERIFY(page.pixelButton()->isChecked());
        // The expected image pixelates the located plates with the same block size, 10, as the
        // face page.
        const QImage pixelated = pixelateRegions(page.photo(), page.plates(), 10);
        QCOMPARE(labelImage(page.sourceLabel()), fitted(pixelated, page.sourceLabel()));
        // The next photo starts unchecked and plain.
        page.recognizeFile(file);
        QVERIFY(!page.pixelButton()->isChecked());
        QCOMPARE(labelImage(page.sourceLabel()), fitted(page.photo(), page.sourceLabel()));
    }

    // A changed detector searches the photos on show again; the same one does not.
    void detectorChoiceReachesPagesOnShow()
    {
        // A real head image pasted onto a flat background, chosen so the classic and default
        // detectors give different faces.
        QImage photo(480, 360, QImage::Format_RGB32);
        photo.fill(qRgb(150, 140, 120));
        const QImage head(QStringLiteral(LUMERAX_TEST_DATA "/astronaut-head.jpg"));
        QVERIFY(!head.isNull());
        QPainter(&photo).drawImage(120, 60, head);
        const QString faceFile = m_dir.path() + "/astronaut-shown.png";
        QVERIFY(photo.save(faceFile));
        const QString plateFile = m_dir.path() + "/strokes-shown.png";
        QVERIFY(carPhoto(QSize(320, 240), QRect(100, 150, 110, 24), 7).save(plateFile));

        // The choice is reset first, since a previous test may have left another detector stored.
        setChosenDetector(Detector::Classic);
        FaceSearchPage faces;
        LicensePlatePage plates;
        faces.recognize(faceFile);
        plates.recognizeFile(plateFile);
        // The two detector results are computed directly, so the page's faces can be matched to
        // one or the other.
        const QVector<QRect> classicFaces = FaceLocalizer(25, 0.2).locate(faces.photo());
        const QVector<QRect> defaultFaces = FaceDetector().locate(faces.photo());
        // If both detectors agreed on this photo, the switch below could not be observed, so that
        // is checked first.
        QVERIFY(classicFaces != defaultFaces);
        QCOMPARE(faces.faces(), classicFaces);
        QCOMPARE(plates.plates().size(), 1);

        // The detector is changed the way a user does it: through the preferences combo box, then
        // save.
        SetupSearch preferences;
        auto* choice = preferences.findChild<QComboBox*>("m_detector");
        QVERIFY(choice);
        QSignalSpy announced(DetectorChoice::instance(), &DetectorChoice::changed);
        QSignalSpy searched(&faces, &FaceSearchPage::searchFinished);
        // The combo box entries carry their detector key as item data, which findData looks up.
        choice->setCurrentIndex(choice->findData(QStringLiteral("default")));
        // Saving announces the change once, and the face page searches its current photo again,
        // synchronously.
        preferences.save();
        QCOMPARE(announced.count(), 1);
        QCOMPARE(searched.count(), 1);
        QCOMPARE(faces.detector(), Detector::Default);
        QCOMPARE(faces.faces(), defaultFaces);
        QCOMPARE(labelImage(faces.sourceLabel()), fitted(faces.shownImage(), faces.sourceLabel()));
        QCOMPARE(plates.detector(), Detector::Default);
        // With the default detector this drawn plate is not found, and the page shows its empty
        // text.
        QVERIFY(plates.plates().isEmpty());
        QCOMPARE(plates.resultLabel()->text(), QStringLiteral("Empty :("));

        // Saving an unchanged choice announces nothing and searches nothing, so both counts stay
        // 1.
        preferences.save();
        QCOMPARE(announced.count(), 1);
        QCOMPARE(searched.count(), 1);
        // An unknown stored value is read back as the default detector.
        QSettings().setValue("Detector", "fancy");
        QCOMPARE(chosenDetector(), Detector::Default);
        // The classic detector is restored because the drawn faces in later tests are made for it.
        setChosenDetector(Detector::Classic);
    }

    // The dialog starts in the stored folder, else the samples; a choice is stored.
    void startFolders_data()
    {
        // key is the Config entry holding a page's last folder, sample the bundled sample folder
        // used when none is stored.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sample");
        QTest::newRow("faces") << QString("RecognizeFacePath") << QString("People");
        QTest::newRow("plates") << QString("RecognizeLicensePath") << QString("Licenceplates");
        QTest::newRow("cards") << QString("RecognizeBusinessCardPath") << QString("Businesscards");
    }

    // All three pages are built in every row; only the button of the row's page is clicked.
    void startFolders()
    {
        QFETCH(QString, key);
        QFETCH(QString, sample);
        Config* config = Config::instance();
        // An empty QVariant clears the stored folder, so the first dialog must open in the
        // samples.
        config->setValue("Lumerax", key, QVariant());
        const QString defaultFolder = bundledDataPath("Images") + '/' + sample;
        FaceSearchPage faces;
        LicensePlatePage plates;
        BusinessCardPage cards;
        QToolButton* load = sample == "People" ? faces.loadButton()
            : sample == "Licenceplates"        ? plates.loadButton()
                                               : cards.loadButton();
        QString start;
        // An empty file name cancels the dialog, which must store nothing.
        answerFileDialog(QString(), &start);
        load->click();
        QCOMPARE(start, defaultFolder);
        QVERIFY(config->value("Lumerax", key).toString().isEmpty());
        // The card page stops after the cancel: the cancel must leave it without result lines
        // while its recognizer exists.
        if (load == cards.loadButton()) {
            QVERIFY(cards.resultLines().isEmpty());
            QVERIFY(cards.recognizer());
            return;
        }

        // The chosen folder is inside m_dir, so it is removed with the temporary directory at the
        // end of the run.
        const QString folder = m_dir.path() + "/chosen";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(m_twoFaces, folder + "/photo.png"));
        answerFileDialog(folder + "/photo.png", &start);
        load->click();
        // Choosing a file stores the file's folder, not the file itself.
        QCOMPARE(config->value("Lumerax", key).toString(), folder);
        QVERIFY(!(load == faces.loadButton() ? faces.photo() : plates.photo()).isNull());

        // A third dialog is opened and cancelled only to see where it starts.
        answerFileDialog(QString(), &start);
        load->click();
        QCOMPARE(start, folder);
        // The copied photo is removed so the next data row starts with an empty folder.
        QFile::remove(folder + "/photo.png");
    }

    void cardShowsWaitingThenItsLines()
    {
        const QString card = QFINDTESTDATA("../../../samples/Images/Businesscards/card-veldra.jpg");
        QVERIFY(!card.isEmpty());
        BusinessCardPage page;
        // The card recognizer is created only when the first file is read.
        QVERIFY(!page.recognizer());
        QSignalSpy recognized(&page, &BusinessCardPage::recognized);
        page.recognizeFile(card);
        QVERIFY(page.recognizer());
        // The waiting line is shown at once, before reading finishes, while the photo is already
        // in place.
        QCOMPARE(page.resultLines(), QStringList { "Please wait. OCR is working..." });
        QVERIFY(!page.photoLabel()->pixmap().isNull());
        // Reading a card can be slow, so the wait allows up to 60 seconds.
        QVERIFY(recognized.wait(60000));
        QVERIFY(!page.resultLines().isEmpty());
        QVERIFY(!page.resultLines().contains("Please wait. OCR is working..."));
        QVERIFY(!page.resultLines().contains("Can't read the card. Sorry. :("));

        // The lines read can be saved as a vCard.
        QVERIFY(page.vCardButton()->isEnabled());
        // A save into an existing folder succeeds and writes a vCard.
        QVERIFY(page.saveVCard(m_dir.path() + "/card.vcf"));
        QVERIFY(readFile(m_dir.path() + "/card.vcf").startsWith("BEGIN:VCARD"));
        // A folder that does not exist makes the save fail instead of creating it.
        QVERIFY(!page.saveVCard(m_dir.path() + "/missing-folder/card.vcf"));

        // A new reading replaces a running one: only the last is shown.
        recognized.clear();
        // The second file is started while the first reading may still run; the broken file right
        // after it replaces both.
        page.recognizeFile(QFINDTESTDATA("../../../samples/Images/Businesscards/card-studio.jpg"));
        page.recognizeFile(m_broken);
        // Waits until the page reports no reading in progress, then for exactly one recognized
        // signal: the replaced readings must not announce results.
        QTRY_VERIFY_WITH_TIMEOUT(!page.isWorking(), 60000);
        QTRY_COMPARE(recognized.count(), 1);
        QCOMPARE(page.resultLines(),
            QStringList({ "Trouble with file format.", "Can't read the card. Sorry. :(" }));
        QVERIFY(!page.vCardButton()->isEnabled());
    }

    // A failed reading shows the failure lines, never a stray letter.
    void cardFailureLines_data()
    {
        // Each row is a file's raw bytes, so readable pictures, tiny ones and damaged headers go
        // through the same path.
        QTest::addColumn<QByteArray>("bytes");
        QImage blank(1200, 800, QImage::Format_RGB32);
        blank.fill(Qt::white);
        // The blank JPEG is only used to measure the length of the segment that follows the start
        // marker.
        const QByteArray blankJpeg = imageBytes(blank, "JPG", 90);
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(Qt::black);
        const QByteArray photo
            = imageBytes(facePhoto(QSize(640, 480), { { QPoint(200, 100), 8 } }), "JPG", 90);
        // A photo that is no card, with a drawn face.
        QTest::newRow("portrait of a face") << photo;
        QTest::newRow("1 x 1") << imageBytes(one, "JPG", 90);
        // Bytes 4 and 5 hold the big-endian length of the segment after the start marker, counting
        // the length bytes; if they read 0x00 0x10, jfifEnd is 20 and remove(2, 18) drops bytes 2
        // to 19, keeping the start marker. This relies on the card photo's segment being as long
        // as the blank one's.
        const int jfifEnd = 4 + ((uchar(blankJpeg[4]) << 8) | uchar(blankJpeg[5]));
        QTest::newRow("no JFIF or Exif marker")
            << imageBytes(cardPhoto({ "Anna Lange" }, 1200, 800, 48), "JPG", 90)
                   .remove(2, jfifEnd - 2);
    }
    // Every failing row must end in the same two failure lines and leave nothing to save as a
    // vCard.
    void cardFailureLines()
    {
        QFETCH(QByteArray, bytes);
        const QString file = m_dir.path() + "/failing.jpg";
        // writeFile takes the bytes as they are, so the damaged header reaches the page unchanged.
        QVERIFY(writeFile(file, bytes));
        BusinessCardPage page;
        QSignalSpy recognized(&page, &BusinessCardPage::recognized);
        page.recognizeFile(file);
        QVERIFY(recognized.wait(60000));
        QCOMPARE(page.resultLines(),
            QStringList({ "Trouble with file format.", "Can't read the card. Sorry. :(" }));
        QVERIFY(!page.saveVCard(m_dir.path() + "/nothing.vcf"));
    }

    // Runs before each test function; the setting calls need the database opened just before.
    void init()
    {
        // A new index per test, replacing any left by a failed cleanup.
        m_index = std::make_unique<TestIndex>();
        Lumerax::instance()->openDatabase();
        // A fixed thumbnail size keeps the index and folder layouts the same from run to run.
        Lumerax::instance()->setSetting(ThumbnailSizeSetting, 250);
    }
    // Dropping the index here removes its files before the next test builds its own.
    void cleanup() { m_index.reset(); }

    // Each row gives the folders with their pictures and the expected one-line tree from tree().
    void modelLabels_data()
    {
        QTest::addColumn<Folders>("folders");
        QTest::addColumn<QString>("expected");
        // The tree starts at the folders' common root.
        QTest::newRow("one folder deep down")
            << Folders { { "/home/anna/Pictures/2024/Summer", pictures(4) } }
            << QString("Summer ( 4 )");
        // Counts add up toward the root: Pictures shows 4 + 1 = 5, and 2024 shows 4 although only
        // Summer holds pictures.
        QTest::newRow("deep siblings")
            << Folders { { "/home/anna/Pictures/2024/Summer", pictures(4) },
                   { "/home/anna/Pictures/2023", pictures(1) } }
            << QString("Pictures ( 5 ) { 2023 ( 1 ), 2024 ( 4 ) { Summer ( 4 ) } }");
        // Folders are split at slashes, not at the longest common string, so "bc" and "bd" are
        // siblings under "a".
        QTest::newRow("a shared prefix is no folder") << Folders { { "/a/bc", pictures(1) },
            { "/a/bd", pictures(2) } } << QString("a ( 3 ) { bc ( 1 ), bd ( 2 ) }");
        // With no shared folder the tree starts at "/" and keeps every level below it.
        QTest::newRow("nothing in common but the file system's root")
            << Folders { { "/home/anna/Photos", pictures(4) },
                   { "/usr/share/backgrounds", pictures(1) } }
            << QString("/ ( 5 ) { home ( 4 ) { anna ( 4 ) { Photos ( 4 ) } }, usr ( 1 ) { share "
                       "( 1 ) { backgrounds ( 1 ) } } }");
        // Paths on different drives have no common root, so each drive becomes its own top-level
        // row.
        QTest::newRow("two drives") << Folders { { "C:/a", pictures(1) }, { "D:/b", pictures(2) } }
                                    << QString("C: ( 1 ) { a ( 1 ) }, D: ( 2 ) { b ( 2 ) }");
        // A folder holding pictures and a sub-folder counts both: 2 + 3 = 5.
        QTest::newRow("pictures in a folder and below it") << Folders { { "/p", pictures(2) },
            { "/p/q", pictures(3) } } << QString("p ( 5 ) { q ( 3 ) }");
        // The empty path adds nothing, and doubled or trailing slashes collapse, leaving only y.
        QTest::newRow("empty and doubled slashes")
            << Folders { { "", pictures(1) }, { "//x//y/", pictures(2) } } << QString("y ( 2 )");
        // The name is shown literally, with the %1 kept as written.
        QTest::newRow("a placeholder in a name is shown as it is")
            << Folders { { "/photos/Sale %1 off", pictures(2) } } << QString("Sale %1 off ( 2 )");
        // No folders give an empty model, whose tree is the empty string.
        QTest::newRow("nothing") << Folders() << QString();
    }

    // The model tester checks the model's consistency on every change, including the reset between
    // two trees.
    void modelLabels()
    {
        QFETCH(Folders, folders);
        QFETCH(QString, expected);
        // A second tree replaces the first.
        FolderModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A first tree with other folders, so the row proves setFolders replaces the earlier
        // content completely.
        model.setFolders({ { "C:/a/b", pictures(3) }, { "/p/q", pictures(9) } });
        model.setFolders(folders);
        QCOMPARE(tree(model), expected);
    }

    // Section headers show paths relative to the root.
    void rootAndHeaderTitles()
    {
        // Three folders whose common root is Pictures, one of them nested inside another.
        FolderModel model;
        model.setFolders({ { "/home/anna/Pictures/2024", pictures(2) },
            { "/home/anna/Pictures/2024/Summer", pictures(1) },
            { "/home/anna/Pictures/2023", pictures(1) } });
        // The root is the common folder, and the top row carries it as its path.
        QCOMPARE(model.rootPath(), QString("/home/anna/Pictures"));
        QCOMPARE(model.index(0, 0).data(FolderModel::PathRole).toString(), model.rootPath());
        QCOMPARE(model.findFolder("/home/anna/Pictures/2024/Summer")->text(), QString("Summer"));
        // A folder above the root is not in the model.
        QVERIFY(!model.findFolder("/home/anna"));

        const QString rootPath = model.rootPath();
        QCOMPARE(ThumbnailDelegate::folderTitle("/home/anna/Pictures/2024/Summer", rootPath),
            QString("2024/Summer"));
        QCOMPARE(ThumbnailDelegate::folderTitle(rootPath, rootPath), QString("Pictures"));
        // Outside the root, or without one, the whole path.
        QCOMPARE(ThumbnailDelegate::folderTitle("/home/anna/Pictures2", rootPath),
            QString("/home/anna/Pictures2"));
        // Without a root, or with "/" as root, the title is the whole path.
        QCOMPARE(ThumbnailDelegate::folderTitle("/x/y", QString()), QString("/x/y"));
        QCOMPARE(ThumbnailDelegate::folderTitle("/x/y", "/"), QString("/x/y"));
    }

    // Each row moves count pictures from source to destination and gives the tree expected
    // afterwards.
    void modelMoves_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        // Shortens the rows below; the strings are converted to QString for the data columns.
        const auto row = [](const char* name, const char* source, const char* destination,
                             int count, const char* tree) {
            QTest::newRow(name) << QString(source) << QString(destination) << count
                                << QString(tree);
        };
        // The tree after setFolders, expected whenever a move changes nothing.
        const char* unchanged = "C: ( 5 ) { a ( 5 ) { b ( 3 ), c ( 2 ) } }, D: ( 1 ) { e ( 1 ) }";
        row("two from b to c", "C:/a/b", "C:/a/c", 2,
            "C: ( 5 ) { a ( 5 ) { b ( 1 ), c ( 4 ) } }, D: ( 1 ) { e ( 1 ) }");
        row("all of b to c", "C:/a/b", "C:/a/c", 3,
            "C: ( 5 ) { a ( 5 ) { c ( 5 ) } }, D: ( 1 ) { e ( 1 ) }");
        // Moving the only picture of D removes its folder and the drive row too.
        row("the last of a drive", "D:/e", "C:/a/b", 1,
            "C: ( 6 ) { a ( 6 ) { b ( 4 ), c ( 2 ) } }");
        // Moving within one folder leaves all counts unchanged.
        row("reordered within b", "C:/a/b", "C:/a/b", 3, unchanged);
        // An unknown source only adds to the destination and its parents: a becomes 5 + 2 = 7.
        row("unknown source", "C:/x", "C:/a/c", 2,
            "C: ( 7 ) { a ( 7 ) { b ( 3 ), c ( 4 ) } }, D: ( 1 ) { e ( 1 ) }");
        // An unknown destination only subtracts from the source; c falling to 0 removes it.
        row("unknown destination", "C:/a/c", "C:/x", 2,
            "C: ( 3 ) { a ( 3 ) { b ( 3 ) } }, D: ( 1 ) { e ( 1 ) }");
        // A count of zero leaves the tree as it was.
        row("nothing moved", "C:/a/b", "C:/a/c", 0, unchanged);
    }

    // The tester also checks the rows removed when counts fall to zero.
    void modelMoves()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(int, count);
        QFETCH(QString, expected);
        FolderModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setFolders(
            { { "C:/a/b", pictures(3) }, { "C:/a/c", pictures(2) }, { "D:/e", pictures(1) } });
        // updateCounts takes source, destination and count, matching the data columns.
        model.updateCounts(source, destination, count);
        QCOMPARE(tree(model), expected);
    }

    // A tab change signal comes only for a real change; out-of-range tab numbers are ignored.
    void tabsAndFolderTree()
    {
        TabWidget tabs;
        tabs.resize(300, 500);
        QVERIFY(exposed(&tabs));
        QVERIFY(tabs.isFolderTabActive());
        QSignalSpy changed(&tabs, &TabWidget::tabChanged);
        QTest::mouseClick(tabs.optionsButton(), Qt::LeftButton);
        QVERIFY(!tabs.isFolderTabActive());
        // The tab already shown changes nothing.
        QTest::mouseClick(tabs.optionsButton(), Qt::LeftButton);
        // Neither 2 nor -1 names a tab; the count after them proves they emitted nothing.
        tabs.setCurrentTab(2);
        tabs.setCurrentTab(-1);
        QCOMPARE(changed.size(), 1);
        tabs.setCurrentTab(TabWidget::FolderTab);
        QCOMPARE(changed.size(), 2);

        // New folders expand the tree so that a nested folder is visible without a click.
        tabs.setFolders({ { "C:/a/b", { "1", "2", "3" } }, { "C:/a/c", { "4", "5" } } });
        QTreeView* view = tabs.folderView();
        const QModelIndex c = tabs.folderModel()->findFolder("C:/a/c")->index();
        QVERIFY(view->isExpanded(c.parent()));

        QSignalSpy clicked(&tabs, &TabWidget::folderClicked);
        // The click goes to the viewport at the row's centre, as a user's click would.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(c).center());
        QCOMPARE(clicked.size(), 1);
        const QModelIndex index = clicked[0][0].value<QModelIndex>();
        QCOMPARE(index.data(FolderModel::PathRole).toString(), QString("C:/a/c"));
        QCOMPARE(index.data().toString(), QString("c ( 2 )"));

        // A known folder becomes current and selected.
        tabs.selectFolder("C:/a/b");
        QVERIFY(view->selectionModel()->isSelected(view->currentIndex()));
        // An unknown folder leaves the current folder unchanged.
        tabs.selectFolder("C:/nowhere");
        QCOMPARE(view->currentIndex().data(FolderModel::PathRole).toString(), QString("C:/a/b"));
    }

    // Pictures are indexed in two folders, then the tab's tree is filled from the index's list.
    void folderCountsFollowMoves()
    {
        // The returned paths are those the index holds, and are the items moved below.
        const QStringList b = indexFolder(folder("b"), 3);
        indexFolder(folder("c"), 2);
        TabWidget tabs;
        tabs.setFolders(Lumerax::instance()->listAll());
        // How each move changes the tree is the folder model's test; here the tabs pass it on.
        tabs.moveItems(folder("b"), folder("c"), 0, { b[0], b[1] });
        // The root's label keeps 5, since a move between its folders changes no total.
        QCOMPARE(QStringList({ label(tabs, folder("b")), label(tabs, folder("c")),
                     label(tabs, m_index->path()) }),
            QStringList(
                { "b ( 1 )", "c ( 4 )", QFileInfo(m_index->path()).fileName() + " ( 5 )" }));
    }

    // The page's model has one row per folder with its pictures as children; the deep texts list
    // them in that order.
    void indexPage()
    {
        // indexFolder returns the paths the index stores for its pictures, as the thumbnailPath
        // entry for b shows.
        const QStringList a = indexFolder(folder("a"), 2);
        indexFolder(folder("b"), 1);
        IndexPage page;
        // Folder a's two pictures follow its row, then folder b and its single picture.
        QCOMPARE(texts(page.model(), {}, true),
            (QStringList {
                folder("a"), a[0], a[1], folder("b"), thumbnailPath(folder("b") + "/b0.png") }));

        // A drop names the folder the pictures come from, read before they move.
        QSignalSpy moves(&page, &IndexPage::moveItems);
        // The second top-level row is folder b's section.
        const QModelIndex b = page.model()->index(1, 0);
        // The mime data describes the first picture of folder a; the unique_ptr deletes it when
        // the test ends.
        std::unique_ptr<QMimeData> dragged(
            page.model()->mimeData({ page.model()->index(0, 0, page.model()->index(0, 0)) }));
        // The drop lands at row 1 of b, after b's own picture.
        QVERIFY(page.model()->dropMimeData(dragged.get(), Qt::MoveAction, 1, 0, b));
        QCOMPARE(
            moves, QList<QVariantList>({ { folder("a"), folder("b"), 1, QStringList { a[0] } } }));
        // The moved item shows at row 1 of b and still names its original file in a.
        QCOMPARE(page.model()->index(1, 0, b).data(ThumbnailModel::SourcePathRole).toString(),
            folder("a") + "/a0.png");

        QSignalSpy similar(&page, &IndexPage::findSimilarImages);
        QSignalSpy faces(&page, &IndexPage::recognizeFaces);
        Q_EMIT page.thumbnailWidget()->findSimilar(a[1]);
        Q_EMIT page.thumbnailWidget()->recognizeFaces(a[0]);
        QCOMPARE(similar, QList<QVariantList>({ { a[1] } }));
        QCOMPARE(faces, QList<QVariantList>({ { a[0] } }));

        // setThumbnails replaces all sections, so only z and its picture remain.
        page.setThumbnails({ { folder("z"), { a[0] } } });
        QCOMPARE(texts(page.model(), {}, true), (QStringList { folder("z"), a[0] }));
    }

    // An index that cannot be read is said so on the page, not shown empty.
    void indexPageSaysWhenTheIndexCannotBeRead()
    {
        // Eight kilobytes of filler are no SQLite file, so opening them fails.
        QVERIFY(writeFile(m_index->dataPath() + "/damaged.db", QByteArray(8192, 'x')));
        // Makes the next page open the damaged file as its index.
        Lumerax::instance()->setSetting(DatabaseSetting, "damaged");
        IndexPage page;
        // The error text carries SQLite's own message, printed on failure to show what was
        // reported instead.
        QVERIFY2(page.errorText().contains("file is not a database"), qPrintable(page.errorText()));
        QVERIFY(!page.thumbnailWidget()->isVisibleTo(&page));
        QVERIFY(!page.firstStartPanel()->isVisibleTo(&page));

        // New thumbnails clear the error and show the thumbnails again.
        page.setThumbnails({ { folder("z"), { m_index->dataPath() + "/z.png" } } });
        QVERIFY(page.errorText().isEmpty());
        QVERIFY(page.thumbnailWidget()->isVisibleTo(&page));
        QVERIFY(!page.findChild<QLabel*>("m_indexError")->isVisibleTo(&page));
    }

    // The sections must be sorted and scrolled to exactly, with "two" among names that begin with
    // it.
    void folderClickScrollsIndex()
    {
        // Twelve pictures per folder make the index taller than the window, so there is something
        // to scroll.
        indexFolder(folder("one"), 12);
        indexFolder(folder("two"), 12);
        indexFolder(folder("two words"), 3);
        indexFolder(folder("two/deeper"), 12);
        indexFolder(folder("three"), 12);

        // From here every scroll animation moves only when clock.advance is called, so the checks
        // do not depend on timing.
        AnimationClock clock;
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* tabs = new TabWidget(&window);
        auto* page = new IndexPage(&window);
        layout->addWidget(tabs);
        layout->addWidget(page, 1);
        // The connection the program would make, built here by hand between a tab and a page.
        connect(tabs, &TabWidget::folderClicked, page, [page](const QModelIndex& index) {
            page->scrollToFolder(index.data(FolderModel::PathRole).toString());
        });
        tabs->setFolders(Lumerax::instance()->listAll());
        window.resize(900, 400);
        QVERIFY(exposed(&window));
        ThumbnailView* view = page->thumbnailWidget()->view();
        // The smallest grid puts as many rows as possible into the view; the next check proves the
        // view can scroll.
        view->setGridSize(view->minimumGridSize());
        QVERIFY(view->verticalScrollBar()->maximum() > 0);

        // "two", not "two words" which sorts before "two/deeper".
        QTreeView* tree = tabs->folderView();
        // The tree row for "two" is clicked; a match by name prefix would pick "two words" or
        // "two/deeper" instead.
        const QModelIndex two = tabs->folderModel()->findFolder(folder("two"))->index();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(two).center());
        // Sections sort as one, three, two, two words, two/deeper, since a space sorts before a
        // slash; "two" is row 2.
        const QModelIndex section = page->model()->index(2, 0);
        QCOMPARE(section.data().toString(), folder("two"));
        // One second of animation time lets the scroll finish, leaving the section at the top of
        // the view.
        clock.advance(1000);
        QCOMPARE(view->visualRect(section).top(), 0);

        // A folder without pictures of its own scrolls to the first one below it.
        page->scrollToFolder(m_index->path());
        // The root holds no pictures; the first folder below it is "one", at the very top.
        clock.advance(1000);
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        // An unknown folder leaves the view where it was, still at the top.
        page->scrollToFolder(folder("nowhere"));
        clock.advance(1000);
        // With the view at the top before the call, a value other than 0 would show an unwanted
        // scroll.
        QCOMPARE(view->verticalScrollBar()->value(), 0);
    }

    // Requests reach the page that serves them; results the page that asked.
    void pagesWiredTogether()
    {
        // One indexed folder, so each search has a single picture to find.
        const QStringList a = indexFolder(folder("a"), 3);
        TabWidget tabs;
        IndexPage index;
        SimilarSearchPage similar;
        ColorSearchPage color;
        MoodSearchPage mood;
        SearchManager manager(m_index->database());
        // connectPages joins the widgets to each other and to the search manager.
        connectPages({ &tabs, &index, &similar, &color, &mood }, &manager);

        // Requests from the colour, mood and index pages all start searches on the similarity
        // page.
        QSignalSpy start(&similar, &SimilarSearchPage::startSearch);
        const QString source = folder("a") + "/a1.png";
        Q_EMIT color.findSimilarImages(source);
        Q_EMIT mood.findSimilarImages(source);
        Q_EMIT index.findSimilarImages(source);
        // Each of the three emits above has to start its own search.
        QCOMPARE(start.size(), 3);
        // Without a face page, face requests go nowhere and harm nothing.
        Q_EMIT index.recognizeFaces(source);

        // The similar search has run by now or is still running; either way one result section
        // appears.
        QSignalSpy similarDone(&similar, &SimilarSearchPage::searchFinished);
        QVERIFY(similarDone.wait(20000));
        // One row is the result section's header; the pictures hang below it.
        QCOMPARE(similar.model()->rowCount(), 1);
        QSignalSpy moodDone(&mood, &MoodSearchPage::searchFinished);
        mood.findSimilarMood();
        QVERIFY(moodDone.wait(20000));
        QCOMPARE(mood.model()->rowCount(), 1);
        // No colour search was started, so the colour page has no rows.
        QCOMPARE(color.model()->rowCount(), 0);

        // A click in the index selects its folder in the tree.
        tabs.setFolders(Lumerax::instance()->listAll());
        // An index click on folder a's section selects a in the tab's tree.
        Q_EMIT index.clicked(index.model()->index(0, 0));
        QCOMPARE(
            tabs.folderView()->currentIndex().data(FolderModel::PathRole).toString(), folder("a"));
    }

    // The similarity page shows its sample, emits the start, and lists results under a header.
    void similarPage()
    {
        const QStringList a = indexFolder(folder("a"), 3);
        SimilarSearchPage page;
        QSignalSpy start(&page, &SimilarSearchPage::startSearch);
        QSignalSpy finished(&page, &SimilarSearchPage::searchFinished);

        // The search and the sample are the source picture.
        page.findSimilarImages(folder("a") + "/a0.png");
        // The search starts with the source picture as its only argument.
        QCOMPARE(start, QList<QVariantList>({ { folder("a") + "/a0.png" } }));
        QCOMPARE(page.sampleImageWidget()->fileName(), folder("a") + "/a0.png");
        QVERIFY(!page.sampleImageWidget()->imageLabel()->pixmap().isNull());

        // finished fills the model and emits searchFinished.
        page.finished({ a[1], a[2] });
        QCOMPARE(finished.size(), 1);
        QCOMPARE(texts(page.model(), {}, true),
            (QStringList { "Similarity search result", a[1], a[2] }));

        // Similar pictures of a result: that result is the new sample.
        Q_EMIT page.resultView()->findSimilar(folder("a") + "/a2.png");
        // A search from a result starts a new search and takes that picture as sample.
        QCOMPARE(start.last(), QVariantList { folder("a") + "/a2.png" });
        QCOMPARE(page.sampleImageWidget()->fileName(), folder("a") + "/a2.png");

        // A picture that is not there still searches, without a sample.
        page.findSimilarImages("/nowhere/0123.png");
        // This is the third start; the missing picture still searches but shows no sample image.
        QCOMPARE(start.size(), 3);
        QVERIFY(page.sampleImageWidget()->imageLabel()->pixmap().isNull());
    }

    // A click on the palette starts a colour search, and clearing empties the results.
    void colorPage()
    {
        const QStringList a = indexFolder(folder("a"), 2);
        ColorSearchPage page;
        page.resize(800, 600);
        QVERIFY(exposed(&page));
        QSignalSpy start(&page, &ColorSearchPage::startSearch);
        QSignalSpy similar(&page, &ColorSearchPage::findSimilarImages);

        // The click point lies on the palette's red cell, so it depends on the palette layout.
        QTest::mouseClick(
            page.selectColorWidget()->paletteWidget(), Qt::LeftButton, {}, QPoint(8, 17 * 4 + 8));
        QCOMPARE(
            start, QList<QVariantList>({ { QVariant::fromValue(QVector<QColor> { Qt::red }) } }));

        // Results sit under a "Color search result" header.
        page.finished({ a[0], a[1] });
        QCOMPARE(
            texts(page.model(), {}, true), (QStringList { "Color search result", a[0], a[1] }));

        // Clearing empties the results and searches nothing.
        QTest::mouseClick(page.selectColorWidget()->clearButton(), Qt::LeftButton);
        // The clear button starts no search; only the palette click counted.
        QCOMPARE(start.size(), 1);
        QCOMPARE(page.model()->rowCount(), 0);

        // A result's similar request is passed on from the page.
        Q_EMIT page.resultView()->findSimilar(a[1]);
        QCOMPARE(similar.size(), 1);
    }

    // Each slider click starts a mood search, and the balance slider's labels show the weights.
    void moodPage()
    {
        MoodSearchPage page;
        page.resize(900, 600);
        QVERIFY(exposed(&page));
        DesignSliderExtra* color = page.colorMoodSlider();
        DesignSliderExtra* balance = page.balanceMoodSlider();
        QSignalSpy start(&page, &MoodSearchPage::startSearch);

        // The balance slider's inner slider takes the clicks; the outer one carries the labels.
        DesignSlider* slider = balance->slider();
        // Clicks go to the vertical middle of the slider's picture, where the handle moves.
        const int y = slider->pictureRect().center().y();
        // positionOf gives the x for value 30, so the click is independent of the slider's width.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(positionOf(slider, 30), y));
        // Toward "Structure" (left): structure weighs 70 %, temperature 30 %.
        QCOMPARE(balance->value(), 30);
        // The left weight is 100 - 30 = 70 %, the right 30 %.
        QCOMPARE(balance->text(DesignSliderExtra::LeftText), QString("70 %"));
        QCOMPARE(balance->text(DesignSliderExtra::RightText), QString("30 %"));
        QCOMPARE(start.size(), 1);
        // The search gets the colour value 0, the 50, and the weight 70.
        QCOMPARE(start[0], (QVariantList { 0, 50, 70 }));

        // The colour slider's left end is -100.
        DesignSlider* temperature = color->slider();
        // A click at the left edge of the picture sets the smallest value.
        QTest::mouseClick(temperature, Qt::LeftButton, {},
            QPoint(temperature->pictureRect().left(), temperature->pictureRect().center().y()));
        QCOMPARE(color->value(), -100);
        // The last search carries -100 while the other two values stay.
        QCOMPARE(start.last(), (QVariantList { -100, 50, 70 }));

        // An empty result shows not even its header.
        page.finished({});
        // An empty list gives no header row either.
        QCOMPARE(page.model()->rowCount(), 0);

        // A click on the search bar folds the sliders away.
        const int resultTop = page.resultBar()->y();
        // A click on the search bar folds the sliders away.
        QTest::mouseClick(page.searchBar(), Qt::LeftButton, {}, QPoint(40, 10));
        // QTRY because folding may take several event passes.
        QTRY_VERIFY(page.designSlidersWidget()->isHidden());
        // The result bar moves up into the freed room.
        QVERIFY(page.resultBar()->y() < resultTop);
    }

private:
    // The test's index, made in init and removed in cleanup.
    std::unique_ptr<TestIndex> m_index;
    // Holds the files made in initTestCase, for the whole run.
    QTemporaryDir m_dir;
    // Two drawn faces, used by the face tests and as the photo copied for the start folders.
    QString m_twoFaces;
    QString m_noFace;
    QString m_broken;
};

// Creates the application object the widgets need, then runs every private slot as a test.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"
