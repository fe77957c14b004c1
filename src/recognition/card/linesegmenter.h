#pragma once

#include "cardglyph.h"
#include "cardlinereader.h"
#include "linetext.h"

#include <functional>
#include <string>
#include <vector>

namespace veldra {

// Mends the cut of a line with the classifier's help. Where blur was undone
// the threshold both joins letters whose halos still touch and breaks thin
// strokes off a letter; the line's pieces are then an over- and
// under-segmentation at once. Pieces in doubt may be joined with their
// neighbours into one character or cut at the thin places of their ink,
// and dynamic programming picks the sequence of characters the templates
// agree with best, weighed by the width each covers, with a prior on the
// width each character should have. In a crisp line only pieces no
// template agrees with (a tight pair of digits) are mended.
class LineSegmenter
{
public:
    // What the classifier makes of one glyph.
    struct Reading
    {
        std::string text;
        // The winning vote against the number of templates (at most 1).
        double agreement = 0;
        bool uncertain = true;
    };
    using Judge = std::function<Reading(const CardGlyph&)>;

    // reader: holds the line just read; capital: the capital height the
    // line's glyphs are normalised for.
    LineSegmenter(const CardLineReader& reader, float capital);

    // Thorough: every piece in doubt is mended (a sharpened line, where
    // the threshold both joins and breaks letters); otherwise only pieces
    // no template agrees with, and only into letters and digits. Follows
    // the reader's last line unless set.
    void setThorough(bool thorough) { m_thorough = thorough; }
    bool thorough() const { return m_thorough; }

    // The best sequence of spans over the line's pieces.
    std::vector<CardLineReader::Span> segment(const Judge& judge) const;

    // The glyphs of a line as the reader cut it (read: their readings)
    // with the cut mended, in a line that was sharpened or where some
    // character agrees with no template; changed: set when the glyphs
    // differ from those given.
    std::vector<CardGlyph> mend(std::vector<CardGlyph> glyphs,
        const std::vector<LineCharacter>& read, const Judge& judge, bool* changed = nullptr) const;

    // Width a character is expected to have, in capital heights; 0 when
    // the text tells nothing.
    static float nominalWidth(const std::string& text);

    // A symbol the strokes of a broken letter pass for.
    static bool oddSymbol(const std::string& text);

    // Pieces joined into one character at most.
    static constexpr int maxJoined = 3;
    // Cuts tried inside one piece at most.
    static constexpr int maxCuts = 2;
    // A piece is in doubt when the templates agree with it less than this.
    static constexpr double doubtBelow = 0.3;
    // Widths within this factor of the nominal one cost nothing; beyond,
    // each unit of log ratio costs priorWeight of agreement.
    static constexpr double widthTolerance = 1.5;
    static constexpr double priorWeight = 0.3;
    // Agreement added to a piece kept as the reader cut it, and taken off
    // an odd symbol.
    static constexpr double keepBonus = 0.1;
    static constexpr double symbolCost = 0.25;
    // Cost of one more character, in agreement times capital heights: a
    // letter is cut in two only when both halves agree clearly better.
    static constexpr double charCost = 0.3;
    // Pieces at least this wide (in capital heights) may be cut; pieces
    // closer than joinGap may be joined into a character at most widest.
    static constexpr double cutFrom = 0.5;
    static constexpr double joinGap = 0.15;
    static constexpr double widest = 1.6;

private:
    struct Atom
    {
        int piece = 0;
        int left = 0;
        int right = 0;
        bool marker = false;
        // A marker that is never part of a character.
        bool fixed = false;
    };
    // ownGlyphs, known: the glyphs and readings of the pieces as the
    // reader cut them, when they are at hand (else they are made).
    std::vector<CardLineReader::Span> segment(const Judge& judge,
        const std::vector<const CardGlyph*>& ownGlyphs, const std::vector<Reading>& known) const;
    double widthExcess(const CardLineReader::Span& span, const Reading& reading) const;
    double value(const CardLineReader::Span& span, int width, const Reading& reading) const;
    const CardLineReader& m_reader;
    float m_capital;
    bool m_thorough = false;
};

} // namespace veldra
