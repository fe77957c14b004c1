#include "confusionrules.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace veldra {

namespace {

// Class indices of the labels the rules name.
enum Class {
    a = 0,
    b = 2,
    B = 3,
    c = 4,
    d = 5,
    D = 6,
    e = 7,
    E = 8,
    f = 9,
    F = 10,
    g = 11,
    G = 12,
    h = 13,
    I = 15,
    J = 16,
    k = 17,
    K = 18,
    l = 19,
    n = 23,
    o = 25,
    p = 26,
    P = 27,
    Q = 29,
    r = 30,
    R = 31,
    s = 32,
    t = 33,
    T = 34,
    u = 35,
    x = 38,
    sharpS = 42,
    one = 43,
    three = 45,
    four = 46,
    five = 47,
    six = 48,
    seven = 49,
    eight = 50,
    nine = 51,
    zero = 52,
    at = 57,
    slash = 58,
    ampersand = 60,
    open = 61,
    close = 62,
    openSquare = 63,
    closeSquare = 64,
    rt = 65,
    ft = 66,
    rf = 68,
    tt = 70,
    oslash = 77,
    fi = 78
};

} // namespace

ConfusionRules::ConfusionRules(const CardImage& image)
    : m_image(image)
{ }

int ConfusionRules::greyAt(int px, int py) const
{
    if (px < 0 || py < 0 || px >= m_image.width() || py >= m_image.height())
        return 255;
    return m_image.grey(px, py);
}

bool ConfusionRules::darkInRowFromLeft(int y, int xmax) const
{
    for (int px = 4; px <= xmax; ++px)
        if (dark(px, y))
            return true;
    return false;
}

bool ConfusionRules::darkInRowFromRight(int y, int xmin) const
{
    for (int px = xmin; px <= 43; ++px)
        if (dark(px, y))
            return true;
    return false;
}

bool ConfusionRules::darkInColumnFromTop(int px, int ymax) const
{
    for (int py = 4; py <= ymax; ++py)
        if (dark(px, py))
            return true;
    return false;
}

bool ConfusionRules::darkInColumnFromBottom(int px, int ymin) const
{
    for (int py = ymin; py <= 43; ++py)
        if (dark(px, py))
            return true;
    return false;
}

int ConfusionRules::leftAny(int xlim, int r1, int r2, int r3) const
{
    for (int px = 0; px < xlim; ++px)
        if (dark(px, r1) || dark(px, r2) || dark(px, r3))
            return px;
    return 0;
}

int ConfusionRules::leftAll(int xlim, int r1, int r2, int r3) const
{
    for (int px = 0; px < xlim; ++px)
        if (dark(px, r1) && dark(px, r2) && dark(px, r3))
            return px;
    return 0;
}

int ConfusionRules::rightAny(int xmin, int r1, int r2, int r3) const
{
    for (int px = 43; px >= xmin; --px)
        if (dark(px, r1) || dark(px, r2) || dark(px, r3))
            return px;
    return 47;
}

int ConfusionRules::rightAll(int xmin, int r1, int r2, int r3) const
{
    for (int px = 43; px >= xmin; --px)
        if (dark(px, r1) && dark(px, r2) && dark(px, r3))
            return px;
    return 47;
}

bool ConfusionRules::dottedStem() const
{
    // The darkest pixel of each row of the band.
    int ink[48];
    for (int py = 4; py <= 43; ++py) {
        ink[py] = 255;
        for (int px = 4; px <= 43; ++px)
            ink[py] = std::min(ink[py], greyAt(px, py));
    }
    // An i's dot and the gap below it take the upper fifth to third of the
    // glyph; the lower half is all stem, dark down to the foot.
    int neck = 9;
    for (int py = 10; py <= 17; ++py)
        if (ink[py] > ink[neck])
            neck = py;
    int dot = 255;
    for (int py = 4; py < neck; ++py)
        dot = std::min(dot, ink[py]);
    int stem = 0;
    for (int py = 22; py <= 40; ++py)
        stem = std::max(stem, ink[py]);
    if (dot >= 114 || stem >= 114 || ink[neck] - std::max(dot, stem) < 35)
        return false;
    // A dot is a few rows tall and the gap under it more than a row; a
    // stem that blur lightened in one place is dark far above it.
    const int middle = (ink[neck] + std::max(dot, stem)) / 2;
    int dotRows = 0;
    int neckRows = 0;
    for (int py = 4; py <= neck + 4; ++py) {
        if (py < neck && ink[py] < middle)
            ++dotRows;
        if (ink[py] >= middle)
            ++neckRows;
    }
    return dotRows >= 2 && dotRows <= 8 && neckRows >= 2;
}

int ConfusionRules::apply(int cls, uint32_t groups) const
{
    const auto enabled = [groups](int group) { return (groups >> group) & 1u; };
    switch (cls) {
    case a:
    case u:
        return enabled(0) ? ruleAU() : cls;
    case b:
    case h:
        // In every family a b closes its bowl at the bottom; serifs at the
        // foot of an h may reach where a b's bowl is, so the reverse holds
        // only for the sans-serif glyphs.
        if (!enabled(1) && enabled(18))
            return cls == b ? ruleBH() : cls;
        return enabled(1) ? ruleBH() : cls;
    case B:
    case sharpS:
    case eight:
        return enabled(2) ? ruleB8() : cls;
    case o:
    case zero:
        if (!enabled(3) && enabled(18)) {
            const int round = ruleRound();
            return round == c || round == e || round == p ? round : cls;
        }
        [[fallthrough]];
    case c:
    case D:
    case G:
        // A c encloses no paper; an e encloses its eye, in the upper half.
        if (cls == c && !enabled(3) && enabled(18))
            return counterPixels(4, 28) >= 4 && counterPixels(32, 43) == 0 ? e : cls;
        return enabled(3) ? ruleRound() : cls;
    case e:
    case s:
    case five:
    case six:
        return enabled(4) ? ruleE5() : cls;
    case E:
    case F:
        // An F encloses no paper; a P's bowl closes round its counter (a
        // serif F's arms may reach as far down the right side).
        if (cls == F && !enabled(5) && enabled(18))
            return counterPixels(4, 30) >= 4 ? P : cls;
        return enabled(5) ? ruleEF() : cls;
    case f:
    case t:
        if (!enabled(6) && enabled(18))
            return cls == t ? ruleFT(cls) : cls;
        [[fallthrough]];
    case r:
        return enabled(6) ? ruleFRT() : cls;
    case one:
        return enabled(6) && crossBarRow() >= 6 ? t : cls;
    case g:
    case nine:
        return enabled(7) ? ruleG9() : cls;
    case I:
    case l:
    case T:
    case seven:
        return enabled(8) ? ruleStem() : cls;
    case J:
        return enabled(9) ? ruleJ() : cls;
    case k:
    case x:
        return enabled(10) ? ruleKX(k) : cls;
    case K:
        return enabled(11) ? ruleKX(K) : cls;
    case n:
    case rt:
        if (!enabled(12))
            return cls;
        if (const int result = ruleN(); result != rt || !enabled(17))
            return result;
        return rulePairs(rt);
    case ft:
    case rf:
    case tt:
        return enabled(17) ? rulePairs(cls) : cls;
    case P:
    case R:
        return enabled(13) ? rulePR() : cls;
    case Q:
    case at:
    case oslash:
        return enabled(14) ? ruleQ() : cls;
    case fi:
        // The pair stands on two stems with paper between their feet; a
        // round letter (O, Q, Ø, @) closes its bowl there.
        if (!bowlClosedBelow() || !(enabled(14) || enabled(18)))
            return cls;
        return enabled(14) ? ruleQ() : oslash;
    case ampersand:
        return enabled(15) ? ruleAmpersand() : cls;
    case open:
    case close:
    case openSquare:
    case closeSquare:
        return enabled(16) ? ruleBrackets() : cls;
    default:
        return cls;
    }
}

int ConfusionRules::ruleAU() const
{
    if (!darkInColumnFromTop(24, 24))
        return u;
    if (!darkInColumnFromTop(24, 10))
        return d;
    for (int row = 30; row <= 40; row += 2)
        if (!darkInRowFromRight(row, 18))
            return e;
    return a;
}

int ConfusionRules::ruleBH() const
{
    return darkInColumnFromBottom(24, 37) ? b : h;
}

int ConfusionRules::ruleB8() const
{
    if (leftAll(24, 30, 32, 34) == 0)
        return three;
    const int p = leftAll(24, 19, 21, 23);
    const int q = leftAny(24, 30, 32, 34);
    if (leftAny(24, 41, 43, 43) - q > 2 || p - q > 1)
        return eight;
    if (leftAny(24, 4, 4, 6) - leftAny(24, 14, 16, 16) < 4)
        return B;
    return sharpS;
}

int ConfusionRules::ruleRound() const
{
    bool closed = true;
    for (int row = 15; row <= 33; row += 3)
        closed = closed && darkInRowFromRight(row, 25);
    if (closed) {
        const int left1 = leftAll(24, 7, 8, 9);
        const int left2 = leftAll(24, 22, 23, 24);
        const int left3 = leftAll(24, 39, 40, 41);
        if (left1 <= left2 || left3 <= left2)
            return D;
        return leftAny(20, 21, 23, 25) <= 9 ? o : zero;
    }
    // A bowl closed on the right above a stem that goes on down alone on
    // the left: a p.
    bool bowl = true;
    for (int row = 10; row <= 20 && bowl; row += 2)
        bowl = darkInRowFromRight(row, 25);
    bool stemAlone = bowl;
    for (int row = 38; row <= 41 && stemAlone; ++row)
        stemAlone = !darkInRowFromRight(row, 25) && darkInRowFromLeft(row, 20);
    if (stemAlone)
        return p;
    // The opening of a c faces right around the middle; that of an e whose
    // eye blur has filled lies below its bar, in the lower half, with the
    // e's foot below it.
    int openTop = -1;
    int openBottom = -1;
    for (int row = 6; row <= 41; ++row)
        if (!darkInRowFromRight(row, 25)) {
            openTop = openTop < 0 ? row : openTop;
            openBottom = row;
        }
    if (openTop >= 0 && openTop + openBottom >= 51 && openBottom <= 38)
        return e;
    for (int px = 24; px <= 27; ++px)
        for (int py = 21; py <= 29; ++py)
            if (greyAt(px, py) < 80)
                return G;
    auto rightmost = [this](int row) {
        for (int px = 47; px >= 31; --px)
            if (greyAt(px, row) < 80)
                return px;
        return 47;
    };
    const int upper = rightmost(27);
    const int lower = rightmost(39);
    if ((upper < 47 || lower < 47) && std::abs(upper - lower) < 2)
        return G;
    return c;
}

int ConfusionRules::ruleE5() const
{
    bool closedLeft = true;
    for (int row = 26; row <= 36; row += 2)
        closedLeft = closedLeft && darkInRowFromLeft(row, 18);
    if (closedLeft) {
        bool top = true;
        for (int row = 12; row <= 20; row += 2)
            top = top && darkInRowFromRight(row, 30);
        if (top)
            return e;
        for (int row = 28; row <= 34; row += 2)
            if (!darkInRowFromRight(row, 24))
                return E;
        return six;
    }
    bool smooth = true;
    int previous = leftAny(40, 17, 0, 0);
    for (int row = 19; row <= 27; row += 2) {
        const int edge = leftAny(40, row, 0, 0);
        smooth = smooth && edge - previous < 6;
        previous = edge;
    }
    if (smooth)
        return s;
    const int m1 = leftAny(35, 5, 6, 6);
    const int m2 = leftAll(35, 13, 14, 15);
    if (m1 - m2 < 1)
        return five;
    if (leftAll(35, 21, 22, 22) - m2 < 1)
        return five;
    return s;
}

int ConfusionRules::ruleEF() const
{
    if (darkInRowFromRight(15, 30) && darkInRowFromRight(17, 30) && darkInRowFromRight(19, 30))
        return P;
    return darkInColumnFromBottom(28, 40) ? E : F;
}

int ConfusionRules::ruleFT(int cls) const
{
    const int left1 = leftAny(35, 4, 6, 8);
    int stem = 0;
    for (int px = 4; px < 35 && stem == 0; ++px)
        for (int row : { 14, 16, 18, 20 })
            if (greyAt(px, row) < 80) {
                stem = px;
                break;
            }
    const int left3 = leftAny(35, 28, 30, 32);
    // A cross-bar reaching left of the stem above and below it.
    if (left1 - stem >= 1 && left3 - stem >= 1)
        return hookAboveBar(left3) ? f : t;
    return cls;
}

int ConfusionRules::ruleFRT() const
{
    if (const int ft = ruleFT(-1); ft >= 0)
        return ft;
    const int top = leftAny(35, 5, 6, 7);
    const int middle = leftAny(35, 20, 22, 24);
    const int bottom = leftAny(35, 40, 41, 42);
    if (top > middle + 2 && bottom > middle + 2)
        return c;
    // E and F have a middle arm; a serif r's foot reaches as far out, but
    // only at the bottom.
    bool arm = false;
    for (int y = 18; y <= 32 && !arm; ++y)
        arm = dark(29, y);
    if (arm)
        return darkInColumnFromBottom(29, 35) ? E : F;
    return rightAny(16, 4, 6, 8) - rightAll(16, 12, 16, 20) < 3 ? l : r;
}

int ConfusionRules::firstDark(int y, int xmin, int xmax) const
{
    for (int px = xmin; px <= xmax; ++px)
        if (dark(px, y))
            return px;
    return -1;
}

int ConfusionRules::lastDark(int y, int xmin, int xmax) const
{
    for (int px = xmax; px >= xmin; --px)
        if (dark(px, y))
            return px;
    return -1;
}

// The f's arch bends right at its top; the t's stem ends there, and its
// foot bends right instead. Blur and noise move a stem's edge by a pixel,
// so the arch must reach well past the stem and past any foot. Looks at
// the rightmost letter, from the top row down to lastRow.
bool ConfusionRules::archBendsRight(int lastRow) const
{
    const int stemRight = rightAny(16, 30, 32, 34);
    if (stemRight == 47)
        return false;
    int hook = -1;
    for (int y = 4; y <= lastRow; ++y)
        hook = std::max(hook, lastDark(y, 16, 43) - stemRight);
    const int bottom = rightAny(16, 39, 41, 43);
    const int foot = bottom == 47 ? 0 : bottom - stemRight;
    return hook >= 4 && hook >= foot + 2;
}

bool ConfusionRules::hookAboveBar(int stemLeft) const
{
    // The cross-bar: the first row that reaches left of the stem.
    int bar = -1;
    for (int y = 4; y <= 30 && bar < 0; ++y) {
        const int left = firstDark(y, 0, 43);
        if (left >= 0 && left < stemLeft - 1)
            bar = y;
    }
    return bar > 5 && archBendsRight(bar - 2);
}

// The first row of a bar across the upper half that reaches well out on
// both sides of the stem (a t's), -1 when there is none. The flag of a one
// reaches out to the left only.
int ConfusionRules::crossBarRow() const
{
    int stemLeft = 47;
    int stemRight = -1;
    for (int y : { 28, 30, 32 }) {
        if (const int left = firstDark(y, 0, 43); left >= 0) {
            stemLeft = std::min(stemLeft, left);
            stemRight = std::max(stemRight, lastDark(y, 0, 43));
        }
    }
    if (stemRight < 0)
        return -1;
    for (int y = 4; y <= 22; ++y) {
        const int left = firstDark(y, 0, 43);
        if (left >= 0 && stemLeft - left >= 4 && lastDark(y, 0, 43) - stemRight >= 4)
            return y;
    }
    return -1;
}

int ConfusionRules::runWidth(int y, bool fromLeft) const
{
    int width = 0;
    for (int i = 0; i <= 47; ++i) {
        const int px = fromLeft ? i : 47 - i;
        if (dark(px, y))
            ++width;
        else if (width > 0)
            break;
    }
    return width;
}

// Two letters cut as one: an f differs from a t by its arch at the top.
// The first letter of ft and tt reaches the top; its top is as wide as its
// stem unless it bends. Of rt and rf only the second letter reaches the
// top.
int ConfusionRules::rulePairs(int cls) const
{
    if (cls == ft || cls == tt) {
        int stem = 47;
        for (int y : { 30, 32, 34 })
            if (const int w = runWidth(y, true); w > 0)
                stem = std::min(stem, w);
        int top = 0;
        for (int y = 4; y <= 7; ++y)
            top = std::max(top, runWidth(y, true));
        if (stem == 47)
            return cls;
        return top >= stem + 4 ? ft : tt;
    }
    return archBendsRight(7) ? rf : rt;
}

int ConfusionRules::ruleG9() const
{
    for (int row = 20; row <= 32; row += 2)
        if (!darkInRowFromRight(row, 24))
            return g;
    for (int row = 10; row <= 20; row += 2)
        if (!darkInRowFromLeft(row, 20))
            return a;
    auto zeroIfNone = [](int v) { return v == 47 ? 0 : v; };
    const int p = zeroIfNone(rightAll(20, 6, 8, 10));
    const int q = zeroIfNone(rightAll(20, 18, 20, 22));
    const int rr = zeroIfNone(rightAll(20, 27, 29, 31));
    if (p < q || (p == q && q > rr))
        return nine;
    return g;
}

int ConfusionRules::ruleStem() const
{
    // A stem that rises well above a cross-bar: t or f (the bars of T and
    // 7 are at the top).
    if (crossBarRow() >= 8)
        return hookAboveBar(leftAny(35, 28, 30, 32)) ? f : t;
    if (!darkInColumnFromTop(14, 11)) {
        const int upper = leftAny(43, 16, 17, 18);
        const int lower = leftAny(43, 35, 36, 37);
        if (upper - lower >= 6 && upper >= 1 && lower >= 1)
            return slash;
        const int cl = leftAny(30, 17, 19, 21);
        const int dl = leftAny(30, 30, 32, 36);
        const int er = rightAny(15, 17, 19, 21);
        const int gr = rightAny(15, 30, 32, 36);
        // A bar reaches out at least two pixels on both sides; a one-pixel
        // bulge is blur or noise on the stem of an l.
        if (cl >= dl - 1 || er <= gr + 1) {
            const int h1 = rightAny(16, 5, 6, 7) - rightAny(16, 20, 22, 24);
            const int h2 = rightAny(16, 40, 41, 42) - rightAny(16, 20, 22, 24);
            if (h1 >= 2 && h2 >= 2)
                return open;
            if (h1 < 4 || h2 >= 3)
                return l;
            if (h2 > -3)
                return r;
            return l;
        }
        return rightAny(16, 5, 7, 9) > gr ? f : t;
    }
    auto firstDark = [this](int row) {
        for (int px = 0; px <= 43; ++px)
            if (greyAt(px, row) < 80)
                return px;
        return -1;
    };
    const int upper = std::max(0, firstDark(18));
    const int lower = firstDark(35);
    if (lower < 0)
        return upper < 4 ? T : seven;
    return upper - lower < 4 ? T : seven;
}

int ConfusionRules::ruleJ() const
{
    const int v = leftAny(40, 21, 23, 25) + 3;
    if (leftAll(40, 12, 14, 16) <= v)
        return J;
    return leftAll(40, 30, 32, 34) > v ? three : J;
}

int ConfusionRules::ruleKX(int kClass) const
{
    const int v = leftAll(30, 21, 22, 23);
    if (leftAll(30, 8, 10, 12) >= v)
        return kClass;
    return leftAll(30, 36, 38, 40) < v ? x : kClass;
}

int ConfusionRules::ruleN() const
{
    int counted = 0;
    for (int row = 3; row <= 19; ++row) {
        int first = -1;
        for (int px = 0; px < m_image.width(); ++px)
            if (greyAt(px, row) < 80) {
                first = px;
                break;
            }
        if (first >= 0 && first < 25)
            return n;
        if (++counted > 3)
            return rt;
    }
    return n;
}

int ConfusionRules::rulePR() const
{
    if (!(darkInRowFromRight(15, 30) && darkInRowFromRight(17, 30) && darkInRowFromRight(19, 30)))
        return F;
    if (!darkInColumnFromTop(20, 12))
        return K;
    // The R's leg reaches out to the right of its bowl at the foot; a P's
    // foot (a serif, a blurred stem end) stays near its stem.
    int left = 47;
    int right = -1;
    for (int y = 4; y <= 43; ++y)
        if (const int first = firstDark(y, 0, 47); first >= 0) {
            left = std::min(left, first);
            right = std::max(right, lastDark(y, 0, 47));
        }
    int foot = -1;
    for (int y = 40; y <= 43; ++y)
        foot = std::max(foot, lastDark(y, 0, 47));
    return right > left && 4 * (foot - left) >= 3 * (right - left) ? R : P;
}

int ConfusionRules::counterPixels(int firstRow, int lastRow) const
{
    // Paper reached from the canvas' edge without crossing ink; a counter
    // is paper that is not reached.
    constexpr int side = 48;
    std::vector<char> reached(size_t(side * side), 0);
    std::vector<int> stack;
    for (int i = 0; i < side; ++i)
        for (const int at : { i, (side - 1) * side + i, i * side, i * side + side - 1 })
            stack.push_back(at);
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        const int x = at % side;
        const int y = at / side;
        if (reached[size_t(at)] || dark(x, y))
            continue;
        reached[size_t(at)] = 1;
        if (x > 0)
            stack.push_back(at - 1);
        if (x + 1 < side)
            stack.push_back(at + 1);
        if (y > 0)
            stack.push_back(at - side);
        if (y + 1 < side)
            stack.push_back(at + side);
    }
    int unreached = 0;
    for (int y = firstRow; y <= lastRow; ++y)
        for (int x = 4; x <= 43; ++x)
            unreached += !reached[size_t(y * side + x)] && !dark(x, y);
    return unreached;
}

bool ConfusionRules::bowlClosedBelow() const
{
    for (int px = 22; px <= 26; px += 2)
        if (!darkInColumnFromBottom(px, 36))
            return false;
    return true;
}

int ConfusionRules::ruleQ() const
{
    for (int row = 9; row <= 19; row += 2)
        if (!darkInRowFromLeft(row, 24))
            return a;
    bool centre = false;
    for (int px = 19; px <= 27 && !centre; ++px)
        for (int py = 19; py <= 27 && !centre; ++py)
            centre = greyAt(px, py) < 80;
    if (!centre)
        return rightAny(24, 38, 40, 42) < rightAny(24, 28, 30, 32) ? o : Q;
    CardImage edges = m_image;
    edges.applyEdgeMap(15);
    int runs = 0;
    for (int row : { 19, 23, 27 }) {
        bool inside = false;
        for (int px = 4; px <= 43; ++px) {
            const bool bright
                = row < edges.height() && px < edges.width() && edges.grey(px, row) >= 81;
            if (bright && !inside)
                ++runs;
            inside = bright;
        }
    }
    if (float(runs) / 3.0f < 5.5f)
        return e;
    int previous = rightAny(24, 24, 0, 0);
    for (int row = 26; row <= 38; row += 2) {
        const int edge = rightAny(24, row, 0, 0);
        if (edge - previous >= 2)
            return at;
        previous = edge;
    }
    return oslash;
}

int ConfusionRules::ruleAmpersand() const
{
    if (leftAll(40, 32, 34, 36) > 20)
        return s;
    const int v = rightAll(10, 11, 13, 15);
    if (v > 30 || v - leftAll(40, 11, 13, 15) > 6)
        return ampersand;
    for (int y = 42; y >= 30; --y)
        if (greyAt(14, y + 1) < 110 && greyAt(18, y) < 110 && greyAt(22, y) < 110
            && greyAt(26, y) < 110 && greyAt(30, y) < 110 && greyAt(34, y + 1) < 110)
            return four;
    return six;
}

int ConfusionRules::ruleBrackets() const
{
    const int la = leftAny(35, 5, 6, 7);
    const int lm = std::min(leftAny(35, 21, 22, 23), leftAny(35, 24, 25, 26));
    const int lb = leftAny(35, 38, 40, 42);
    const int rc = rightAny(10, 5, 6, 7);
    const int rn = std::max(rightAny(10, 21, 22, 23), rightAny(10, 24, 25, 26));
    const int rd = rightAny(10, 38, 40, 42);
    if (la > lm && lb > lm && rc > rn && rd > rn)
        return open;
    if (lm > la && lb < lm && rc < rn && rd < rn) {
        const int middle = rightAll(10, 20, 22, 24);
        if (rightAny(10, 12, 14, 16) <= middle || rightAny(10, 29, 31, 33) <= middle)
            return close;
        return three;
    }
    if (rc > rn + 1 && rd > rn + 1 && la <= lm + 1 && lb <= lm + 1 && lb >= lm - 1)
        return openSquare;
    if (la < lm - 1 && lb < lm - 1 && rc >= rn - 1 && rd >= rn - 1 && rd <= rn + 1)
        return closeSquare;
    if (lm - lb > 2 && rd <= rn)
        return J;
    const int l5 = leftAny(35, 5, 5, 5);
    const int l6 = leftAny(35, 6, 6, 6);
    const int l7 = leftAny(35, 7, 7, 7);
    return l6 < l5 - 1 || l7 < l5 - 1 ? one : l;
}

} // namespace veldra
