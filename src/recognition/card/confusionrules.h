#pragma once

#include "cardimage.h"

#include <cstdint>

namespace veldra {

// Hand-made tests that tell apart classes the template vote confuses
// (b and h, c and G, I and l and T ...), probing a 48 x 48 character image
// in the band 4 to 43. A pixel is dark below grey 114.
class ConfusionRules
{
public:
    explicit ConfusionRules(const CardImage& image);

    // The class the rules give for a voted class; other classes unchanged.
    // groups: one bit per rule, in the order of the table (a/u, b/h, B/ß/8,
    // round letters, e/s/5/6, E/F, f/r/t, g/9, I/l/T/7, J, k/x, K, n/rt,
    // P/R, Q/@/Ø, &, brackets, letter pairs f/t), and one more that holds
    // in every type family: an o open on the right is a c (or an e), and a t
    // that bends right above its cross-bar is an f, a b whose bowl does
    // not close at the bottom an h, an fi whose middle closes at the bottom
    // the round letter, an F round a counter a P, a c round an eye an e.
    int apply(int cls, uint32_t groups = allGroups) const;

    static constexpr uint32_t allGroups = (1u << 19) - 1;
    // The rules that hold in serif, monospaced and condensed type as well.
    static constexpr uint32_t familyGroups = 1u << 18;

    // A stem whose ink fades to a neck below its top: the dot of an i that
    // blur joined to the stem (the vote reads it as l, I or 1).
    bool dottedStem() const;
    // Pixels of paper between the rows that ink encloses (the counter of a
    // P's bowl, the eye of an e), in the band 4 to 43.
    int counterPixels(int firstRow, int lastRow) const;

    bool darkInRowFromLeft(int y, int xmax) const;
    bool darkInRowFromRight(int y, int xmin) const;
    bool darkInColumnFromTop(int x, int ymax) const;
    bool darkInColumnFromBottom(int x, int ymin) const;
    int leftAny(int xlim, int r1, int r2, int r3) const;
    int leftAll(int xlim, int r1, int r2, int r3) const;
    int rightAny(int xmin, int r1, int r2, int r3) const;
    int rightAll(int xmin, int r1, int r2, int r3) const;

private:
    bool dark(int x, int y) const { return greyAt(x, y) < 114; }
    int greyAt(int x, int y) const;
    // First and last dark pixel of a row between the columns; -1 if none.
    int firstDark(int y, int xmin, int xmax) const;
    int lastDark(int y, int xmin, int xmax) const;
    bool archBendsRight(int lastRow) const;
    // Ink in the middle columns near the bottom: a bowl, not two stems.
    bool bowlClosedBelow() const;
    bool hookAboveBar(int stemLeft) const;
    // Length of the run of dark pixels that starts at the first dark pixel
    // met from the left (or right) side of the row.
    int runWidth(int y, bool fromLeft) const;
    int rulePairs(int cls) const;
    int crossBarRow() const;

    int ruleAU() const;
    int ruleBH() const;
    int ruleB8() const;
    int ruleRound() const;
    int ruleE5() const;
    int ruleEF() const;
    // f or t by the arch above the cross-bar; cls when there is no bar.
    int ruleFT(int cls) const;
    int ruleFRT() const;
    int ruleG9() const;
    int ruleStem() const;
    int ruleJ() const;
    int ruleKX(int k) const;
    int ruleN() const;
    int rulePR() const;
    int ruleQ() const;
    int ruleAmpersand() const;
    int ruleBrackets() const;

    const CardImage& m_image;
};

} // namespace veldra
