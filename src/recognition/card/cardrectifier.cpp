/*
 * Straightens a card photographed at an angle. On a coarse copy it thresholds the grey levels,
 * keeps the largest bright 4-connected region, and takes its four extreme points as corners. When
 * that region fills its quadrilateral and is clearly skewed, the full-size photo is warped so the
 * corners become an upright rectangle and the result goes to card. It returns false, leaving card
 * untouched, for tiny photos, a small region, a region touching the border, a ragged shape or an
 * upright card.
 */
#include "cardrectifier.h"

#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veldra {

namespace {

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

bool CardRectifier::rectify(const CardImage& grey, CardImage& card)
{
    if (grey.width() < 16 || grey.height() < 16)
        return false;
    const CardImage coarse = grey.width() > grey.height() ? grey.scaledToWidth(coarseSide)
                                                          : grey.scaledToHeight(coarseSide);
    const int w = coarse.width();
    const int h = coarse.height();
    if (w < 8 || h < 8)
        return false;
    std::vector<uint8_t> levels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            levels[size_t(y) * size_t(w) + size_t(x)] = uint8_t(coarse.grey(x, y));
    int histogram[256] = {};
    for (uint8_t g : levels)
        ++histogram[g];
    const int threshold = otsuThreshold(histogram, 128);

    // The largest bright region (4-connected).
    std::vector<int> labels(levels.size(), 0);
    std::vector<int> stack;
    int bestLabel = 0;
    long bestArea = 0;
    int next = 0;
    // Depth-first flood fill with an explicit stack; every bright pixel gets the label of its
    // region, and area counts its pixels.
    for (size_t start = 0; start < levels.size(); ++start) {
        if (levels[start] < threshold || labels[start])
            continue;
        labels[start] = ++next;
        long area = 0;
        stack.assign(1, int(start));
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            ++area;
            const int px = p % w;
            const int py = p / w;
            const int neighbours[4][2]
                = { { px - 1, py }, { px + 1, py }, { px, py - 1 }, { px, py + 1 } };
            for (const auto& n : neighbours) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                    continue;
                const size_t at = size_t(n[1]) * size_t(w) + size_t(n[0]);
                if (levels[at] >= threshold && !labels[at]) {
                    labels[at] = next;
                    stack.push_back(int(at));
                }
            }
        }
        // Strict comparison keeps the first of equally large regions.
        if (area > bestArea) {
            bestArea = area;
            bestLabel = next;
        }
    }
    // minimumArea is a share of the coarse image area.
    if (bestArea < minimumArea * double(w) * double(h))
        return false;

    // Extreme points along the diagonals; a card running off the photo has
    // no corner of its own there.
    QPointF corners[4];
    double extreme[4] = { 1e9, -1e9, -1e9, 1e9 };
    int left = w;
    int right = -1;
    int top = h;
    int bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (labels[size_t(y) * size_t(w) + size_t(x)] != bestLabel)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            // Top-left has the smallest x + y, top-right the largest x - y, bottom-right the
            // largest x + y and bottom-left the smallest x - y; the +1 offsets put each corner on
            // the outer edge of its pixel.
            const double sum = x + y;
            const double difference = x - y;
            if (sum < extreme[0]) {
                extreme[0] = sum;
                corners[0] = QPointF(x, y);
            }
            if (difference > extreme[1]) {
                extreme[1] = difference;
                corners[1] = QPointF(x + 1, y);
            }
            if (sum > extreme[2]) {
                extreme[2] = sum;
                corners[2] = QPointF(x + 1, y + 1);
            }
            if (difference < extreme[3]) {
                extreme[3] = difference;
                corners[3] = QPointF(x, y + 1);
            }
        }
    // A region reaching the image border runs off the photo, so its corners are not the card's.
    if (left == 0 || top == 0 || right == w - 1 || bottom == h - 1)
        return false;

    // The region must fill its quadrilateral: a logo-shaped or ragged region
    // is no card outline.
    double quadArea = 0;
    // Shoelace formula over the four corners in order.
    for (int i = 0; i < 4; ++i) {
        const QPointF& a = corners[i];
        const QPointF& b = corners[(i + 1) % 4];
        quadArea += a.x() * b.y() - b.x() * a.y();
    }
    quadArea = std::abs(quadArea) / 2;
    // The pixel count must lie within 6 % of the quadrilateral's area: for 10000, a region of 9500
    // passes and one of 9300 fails.
    if (quadArea <= 0 || std::abs(double(bestArea) - quadArea) > 0.06 * quadArea)
        return false;

    // An upright card needs no mapping: the locator and the skew correction
    // take it from here.
    const QPointF box[4] = { QPointF(left, top), QPointF(right + 1, top),
        QPointF(right + 1, bottom + 1), QPointF(left, bottom + 1) };
    const double diagonal = distance(box[0], box[2]);
    double offset = 0;
    // Skew is the largest distance of a corner from the matching corner of the bounding box,
    // measured against the box diagonal.
    for (int i = 0; i < 4; ++i)
        offset = std::max(offset, distance(corners[i], box[i]));
    if (offset < minimumSkew * diagonal)
        return false;

    // Back to photo coordinates, since the coarse copy was scaled so its longer side is
    // coarseSide.
    const double f = double(std::max(grey.width(), grey.height())) / coarseSide;
    for (int i = 0; i < 4; ++i)
        m_corners[size_t(i)] = QPointF(corners[i].x() * f, corners[i].y() * f);
    const auto& c = m_corners;
    // Output sides take the longer of each pair of opposite edges, so foreshortening does not
    // squeeze the card; shrink only ever reduces them, down to maximumSide.
    double outW = std::max(distance(c[0], c[1]), distance(c[3], c[2]));
    double outH = std::max(distance(c[0], c[3]), distance(c[1], c[2]));
    const double shrink = std::min(1.0, maximumSide / std::max(outW, outH));
    outW *= shrink;
    outH *= shrink;
    const int cw = std::max(1, int(outW));
    const int ch = std::max(1, int(outH));
    QTransform map;
    const QPolygonF from { QPointF(0, 0), QPointF(cw, 0), QPointF(cw, ch), QPointF(0, ch) };
    const QPolygonF to { c[0], c[1], c[2], c[3] };
    // The mapping runs from the output rectangle to the photo quadrilateral, so each output pixel
    // looks up its source; a degenerate quadrilateral yields false.
    if (!QTransform::quadToQuad(from, to, map))
        return false;

    // Inverse mapping with bilinear sampling of the photo.
    CardImage result;
    result.resize(cw, ch);
    for (int x = 0; x < cw; ++x) {
        const std::span<uint32_t> column = result.column(x);
        for (int y = 0; y < ch; ++y) {
            // The half-pixel shifts map pixel centres to pixel centres.
            const QPointF source = map.map(QPointF(x + 0.5, y + 0.5));
            column[size_t(y)]
                = CardImage::greyPixel(grey.bilinearGrey(source.x() - 0.5, source.y() - 0.5));
        }
    }
    card = std::move(result);
    return true;
}

} // namespace veldra
