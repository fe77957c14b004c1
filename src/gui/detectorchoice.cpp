#include "detectorchoice.h"

#include <QSettings>

namespace veldra {

Detector chosenDetector()
{
    return detectorFromName(QSettings().value(QStringLiteral("Detector")).toString())
        .value_or(Detector::Default);
}

void setChosenDetector(Detector detector)
{
    QSettings().setValue(QStringLiteral("Detector"), detectorName(detector));
}

} // namespace veldra
