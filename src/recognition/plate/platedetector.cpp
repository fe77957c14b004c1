#include "platedetector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <optional>
#include <vector>

namespace veldra {

namespace {

// Summed-area table of an 8-bit grey image with a zero first row and column.
// 32-bit entries wrap on pictures above 16 megapixels, but the sum over any
// neighbourhood is far below 2^32, so the differences stay exact; half the
// memory of 64-bit sums and no colour copy of the picture.
class GreySums
{
public:
    explicit GreySums(const QImage& grey)
        : m_stride(grey.width() + 1)
        , m_sums(size_t(m_stride) * size_t(grey.height() + 1))
    {
        std::fill_n(m_sums.begin(), m_stride, 0u);
        for (int y = 0; y < grey.height(); ++y) {
            const uchar* line = grey.constScanLine(y);
            const std::uint32_t* above = m_sums.data() + size_t(y) * size_t(m_stride);
            std::uint32_t* sums = m_sums.data() + size_t(y + 1) * size_t(m_stride);
            std::uint32_t running = 0;
            sums[0] = 0;
            for (int x = 0; x < grey.width(); ++x) {
                running += line[x];
                sums[x + 1] = above[x + 1] + running;
            }
        }
    }

    // Mean over the inclusive rectangle [x1..x2] x [y1..y2] inside the image,
    // rounded down; 0 for a rectangle one pixel wide or high.
    int mean(int x1, int y1, int x2, int y2) const
    {
        if ((x2 - x1) * (y2 - y1) < 1)
            return 0;
        const auto at
            = [this](int x, int y) { return m_sums[size_t(y) * size_t(m_stride) + size_t(x)]; };
        const std::uint32_t total
            = at(x2 + 1, y2 + 1) - at(x1, y2 + 1) - at(x2 + 1, y1) + at(x1, y1);
        return int(total / std::uint32_t((x2 - x1 + 1) * (y2 - y1 + 1)));
    }

private:
    int m_stride;
    std::vector<std::uint32_t> m_sums;
};

// Smallest character height looked for, in pixels: below it letters are
// blobs without shape.
constexpr int MinGlyphHeight = 6;

// Pixels darker than their surroundings by more than 1 / contrast of the
// surroundings' mean (and at least ten grey levels): ink on a light field at
// any brightness.
// Half the side of the neighbourhood of darkMask for a picture of this size:
// wider than a stroke of the largest characters, narrow enough to follow
// uneven lighting.
int maskRadius(QSize size)
{
    return std::clamp(std::min(size.width(), size.height()) / 32, 4, 24);
}

std::vector<uchar> darkMask(const QImage& grey, const GreySums& integral, int contrast, int radius)
{
    const int width = grey.width();
    const int height = grey.height();
    std::vector<uchar> mask(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const uchar* line = grey.constScanLine(y);
        const int y1 = std::max(0, y - radius);
        const int y2 = std::min(height - 1, y + radius);
        uchar* out = mask.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const int mean
                = integral.mean(std::max(0, x - radius), y1, std::min(width - 1, x + radius), y2);
            out[x] = line[x] + std::max(10, mean / contrast) < mean;
        }
    }
    return mask;
}

struct Component
{
    int left, top, right, bottom, pixels;
};

// 4-connected components of the mask, by union-find over one pass.
std::vector<Component> components(const std::vector<uchar>& mask, int width, int height)
{
    std::vector<int> labels(mask.size(), -1);
    std::vector<int> parent;
    const auto find = [&](int a) {
        while (parent[a] != a)
            a = parent[a] = parent[parent[a]];
        return a;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            if (!mask[i])
                continue;
            const int left = x > 0 ? labels[i - 1] : -1;
            const int up = y > 0 ? labels[i - size_t(width)] : -1;
            if (left < 0 && up < 0) {
                labels[i] = int(parent.size());
                parent.push_back(labels[i]);
            } else if (left < 0 || up < 0) {
                labels[i] = std::max(left, up);
            } else {
                const int a = find(left), b = find(up);
                parent[std::max(a, b)] = std::min(a, b);
                labels[i] = std::min(a, b);
            }
        }
    }
    std::vector<int> slot(parent.size(), -1);
    std::vector<Component> result;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int label = labels[size_t(y) * size_t(width) + size_t(x)];
            if (label < 0)
                continue;
            const int root = find(label);
            if (slot[root] < 0) {
                slot[root] = int(result.size());
                result.push_back({ x, y, x, y, 0 });
            }
            Component& c = result[size_t(slot[root])];
            c.left = std::min(c.left, x);
            c.right = std::max(c.right, x);
            c.bottom = y;
            ++c.pixels;
        }
    }
    return result;
}

int median(std::vector<int> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

int glyphHeight(const QVector<PlateDetector::Glyph>& row)
{
    std::vector<int> heights;
    for (const auto& g : row)
        heights.push_back(g.box.height());
    return median(heights);
}

QRect boundingBox(const QVector<PlateDetector::Glyph>& row)
{
    QRect box;
    for (const auto& g : row)
        box |= g.box;
    return box;
}

// The dark components of the mask shaped like characters, left to right;
// maxHeight is the tallest character. Components of a character's height
// but too wide for one, as blurred characters run together, go to `runs`.
QVector<PlateDetector::Glyph> glyphsOf(const std::vector<uchar>& mask, int width, int height,
    int minHeight, int maxHeight, QVector<QRect>* runs = nullptr)
{
    QVector<PlateDetector::Glyph> result;
    for (const Component& c : components(mask, width, height)) {
        const int w = c.right - c.left + 1;
        const int h = c.bottom - c.top + 1;
        if (h < minHeight || h > maxHeight)
            continue;
        if (w * 2 > h * 3) {
            if (runs)
                runs->append(QRect(c.left, c.top, w, h));
            continue;
        }
        const double fill = double(c.pixels) / (double(w) * h);
        // Strokes cover part of a letter's box; a solid block is a bar or a
        // window, unless it is as thin as a "1" or an "I".
        const bool thin = w * 3 <= h;
        if (fill < 0.12 || (!thin && fill > 0.85))
            continue;
        result.append({ QRect(c.left, c.top, w, h), c.pixels });
    }
    std::sort(result.begin(), result.end(),
        [](const PlateDetector::Glyph& a, const PlateDetector::Glyph& b) {
            return a.box.left() < b.box.left();
        });
    return result;
}

// Mean grey and share of dark pixels over a rectangle inside the image.
struct Strip
{
    double mean = 0;
    double dark = 0;
};

struct InkMap
{
    const QImage& grey;
    std::vector<uchar> mask;

    Strip measure(const QRect& rect) const
    {
        qint64 sum = 0;
        int dark = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const uchar* line = grey.constScanLine(y);
            const uchar* m = mask.data() + size_t(y) * size_t(grey.width());
            for (int x = rect.left(); x <= rect.right(); ++x) {
                sum += line[x];
                dark += m[x];
            }
        }
        const double area = double(rect.width()) * rect.height();
        return { sum / area, dark / area };
    }
};

// How far the light field reaches from the side of a glyph, plus the dark
// border after it, stepping one line of pixels at a time from `line` by
// (dx, dy). -1 when the very first line is not light.
int fieldReach(const InkMap& ink, QRect line, int dx, int dy, int limit, double edge)
{
    // A border is a few pixels thick; more dark lines are the car around it.
    const int borderLimit = std::max(2, limit / 5);
    int reach = 0;
    int border = 0;
    while (reach < limit && border < borderLimit) {
        line.translate(dx, dy);
        if (!ink.grey.rect().contains(line))
            break;
        const Strip strip = ink.measure(line);
        const bool light = strip.mean > edge && strip.dark < 0.2;
        if (reach == 0 && !light)
            return -1;
        if (light && border > 0)
            break;
        if (!light) {
            // Dark only by its speckles, not by its level: no border.
            if (border == 0 && strip.mean > edge)
                break;
            ++border;
        }
        ++reach;
    }
    return reach;
}

bool isSolid(const PlateDetector::Glyph& g)
{
    return g.pixels * 100 > g.box.width() * g.box.height() * 85;
}

// Runs of ink along one line of a glyph's box, as [first, last] columns.
std::vector<std::pair<int, int>> inkRuns(const InkMap& ink, const QRect& box, int y)
{
    std::vector<std::pair<int, int>> runs;
    const uchar* m = ink.mask.data() + size_t(y) * size_t(ink.grey.width());
    for (int x = box.left(); x <= box.right(); ++x) {
        if (!m[x])
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back({ x, x });
    }
    return runs;
}

// Whether a stroke of the glyph ends in a serif at its top or bottom: a short
// foot sticking out on both sides of the stem it closes. Bars that span the
// letter (the top of a "T", the foot of a slab "1") do not count.
bool hasSerif(const InkMap& ink, const QRect& box)
{
    const int h = box.height();
    const int spur = std::max(1, h / 20);
    for (const int side : { 0, 1 }) {
        const int end = side ? box.top() : box.bottom();
        const int inner = side ? box.top() + h / 4 : box.bottom() - h / 4;
        const auto stems = inkRuns(ink, box, inner);
        for (const auto& [left, right] : inkRuns(ink, box, end)) {
            if ((right - left + 1) * 10 > box.width() * 6)
                continue;
            int stemLeft = box.right() + 1, stemRight = box.left() - 1;
            for (const auto& [a, b] : stems)
                if (b >= left && a <= right) {
                    stemLeft = std::min(stemLeft, a);
                    stemRight = std::max(stemRight, b);
                }
            if (stemLeft <= stemRight && stemLeft - left >= spur && right - stemRight >= spur)
                return true;
        }
    }
    return false;
}

struct Candidate
{
    QRect box;
    int glyphs = 0;
};

// Whether a row of glyphs is the line of characters of a plate, and the
// plate's box when it is.
std::optional<Candidate> plateOfRow(const InkMap& ink, const QVector<PlateDetector::Glyph>& row,
    const QVector<PlateDetector::Glyph>& print)
{
    if (row.size() < 4 || row.size() > 16)
        return std::nullopt;
    const QRect text = boundingBox(row);
    int tallest = 0;
    int solid = 0;
    std::vector<int> widths; // per cent of the height, of letters wider than a "1"
    for (const auto& g : row) {
        tallest = std::max(tallest, g.box.height());
        solid += isSolid(g);
        if (g.box.width() * 3 > g.box.height())
            widths.push_back(100 * g.box.width() / g.box.height());
    }
    // Capitals and digits are all one height; lower-case words are not.
    int short_ = 0;
    for (const auto& g : row)
        short_ += g.box.height() * 100 < tallest * 85;
    if (short_ * 4 > row.size())
        return std::nullopt;
    // Bars of grilles and rows of windows are solid; letters have strokes.
    if (solid * 2 > row.size())
        return std::nullopt;
    // Plate characters are narrow, set in condensed or fixed-pitch type; the
    // lettering of signs is broad.
    if (widths.empty() || median(widths) > 88)
        return std::nullopt;
    // Plates are lettered in sans-serif type; signs often in serif capitals.
    const auto serifs = std::count_if(
        row.begin(), row.end(), [&](const auto& g) { return hasSerif(ink, g.box); });
    if (serifs >= 2 && serifs * 10 >= row.size() * 3)
        return std::nullopt;
    const int h = glyphHeight(row);
    // Plate lines are wide: several characters side by side.
    if (text.width() < 2 * h)
        return std::nullopt;

    // A second line of letters, small print included, just above or below:
    // a sign, not a plate.
    int lettersNear = 0;
    for (const auto& g : print) {
        const int gap = std::max(g.box.top() - text.bottom(), text.top() - g.box.bottom());
        if (!isSolid(g) && gap > 0 && gap < h && g.box.height() * 4 >= h
            && g.box.left() >= text.left() && g.box.right() <= text.right())
            lettersNear += g.box.width();
    }
    if (lettersNear * 10 > text.width() * 3)
        return std::nullopt;

    // Ink and field: dark glyphs on a clearly lighter ground.
    qint64 inkSum = 0, inkCount = 0, fieldSum = 0, fieldCount = 0;
    for (const auto& g : row) {
        for (int y = g.box.top(); y <= g.box.bottom(); ++y) {
            const uchar* line = ink.grey.constScanLine(y);
            const uchar* m = ink.mask.data() + size_t(y) * size_t(ink.grey.width());
            for (int x = g.box.left(); x <= g.box.right(); ++x) {
                if (m[x]) {
                    inkSum += line[x];
                    ++inkCount;
                } else {
                    fieldSum += line[x];
                    ++fieldCount;
                }
            }
        }
    }
    if (inkCount == 0 || fieldCount == 0)
        return std::nullopt;
    const double inkLevel = double(inkSum) / inkCount;
    const double fieldLevel = double(fieldSum) / fieldCount;
    if (fieldLevel - inkLevel < 40)
        return std::nullopt;
    const double edge = (fieldLevel + inkLevel) / 2;

    // The field runs on above and below every character (each measured on its
    // own columns, so a tilted plate counts too) and past both ends.
    // Plate characters fill half to three quarters of the plate's height.
    const int margin = h * 3 / 5 + 1;
    std::vector<int> above, below;
    for (const auto& g : row) {
        const QRect box = g.box;
        above.push_back(
            fieldReach(ink, QRect(box.left(), box.top(), box.width(), 1), 0, -1, margin, edge));
        below.push_back(
            fieldReach(ink, QRect(box.left(), box.bottom(), box.width(), 1), 0, 1, margin, edge));
    }
    const int top = median(above);
    const int bottom = median(below);
    if (top < 1 || bottom < 1)
        return std::nullopt;
    const QRect& first = row.constFirst().box;
    const QRect& last = row.constLast().box;
    const int left = std::max(0,
        fieldReach(
            ink, QRect(first.left(), first.top(), 1, first.height()), -1, 0, h + h / 2, edge));
    const int right = std::max(0,
        fieldReach(ink, QRect(last.right(), last.top(), 1, last.height()), 1, 0, h + h / 2, edge));
    QRect field;
    for (const auto& g : row)
        field |= g.box.adjusted(0, -top, 0, bottom);
    field.setLeft(first.left() - left);
    field.setRight(last.right() + right);
    field &= ink.grey.rect();
    const double aspect = double(field.width()) / field.height();
    if (aspect < 1.8 || aspect > 8)
        return std::nullopt;
    return Candidate { field, int(row.size()) };
}

// Undoes part of a horizontal motion blur: each pixel pushed away from the
// mean of the `length` pixels around it on its row.
QImage sharpenedAlongRows(const QImage& grey, int length)
{
    QImage out(grey.size(), QImage::Format_Grayscale8);
    const int width = grey.width();
    const int half = length / 2;
    std::vector<int> sums(size_t(width) + 1);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* line = out.scanLine(y);
        for (int x = 0; x < width; ++x)
            sums[size_t(x) + 1] = sums[size_t(x)] + in[x];
        for (int x = 0; x < width; ++x) {
            const int a = std::max(0, x - half), b = std::min(width - 1, x + half);
            const int mean = (sums[size_t(b) + 1] - sums[size_t(a)]) / (b - a + 1);
            line[x] = uchar(std::clamp(2 * in[x] - mean, 0, 255));
        }
    }
    return out;
}

} // namespace

QVector<PlateDetector::Glyph> PlateDetector::glyphs(const QImage& grey)
{
    if (grey.isNull() || grey.width() < MinGlyphHeight || grey.height() < MinGlyphHeight)
        return {};
    const GreySums integral(grey);
    return glyphsOf(darkMask(grey, integral, 8, maskRadius(grey.size())), grey.width(),
        grey.height(), MinGlyphHeight, std::max(MinGlyphHeight, grey.height() / 3));
}

QVector<QVector<PlateDetector::Glyph>> PlateDetector::textRows(const QVector<Glyph>& glyphs)
{
    const int n = int(glyphs.size());
    std::vector<int> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](int a) {
        while (parent[size_t(a)] != a)
            a = parent[size_t(a)] = parent[size_t(parent[size_t(a)])];
        return a;
    };
    for (int i = 0; i < n; ++i) {
        const QRect& a = glyphs[i].box;
        // The nearest glyph to the right that shares some of a's rows.
        int nearest = -1;
        int nearestGap = 0;
        for (int j = i + 1; j < n && glyphs[j].box.left() <= a.right() + 2 * a.height(); ++j) {
            const QRect& b = glyphs[j].box;
            if (b.left() <= a.left() + a.width() / 2 || b.top() > a.bottom()
                || b.bottom() < a.top())
                continue;
            const int gap = b.left() - a.right();
            if (nearest < 0 || gap < nearestGap) {
                nearest = j;
                nearestGap = gap;
            }
        }
        if (nearest < 0)
            continue;
        const QRect& b = glyphs[nearest].box;
        const int h = std::max(a.height(), b.height());
        const bool sameHeight = std::abs(a.height() - b.height()) <= std::max(2, h / 5);
        const bool sameLine = std::abs(a.center().y() - b.center().y()) * 10 <= h * 3;
        if (sameHeight && sameLine && nearestGap * 10 <= h * 14)
            parent[size_t(find(nearest))] = find(i);
    }
    QVector<QVector<Glyph>> rows;
    std::vector<int> slot(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        const int root = find(i);
        if (slot[size_t(root)] < 0) {
            slot[size_t(root)] = int(rows.size());
            rows.append(QVector<Glyph>());
        }
        rows[slot[size_t(root)]].append(glyphs[i]);
    }
    return rows;
}

QVector<QRect> PlateDetector::locate(const QImage& image)
{
    if (image.isNull() || image.width() < 4 * MinGlyphHeight || image.height() < 2 * MinGlyphHeight)
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return {};
    const GreySums integral(grey);

    // Every pass sees the whole picture's neighbourhoods and size limits, so a
    // band of it gives the same glyphs as the picture would.
    const int radius = maskRadius(grey.size());
    const int maxHeight = std::max(MinGlyphHeight, grey.height() / 3);
    QVector<Candidate> candidates;
    // Dark runs of a character's height but too wide for one: where blurred
    // letters may have run together.
    QVector<QRect> runs;
    // `top`: where the picture lies in the photograph, -1 for the photograph
    // itself, whose runs are collected.
    const auto search = [&](const QImage& picture, const GreySums& sums, int contrast, int top) {
        const bool first = top < 0;
        top = std::max(top, 0);
        const InkMap ink { picture, darkMask(picture, sums, contrast, radius) };
        // Small print counts as a second line of a sign, not as characters.
        const QVector<Glyph> print = glyphsOf(
            ink.mask, picture.width(), picture.height(), 3, maxHeight, first ? &runs : nullptr);
        QVector<Glyph> characters;
        std::copy_if(print.begin(), print.end(), std::back_inserter(characters),
            [](const Glyph& g) { return g.box.height() >= MinGlyphHeight; });
        for (const QVector<Glyph>& row : textRows(characters)) {
            if (auto candidate = plateOfRow(ink, row, print)) {
                candidate->box.translate(0, top);
                candidates.append(*candidate);
            }
        }
    };
    // A faint and a strong ink threshold: blurred characters run together at
    // the first and stand apart at the second.
    for (const int contrast : { 8, 3 })
        search(grey, integral, contrast, -1);
    // Motion blur of more than a stroke's width merges a plate's characters
    // at any threshold; sharpened along the rows they stand apart again. Only
    // bands around runs shaped like a line of merged letters (two to eight
    // times as wide as high, narrower than a third of the picture, no higher
    // than half the tallest character) are searched that way, with room for
    // the plate's field and the mask's neighbourhood above and below. On the
    // tuning set that is two thirds of the picture and finds the same plates
    // with fewer false ones than the whole picture.
    QVector<QPair<int, int>> bands;
    for (const QRect& r : std::as_const(runs)) {
        if (r.height() < MinGlyphHeight || r.height() > maxHeight / 2 || r.width() < 2 * r.height()
            || r.width() > 8 * r.height() || r.width() > grey.width() / 3)
            continue;
        const int reach = r.height() / 2 + radius + 2;
        bands.append(
            { std::max(0, r.top() - reach), std::min(grey.height() - 1, r.bottom() + reach) });
    }
    std::sort(bands.begin(), bands.end());
    for (qsizetype i = 0; i < bands.size();) {
        const int first = bands[i].first;
        int last = bands[i].second;
        for (++i; i < bands.size() && bands[i].first <= last + 1; ++i)
            last = std::max(last, bands[i].second);
        const QImage band
            = sharpenedAlongRows(grey.copy(0, first, grey.width(), last - first + 1), 15);
        search(band, GreySums(band), 8, first);
    }

    // Of overlapping candidates the one with more characters stays.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.glyphs > b.glyphs; });
    QVector<QRect> plates;
    for (const Candidate& c : candidates) {
        const bool overlaps = std::any_of(plates.begin(), plates.end(),
            [&](const QRect& kept) { return kept.intersects(c.box); });
        if (!overlaps)
            plates.append(c.box);
    }
    std::sort(plates.begin(), plates.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    return plates;
}

} // namespace veldra
