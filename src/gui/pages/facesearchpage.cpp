/*
 * Finds faces in a loaded photo with the detector chosen in Preferences, shows the photo plain,
 * pixelated or censored, and puts the faces cut out side by side under the result bar.
 * recognize(file) loads the photo and takes the detector from Preferences, and setDetector
 * searches again when that choice changes. Both end in findFaces, which fills m_faces, redraws the
 * photo through setPixelImage and updates the result label and the toggles. The two toggles share
 * the photo label, so setPixelImage keeps at most one of them checked.
 */
#include "facesearchpage.h"

#include "detectorchoice.h"
#include "indexing/imageloader.h"
#include "recognition/regionrendering.h"
#include "recognitionpageframe.h"
#include "widgetbar.h"

#include <QLabel>
#include <QToolButton>

namespace veldra {

FaceSearchPage::FaceSearchPage(QWidget* parent)
    : RecognitionPage(parent, "m_licenseRecognizeBar", "m_licenseResultBar",
        QStringLiteral(":/images/resources/images/facerecognition.png"))
{
    setObjectName(QStringLiteral("FaceSearchPage"));
    // Both toggles stay hidden until a search finds at least one face; findFaces shows them.
    m_showPixelBtn = addButton("m_showPixelBtn", true);
    m_showCensorBtn = addButton("m_showCensorBtn", true);
    m_showPixelBtn->hide();
    m_showCensorBtn->hide();
    retranslate();

    connect(loadButton(), &QToolButton::clicked, this, qOverload<>(&FaceSearchPage::recognize));
    connect(m_showPixelBtn, &QToolButton::clicked, this, &FaceSearchPage::setPixelImage);
    connect(m_showCensorBtn, &QToolButton::clicked, this, &FaceSearchPage::setPixelImage);
    connect(
        DetectorChoice::instance(), &DetectorChoice::changed, this, &FaceSearchPage::setDetector);
}

QImage FaceSearchPage::shownImage() const
{
    if (m_showPixelBtn->isChecked())
        return pixelateRegions(m_photo, m_faces, 10);
    if (m_showCensorBtn->isChecked())
        return censorRegions(m_photo, m_faces);
    return m_photo;
}

void FaceSearchPage::recognize()
{
    const QString file
        = choosePhoto(this, QStringLiteral("RecognizeFacePath"), QStringLiteral("People"));
    if (!file.isEmpty())
        recognize(file);
}

void FaceSearchPage::recognize(const QString& fileName)
{
    m_photo = loadImage(fileName);
    // Each photo is searched with the detector chosen in Preferences now.
    m_detector = chosenDetector();
    findFaces();
}

void FaceSearchPage::setDetector(Detector detector)
{
    if (detector == m_detector)
        return;
    m_detector = detector;
    // The choice applies at once to the photo on show.
    if (!m_photo.isNull())
        findFaces();
}

void FaceSearchPage::findFaces()
{
    // A null photo, as before any load, yields no faces, so the strip is null and the label reads
    // "Empty :(".
    m_faces = m_photo.isNull() ? QVector<QRect>() : locateFaces(m_photo, m_detector);
    const QPixmap strip = cutoutStrip(m_photo, m_faces);
    // Called from here, sender() is neither toggle, so both are cleared and each new search starts
    // with the plain photo.
    setPixelImage();
    Q_EMIT searchFinished();

    const bool found = !m_faces.isEmpty();
    m_showPixelBtn->setVisible(found);
    m_showCensorBtn->setVisible(found);
    if (found)
        resultLabel()->setPixmap(strip);
    else
        resultLabel()->setText(tr("Empty :("));
}

void FaceSearchPage::setPixelImage()
{
    // clicked arrives after the toggle has flipped, so isChecked already holds the new state;
    // clearing the other toggle keeps shownImage from seeing both checked.
    QObject* caller = sender();
    if (caller == m_showPixelBtn) {
        m_showCensorBtn->setChecked(false);
    } else if (caller == m_showCensorBtn) {
        m_showPixelBtn->setChecked(false);
    } else {
        m_showPixelBtn->setChecked(false);
        m_showCensorBtn->setChecked(false);
    }
    showPhoto(shownImage());
}

void FaceSearchPage::retranslate()
{
    setWindowTitle(QStringLiteral("FaceSearchView"));
    loadButton()->setText(tr("Load photo"));
    m_showPixelBtn->setText(tr("Show pixelated image"));
    m_showCensorBtn->setText(tr("Show censored image"));
    recognizeBar()->setText(tr("Face Localizer"));
    resultBar()->setText(tr("Localizer Result"));
    // Puts the "Empty" text into the new language after a search that found nothing; before any
    // photo the placeholder is left alone.
    if (m_faces.isEmpty() && !m_photo.isNull())
        resultLabel()->setText(tr("Empty :("));
}

} // namespace veldra
