/*
 * Finds the boxes of text lines on a card image and stores them in reading order. findLines
 * binarises the fine copy, smooths it and turns it into an edge map, then findGridBoxes works on a
 * grid of 2×2-pixel cells: it marks cells that hold edges, bridges short horizontal gaps, clears
 * thin isolated strokes, flood-fills blobs into boxes and merges, joins and filters them. The
 * boxes are scaled back to pixels, and refine then splits, trims, joins and orders them using ink
 * counts read on the fine copy. m_grid, m_labels, m_gridWidth and m_gridHeight are reset by
 * findGridBoxes, and every grid helper reads them, so the helpers only work after that reset.
 */
#include "cardlayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veldra {

namespace {

// Labels for m_labels: freeCell marks a cell no blob has taken yet, blobCell one that a flood fill
// has reached.
constexpr int freeCell = 0;
constexpr int blobCell = 5;

// Takes the vector by value so nth_element may reorder it. With an even count it returns the upper
// middle value: {3, 9, 4, 7} gives index 2 of 3, 4, 7, 9, which is 7. It returns 0 when empty.
int median(std::vector<int> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

// m_scale holds the ratio of the card's width to the fine copy's width; it stays at its default
// when the fine copy is empty.
CardLayout::CardLayout(const CardImage& card, const CardImage& fine)
    : m_card(card)
    , m_fine(fine)
{
    if (!fine.isEmpty())
        m_scale = float(card.width()) / float(fine.width());
}

void CardLayout::findLines()
{
    m_boxes.clear();
    // Copies smaller than 8 pixels either way leave m_boxes empty.
    if (m_fine.width() < 8 || m_fine.height() < 8)
        return;
    // The binarised copy is kept in m_ink, and m_work becomes its smoothed edge map with threshold
    // 15.
    m_ink = m_fine.binarised();
    m_work = m_ink.smoothed();
    m_work.applyEdgeMap(15);

    std::vector<CardRect> boxes = findGridBoxes(m_work);
    const int maxX = m_work.width() - 1;
    const int maxY = m_work.height() - 1;
    // Grid boxes are in cells of two pixels, so their edges are doubled; right and bottom are
    // clamped so that no box reaches past the work image.
    for (CardRect& box : boxes) {
        box.left *= 2;
        box.top *= 2;
        box.right = std::min(box.right * 2, maxX);
        box.bottom = std::min(box.bottom * 2, maxY);
    }
    m_boxes = boxes;
    refine();
}

// Each 2×2 block of the work image becomes one grid cell, so odd last rows or columns are dropped.
// Both arrays are reset first, so nothing from an earlier call survives.
std::vector<CardRect> CardLayout::findGridBoxes(const CardImage& work)
{
    m_gridWidth = work.width() / 2;
    m_gridHeight = work.height() / 2;
    m_grid.assign(size_t(m_gridWidth) * size_t(m_gridHeight), false);
    m_labels.assign(m_grid.size(), freeCell);
    // Below 3 cells either way the passes would have no interior to scan, so no boxes are
    // returned.
    if (m_gridWidth < 3 || m_gridHeight < 3)
        return {};
    // The order matters: gaps are bridged before thin strokes are cleared, and blobs are only
    // collected once the mask is final.
    fillGrid(work);
    closeGaps();
    removeThinLines();
    std::vector<CardRect> boxes = collectBlobs();
    mergeOverlapping(boxes);
    joinNeighbours(boxes);
    filterBoxes(boxes);
    return boxes;
}

// A cell is set when any of its four pixels is non-zero in the red byte. The scan starts at pixel
// 2 and stops two pixels short of each edge, so x + 1 and y + 1 always stay inside the image and
// the outermost cells are never set.
void CardLayout::fillGrid(const CardImage& work)
{
    for (int x = 2; x < work.width() - 2; x += 2) {
        const std::span<const uint32_t> c0 = work.column(x);
        const std::span<const uint32_t> c1 = work.column(x + 1);
        for (int y = 2; y < work.height() - 2; y += 2) {
            const auto ink = [](uint32_t p) { return ((p >> 16) & 0xFFu) != 0; };
            if (ink(c0[size_t(y)]) || ink(c1[size_t(y)]) || ink(c0[size_t(y) + 1])
                || ink(c1[size_t(y) + 1]))
                setCell(x / 2, y / 2, true);
        }
    }
}

// Within each row, a set cell is joined to the farthest set cell two to seven cells to its right
// by filling the cells between them, and the scan resumes there. Example: with cells 10 and 14 set
// and 15 to 17 clear, cells 11 to 13 are filled and x becomes 14. The last eight columns are never
// used as starting points.
void CardLayout::closeGaps()
{
    for (int y = 0; y < m_gridHeight; ++y) {
        int x = 0;
        while (x < m_gridWidth - 8) {
            if (!cell(x, y)) {
                ++x;
                continue;
            }
            int found = 0;
            // Searching from k = 7 downward bridges the widest gap in reach in one step, instead
            // of stopping at the nearest set cell.
            for (int k = 7; k >= 2; --k)
                if (cell(x + k, y)) {
                    found = k;
                    break;
                }
            if (found) {
                for (int i = x + 1; i < x + found; ++i)
                    setCell(i, y, true);
                x += found;
            } else {
                // When nothing lies within reach, the scan jumps seven cells ahead.
                x += 7;
            }
        }
    }
}

// Clears runs that are only one cell thick. A horizontal window of three set cells with no set
// cell directly above or below it is cleared, so a long thin line is wiped three cells at a time;
// a leftover of one or two cells stays.
void CardLayout::removeThinLines()
{
    for (int x = 0; x < m_gridWidth - 2; ++x)
        for (int y = 1; y < m_gridHeight - 1; ++y) {
            if (!(cell(x, y) && cell(x + 1, y) && cell(x + 2, y)))
                continue;
            bool alone = true;
            for (int i = 0; i < 3 && alone; ++i)
                alone = !cell(x + i, y - 1) && !cell(x + i, y + 1);
            if (alone)
                for (int i = 0; i < 3; ++i)
                    setCell(x + i, y, false);
        }
    // Same test turned vertical: three set cells in a column ending at y, with clear cells left
    // and right of each, are cleared.
    for (int x = 1; x < m_gridWidth - 1; ++x)
        for (int y = 2; y < m_gridHeight - 1; ++y) {
            if (!(cell(x, y - 2) && cell(x, y - 1) && cell(x, y)))
                continue;
            bool alone = true;
            for (int i = 0; i < 3 && alone; ++i)
                alone = !cell(x - 1, y - i) && !cell(x + 1, y - i);
            if (alone)
                for (int i = 0; i < 3; ++i)
                    setCell(x, y - i, false);
        }
}

// Seeds are visited column by column, so the boxes come out ordered by the column of their first
// cell, not by row.
std::vector<CardRect> CardLayout::collectBlobs()
{
    // The painted cell image of the text-cell mask: set cells are black.
    std::vector<uint8_t> grey(m_grid.size());
    for (size_t i = 0; i < m_grid.size(); ++i)
        grey[i] = m_grid[i] ? 0 : 255;
    const int w = m_gridWidth;
    const int h = m_gridHeight;
    auto index = [w](int x, int y) { return size_t(y) * size_t(w) + size_t(x); };

    std::vector<CardRect> boxes;
    std::vector<std::pair<int, int>> stack;
    std::vector<std::pair<int, int>> members;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            if (grey[index(x, y)] >= 10 || m_labels[index(x, y)] != freeCell)
                continue;
            CardRect box { x, y, x, y };
            members.clear();
            stack.assign(1, { x, y });
            m_labels[index(x, y)] = blobCell;
            // Flood fill with eight-neighbour connectivity on an explicit stack. Each cell is
            // labelled when it is pushed, so no cell enters the stack twice.
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                members.emplace_back(cx, cy);
                box.left = std::min(box.left, cx);
                box.right = std::max(box.right, cx);
                box.top = std::min(box.top, cy);
                box.bottom = std::max(box.bottom, cy);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx;
                        const int ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        if (grey[index(nx, ny)] < 10 && m_labels[index(nx, ny)] == freeCell) {
                            m_labels[index(nx, ny)] = blobCell;
                            stack.emplace_back(nx, ny);
                        }
                    }
            }
            // The grid never fills its outermost cells, so a blob that reaches
            // the image's border ends one cell further in.
            const bool keep = box.bottom - box.top > 4 && box.right - box.left > 6 && box.top > 1
                && box.bottom < h - 2 && box.left > 1 && box.right < w - 2;
            // Kept blobs span more than 4 cells in height and more than 6 in width and stay clear
            // of the two outermost cells on every side. A kept box is then widened by one cell on
            // the left and on the right.
            if (keep) {
                if (box.left > 1)
                    --box.left;
                if (box.right < w - 2)
                    ++box.right;
                boxes.push_back(box);
            }
            // Taken cells are painted white so that no later seed finds them;
            // their labels stay set for the same reason.
            for (const auto& [mx, my] : members)
                grey[index(mx, my)] = 255;
        }
    }
    return boxes;
}

// Repeatedly merges two intersecting boxes whose heights differ by less than either height (so the
// taller one is under twice the smaller) and whose shared part is at least 4 cells high. The scan
// restarts after every merge, because erasing shifts the indices and the united box may now meet
// others.
void CardLayout::mergeOverlapping(std::vector<CardRect>& boxes) const
{
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < boxes.size() && !merged; ++i)
            for (size_t j = 0; j < boxes.size() && !merged; ++j) {
                if (i == j)
                    continue;
                const int dh = std::abs(boxes[j].height() - boxes[i].height());
                if (boxes[i].intersects(boxes[j]) && dh < boxes[j].height()
                    && dh < boxes[i].height() && boxes[i].intersected(boxes[j]).height() >= 4) {
                    boxes[i] = boxes[i].united(boxes[j]);
                    boxes.erase(boxes.begin() + long(j));
                    merged = true;
                }
            }
    }
}

// Joins box b into a when b starts 0 to 13 cells right of a's right edge, their row ranges
// overlap, and both their tops and their bottoms differ by less than half of a's height. The limit
// comes from a alone, so a pair can pass in one order and fail in the other.
void CardLayout::joinNeighbours(std::vector<CardRect>& boxes) const
{
    bool joined = true;
    while (joined) {
        joined = false;
        for (size_t i = 0; i < boxes.size() && !joined; ++i)
            for (size_t j = 0; j < boxes.size() && !joined; ++j) {
                if (i == j)
                    continue;
                const CardRect& a = boxes[i];
                const CardRect& b = boxes[j];
                const int distance = b.left - a.right;
                const bool overlap = a.top <= b.bottom && b.top <= a.bottom;
                const double limit = 0.5 * a.height();
                if (distance >= 0 && distance <= 13 && overlap && std::abs(a.top - b.top) < limit
                    && std::abs(a.bottom - b.bottom) < limit) {
                    boxes[i] = a.united(b);
                    boxes.erase(boxes.begin() + long(j));
                    joined = true;
                }
            }
    }
}

// Drops boxes less than 1.5 times as wide as they are high, taller than 30% of the grid, or wider
// than 95% of it. Then it drops every box that another box contains.
void CardLayout::filterBoxes(std::vector<CardRect>& boxes) const
{
    // Walking backwards lets erase remove an element without skipping the one after it.
    for (long i = long(boxes.size()) - 1; i >= 0; --i) {
        const CardRect& b = boxes[size_t(i)];
        const int width = b.right - b.left;
        const int height = b.bottom - b.top;
        if (width < 1.5 * height || height > 0.3 * m_gridHeight || width > 0.95 * m_gridWidth)
            boxes.erase(boxes.begin() + i);
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = 0; j < boxes.size(); ++j)
            if (i != j && boxes[i].contains(boxes[j])) {
                boxes.erase(boxes.begin() + long(j));
                if (j < i)
                    --i;
                // Stepping j back, with unsigned wraparound from 0, makes the next iteration look
                // at the box that moved into slot j. i is lowered when the erased box lay before
                // it, so it keeps pointing at the same box.
                --j;
            }
}

// Dark pixels per row of the box on the fine copy. Dark is judged inside the
// box, halfway between its ink and its paper, so faint or blurred text that
// the global threshold left grey still counts.
std::vector<int> CardLayout::rowProfile(const CardRect& box) const
{
    std::vector<int> profile(size_t(std::max(0, box.height())), 0);
    int histogram[256] = {};
    long total = 0;
    for (int x = box.left; x <= box.right; ++x) {
        const std::span<const uint32_t> column = m_fine.column(x);
        for (int y = box.top; y <= box.bottom; ++y) {
            ++histogram[(column[size_t(y)] >> 16) & 0xFFu];
            ++total;
        }
    }
    if (total == 0)
        return profile;
    // Ink is the level reached by the darkest 2% of the box's pixels, paper the level reached by
    // 90%.
    const int ink = histogramPercentile(histogram, total, 0.02);
    const int paper = histogramPercentile(histogram, total, 0.9);
    // With less than 24 levels between ink and paper the profile stays all zero, and refine then
    // drops the box.
    if (paper - ink < 24)
        return profile;
    // Example: ink 40 and paper 200 give threshold 120, and only pixels below 120 are counted.
    const int threshold = (ink + paper) / 2;
    for (int x = box.left; x <= box.right; ++x) {
        const std::span<const uint32_t> column = m_fine.column(x);
        for (int y = box.top; y <= box.bottom; ++y)
            if (int((column[size_t(y)] >> 16) & 0xFFu) < threshold)
                ++profile[size_t(y - box.top)];
    }
    return profile;
}

// Two passes over the boxes. The first splits boxes that hold more than one
// text line (taller than 1.66 line heights) at rows with little ink and fits
// every box tightly to its inked rows. The second joins boxes that continue
// one another on the same text line (words set far apart in a large font)
// and sorts the lines into reading order.
void CardLayout::refine()
{
    // The line height is the median box height, at least 1, so one very tall or very short box
    // does not shift it.
    if (m_boxes.empty())
        return;
    std::vector<int> heights;
    for (const CardRect& b : m_boxes)
        heights.push_back(b.height());
    const int lineHeight = std::max(1, median(heights));

    std::vector<CardRect> refined;
    for (const CardRect& box : m_boxes) {
        const std::vector<int> profile = rowProfile(box);
        long total = 0;
        for (int v : profile)
            total += v;
        // A box with no counted ink rows, including one rejected for low contrast, is dropped.
        if (total == 0)
            continue;
        const double mean = double(total) / double(profile.size());
        std::vector<CardRect> pieces;
        // Example: with lineHeight 20, a box more than 33.2 high is split. Rows count as inked
        // when they hold more than a fifth of the box's mean dark pixels per row, and each run of
        // inked rows becomes one piece.
        if (box.height() > 1.66 * lineHeight) {
            const double low = 0.2 * mean;
            int start = -1;
            // Running i one past the end closes a run that reaches the last row.
            for (int i = 0; i <= int(profile.size()); ++i) {
                const bool inked = i < int(profile.size()) && profile[size_t(i)] > low;
                if (inked && start < 0)
                    start = i;
                if (!inked && start >= 0) {
                    pieces.push_back({ box.left, box.top + start, box.right, box.top + i - 1 });
                    start = -1;
                }
            }
            // Pieces too low to be a line (accents, the dots of an i, stray
            // marks) belong to the nearest piece.
            for (size_t i = 0; i < pieces.size() && pieces.size() > 1;) {
                // Pieces lower than 0.35 line heights (7 when lineHeight is 20) are merged away.
                if (pieces[i].height() >= 0.7 * 0.5 * lineHeight) {
                    ++i;
                    continue;
                }
                // A low piece joins the neighbour with the smaller vertical gap; the first piece
                // always joins the second. The scan restarts after each merge and stops once a
                // single piece is left.
                size_t target = i == 0 ? 1 : i - 1;
                if (i > 0 && i + 1 < pieces.size()
                    && pieces[i + 1].top - pieces[i].bottom < pieces[i].top - pieces[i - 1].bottom)
                    target = i + 1;
                pieces[target] = pieces[target].united(pieces[i]);
                pieces.erase(pieces.begin() + long(i));
                i = 0;
            }
        } else {
            // Boxes of one line are only trimmed to their first and last rows with ink; total > 0
            // ensures such a row exists.
            int first = 0;
            int last = int(profile.size()) - 1;
            while (first < last && profile[size_t(first)] == 0)
                ++first;
            while (last > first && profile[size_t(last)] == 0)
                --last;
            pieces.push_back({ box.left, box.top + first, box.right, box.top + last });
        }
        // Pieces less than 3 rows high are discarded.
        for (const CardRect& piece : pieces)
            if (piece.height() >= 3)
                refined.push_back(piece);
    }

    // Joins b into a when b starts 0 to 149 pixels to the right and less than 1.66 times the
    // larger height away, the two share at least 70% of the smaller height, and the larger height
    // is under 1.66 times the smaller. Example: heights 20 and 24 need an overlap of at least 14
    // and a gap under 39.84.
    bool joined = true;
    while (joined) {
        joined = false;
        for (size_t i = 0; i < refined.size() && !joined; ++i)
            for (size_t j = 0; j < refined.size() && !joined; ++j) {
                if (i == j)
                    continue;
                const CardRect& a = refined[i];
                const CardRect& b = refined[j];
                const int gap = b.left - a.right;
                const int overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
                const int smaller = std::min(a.height(), b.height());
                const int larger = std::max(a.height(), b.height());
                if (gap >= 0 && gap < 150 && gap < 1.66 * larger && overlap >= 0.7 * smaller
                    && larger < 1.66 * smaller) {
                    refined[i] = a.united(b);
                    refined.erase(refined.begin() + long(j));
                    joined = true;
                }
            }
    }

    // Reading order: top to bottom; boxes on the same text line left to right.
    std::sort(refined.begin(), refined.end(),
        [](const CardRect& a, const CardRect& b) { return a.top + a.bottom < b.top + b.bottom; });
    // Boxes are sorted by vertical centre, using top + bottom so that nothing is halved. A line
    // then takes the following boxes as long as each overlaps the line's first box by more than
    // half the smaller height; the first box that fails starts the next line, and each line is
    // then sorted by its left edge.
    std::vector<CardRect> ordered;
    size_t rowStart = 0;
    while (rowStart < refined.size()) {
        const CardRect& first = refined[rowStart];
        size_t rowEnd = rowStart + 1;
        while (rowEnd < refined.size()) {
            const CardRect& b = refined[rowEnd];
            const int overlap = std::min(first.bottom, b.bottom) - std::max(first.top, b.top) + 1;
            if (overlap <= 0.5 * std::min(first.height(), b.height()))
                break;
            ++rowEnd;
        }
        std::sort(refined.begin() + long(rowStart), refined.begin() + long(rowEnd),
            [](const CardRect& a, const CardRect& b) { return a.left < b.left; });
        ordered.insert(
            ordered.end(), refined.begin() + long(rowStart), refined.begin() + long(rowEnd));
        rowStart = rowEnd;
    }
    m_boxes = ordered;
}

} // namespace veldra
