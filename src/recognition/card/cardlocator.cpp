/*
 * Finds the card's rectangle in a grey photo with a Hough line transform on a coarse edge map.
 * accumulate lets edge pixels in the outer bands vote for lines, filter weights and thresholds the
 * votes, three suppress passes keep one peak per block, and findCrossings draws the surviving
 * lines to find where they meet. m_votes, m_offset and m_distances are set by accumulate and read
 * by every later step, so locate must call them in this order. locate takes the outermost
 * crossings on each side of the middle as the card edges and crops the photo, or returns the whole
 * photo when nothing is found.
 */
#include "cardlocator.h"

#include <array>
#include <cmath>

namespace veldra {

namespace {

struct AngleTables
{
    // Angle k is k * 0.01 radians; the tables are built once, on first use of angles().
    std::array<double, CardLocator::angleSteps> cosine {};
    std::array<double, CardLocator::angleSteps> sine {};
    AngleTables()
    {
        for (int k = 0; k < CardLocator::angleSteps; ++k) {
            cosine[size_t(k)] = std::cos(k * 0.01);
            sine[size_t(k)] = std::sin(k * 0.01);
        }
    }
};

const AngleTables& angles()
{
    static const AngleTables tables;
    return tables;
}

// lineMark sets the byte that isMarked tests to 250; crossingMark leaves that byte zero.
constexpr uint32_t lineMark = 0xFFFA0000u;
constexpr uint32_t crossingMark = 0xFF00FA00u;

bool isMarked(const CardImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return false;
    return ((image.pixel(x, y) >> 16) & 0xFFu) == 250;
}

} // namespace

CardImage CardLocator::locate(const CardImage& grey)
{
    m_crossings.clear();
    if (grey.isEmpty())
        return grey;
    const bool byWidth = grey.width() > grey.height();
    // Coarse coordinates are mapped back by this factor: for a 1000 x 600 photo, factor is 4 and
    // the working frame is 250 x 150.
    const float factor = float(byWidth ? grey.width() : grey.height()) / 250.0f;
    CardImage coarse = byWidth ? grey.scaledToWidth(coarseSide) : grey.scaledToHeight(coarseSide);
    if (coarse.isEmpty())
        return grey;
    coarse = coarse.smoothed();
    coarse.applyEdgeMap(edgeThreshold);

    accumulate(coarse);
    filter(coarse.width(), coarse.height());
    // The second and third passes shift the 30-wide blocks by 15 along distance, then angle, so a
    // peak split across a block border is still compared with its neighbours.
    suppress(0, 0);
    suppress(15, 0);
    suppress(0, 15);
    findCrossings(coarse.width(), coarse.height());
    if (m_crossings.empty())
        return grey;

    const int w = int(grey.width() / factor);
    const int h = int(grey.height() / factor);
    const int cx = int(0.5 * w);
    const int cy = int(0.5 * h);
    int left = w;
    int right = 0;
    int top = h;
    int bottom = 0;
    // Each side keeps the outermost crossing on its half: left the smallest x below the centre,
    // right the largest x above it, and the same for top and bottom.
    for (const auto& [x, y] : m_crossings) {
        if (x < left && x < cx)
            left = x;
        if (x > right && x > cx)
            right = x;
        if (y < top && y < cy)
            top = y;
        if (y > bottom && y > cy)
            bottom = y;
    }
    // A right edge that is not beyond three quarters of the width is not trusted: with w = 250 and
    // cx = 125, a crossing at 200 passes 187.5 while one at 150 gives way to the full width.
    if (!(left != right && right >= 1.5 * cx))
        right = w;
    if (!(top != bottom && bottom >= 1.5 * cy))
        bottom = h;
    // A top edge more than a quarter of the height down is dropped for row 0; left is treated the
    // same.
    if (top > 0.5 * cy)
        top = 0;
    if (left > 0.5 * cx)
        left = 0;
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;

    const int x0 = int(left * factor);
    const int y0 = int(top * factor);
    const int x1 = int(right * factor);
    const int y1 = int(bottom * factor);
    // Rounding can push the far edge a pixel past the photo; copy() clips it.
    // A rectangle with nothing inside keeps the whole photo.
    CardImage card = grey.copy(x0, y0, x1 - x0, y1 - y0);
    if (card.isEmpty())
        return grey;
    return card;
}

void CardLocator::accumulate(const CardImage& edges)
{
    const int w = edges.width();
    const int h = edges.height();
    // Distances run from minus to plus the diagonal, so rho is stored shifted by m_offset.
    const int diagonal = int(std::sqrt(double(w) * w + double(h) * h));
    m_offset = diagonal;
    m_distances = 2 * diagonal + 1;
    m_votes.assign(size_t(m_distances) * angleSteps, 0.0);
    const AngleTables& table = angles();
    for (int x = 0; x < w; ++x) {
        // Only edge pixels in the outer quarters vote: for 200 x 150, columns below 50 or from 150
        // on, or rows below 37.5 or from 112.5 on.
        const bool sideColumn = x < 0.25 * w || x >= 0.75 * w;
        const std::span<const uint32_t> column = edges.column(x);
        for (int y = 0; y < h; ++y) {
            // Only pure white pixels of the edge map count as edges.
            if (column[size_t(y)] != 0xFFFFFFFFu)
                continue;
            if (!sideColumn && !(y < 0.25 * h || y >= 0.75 * h))
                continue;
            for (int k = 0; k < angleSteps; ++k) {
                const int d
                    = int(x * table.cosine[size_t(k)] + y * table.sine[size_t(k)] + m_offset);
                if (d >= 0 && d < m_distances)
                    m_votes[size_t(d) * angleSteps + size_t(k)] += 1.0;
            }
        }
    }
}

void CardLocator::filter(int width, int height)
{
    const bool square = 0.9 * height < width && width < 1.1 * height;
    const bool landscape = width > height;
    // The short sides of an oblong card collect fewer votes than the long
    // ones; they are weighted up by the aspect ratio.
    const double weight = landscape ? double(width) / height : double(height) / width;
    // Any vote below half the diagonal, after weighting, is cleared.
    const double minimum = 0.5 * m_offset;
    for (int d = 0; d < m_distances; ++d) {
        for (int k = 0; k < angleSteps; ++k) {
            double& vote = m_votes[size_t(d) * angleSteps + size_t(k)];
            if (!square) {
                // Small and large k put the line's normal near the x axis, so these are the steep
                // lines: the short sides of a landscape card, and all the others for a portrait
                // one.
                const bool family = landscape ? (k < 78 || k > 235) : (k >= 79 && k < 236);
                if (family)
                    vote *= weight;
            }
            if (vote < minimum)
                vote = 0;
        }
    }
}

void CardLocator::suppress(int distanceShift, int angleShift)
{
    constexpr int block = 30;
    // With a shift the first block starts at shift - 30 and is clamped to 0 below.
    for (int d0 = distanceShift - (distanceShift > 0 ? block : 0); d0 < m_distances; d0 += block) {
        for (int k0 = angleShift - (angleShift > 0 ? block : 0); k0 < angleSteps; k0 += block) {
            const int d1 = std::min(d0 + block, m_distances);
            const int k1 = std::min(k0 + block, angleSteps);
            double best = 0;
            int bestD = -1;
            int bestK = -1;
            for (int d = std::max(d0, 0); d < d1; ++d)
                for (int k = std::max(k0, 0); k < k1; ++k) {
                    const double v = m_votes[size_t(d) * angleSteps + size_t(k)];
                    // Strict comparison keeps the first of equal peaks; an all-zero block has no
                    // best and is cleared entirely.
                    if (v > best) {
                        best = v;
                        bestD = d;
                        bestK = k;
                    }
                }
            for (int d = std::max(d0, 0); d < d1; ++d)
                for (int k = std::max(k0, 0); k < k1; ++k)
                    if (d != bestD || k != bestK)
                        m_votes[size_t(d) * angleSteps + size_t(k)] = 0;
        }
    }
}

void CardLocator::findCrossings(int width, int height)
{
    CardImage marks(width, height);
    const AngleTables& table = angles();
    bool crossed = false;
    // A pixel already drawn by an earlier line, with a drawn neighbour across the walking
    // direction, is a crossing; crossed stops a run of such pixels along one line from being
    // recorded more than once.
    auto visit = [&](int x, int y, int nx1, int ny1, int nx2, int ny2) {
        if (!isMarked(marks, x, y)) {
            marks.setPixel(x, y, lineMark);
            crossed = false;
            return;
        }
        if (isMarked(marks, nx1, ny1) || isMarked(marks, nx2, ny2)) {
            if (!crossed) {
                m_crossings.emplace_back(x, y);
                crossed = true;
                marks.setPixel(x, y, crossingMark);
            }
            return;
        }
        marks.setPixel(x, y, lineMark);
        crossed = false;
    };
    for (int d = 0; d < m_distances; ++d) {
        for (int k = 0; k < angleSteps; ++k) {
            // Only peaks kept by filter and suppress remain non-zero here.
            if (m_votes[size_t(d) * angleSteps + size_t(k)] < 1)
                continue;
            const double rho = d - m_offset;
            const double c = table.cosine[size_t(k)];
            const double s = table.sine[size_t(k)];
            // Steep lines are walked row by row, the others column by column, so each line leaves
            // a gap-free trail; the bounds keep both neighbours tested by visit inside the image.
            if (k < 79 || k > 235) {
                for (int y = 0; y < height; ++y) {
                    const int x = int((rho - y * s) / c);
                    if (x >= 0 && x < width - 1)
                        visit(x, y, x - 1, y, x + 1, y);
                }
            } else {
                for (int x = 0; x < width; ++x) {
                    const int y = int((rho - x * c) / s);
                    if (y >= 1 && y < height - 1)
                        visit(x, y, x, y - 1, x, y + 1);
                }
            }
        }
    }
}

} // namespace veldra
