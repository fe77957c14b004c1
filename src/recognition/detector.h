#pragma once

#include <QString>

#include <optional>

namespace veldra {

// Which localiser the face and number-plate recognisers run: the default one,
// or the classic rules kept exactly as they were.
enum class Detector { Default, Classic };

// "default" or "classic", as kept in the settings store and given on the
// command line.
QString detectorName(Detector detector);
std::optional<Detector> detectorFromName(const QString& name);

} // namespace veldra
