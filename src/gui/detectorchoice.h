#pragma once

#include "recognition/detector.h"

#include <QObject>

namespace veldra {

// The detector the face and number-plate pages run, as chosen in Preferences
// (settings store key "Detector", "default" or "classic"). Read at every use,
// so a new choice applies at once.
Detector chosenDetector();
// Stores the choice; when it differs from the stored one, DetectorChoice
// tells the pages so they search the photo on show again.
void setChosenDetector(Detector detector);

// Announces a new choice to the pages showing a photo.
class DetectorChoice : public QObject
{
    Q_OBJECT

public:
    static DetectorChoice* instance();

Q_SIGNALS:
    void changed(veldra::Detector detector);

private:
    DetectorChoice() = default;
    friend void setChosenDetector(Detector detector);
};

} // namespace veldra
