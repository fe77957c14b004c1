/*
 * Finds number plates in a car photo with a chosen detector, shows the photo plain or with its
 * plates pixelated, and lists the plates cut out side by side. recognizeFile loads and shrinks the
 * photo and takes the detector from Preferences, and setDetector searches again when that choice
 * changes. Both end in findPlates, which updates the result label, the toggle and the photo. The
 * toggle's toggled signal redraws the photo through setPixelImage.
 */
#include "licenseplatepage.h"

#include "detectorchoice.h"
#include "indexing/imageloader.h"
#include "recognition/plate/platelocator.h"
#include "recognition/regionrendering.h"
#include "recognitionpageframe.h"
#include "widgetbar.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

namespace veldra {

LicensePlatePage::LicensePlatePage(QWidget* parent)
    : RecognitionPage(parent, "m_licenseRecognizeBar", "m_licenseResultBar",
        QStringLiteral(":/images/numberplate.png"))
{
    setObjectName(QStringLiteral("LicensePlatePage"));
    m_showPixelBtn = addButton("m_showPixelBtn", true);
    m_showPixelBtn->hide();
    retranslate();

    connect(loadButton(), &QToolButton::clicked, this, &LicensePlatePage::recognize);
    connect(m_showPixelBtn, &QToolButton::toggled, this, &LicensePlatePage::setPixelImage);
    connect(
        DetectorChoice::instance(), &DetectorChoice::changed, this, &LicensePlatePage::setDetector);
}

QImage LicensePlatePage::shownImage() const
{
    return m_showPixelBtn->isChecked() ? pixelateRegions(m_photo, m_plates, 10) : m_photo;
}

void LicensePlatePage::recognize()
{
    const QString file = choosePhoto(
        this, QStringLiteral("RecognizeLicensePath"), QStringLiteral("Licenceplates"));
    if (!file.isEmpty())
        recognizeFile(file);
}

void LicensePlatePage::recognizeFile(const QString& fileName)
{
    m_photo = loadImage(fileName);
    // Only larger photos are reduced, and the aspect ratio is kept. For example, 1280 x 720
    // becomes 640 x 360 and 600 x 500 becomes 576 x 480, while smaller photos stay as they are.
    if (m_photo.width() > 640 || m_photo.height() > 480)
        m_photo = m_photo.scaled(640, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Each photo is searched with the detector chosen in Preferences now.
    m_detector = chosenDetector();
    findPlates();
}

void LicensePlatePage::setDetector(Detector detector)
{
    if (detector == m_detector)
        return;
    m_detector = detector;
    // The choice applies at once to the photo on show.
    if (!m_photo.isNull())
        findPlates();
}

void LicensePlatePage::findPlates()
{
    // With no photo loaded there are no plates, and the strip is null.
    m_plates = m_photo.isNull() ? QVector<QRect>() : PlateLocator::locate(m_photo, m_detector);
    const QPixmap strip = cutoutStrip(m_photo, m_plates);

    {
        // Each new photo starts plain; blocked so it is drawn only once.
        const QSignalBlocker blocker(m_showPixelBtn);
        m_showPixelBtn->setChecked(false);
    }
    // The toggle is offered only when there is something to pixelate.
    if (m_plates.isEmpty()) {
        m_showPixelBtn->hide();
        resultLabel()->setText(tr("Empty :("));
    } else {
        m_showPixelBtn->show();
        resultLabel()->setPixmap(strip);
    }
    // Draws the plain photo, matching the toggle that was just unchecked.
    setPixelImage(false);
}

void LicensePlatePage::setPixelImage(bool checked)
{
    showPhoto(checked ? pixelateRegions(m_photo, m_plates, 10) : m_photo);
}

void LicensePlatePage::retranslate()
{
    setWindowTitle(QStringLiteral("NumberPlatePage"));
    loadButton()->setText(tr("Load photo"));
    m_showPixelBtn->setText(tr("Show pixelated image"));
    recognizeBar()->setText(tr("Number Plate OCR"));
    resultBar()->setText(tr("OCR Result"));
    // Puts the "Empty" text into the new language after a search without plates; before the first
    // photo the placeholder stays.
    if (m_plates.isEmpty() && !m_photo.isNull())
        resultLabel()->setText(tr("Empty :("));
}

} // namespace veldra
