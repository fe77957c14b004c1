/*
 * Turns colour text into a 0xAARRGGBB value without the GUI module. A leading '#' sends the rest
 * to a hexadecimal reader; any other text is folded to lower-case letters and looked up by binary
 * search in a table of names. The hex reader first gathers every digit into one integer. A single
 * lambda then slices that integer into three or four equal channels and widens or narrows each to
 * eight bits, with the digit count alone choosing the channel width.
 */
#include "colortext.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace veldra {

namespace {

// One entry of the name table; its name is lower case with no spaces, matching the key that
// colorFromText builds.
struct NamedColor
{
    const char* name;
    // Packed as 0xAARRGGBB and returned as it is.
    std::uint32_t argb;
};

// The SVG 1.1 colour keywords, sorted by name.
constexpr NamedColor namedColors[] = {
    { "aliceblue", 0xfff0f8ff },
    { "antiquewhite", 0xfffaebd7 },
    { "aqua", 0xff00ffff },
    { "aquamarine", 0xff7fffd4 },
    { "azure", 0xfff0ffff },
    { "beige", 0xfff5f5dc },
    { "bisque", 0xffffe4c4 },
    { "black", 0xff000000 },
    { "blanchedalmond", 0xffffebcd },
    { "blue", 0xff0000ff },
    { "blueviolet", 0xff8a2be2 },
    { "brown", 0xffa52a2a },
    { "burlywood", 0xffdeb887 },
    { "cadetblue", 0xff5f9ea0 },
    { "chartreuse", 0xff7fff00 },
    { "chocolate", 0xffd2691e },
    { "coral", 0xffff7f50 },
    { "cornflowerblue", 0xff6495ed },
    { "cornsilk", 0xfffff8dc },
    { "crimson", 0xffdc143c },
    { "cyan", 0xff00ffff },
    { "darkblue", 0xff00008b },
    { "darkcyan", 0xff008b8b },
    { "darkgoldenrod", 0xffb8860b },
    { "darkgray", 0xffa9a9a9 },
    { "darkgreen", 0xff006400 },
    { "darkgrey", 0xffa9a9a9 },
    { "darkkhaki", 0xffbdb76b },
    { "darkmagenta", 0xff8b008b },
    { "darkolivegreen", 0xff556b2f },
    { "darkorange", 0xffff8c00 },
    { "darkorchid", 0xff9932cc },
    { "darkred", 0xff8b0000 },
    { "darksalmon", 0xffe9967a },
    { "darkseagreen", 0xff8fbc8f },
    { "darkslateblue", 0xff483d8b },
    { "darkslategray", 0xff2f4f4f },
    { "darkslategrey", 0xff2f4f4f },
    { "darkturquoise", 0xff00ced1 },
    { "darkviolet", 0xff9400d3 },
    { "deeppink", 0xffff1493 },
    { "deepskyblue", 0xff00bfff },
    { "dimgray", 0xff696969 },
    { "dimgrey", 0xff696969 },
    { "dodgerblue", 0xff1e90ff },
    { "firebrick", 0xffb22222 },
    { "floralwhite", 0xfffffaf0 },
    { "forestgreen", 0xff228b22 },
    { "fuchsia", 0xffff00ff },
    { "gainsboro", 0xffdcdcdc },
    { "ghostwhite", 0xfff8f8ff },
    { "gold", 0xffffd700 },
    { "goldenrod", 0xffdaa520 },
    { "gray", 0xff808080 },
    { "green", 0xff008000 },
    { "greenyellow", 0xffadff2f },
    { "grey", 0xff808080 },
    { "honeydew", 0xfff0fff0 },
    { "hotpink", 0xffff69b4 },
    { "indianred", 0xffcd5c5c },
    { "indigo", 0xff4b0082 },
    { "ivory", 0xfffffff0 },
    { "khaki", 0xfff0e68c },
    { "lavender", 0xffe6e6fa },
    { "lavenderblush", 0xfffff0f5 },
    { "lawngreen", 0xff7cfc00 },
    { "lemonchiffon", 0xfffffacd },
    { "lightblue", 0xffadd8e6 },
    { "lightcoral", 0xfff08080 },
    { "lightcyan", 0xffe0ffff },
    { "lightgoldenrodyellow", 0xfffafad2 },
    { "lightgray", 0xffd3d3d3 },
    { "lightgreen", 0xff90ee90 },
    { "lightgrey", 0xffd3d3d3 },
    { "lightpink", 0xffffb6c1 },
    { "lightsalmon", 0xffffa07a },
    { "lightseagreen", 0xff20b2aa },
    { "lightskyblue", 0xff87cefa },
    { "lightslategray", 0xff778899 },
    { "lightslategrey", 0xff778899 },
    { "lightsteelblue", 0xffb0c4de },
    { "lightyellow", 0xffffffe0 },
    { "lime", 0xff00ff00 },
    { "limegreen", 0xff32cd32 },
    { "linen", 0xfffaf0e6 },
    { "magenta", 0xffff00ff },
    { "maroon", 0xff800000 },
    { "mediumaquamarine", 0xff66cdaa },
    { "mediumblue", 0xff0000cd },
    { "mediumorchid", 0xffba55d3 },
    { "mediumpurple", 0xff9370db },
    { "mediumseagreen", 0xff3cb371 },
    { "mediumslateblue", 0xff7b68ee },
    { "mediumspringgreen", 0xff00fa9a },
    { "mediumturquoise", 0xff48d1cc },
    { "mediumvioletred", 0xffc71585 },
    { "midnightblue", 0xff191970 },
    { "mintcream", 0xfff5fffa },
    { "mistyrose", 0xffffe4e1 },
    { "moccasin", 0xffffe4b5 },
    { "navajowhite", 0xffffdead },
    { "navy", 0xff000080 },
    { "oldlace", 0xfffdf5e6 },
    { "olive", 0xff808000 },
    { "olivedrab", 0xff6b8e23 },
    { "orange", 0xffffa500 },
    { "orangered", 0xffff4500 },
    { "orchid", 0xffda70d6 },
    { "palegoldenrod", 0xffeee8aa },
    { "palegreen", 0xff98fb98 },
    { "paleturquoise", 0xffafeeee },
    { "palevioletred", 0xffdb7093 },
    { "papayawhip", 0xffffefd5 },
    { "peachpuff", 0xffffdab9 },
    { "peru", 0xffcd853f },
    { "pink", 0xffffc0cb },
    { "plum", 0xffdda0dd },
    { "powderblue", 0xffb0e0e6 },
    { "purple", 0xff800080 },
    { "red", 0xffff0000 },
    { "rosybrown", 0xffbc8f8f },
    { "royalblue", 0xff4169e1 },
    { "saddlebrown", 0xff8b4513 },
    { "salmon", 0xfffa8072 },
    { "sandybrown", 0xfff4a460 },
    { "seagreen", 0xff2e8b57 },
    { "seashell", 0xfffff5ee },
    { "sienna", 0xffa0522d },
    { "silver", 0xffc0c0c0 },
    { "skyblue", 0xff87ceeb },
    { "slateblue", 0xff6a5acd },
    { "slategray", 0xff708090 },
    { "slategrey", 0xff708090 },
    { "snow", 0xfffffafa },
    { "springgreen", 0xff00ff7f },
    { "steelblue", 0xff4682b4 },
    { "tan", 0xffd2b48c },
    { "teal", 0xff008080 },
    { "thistle", 0xffd8bfd8 },
    { "tomato", 0xffff6347 },
    { "transparent", 0x00000000 },
    { "transparent", 0x00000000 },
    { "turquoise", 0xff40e0d0 },
    { "violet", 0xffee82ee },
    { "wheat", 0xfff5deb3 },
    { "white", 0xffffffff },
    { "whitesmoke", 0xfff5f5f5 },
    { "yellow", 0xffffff00 },
    { "yellowgreen", 0xff9acd32 },
};

// Reads the digits after '#'. Any character that is not an ASCII hex digit, or a digit count other
// than 3, 6, 8, 9 or 12, gives nothing.
std::optional<std::uint32_t> fromHex(QStringView digits)
{
    // Sixty-four bits hold the widest form, twelve digits or 48 bits; longer input may shift
    // digits out, but its count rejects it anyway.
    std::uint64_t value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return std::nullopt;
        value = value << 4 | std::uint64_t(digit);
    }
    // Short channels are widened by repeating their digits; channels of
    // twelve or sixteen bits go through sixteen bits and are rounded to
    // eight, as the toolkit does.
    const auto channels = [value](int bits, int count) {
        // With four channels the top one is alpha, so alpha starts at zero; with three channels
        // the colour is opaque.
        std::uint32_t argb = count == 4 ? 0 : 0xff000000u;
        for (int i = count - 1; i >= 0; --i) {
            // Channel i is counted from the right: for "f80" at 4 bits, i = 2 takes 0xf, i = 1
            // takes 0x8 and i = 0 takes 0x0.
            std::uint32_t channel = std::uint32_t(value >> (bits * i)) & ((1u << bits) - 1);
            if (bits == 4) {
                // Multiplying by 17 repeats the digit: 0xf becomes 0xff (255) and 0x8 becomes 0x88
                // (136), so "#f80" gives 0xffff8800.
                channel *= 17;
            } else if (bits > 8) {
                // A 12-bit channel is first widened to sixteen bits by repeating its top digit:
                // 0xabc becomes 0xabca.
                if (bits == 12)
                    channel = channel << 4 | channel >> 8;
                // Rounds sixteen bits to eight: 0xffff gives (65663 - 256) >> 8 = 255 and 0 gives
                // 128 >> 8 = 0, so both ends map exactly.
                channel = ((channel + 128) - ((channel + 128) >> 8)) >> 8;
            }
            // Channel i lands in byte i, so the leftmost channel becomes red, or alpha when there
            // are four.
            argb |= channel << (8 * i);
        }
        return argb;
    };
    // The digit count alone fixes the layout; eight digits are read with alpha first.
    switch (digits.size()) {
    case 3:
        return channels(4, 3);
    case 6:
        return channels(8, 3);
    case 8:
        return channels(8, 4);
    case 9:
        return channels(12, 3);
    case 12:
        return channels(16, 3);
    default:
        return std::nullopt;
    }
}

} // namespace

// Text that starts with '#' never reaches the name lookup, even when its digits are invalid.
std::optional<std::uint32_t> colorFromText(QStringView text)
{
    if (text.startsWith(u'#'))
        return fromHex(text.mid(1));
    // Holds at most 31 letters plus the terminator; longer text gives nothing, and no table name
    // comes near that length.
    char name[32];
    std::size_t length = 0;
    for (QChar c : text) {
        // Spaces are dropped wherever they stand, so "Alice Blue" finds "aliceblue".
        if (c == u' ')
            continue;
        const char16_t u = c.toLower().unicode();
        // Digits, hyphens and other characters reject the text outright rather than being skipped.
        if (u < u'a' || u > u'z' || length + 1 >= sizeof name)
            return std::nullopt;
        name[length++] = char(u);
    }
    name[length] = 0;
    const auto less
        = [](const NamedColor& entry, const char* key) { return std::strcmp(entry.name, key) < 0; };
    // The binary search with strcmp needs the table sorted in byte order, as its entries are. A
    // key that is not in the table lands on the next entry or on the end, and the comparison below
    // rejects both.
    const auto found = std::lower_bound(std::begin(namedColors), std::end(namedColors), name, less);
    if (found == std::end(namedColors) || std::strcmp(found->name, name) != 0)
        return std::nullopt;
    return found->argb;
}

} // namespace veldra
