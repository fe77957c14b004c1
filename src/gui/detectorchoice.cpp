/*
 * Reads and writes the detector choice in QSettings and announces real changes through one shared
 * DetectorChoice object.
 */
#include "detectorchoice.h"

#include <QSettings>

namespace veldra {

Detector chosenDetector()
{
    // A missing or unknown stored name falls back to Detector::Default.
    return detectorFromName(QSettings().value(QStringLiteral("Detector")).toString())
        .value_or(Detector::Default);
}

void setChosenDetector(Detector detector)
{
    // Compared before writing: the same choice is still written, but nothing is announced.
    const bool changed = detector != chosenDetector();
    QSettings().setValue(QStringLiteral("Detector"), detectorName(detector));
    if (changed)
        Q_EMIT DetectorChoice::instance()->changed(detector);
}

DetectorChoice* DetectorChoice::instance()
{
    static DetectorChoice notifier;
    return &notifier;
}

} // namespace veldra
