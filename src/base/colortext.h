#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

namespace veldra {

// A colour written as text, as the toolkit's colour class reads it: #rgb,
// #rrggbb, #aarrggbb, #rrrgggbbb, #rrrrggggbbbb, or an SVG colour name (case
// and spaces ignored, "transparent" too). Returns 0xAARRGGBB; nothing for
// text that is no colour. Kept apart from the toolkit's GUI module so that
// programs that only search need not load it.
std::optional<std::uint32_t> colorFromText(QStringView text);

} // namespace veldra
