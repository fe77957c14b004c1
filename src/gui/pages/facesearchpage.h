#pragma once

#include "recognitionpage.h"

#include <QImage>
#include <QRect>
#include <QVector>

#include "recognition/detector.h"

namespace veldra {

// Finds the faces in a photograph: the photo, the faces cut out side by side,
// and two toggles that show it pixelated or censored instead.
class FaceSearchPage : public RecognitionPage
{
    Q_OBJECT

public:
    explicit FaceSearchPage(QWidget* parent = nullptr);

    QImage photo() const { return m_photo; }
    QVector<QRect> faces() const { return m_faces; }
    // The picture the photo label shows, at full size.
    QImage shownImage() const;

    // The detector that found the faces: the one chosen in Preferences when
    // the photo was loaded. Changing it searches the photo on show again.
    Detector detector() const { return m_detector; }
    void setDetector(Detector detector);

    QToolButton* pixelButton() const { return m_showPixelBtn; }
    QToolButton* censorButton() const { return m_showCensorBtn; }

Q_SIGNALS:
    void searchFinished();

public Q_SLOTS:
    // Loads the photograph upright and finds its faces.
    void recognize(const QString& fileName);
    // Asks for a photograph and recognises it.
    void recognize();
    // Shows the photo plain, pixelated or censored as the toggles say; a
    // toggle that is switched on switches the other one off.
    void setPixelImage();

private:
    void retranslate() override;
    void findFaces();

    QToolButton* m_showPixelBtn = nullptr;
    QToolButton* m_showCensorBtn = nullptr;
    QImage m_photo;
    QVector<QRect> m_faces;
    Detector m_detector = Detector::Default;
};

} // namespace veldra
