#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

#include <optional>

namespace veldra {

// Which localiser the face and number-plate recognisers run: the default one,
// or the classic rules kept exactly as they were.
enum class Detector { Default, Classic };

// "default" or "classic", as kept in the settings store and given on the
// command line.
QString detectorName(Detector detector);
std::optional<Detector> detectorFromName(const QString& name);

// Faces found by the chosen detector: the classic localiser with its fixed
// parameters (25 pixels, a fifth of the shorter side), or the default one
// searching faces from minimumFace pixels up (0: its own choice for the
// image's size). The classic one ignores minimumFace.
QVector<QRect> locateFaces(const QImage& image, Detector detector, int minimumFace = 0);

} // namespace veldra
