#include "linesegmenter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace veldra {

LineSegmenter::LineSegmenter(const CardLineReader& reader, float capital)
    : m_reader(reader)
    , m_capital(capital)
    , m_thorough(reader.sharpened())
{ }

float LineSegmenter::nominalWidth(const std::string& text)
{
    // Ink widths against the capital height in ordinary sans-serif type.
    static const std::map<char, float> widths { { 'a', 0.64f }, { 'b', 0.68f }, { 'c', 0.59f },
        { 'd', 0.66f }, { 'e', 0.65f }, { 'f', 0.4f }, { 'g', 0.67f }, { 'h', 0.64f },
        { 'i', 0.2f }, { 'j', 0.3f }, { 'k', 0.64f }, { 'l', 0.2f }, { 'm', 1.06f }, { 'n', 0.64f },
        { 'o', 0.68f }, { 'p', 0.66f }, { 'q', 0.66f }, { 'r', 0.42f }, { 's', 0.56f },
        { 't', 0.4f }, { 'u', 0.64f }, { 'v', 0.72f }, { 'w', 1.02f }, { 'x', 0.68f },
        { 'y', 0.72f }, { 'z', 0.6f }, { 'A', 0.96f }, { 'B', 0.75f }, { 'C', 0.84f },
        { 'D', 0.88f }, { 'E', 0.7f }, { 'F', 0.65f }, { 'G', 0.92f }, { 'H', 0.85f },
        { 'I', 0.2f }, { 'J', 0.45f }, { 'K', 0.86f }, { 'L', 0.62f }, { 'M', 1.06f },
        { 'N', 0.87f }, { 'O', 0.95f }, { 'P', 0.74f }, { 'Q', 0.95f }, { 'R', 0.85f },
        { 'S', 0.72f }, { 'T', 0.8f }, { 'U', 0.85f }, { 'V', 0.93f }, { 'W', 1.3f }, { 'X', 0.9f },
        { 'Y', 0.9f }, { 'Z', 0.8f }, { '0', 0.68f }, { '1', 0.45f }, { '2', 0.67f },
        { '3', 0.67f }, { '4', 0.74f }, { '5', 0.65f }, { '6', 0.67f }, { '7', 0.68f },
        { '8', 0.67f }, { '9', 0.67f }, { '@', 1.25f }, { '&', 0.85f }, { '+', 0.7f },
        { '-', 0.4f }, { '/', 0.45f }, { '\\', 0.45f }, { '(', 0.3f }, { ')', 0.3f }, { '[', 0.3f },
        { ']', 0.3f }, { ':', 0.2f }, { '.', 0.2f }, { '\xDF', 0.69f }, { '\xE4', 0.64f },
        { '\xF6', 0.68f }, { '\xFC', 0.64f }, { '\xC4', 0.96f }, { '\xD6', 0.95f },
        { '\xDC', 0.85f } };
    float sum = 0;
    for (char c : text) {
        const auto it = widths.find(c);
        if (it == widths.end())
            return 0;
        sum += it->second;
    }
    // Two letters read as one (rt, ff) overlap a little.
    return text.size() > 1 ? 0.9f * sum : sum;
}

bool LineSegmenter::oddSymbol(const std::string& text)
{
    // Strokes of a broken letter pass for these; on a card they are rare
    // (brackets, slashes and dashes of phone numbers aside).
    return text.size() == 1 && std::strchr("\\|!:;'`[](){}", text[0]) != nullptr;
}

double LineSegmenter::widthExcess(const CardLineReader::Span& span, const Reading& reading) const
{
    static const double tolerance = std::log(widthTolerance);
    const float nominal = nominalWidth(reading.text);
    if (nominal <= 0)
        return 0;
    // The threshold trims about a pixel off the ink's edges.
    const double ratio = double(span.right - span.left + 2) / (m_capital * nominal);
    return std::max(0.0, std::abs(std::log(ratio)) - tolerance);
}

double LineSegmenter::value(
    const CardLineReader::Span& span, int width, const Reading& reading) const
{
    double v = reading.agreement - priorWeight * widthExcess(span, reading);
    if (oddSymbol(reading.text))
        v -= symbolCost;
    // The reader's own cut is right far more often than not.
    const CardRect first = m_reader.pieceBox(span.first);
    if (span.first == span.last && span.left <= first.left && span.right >= first.right)
        v += keepBonus;
    return v * width - charCost * m_capital;
}

std::vector<CardLineReader::Span> LineSegmenter::segment(const Judge& judge) const
{
    return segment(judge, {}, {});
}

std::vector<CardLineReader::Span> LineSegmenter::segment(const Judge& judge,
    const std::vector<const CardGlyph*>& ownGlyphs, const std::vector<Reading>& known) const
{
    using Span = CardLineReader::Span;
    const int pieces = m_reader.pieceCount();
    // Each piece as the reader cut it, and whether its reading is in doubt:
    // nothing or little agrees with it, or it is far too wide or narrow
    // for what it is read as. Only doubtful pieces are cut or joined.
    std::vector<Atom> atoms;
    std::vector<Reading> own(static_cast<size_t>(pieces));
    std::vector<bool> doubtful(size_t(pieces), false);
    for (int p = 0; p < pieces; ++p) {
        const CardRect b = m_reader.pieceBox(p);
        const Span whole { p, p, b.left, b.right };
        CardGlyph made;
        const bool given = ownGlyphs.size() == size_t(pieces);
        if (!given)
            made = m_reader.glyphOf(whole, m_capital);
        const CardGlyph& glyph = given ? *ownGlyphs[size_t(p)] : made;
        const bool marker = glyph.isMarker();
        // Full stops and commas stand alone; an apostrophe on a card is
        // more often the broken-off top of a letter.
        const bool apostrophe = marker && glyph.image.width() == 3 && glyph.image.height() == 2;
        doubtful[size_t(p)] = apostrophe && m_thorough;
        if (!marker) {
            own[size_t(p)] = known.size() == size_t(pieces) ? known[size_t(p)] : judge(glyph);
            const Reading& r = own[size_t(p)];
            doubtful[size_t(p)] = (r.uncertain && (m_thorough || b.height() <= 1.15f * m_capital))
                || (m_thorough
                    && (r.agreement < doubtBelow || widthExcess(whole, r) > 0
                        || oddSymbol(r.text)));
        }
        std::vector<int> cuts;
        if (doubtful[size_t(p)] && b.width() >= cutFrom * m_capital)
            cuts = m_reader.cutColumns(p, m_capital, maxCuts);
        int left = b.left;
        for (int c : cuts) {
            atoms.push_back({ p, left, c - 1, false, false });
            left = c;
        }
        atoms.push_back({ p, left, b.right, marker, marker && !apostrophe });
    }
    const int n = int(atoms.size());
    std::vector<double> best(size_t(n + 1), -std::numeric_limits<double>::infinity());
    std::vector<Span> chosen(size_t(n + 1));
    std::vector<int> from(size_t(n + 1), -1);
    best[0] = 0;
    const int maxAtoms = maxJoined + maxCuts;
    for (int i = 0; i < n; ++i) {
        if (from[size_t(i)] < 0 && i > 0)
            continue;
        const Atom& start = atoms[size_t(i)];
        int width = 0;
        int left = start.left;
        int right = start.right;
        bool doubt = false;
        bool allDoubtful = true;
        for (int j = i; j < n && j - i < maxAtoms; ++j) {
            const Atom& a = atoms[size_t(j)];
            if (j > i) {
                const Atom& prev = atoms[size_t(j - 1)];
                // No character spans a gap or takes in a full stop.
                if (a.fixed || start.fixed || a.left - prev.right - 1 > joinGap * m_capital
                    || a.piece - start.piece >= maxJoined)
                    break;
            }
            left = std::min(left, a.left);
            right = std::max(right, a.right);
            if (right - left + 1 > widest * m_capital && j > i)
                break;
            width += a.right - a.left + 1;
            doubt = doubt || doubtful[size_t(a.piece)];
            allDoubtful = allDoubtful && doubtful[size_t(a.piece)];
            const Span span { start.piece, a.piece, left, right };
            const CardRect first = m_reader.pieceBox(span.first);
            const bool whole
                = span.first == span.last && span.left <= first.left && span.right >= first.right;
            // In a crisp line only pieces nothing agrees with are mended.
            if (!whole && (!doubt || (!m_thorough && !allDoubtful)))
                continue;
            double v = best[size_t(i)];
            if (whole && a.marker) {
                // A marker is taken as it is.
            } else if (whole) {
                v += value(span, width, own[size_t(span.first)]);
            } else {
                const CardGlyph glyph = m_reader.glyphOf(span, m_capital);
                const Reading reading
                    = glyph.isMarker() ? Reading { std::string(), 0.0, false } : judge(glyph);
                // A crisp line's unknown piece mends into letters and digits,
                // not into the strokes and brackets its parts pass for.
                if (!m_thorough && (reading.uncertain || oddSymbol(reading.text)))
                    continue;
                v += value(span, width, reading);
            }
            if (v > best[size_t(j + 1)]) {
                best[size_t(j + 1)] = v;
                chosen[size_t(j + 1)] = span;
                from[size_t(j + 1)] = i;
            }
        }
    }
    std::vector<Span> spans;
    for (int at = n; at > 0 && from[size_t(at)] >= 0; at = from[size_t(at)])
        spans.push_back(chosen[size_t(at)]);
    std::reverse(spans.begin(), spans.end());
    return spans;
}

std::vector<CardGlyph> LineSegmenter::mend(std::vector<CardGlyph> glyphs,
    const std::vector<LineCharacter>& read, const Judge& judge, bool* changed) const
{
    if (changed)
        *changed = false;
    const long unknown = std::count_if(
        read.begin(), read.end(), [](const LineCharacter& c) { return c.uncertain; });
    // A crisp line where much is unrecognised is noise (a face, a logo),
    // not letters that touch.
    const bool fewUnknown = unknown > 0 && 4 * unknown <= long(read.size());
    if (!(m_thorough || fewUnknown) || m_reader.pieceCount() == 0)
        return glyphs;
    // The readings at hand are those of the reader's own pieces, one per
    // glyph but the blanks between words.
    std::vector<const CardGlyph*> own;
    std::vector<Reading> known;
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (!(glyphs[i].image.width() == 1 && glyphs[i].image.height() == 1)) {
            own.push_back(&glyphs[i]);
            if (read.size() == glyphs.size())
                known.push_back({ read[i].text, read[i].agreement, read[i].uncertain });
        }
    const std::vector<CardLineReader::Span> spans = segment(judge, own, known);
    bool same = int(spans.size()) == m_reader.pieceCount();
    for (size_t i = 0; i < spans.size() && same; ++i) {
        const CardRect b = m_reader.pieceBox(int(i));
        same = spans[i].first == int(i) && spans[i].last == int(i) && spans[i].left <= b.left
            && spans[i].right >= b.right;
    }
    if (spans.empty() || same)
        return glyphs;
    if (changed)
        *changed = true;
    return m_reader.glyphs(spans, m_capital);
}

} // namespace veldra
