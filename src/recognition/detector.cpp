/*
 * Maps the detector choice to and from its settings name and sends face location to the chosen
 * localiser, built anew on each call; an unknown name gives no value, and every detector other
 * than Classic is named "default".
 */
#include "detector.h"

#include "face/facedetector.h"
#include "face/facelocalizer.h"

namespace veldra {

QString detectorName(Detector detector)
{
    return detector == Detector::Classic ? QStringLiteral("classic") : QStringLiteral("default");
}

std::optional<Detector> detectorFromName(const QString& name)
{
    if (name == QLatin1String("default"))
        return Detector::Default;
    if (name == QLatin1String("classic"))
        return Detector::Classic;
    return std::nullopt;
}

QVector<QRect> locateFaces(const QImage& image, Detector detector, int minimumFace)
{
    if (detector == Detector::Classic)
        return FaceLocalizer(25, 0.2).locate(image);
    return FaceDetector(minimumFace).locate(image);
}

} // namespace veldra
