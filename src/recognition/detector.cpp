#include "detector.h"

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

} // namespace veldra
