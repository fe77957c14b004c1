#pragma once

#include "recognition/detector.h"

namespace veldra {

// The detector the face and number-plate pages run, as chosen in Preferences
// (settings store key "Detector", "default" or "classic"). Read at every use,
// so a new choice applies at once.
Detector chosenDetector();
void setChosenDetector(Detector detector);

} // namespace veldra
