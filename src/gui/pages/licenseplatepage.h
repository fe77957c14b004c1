#pragma once

#include "recognitionpage.h"

#include <QImage>
#include <QRect>
#include <QVector>

#include "recognition/detector.h"

namespace veldra {

// Finds the number plates in a photograph of a car: the photo, the plates cut
// out side by side, and a toggle that pixelates them in the photo.
class LicensePlatePage : public RecognitionPage
{
    Q_OBJECT

public:
    explicit LicensePlatePage(QWidget* parent = nullptr);

    // Loads the photograph upright, reduced to fit 640 x 480, and finds its
    // plates.
    void recognizeFile(const QString& fileName);

    // The detector that finds the plates; the default one unless chosen
    // otherwise. Changing it, here or in Preferences, searches the current
    // photograph again.
    Detector detector() const { return m_detector; }
    void setDetector(Detector detector);

    QImage photo() const { return m_photo; }
    QVector<QRect> plates() const { return m_plates; }
    QImage shownImage() const;

    QToolButton* pixelButton() const { return m_showPixelBtn; }

public Q_SLOTS:
    // Asks for a photograph and recognises it.
    void recognize();
    void setPixelImage(bool checked);

private:
    void retranslate() override;
    void findPlates();

    QToolButton* m_showPixelBtn = nullptr;

    QImage m_photo;
    QVector<QRect> m_plates;
    Detector m_detector = Detector::Default;
};

} // namespace veldra
