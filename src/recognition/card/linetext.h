#pragma once

#include "cardrect.h"
#include "recognisertables.h"

#include <string>
#include <vector>

namespace veldra {

// One recognised piece of a line: the text of a character (one or two
// Latin-1 characters, or a blank) with its box and its ink extent relative
// to the line (see CardGlyph).
struct LineCharacter
{
    std::string text;
    CardRect box;
    float top = 0;
    float depth = 0;
    // No template agreed with the character (the vote fell back).
    bool uncertain = false;
    // The winning vote against the number of templates.
    double agreement = 0;
    bool blank() const { return text == " "; }
};

// Turns the recognised characters of a line into its text: blanks at wide
// gaps, then context corrections of letter case and of look-alike letters
// and digits. Strings and boxes stay aligned throughout.
class LineText
{
public:
    explicit LineText(std::vector<LineCharacter> characters);

    // Digits sit in cells of equal width: a narrow one (a 1, often read as I
    // or l) has wide margins that are no word gap. Its box is widened to the
    // whole cell (0.65 capitals), and a blank the cutting put between such
    // characters closer than half a capital goes. A stem read as I or l
    // counts as a digit in a run of stems and digits that holds a digit and
    // touches no letter, or alone between blanks.
    void fitDigitCells(float capital);
    static constexpr float digitCell = 0.65f;
    // Inserts a blank before every character whose gap to its predecessor
    // exceeds truncate(1.8 x average gap + 0.5) and a quarter of the tallest
    // box; gaps are averaged over those between 0 and the tallest box height.
    void insertWordSpaces();
    // With the line's capital height, a gap also gets a blank when it
    // exceeds the typical (median) gap between neighbouring letters by
    // gapOverTypical capitals, and wordGap capitals at least: kerned pairs
    // (A and T, V and A) whose boxes overlap pull the mean of the open gaps
    // up but the median down, so tight capitals keep their word spaces.
    void insertWordSpaces(float capital);
    static constexpr float wordGap = 0.28f;
    static constexpr float gapOverTypical = 0.2f;
    // The cell width of a monospaced line, 0 when the characters do not sit
    // on cells of one width. The line counts as monospaced when nearly all
    // neighbours stand a whole number of cells apart, narrow letters and
    // punctuation included (in proportional type those stand closer).
    double pitch() const;
    void correctContext();
    // Leaves out the characters no template agreed with; a blank they leave
    // doubled or at an end goes too.
    void dropUnmatched();
    // A line that reads as noise: no two letters or digits, mostly
    // punctuation, or mostly unmatched characters.
    bool isNoise() const;

    const std::vector<LineCharacter>& characters() const { return m_characters; }
    std::string text() const;

private:
    // Calls f(start, end) for each run of characters between blanks.
    template <typename F> void forEachWord(F&& f) const;
    void restoreAtSigns();
    void restoreLookAlikeSymbols();
    void joinTouchingTi();
    // Blanks where a cell of a monospaced line stays empty; the ink gaps
    // say nothing there.
    void insertBlankCells(double pitch);

    std::vector<LineCharacter> m_characters;
};

} // namespace veldra
