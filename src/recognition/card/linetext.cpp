#include "linetext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veldra {

namespace {

// Letters whose small and capital forms differ only in size, and O/0.
constexpr const char* sizeOnly = "xXuUcCvVwWzZo0rR";
// Those whose case the size decides here: r and R differ in shape as well,
// 0 is settled by its word; s and S are shaped alike too.
constexpr const char* caseBySize = "xXuUcCvVwWzZoOsS";
constexpr const char* descenders = "g9yYpP";
// Separators inside a word: the parts on either side are judged apart.
constexpr const char* punctuation = "., -_~";

// A small letter reaches about 0.72 capital heights above the baseline.
constexpr float smallTop = 0.72f;
constexpr float capitalTop = 0.86f;
// Ascenders of an f reach at least this high (t stays lower).
constexpr float fTop = 1.0f;
// A descender goes this far below the baseline.
constexpr float descenderDepth = 0.15f;

bool in(const char* set, char c)
{
    return c != 0 && std::strchr(set, c) != nullptr;
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
        || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool isUpper(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}
// Characters that read as a digit or as a letter depending on their word.
bool ambiguous(char c)
{
    return in("0oOlI1|5sSB8zZ2g9qDQT", c);
}
bool isSmall(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return isLetter(u) && !isUpper(u);
}
bool isVowel(char c)
{
    return in("aeiouyAEIOUY", c);
}

// Letters whose ink reaches the side of their box at one point only (a
// foot, a bar end): set beside each other they stand closer than other
// letters, so the typical gap does not measure their spacing.
bool openRight(const std::string& text)
{
    return text.size() == 1 && in("AKLTVWXYkrvwxy", text[0]);
}
bool openLeft(const std::string& text)
{
    return text.size() == 1 && in("AJTVWXYvwxy", text[0]);
}

bool alphanumeric(const std::string& text)
{
    return !text.empty() && (isDigit(text[0]) || isLetter(static_cast<unsigned char>(text[0])));
}

unsigned char toUpper(unsigned char c)
{
    if ((c >= 'a' && c <= 'z'))
        return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    return c;
}
unsigned char toLower(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z'))
        return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    return c;
}

} // namespace

LineText::LineText(std::vector<LineCharacter> characters)
    : m_characters(std::move(characters))
{ }

std::string LineText::text() const
{
    std::string result;
    for (const LineCharacter& c : m_characters)
        result += c.text;
    return result;
}

void LineText::insertWordSpaces()
{
    insertWordSpaces(0);
}

void LineText::fitDigitCells(float capital)
{
    if (capital <= 0)
        return;
    auto single = [this](size_t i) {
        return m_characters[i].text.size() == 1 ? m_characters[i].text[0] : char(0);
    };
    const size_t n = m_characters.size();
    std::vector<bool> numeral(n, false);
    for (size_t start = 0; start < n;) {
        if (isDigit(single(start)))
            numeral[start] = true;
        if (!in("Il|", single(start))) {
            ++start;
            continue;
        }
        size_t end = start;
        while (end < n && in("Il|", single(end)))
            ++end;
        // What stands on either side of the run of stems: a digit, a blank
        // or the line's end.
        auto edge = [&](size_t i) { return i >= n || m_characters[i].blank(); };
        const bool digitBefore = start > 0 && isDigit(single(start - 1));
        const bool digitAfter = end < n && isDigit(single(end));
        const bool before = digitBefore || start == 0 || edge(start - 1);
        const bool after = digitAfter || edge(end);
        const bool digits = digitBefore || digitAfter;
        if (before && after && (digits || end == start + 1))
            for (size_t i = start; i < end; ++i)
                numeral[i] = true;
        start = end;
    }
    // Between a letter and a number a 1 stands closer to what it belongs
    // to: the l ending a word (Mobil 0171) keeps its margin towards the
    // number, the 1 opening a number (Weg 12) grows towards its digits only.
    auto letter = [&](size_t i) {
        return i < n && !numeral[i] && isLetter(static_cast<unsigned char>(single(i)));
    };
    std::vector<CardRect> ink;
    for (const LineCharacter& c : m_characters)
        ink.push_back(c.box);
    const int cell = int(digitCell * capital);
    for (size_t i = 0; i < n; ++i) {
        CardRect& box = m_characters[i].box;
        if (!numeral[i] || box.width() >= cell)
            continue;
        const int grow = (cell - box.width()) / 2;
        const bool letterLeft = i > 0 && letter(i - 1);
        const bool letterRight = letter(i + 1);
        if (letterLeft && letterRight)
            continue;
        if (letterLeft || letterRight) {
            const int toLetter
                = letterLeft ? ink[i].left - ink[i - 1].right : ink[i + 1].left - ink[i].right;
            const size_t other = letterLeft ? i + 1 : i - 1;
            const bool edge = letterLeft ? i + 1 >= n : i == 0;
            const int toOther = edge ? 0
                : letterLeft         ? ink[other].left - ink[i].right
                                     : ink[i].left - ink[other].right;
            if (edge || toLetter <= toOther)
                continue;
            (letterLeft ? box.right : box.left) += letterLeft ? grow : -grow;
            continue;
        }
        box.left -= grow;
        box.right += grow;
    }
    for (size_t i = 1; i + 1 < m_characters.size(); ++i) {
        const bool digits = numeral[i - 1] && numeral[i + 1]
            && (isDigit(single(i - 1)) || isDigit(single(i + 1)));
        if (m_characters[i].blank() && digits
            && m_characters[i + 1].box.left - m_characters[i - 1].box.right < 0.5f * capital) {
            m_characters.erase(m_characters.begin() + long(i));
            numeral.erase(numeral.begin() + long(i));
            --i;
        }
    }
}

double LineText::pitch() const
{
    std::vector<const LineCharacter*> ink;
    for (const LineCharacter& c : m_characters)
        if (!c.blank())
            ink.push_back(&c);
    if (ink.size() < 6)
        return 0;
    auto centre = [](const LineCharacter* c) { return 0.5 * (c->box.left + c->box.right); };
    std::vector<double> distances;
    for (size_t i = 1; i < ink.size(); ++i)
        distances.push_back(centre(ink[i]) - centre(ink[i - 1]));
    std::vector<double> sorted = distances;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double first = sorted[sorted.size() / 2];
    if (first < 2)
        return 0;
    // Cells a character covers: two glyphs that ran together span two.
    auto cells = [](const LineCharacter* c, double p) {
        return std::max(1L, std::lround(c->box.width() / p));
    };
    auto apart = [&](size_t i, double p) {
        return distances[i - 1] - 0.5 * p * double(cells(ink[i - 1], p) + cells(ink[i], p) - 2);
    };
    double sum = 0;
    long count = 0;
    for (size_t i = 1; i < ink.size(); ++i) {
        const double a = apart(i, first);
        const long k = std::lround(a / first);
        if (k >= 1 && k <= 3) {
            sum += a;
            count += k;
        }
    }
    if (count == 0)
        return 0;
    const double p = sum / double(count);
    // Nearly every neighbour a whole number of cells away, and the distance
    // between neighbours' centres does not grow with their widths (in
    // proportional type the gap between them is what stays the same).
    // Two digits and stems that may be ones prove nothing: most
    // proportional fonts set digits in cells of one width too.
    int fitting = 0;
    std::vector<std::pair<double, double>> widthAndDistance;
    for (size_t i = 1; i < ink.size(); ++i) {
        const double a = apart(i, p);
        const long k = std::max(1L, std::lround(a / p));
        if (std::abs(a - double(k) * p) > 0.18 * p)
            continue;
        ++fitting;
        auto single = [](const LineCharacter* c) { return c->text.size() == 1 ? c->text[0] : 0; };
        const char left = single(ink[i - 1]);
        const char right = single(ink[i]);
        if (k == 1 && left && right && !(isDigit(left) && isDigit(right)) && !in("lI|1", left)
            && !in("lI|1", right))
            widthAndDistance.push_back(
                { 0.5 * (ink[i - 1]->box.width() + ink[i]->box.width()), distances[i - 1] });
    }
    const int pairs = int(ink.size()) - 1;
    if (fitting < 0.85 * pairs || widthAndDistance.size() < 3)
        return 0;
    double meanWidth = 0;
    double meanDistance = 0;
    for (const auto& [w, d] : widthAndDistance) {
        meanWidth += w;
        meanDistance += d;
    }
    meanWidth /= double(widthAndDistance.size());
    meanDistance /= double(widthAndDistance.size());
    double varWidth = 0;
    double covariance = 0;
    for (const auto& [w, d] : widthAndDistance) {
        varWidth += (w - meanWidth) * (w - meanWidth);
        covariance += (w - meanWidth) * (d - meanDistance);
    }
    varWidth /= double(widthAndDistance.size());
    covariance /= double(widthAndDistance.size());
    // Letters of nearly one width leave the slope to chance; they are
    // monospaced when every one of them sits in its cell.
    if (varWidth < 0.06 * 0.06 * p * p)
        return fitting == pairs ? p : 0;
    return covariance / varWidth < 0.4 ? p : 0;
}

void LineText::insertBlankCells(double pitch)
{
    std::vector<LineCharacter> spaced;
    for (const LineCharacter& c : m_characters) {
        if (c.blank())
            continue;
        if (!spaced.empty()) {
            const LineCharacter& previous = spaced.back();
            const double distance
                = 0.5 * (c.box.left + c.box.right - previous.box.left - previous.box.right);
            const double covered = 0.5 * pitch
                * double(std::max(1L, std::lround(previous.box.width() / pitch))
                    + std::max(1L, std::lround(c.box.width() / pitch)) - 2);
            // An empty cell puts two cells between centres; 1.4 keeps the
            // word spaces of proportional type, should such a line pass for
            // monospaced, whose spaces are narrower than a letter.
            if (distance - covered > 1.4 * pitch) {
                LineCharacter blank;
                blank.text = " ";
                blank.box = { previous.box.right + 1, c.box.top, c.box.left - 1, c.box.bottom };
                spaced.push_back(blank);
            }
        }
        spaced.push_back(c);
    }
    m_characters.swap(spaced);
}

void LineText::insertWordSpaces(float capital)
{
    if (capital > 0) {
        if (const double cell = pitch(); cell > 0) {
            insertBlankCells(cell);
            return;
        }
    }
    int tallest = 0;
    for (const LineCharacter& c : m_characters)
        if (!c.blank())
            tallest = std::max(tallest, c.box.height());
    double sum = 0;
    int count = 0;
    std::vector<int> gaps;
    for (size_t i = 1; i < m_characters.size(); ++i) {
        if (m_characters[i].blank() || m_characters[i - 1].blank())
            continue;
        const int gap = m_characters[i].box.left - m_characters[i - 1].box.right;
        if (gap > 0 && gap < tallest) {
            sum += gap;
            ++count;
        }
        gaps.push_back(std::max(0, gap - 1));
    }
    if (gaps.empty())
        return;
    // Against the mean of the open gaps: a blank needs 1.8 times it and a
    // quarter of the line height (very tight lines have tiny averages).
    const int threshold = count ? int(sum / count * 1.8 + 0.5) : tallest;
    // Against the median gap, overlapping pairs counted as touching.
    float typicalThreshold = -1;
    if (capital > 0) {
        std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
        const float typical = float(gaps[gaps.size() / 2]);
        typicalThreshold = std::max(typical + gapOverTypical * capital, wordGap * capital);
    }
    std::vector<LineCharacter> spaced;
    for (size_t i = 0; i < m_characters.size(); ++i) {
        if (i > 0 && !m_characters[i].blank() && !m_characters[i - 1].blank()) {
            const int gap = m_characters[i].box.left - m_characters[i - 1].box.right;
            const bool byMean = count && gap > threshold && gap > 0.25 * tallest;
            // Between letters and digits only: a full stop or a bracket
            // sits alone in a wide cell in monospaced type.
            const bool open = openRight(m_characters[i - 1].text) && openLeft(m_characters[i].text);
            const float pairThreshold
                = open && typicalThreshold > 0 ? wordGap * capital : typicalThreshold;
            const bool byMedian = pairThreshold > 0 && float(gap - 1) > pairThreshold
                && alphanumeric(m_characters[i - 1].text) && alphanumeric(m_characters[i].text);
            if (byMean || byMedian) {
                LineCharacter blank;
                blank.text = " ";
                blank.box = { m_characters[i - 1].box.right + 1, m_characters[i].box.top,
                    m_characters[i].box.left - 1, m_characters[i].box.bottom };
                spaced.push_back(blank);
            }
        }
        spaced.push_back(m_characters[i]);
    }
    m_characters.swap(spaced);
}

void LineText::dropUnmatched()
{
    std::vector<LineCharacter> kept;
    for (const LineCharacter& c : m_characters) {
        if (c.uncertain)
            continue;
        if (c.blank() && (kept.empty() || kept.back().blank()))
            continue;
        kept.push_back(c);
    }
    while (!kept.empty() && kept.back().blank())
        kept.pop_back();
    m_characters.swap(kept);
}

bool LineText::isNoise() const
{
    int alphanumeric = 0;
    int other = 0;
    int unmatched = 0;
    for (const LineCharacter& c : m_characters) {
        if (c.blank())
            continue;
        if (c.uncertain)
            ++unmatched;
        for (char ch : c.text) {
            const auto u = static_cast<unsigned char>(ch);
            if (isDigit(ch) || isLetter(u))
                ++alphanumeric;
            else
                ++other;
        }
    }
    return alphanumeric < 2 || other > alphanumeric || 2 * unmatched > alphanumeric + other;
}

template <typename F> void LineText::forEachWord(F&& f) const
{
    const size_t n = m_characters.size();
    size_t start = 0;
    while (start < n) {
        while (start < n && m_characters[start].blank())
            ++start;
        size_t end = start;
        while (end < n && !m_characters[end].blank())
            ++end;
        if (start < end)
            f(start, end);
        start = end;
    }
}

// An e-mail address has one @, the widest of its characters and one whose
// shape varies most between fonts. When a word with a dot has none, its
// widest character that no template matched is taken for it.
void LineText::restoreAtSigns()
{
    const size_t n = m_characters.size();
    forEachWord([&](size_t start, size_t end) {
        bool dot = false;
        bool at = false;
        std::vector<int> widths;
        for (size_t i = start; i < end; ++i) {
            dot = dot || m_characters[i].text == ".";
            at = at || m_characters[i].text == "@";
            if (m_characters[i].text.size() == 1 && m_characters[i].text != ".")
                widths.push_back(m_characters[i].box.width());
        }
        if (dot && !at && widths.size() >= 4) {
            std::nth_element(
                widths.begin(), widths.begin() + long(widths.size() / 2), widths.end());
            const int median = widths[widths.size() / 2];
            size_t widest = n;
            for (size_t i = start; i < end; ++i) {
                const LineCharacter& c = m_characters[i];
                if (c.uncertain && c.box.width() >= 1.2 * median
                    && (widest == n || c.box.width() > m_characters[widest].box.width()))
                    widest = i;
            }
            if (widest < n) {
                m_characters[widest].text.assign(1, '@');
                m_characters[widest].uncertain = false;
            }
        }
    });
}

// A t touching the i after it is cut as one body (read as b or t) with
// the dot of the i left over as an apostrophe; inside a word that is "ti".
void LineText::joinTouchingTi()
{
    for (size_t i = 1; i + 1 < m_characters.size(); ++i) {
        LineCharacter& before = m_characters[i - 1];
        const std::string& after = m_characters[i + 1].text;
        if (m_characters[i].text == "'" && before.text.size() == 1 && in("bt", before.text[0])
            && after.size() == 1 && isSmall(after[0])) {
            before.text = "ti";
            before.box = before.box.united(m_characters[i].box);
            m_characters.erase(m_characters.begin() + long(i));
        }
    }
}

void LineText::correctContext()
{
    joinTouchingTi();
    restoreAtSigns();
    const size_t n = m_characters.size();
    size_t wordStart = 0;
    while (wordStart < n) {
        auto separates = [this](size_t i) {
            const std::string& t = m_characters[i].text;
            return t.size() == 1 && in(punctuation, t[0]);
        };
        while (wordStart < n && separates(wordStart))
            ++wordStart;
        size_t wordEnd = wordStart;
        while (wordEnd < n && !separates(wordEnd))
            ++wordEnd;
        if (wordStart >= n)
            break;

        int digits = 0;
        int letters = 0;
        int capitals = 0;
        int smalls = 0;
        for (size_t i = wordStart; i < wordEnd; ++i)
            for (char ch : m_characters[i].text) {
                const auto c = static_cast<unsigned char>(ch);
                if (isDigit(ch)) {
                    ++digits;
                } else if (isLetter(c) && !ambiguous(ch)) {
                    ++letters;
                    if (!in(sizeOnly, ch))
                        isUpper(c) ? ++capitals : ++smalls;
                }
            }
        const bool numeric = digits > letters;
        int open = 0;

        for (size_t i = wordStart; i < wordEnd; ++i) {
            LineCharacter& lc = m_characters[i];
            // The templates know t joined to a small letter (ty, tz) but not
            // r: the t's stem rises above the small letters (blur may take
            // the tip of it), an r's does not.
            if (lc.text.size() == 2 && lc.text[0] == 't' && isSmall(lc.text[1]) && lc.text[1] != 't'
                && lc.top < 0.5f * (smallTop + capitalTop))
                lc.text[0] = 'r';
            if (lc.text.size() != 1)
                continue;
            const char ch = lc.text[0];
            const auto c = static_cast<unsigned char>(ch);
            const bool tall = lc.top >= capitalTop;
            const bool descends = lc.depth > descenderDepth;
            const char previous = i > wordStart && m_characters[i - 1].text.size() == 1
                ? m_characters[i - 1].text[0]
                : 0;
            const auto prev = static_cast<unsigned char>(previous);
            const char next = i + 1 < wordEnd && m_characters[i + 1].text.size() == 1
                ? m_characters[i + 1].text[0]
                : 0;
            char result = ch;
            // Brackets reach below the line and are narrow; in a number a
            // stroke read as t, l or 1 that does so is one.
            const bool bracketShape = lc.depth > 0.08f && lc.box.width() < 0.45 * lc.box.height();
            if (numeric && bracketShape && in("tl1I[]()|", ch)) {
                result = open > 0 && i > wordStart ? ')' : '(';
            } else if (numeric && ch == '/' && !descends) {
                result = '7';
            } else if (numeric && ambiguous(ch)) {
                switch (ch) {
                case 'o':
                case 'O':
                case 'D':
                case 'Q':
                    result = '0';
                    break;
                case 'l':
                case 'I':
                case '|':
                    result = '1';
                    break;
                case 's':
                case 'S':
                    result = '5';
                    break;
                case 'B':
                    result = '8';
                    break;
                case 'z':
                case 'Z':
                    result = '2';
                    break;
                case 'g':
                case 'q':
                    result = '9';
                    break;
                case 'T':
                    result = '1';
                    break;
                default:
                    break;
                }
            } else if (!numeric && letters > 0) {
                switch (ch) {
                case '0':
                    result = tall ? 'O' : 'o';
                    break;
                case '5':
                    result = tall ? 'S' : 's';
                    break;
                case '8':
                    result = 'B';
                    break;
                case '3':
                    // A bold S passes for a 3; a word that opens with a lone
                    // 3 before its letters is a name (a house number 3a has
                    // fewer letters).
                    if (i == wordStart && digits == 1 && letters >= 3 && tall
                        && isLetter(static_cast<unsigned char>(next)))
                        result = 'S';
                    break;
                case '9':
                    result = descends ? 'g' : '9';
                    break;
                case '1':
                case 'I':
                case 'l':
                case '|':
                    // A capital I inside a word with small letters is rare; so
                    // is one right after the dot or @ of an address.
                    if ((isLetter(prev) && !isUpper(prev)) || (i > wordStart && smalls > 0)
                        || (i == wordStart && i > 0 && in(".@", m_characters[i - 1].text[0])))
                        result = 'l';
                    // No word starts with an l before a consonant ("lng"):
                    // that stem is a capital I.
                    else if (i == wordStart && isSmall(next) && !isVowel(next) && next != 'l')
                        result = 'I';
                    else if (capitals > 0 && smalls == 0 && wordEnd - wordStart > 1)
                        result = 'I';
                    else if (ch == '1' || ch == '|')
                        result = smalls > 0 ? 'l' : 'I';
                    break;
                default:
                    break;
                }
            }
            // Size decides the case of letters that differ in size only,
            // and of the vowels their accents were composed with.
            if (in(caseBySize, result))
                result = char(tall ? toUpper(static_cast<unsigned char>(result))
                                   : toLower(static_cast<unsigned char>(result)));
            else if (c == 0xF6 || c == 0xFC || c == 0xD6 || c == 0xDC || c == 0xF5 || c == 0xF4
                || c == 0xF3 || c == 0xF2 || c == 0xFB || c == 0xFA || c == 0xF9)
                result = char(tall ? toUpper(c) : toLower(c));
            // A grave i is Italian only; here it is the dot of an i read as
            // a slanted stroke (thin monospaced and condensed type).
            if (c == 0xEC || c == 0xCC)
                result = 'i';
            // A cedilla hangs below the line; without it the letter is a c.
            if ((c == 0xE7 || c == 0xC7) && !descends)
                result = tall ? 'C' : 'c';
            if (in(descenders, result) && isLetter(static_cast<unsigned char>(result))) {
                if (result == 'y' || result == 'Y')
                    result = descends ? 'y' : 'Y';
                else if (result == 'p' || result == 'P')
                    result = descends ? 'p' : 'P';
            }
            if (!numeric && letters > 0) {
                // An h is an n with an ascender; one that stays at the
                // height of the small letters is the n.
                if (result == 'h' && !tall)
                    result = 'n';
                // ... and an n that reaches up to the capitals is the h.
                else if (result == 'n' && tall)
                    result = 'h';
                // An r has no ascender: one whose stem rises to the top of
                // the tallest letters is the f whose hook the vote missed.
                if (result == 'r' && lc.top >= fTop)
                    result = 'f';
                // A capital B right after a small letter is the sharp s
                // (Straße, Weiß).
                if (result == 'B' && isSmall(previous))
                    result = char(0xDF);
                // Outside numbers a q comes before a u; without one it is
                // the g of the same shape.
                if (result == 'q' && next != 'u' && next != 'U')
                    result = 'g';
                // A closing bracket between letters with none opened is the
                // stem of an i.
                if (result == ')' && open == 0 && isLetter(prev)
                    && isLetter(static_cast<unsigned char>(next)))
                    result = 'i';
            }
            if (result == '(')
                ++open;
            else if (result == ')' && open > 0)
                --open;
            lc.text[0] = result;
        }
        wordStart = wordEnd;
    }
    restoreLookAlikeSymbols();
}

// The @ of an address read as a capital O or a zero between small letters,
// and the & of a company name read as a 4 standing alone between words.
void LineText::restoreLookAlikeSymbols()
{
    const size_t n = m_characters.size();
    auto single = [this](size_t i) {
        return m_characters[i].text.size() == 1 ? m_characters[i].text[0] : char(0);
    };
    forEachWord([&](size_t start, size_t end) {
        bool at = false;
        size_t lastDot = n;
        for (size_t i = start; i < end; ++i) {
            at = at || single(i) == '@';
            if (single(i) == '.')
                lastDot = i;
        }
        if (!at && lastDot < n) {
            for (size_t i = start + 1; i + 1 < lastDot; ++i)
                if (in("O0Q", single(i)) && isSmall(single(i - 1)) && isSmall(single(i + 1))) {
                    m_characters[i].text.assign(1, '@');
                    break;
                }
        }
        const bool alone = end == start + 1 && single(start) == '4';
        if (alone && start >= 2 && end + 1 < n
            && isLetter(static_cast<unsigned char>(single(start - 2)))
            && isLetter(static_cast<unsigned char>(single(end + 1))))
            m_characters[start].text.assign(1, '&');
    });
}

} // namespace veldra
