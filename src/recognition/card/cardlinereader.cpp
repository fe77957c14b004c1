#include "cardlinereader.h"

#include "features/edgedetector.h"
#include "linesharpener.h"

#include <algorithm>
#include <cmath>

namespace veldra {

namespace {

float medianOf(std::vector<float> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5f * (values[n / 2 - 1] + values[n / 2]);
}

} // namespace

std::vector<CardGlyph> CardLineReader::read(const CardImage& card, const CardRect& box)
{
    const int margin = int(0.25 * box.height());
    const int top = std::max(0, box.top - margin);
    const int bottom = std::min(card.height() - 1, box.bottom + margin);
    // The box comes from a coarse grid; a few columns more keep the first
    // and last letters whole.
    const int left = std::max(0, box.left - margin);
    const int right = std::min(card.width() - 1, box.right + margin);
    const CardImage line = card.copy(left, top, right - left + 1, bottom - top + 1);
    return readLine(line, box.top - top, box.bottom - top);
}

std::vector<CardGlyph> CardLineReader::readLine(const CardImage& line, int coreTop, int coreBottom)
{
    m_components.clear();
    m_labels.clear();
    m_groups.clear();
    m_alternativeCapHeight = 0;
    m_inverted = false;
    m_width = line.width();
    m_height = line.height();
    if (m_width < 6 || m_height < 18)
        return {};
    m_grey.assign(size_t(m_width) * size_t(m_height), 0);
    for (int x = 0; x < m_width; ++x) {
        const std::span<const uint32_t> column = line.column(x);
        for (int y = 0; y < m_height; ++y)
            m_grey[size_t(y) * size_t(m_width) + size_t(x)]
                = uint8_t((column[size_t(y)] >> 16) & 0xFFu);
    }

    // Blur that is wide against the strokes merges them at any threshold;
    // it is undone first, where the line's own pixels still show it. The
    // second reading of a line at another threshold reuses the result.
    m_blur = LineSharpener::estimate(m_grey, m_width, m_height);
    m_sharpened = false;
    const bool small = coreBottom - coreTop + 1 > 0 && coreBottom - coreTop + 1 < minimumCore;
    if (m_sharpening && small && LineSharpener::blurred(m_blur)) {
        if (m_grey != m_unsharpened) {
            m_unsharpened = m_grey;
            m_sharpenedWorked
                = LineSharpener::sharpen(m_grey, m_width, m_height, m_blur, sharpeningIterations);
            m_sharpenedGrey = m_grey;
        }
        m_grey = m_sharpenedGrey;
        m_sharpened = m_sharpenedWorked;
    }

    // Small type is read at least at minimumCore rows: the grey is enlarged
    // (bilinear) and sharpened first, so that blur of a pixel or two does
    // not merge strokes before the threshold is found.
    const int core = coreBottom - coreTop + 1;
    m_enlarged = core > 0 && core < minimumCore;
    m_scale = 1;
    if (m_enlarged) {
        const int factor = std::min(4, (minimumCore + core - 1) / core);
        m_scale = factor;
        enlarge(factor);
        coreTop *= factor;
        coreBottom = (coreBottom + 1) * factor - 1;
    }

    // Light text on a dark ground: the outer quarter bands are darker than
    // the inner ones.
    std::vector<double> rowSums(size_t(m_height), 0.0);
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* row = m_grey.data() + size_t(y) * size_t(m_width);
        double sum = 0;
        for (int x = 0; x < m_width; ++x)
            sum += row[x];
        rowSums[size_t(y)] = sum;
    }
    auto band = [&](int y0, int y1) {
        double sum = 0;
        for (int y = y0; y <= y1; ++y)
            sum += rowSums[size_t(y)];
        return sum / (double(y1 - y0 + 1) * m_width);
    };
    const int h = m_height;
    const double b1 = band(0, h / 4);
    const double b2 = band(h / 4, h / 2);
    const double b3 = band(h / 2, 3 * h / 4);
    const double b4 = band(3 * h / 4, h - 1);
    if (b1 < b2 && b4 < b3) {
        m_inverted = true;
        for (uint8_t& g : m_grey)
            g = uint8_t(255 - g);
    }

    enhance();

    QImage enhanced(m_width, m_height, QImage::Format_RGB32);
    for (int y = 0; y < m_height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(enhanced.scanLine(y));
        const uint8_t* g = m_grey.data() + size_t(y) * size_t(m_width);
        for (int x = 0; x < m_width; ++x)
            row[x] = qRgb(g[x], g[x], g[x]);
    }
    const QImage edges = detectEdges(enhanced, m_margin, 58);
    std::vector<bool> inkColumn(size_t(m_width), false);
    for (int y = 0; y < m_height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(edges.constScanLine(y));
        for (int x = 0; x < m_width; ++x)
            if (qRed(row[x]) > m_margin)
                inkColumn[size_t(x)] = true;
    }
    std::vector<CardRect> columns;
    int start = -1;
    for (int x = 0; x <= m_width; ++x) {
        const bool ink = x < m_width && inkColumn[size_t(x)];
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0) {
            if (x - start >= 2)
                columns.push_back({ start, 0, x - 1, m_height - 1 });
            start = -1;
        }
    }
    if (columns.empty())
        return {};

    label(columns, std::max(0, coreTop), std::min(m_height - 1, coreBottom));
    std::vector<Group> groups = groupComponents(coreBottom - coreTop + 1);
    // Parts above or below the line proper were kept only as accents.
    groups.erase(
        std::remove_if(groups.begin(), groups.end(),
            [&](const Group& g) { return g.box.bottom < coreTop || g.box.top > coreBottom; }),
        groups.end());
    if (groups.empty())
        return {};
    measureLine(groups);
    m_groups = splitWide(groups);
    return glyphs(m_capHeight);
}

std::vector<CardGlyph> CardLineReader::glyphs(float capital) const
{
    std::vector<Span> spans;
    for (int i = 0; i < pieceCount(); ++i)
        spans.push_back({ i, i, m_groups[size_t(i)].box.left, m_groups[size_t(i)].box.right });
    return glyphs(spans, capital);
}

std::vector<CardGlyph> CardLineReader::glyphs(const std::vector<Span>& spans, float capital) const
{
    std::vector<CardGlyph> glyphs;
    CardRect previous;
    for (const Span& span : spans) {
        CardGlyph glyph = glyphOf(span, capital);
        const CardRect& b = glyph.box;
        if (!previous.isEmpty()) {
            const int gap = b.left - previous.right - 1;
            if (gap > 0.5f * capital) {
                CardGlyph blank;
                blank.image = blankMarker();
                blank.box = { previous.right + 1, b.top, b.left - 1, b.bottom };
                glyphs.push_back(blank);
            }
        }
        previous = b;
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

CardGlyph CardLineReader::glyphOf(const Span& span, float capital) const
{
    const Group& head = m_groups[size_t(span.first)];
    if (span.first == span.last && span.left <= head.box.left && span.right >= head.box.right)
        return glyphOf(head, capital);
    Group joined;
    bool clipped = false;
    for (int i = span.first; i <= span.last; ++i) {
        const Group& g = m_groups[size_t(i)];
        for (int c : g.body)
            if (std::find(joined.body.begin(), joined.body.end(), c) == joined.body.end())
                joined.body.push_back(c);
        // An accent goes with the part under its middle.
        for (int m : g.marks) {
            const CardRect& b = m_components[size_t(m)].box;
            const int middle = (b.left + b.right) / 2;
            if (middle >= span.left && middle <= span.right
                && std::find(joined.marks.begin(), joined.marks.end(), m) == joined.marks.end())
                joined.marks.push_back(m);
        }
        clipped = clipped || g.clipLeft >= 0;
        joined.box = joined.box.united(g.box);
    }
    // A span whose columns miss its pieces keeps them whole.
    if (span.left <= span.right && span.left <= joined.box.right && span.right >= joined.box.left) {
        clipped = clipped || span.left > joined.box.left || span.right < joined.box.right;
        joined.box.left = std::max(joined.box.left, span.left);
        joined.box.right = std::min(joined.box.right, span.right);
    }
    if (clipped) {
        joined.clipLeft = joined.box.left;
        joined.clipRight = joined.box.right;
    }
    fitRows(joined, true);
    return glyphOf(joined, capital);
}

std::vector<int> CardLineReader::cutColumns(int piece, float capital, int count) const
{
    const Group& group = m_groups[size_t(piece)];
    const CardRect& b = group.box;
    const int width = std::max(0, b.width());
    // Neither part may be narrower than the narrowest letter.
    const int edge = std::max(2, int(0.2f * capital));
    if (width < 2 * edge + 1 || count <= 0)
        return {};
    // Where two letters touch, one stretch of ink joins them; a column
    // through the bowl of one letter (an o) crosses it twice, thin as each
    // crossing is. Each crossing beyond the first counts as a stroke of
    // a quarter capital.
    const int crossing = std::max(1, int(0.25f * capital));
    std::vector<int> ink(size_t(width), 0);
    for (int x = b.left; x <= b.right; ++x) {
        int runs = 0;
        bool inside = false;
        for (int y = b.top; y <= b.bottom; ++y) {
            const int l = m_labels[size_t(y) * size_t(m_width) + size_t(x)];
            const bool mine = l && belongsTo(group, l)
                && (group.clipLeft < 0 || (x >= group.clipLeft && x <= group.clipRight));
            if (mine) {
                ++ink[size_t(x - b.left)];
                runs += inside ? 0 : 1;
            }
            inside = mine;
        }
        ink[size_t(x - b.left)] += crossing * std::max(0, runs - 1);
    }
    std::vector<int> minima;
    for (int i = edge; i < width - edge; ++i) {
        if (ink[size_t(i)] > ink[size_t(i - 1)])
            continue;
        // The middle of a flat bottom.
        int end = i;
        while (end + 1 < width - edge && ink[size_t(end + 1)] == ink[size_t(i)])
            ++end;
        if (end + 1 < width && ink[size_t(end + 1)] >= ink[size_t(i)])
            minima.push_back((i + end) / 2);
        i = end;
    }
    std::stable_sort(minima.begin(), minima.end(),
        [&](int a, int b) { return ink[size_t(a)] < ink[size_t(b)]; });
    std::vector<int> chosen;
    for (int m : minima) {
        if (int(chosen.size()) >= count)
            break;
        if (std::all_of(
                chosen.begin(), chosen.end(), [&](int c) { return std::abs(c - m) >= edge; }))
            chosen.push_back(m);
    }
    for (int& c : chosen)
        c += group.box.left;
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

CardGlyph CardLineReader::glyphOf(const Group& group, float capital) const
{
    const CardRect& b = group.box;
    CardGlyph glyph;
    glyph.box = b;
    glyph.top = (m_baseline - float(b.top)) / capital;
    glyph.depth = (float(b.bottom) - m_baseline) / capital;
    glyph.mark = markOf(group);
    const float height = float(b.height()) / capital;
    const float width = float(b.width()) / capital;
    if (!m_markers) {
        glyph.image = canvas(group, capital, false);
        glyph.shape = canvas(group, capital, true);
    } else if (height < 0.4f && width < 0.4f && glyph.top < 0.35f && glyph.depth > -0.12f
        && glyph.depth <= 0.12f) {
        glyph.image = fullStopMarker();
    } else if (height < 0.6f && width < 0.35f && glyph.top < 0.35f && glyph.depth > 0.12f) {
        glyph.image = commaMarker();
    } else if (height < 0.5f && width < 0.3f && glyph.depth < -0.45f) {
        glyph.image = apostropheMarker();
    } else {
        glyph.image = canvas(group, capital, false);
        glyph.shape = canvas(group, capital, true);
    }
    return glyph;
}

void CardLineReader::enlarge(int factor)
{
    const int w = m_width * factor;
    const int h = m_height * factor;
    CardImage source(m_width, m_height, 0xFF000000u);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            source.setPixel(
                x, y, CardImage::greyPixel(m_grey[size_t(y) * size_t(m_width) + size_t(x)]));
    std::vector<uint8_t> large(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const double fy = (y + 0.5) / factor - 0.5;
        for (int x = 0; x < w; ++x)
            large[size_t(y) * size_t(w) + size_t(x)]
                = uint8_t(source.bilinearGrey((x + 0.5) / factor - 0.5, fy));
    }
    // Unsharp mask against a box mean over the enlarged pixels of one
    // source pixel's neighbourhood.
    const int r = factor;
    std::vector<int> integral(size_t(w + 1) * size_t(h + 1), 0);
    for (int y = 0; y < h; ++y) {
        int row = 0;
        for (int x = 0; x < w; ++x) {
            row += large[size_t(y) * size_t(w) + size_t(x)];
            integral[size_t(y + 1) * size_t(w + 1) + size_t(x + 1)]
                = integral[size_t(y) * size_t(w + 1) + size_t(x + 1)] + row;
        }
    }
    m_grey.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const int ya = std::max(0, y - r);
        const int yb = std::min(h, y + r + 1);
        for (int x = 0; x < w; ++x) {
            const int xa = std::max(0, x - r);
            const int xb = std::min(w, x + r + 1);
            const int sum = integral[size_t(yb) * size_t(w + 1) + size_t(xb)]
                - integral[size_t(ya) * size_t(w + 1) + size_t(xb)]
                - integral[size_t(yb) * size_t(w + 1) + size_t(xa)]
                + integral[size_t(ya) * size_t(w + 1) + size_t(xa)];
            const int mean = sum / ((yb - ya) * (xb - xa));
            const int v = large[size_t(y) * size_t(w) + size_t(x)];
            m_grey[size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::clamp(v + (v - mean), 0, 255));
        }
    }
    m_width = w;
    m_height = h;
}

void CardLineReader::enhance()
{
    // Histogram of a 20-row nearest-neighbour copy of the line.
    int histogram[256] = {};
    const double f = m_height / 20.0;
    const int newWidth = int(m_width / f);
    const int newHeight = int(m_height / f);
    if (newWidth > 0 && newHeight > 0) {
        const double sx = double(m_width) / newWidth;
        const double sy = double(m_height) / newHeight;
        for (int i = 0; i < newWidth; ++i) {
            const int x = std::min(int(std::lround(i * sx + sx / 2)), m_width - 1);
            for (int j = 0; j < newHeight; ++j) {
                const int y = std::min(int(std::lround(j * sy + sy / 2)), m_height - 1);
                ++histogram[m_grey[size_t(y) * size_t(m_width) + size_t(x)]];
            }
        }
    }
    int h[256];
    std::copy(histogram, histogram + 256, h);
    // The smoothing runs over every bin, the missing neighbours of the end
    // bins counting as empty: paper of pure white (or ink of pure black)
    // would otherwise stay a raw spike beside smoothed bins and pass for
    // several peaks of its own.
    for (int pass = 0; pass < 3; ++pass) {
        int padded[262] = {};
        std::copy(h, h + 256, padded + 3);
        for (int k = 0; k < 256; ++k) {
            const int* p = padded + k + 3;
            h[k] = int(
                (p[-3] + 2 * p[-2] + 4 * p[-1] + 8 * p[0] + 4 * p[1] + 2 * p[2] + p[3]) / 22.0);
        }
    }
    const int maximum = *std::max_element(h, h + 256);
    int rise = -1;
    int fall = -1;
    for (int i = 0; i < 256; ++i) {
        h[i] = maximum > 0 ? int(h[i] / double(maximum) * 100.0) : 0;
        if (i > 0 && rise < 0 && h[i] > h[i - 1])
            rise = i;
        if (i > 0 && rise >= 0 && h[i] < h[i - 1])
            fall = i;
    }
    const int spread = rise >= 0 && fall >= 0 ? int((fall - rise) * 0.33) : 0;

    std::vector<int> peaks;
    // Pure black ink and pure white paper pile up in the first and last bin;
    // an empty bin on either side lets them count as peaks.
    bool rose = h[0] > 0;
    int shoulder = 0;
    for (int k = 1; k <= 256; ++k) {
        const int value = k < 256 ? h[k] : 0;
        if (value > h[k - 1]) {
            rose = true;
        } else if (value < h[k - 1]) {
            if (rose)
                peaks.push_back(k - 1);
            rose = false;
        } else if (value > 0 && value < 60) {
            shoulder = k;
        }
    }
    if (peaks.size() > 1)
        shoulder = 0;
    int bright = 0;
    if (peaks.empty()) {
        bright = int(std::max_element(h, h + 256) - h);
    } else {
        bright = peaks.front();
        for (int p : peaks)
            if (h[p] > h[bright])
                bright = p;
    }
    int dark = shoulder;
    for (int p : peaks)
        if (h[p] > h[dark] && std::abs(p - bright) > spread)
            dark = p;
    if (dark > bright)
        std::swap(dark, bright);
    const int edge = bright - dark > 32 ? int(0.33 * (bright - dark)) : 0;
    int valley = bright;
    int flat = 0;
    for (int v = bright - edge; v >= dark + edge + 1; --v) {
        if (h[v] < h[valley]) {
            valley = v;
            flat = 0;
        }
        if (h[v] == h[valley] && v > 0 && h[v] == h[v - 1] && edge != 0)
            ++flat;
    }
    m_threshold = int(valley - 0.5 * flat);
    // Blurred small type, and type of any size under a strong blur, has no
    // valley worth the name: the ink's halo fills it. Otsu's split of the
    // histogram holds up there.
    if (m_enlarged || LineSharpener::stronglyBlurred(m_blur))
        m_threshold = otsuThreshold(histogram, m_threshold);
    // A shake undone leaves the thin strokes (arms, hairlines, dots) lighter
    // than the stems: the split moves a little towards the paper.
    if (m_sharpened && m_blur.motionLength > 0)
        m_threshold += int(0.15 * (bright - m_threshold));
    if (m_inkBias > 0 && m_threshold > dark)
        m_threshold -= int(m_inkBias * (m_threshold - dark));
    m_margin = std::clamp(std::min(m_threshold - dark, bright - m_threshold), 5, 20);

    for (uint8_t& g : m_grey) {
        const int v = std::clamp(2 * int(g) - m_threshold, 0, 255);
        if (v < m_threshold)
            g = uint8_t(int(float(v) * 0.7f));
    }
    m_paper = bright;
    m_inkLevel = int(float(std::clamp(2 * dark - m_threshold, 0, 255)) * 0.7f);
    if (m_paper - m_inkLevel < 24) {
        m_paper = std::max(m_threshold, 128);
        m_inkLevel = 0;
    }
}

void CardLineReader::label(const std::vector<CardRect>& columns, int coreTop, int coreBottom)
{
    const int w = m_width;
    const int h = m_height;
    std::vector<uint8_t> ink(size_t(w) * size_t(h), 0);
    // Where blur was undone, the halos of neighbouring letters still meet
    // below the line's threshold; a pixel is ink only when it is also darker
    // than its surroundings, which keeps the light gap between them paper.
    const bool local = m_sharpened;
    std::vector<long> integral;
    const int radius = std::max(2, (coreBottom - coreTop + 1) / 8);
    constexpr int offset = -8;
    if (local) {
        integral.assign(size_t(w + 1) * size_t(h + 1), 0);
        for (int y = 0; y < h; ++y) {
            long row = 0;
            for (int x = 0; x < w; ++x) {
                row += m_grey[size_t(y) * size_t(w) + size_t(x)];
                integral[size_t(y + 1) * size_t(w + 1) + size_t(x + 1)]
                    = integral[size_t(y) * size_t(w + 1) + size_t(x + 1)] + row;
            }
        }
    }
    auto localMean = [&](int x, int y) {
        const int xa = std::max(0, x - radius);
        const int xb = std::min(w, x + radius + 1);
        const int ya = std::max(0, y - radius);
        const int yb = std::min(h, y + radius + 1);
        const long sum = integral[size_t(yb) * size_t(w + 1) + size_t(xb)]
            - integral[size_t(ya) * size_t(w + 1) + size_t(xb)]
            - integral[size_t(yb) * size_t(w + 1) + size_t(xa)]
            + integral[size_t(ya) * size_t(w + 1) + size_t(xa)];
        return int(sum / ((yb - ya) * (xb - xa)));
    };
    for (const CardRect& c : columns)
        for (int x = std::max(0, c.left - 1); x <= c.right; ++x)
            for (int y = 0; y < h; ++y) {
                const int g = m_grey[size_t(y) * size_t(w) + size_t(x)];
                if (g < m_threshold && (!local || g < localMean(x, y) + offset))
                    ink[size_t(y) * size_t(w) + size_t(x)] = 1;
            }
    m_labels.assign(ink.size(), 0);
    std::vector<int> stack;
    int next = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * size_t(w) + size_t(x);
            if (!ink[at] || m_labels[at])
                continue;
            ++next;
            Component component;
            component.label = next;
            component.box = { x, y, x, y };
            m_labels[at] = next;
            stack.assign(1, int(at));
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                const int px = p % w;
                const int py = p / w;
                ++component.area;
                component.box.left = std::min(component.box.left, px);
                component.box.right = std::max(component.box.right, px);
                component.box.top = std::min(component.box.top, py);
                component.box.bottom = std::max(component.box.bottom, py);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx;
                        const int ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        const size_t n = size_t(ny) * size_t(w) + size_t(nx);
                        if (ink[n] && !m_labels[n]) {
                            m_labels[n] = next;
                            stack.push_back(int(n));
                        }
                    }
            }
            m_components.push_back(component);
        }

    // Parts of the neighbouring lines in the margin rows, and specks.
    const int coreHeight = coreBottom - coreTop + 1;
    const int speck = std::max(2, int(0.0004 * coreHeight * coreHeight));
    for (Component& c : m_components) {
        // Accents of capitals may stand above the line's box; they are kept
        // for now and dropped with their group unless they sit on a letter.
        const bool outside
            = c.box.bottom < coreTop - coreHeight / 3 || c.box.top > coreBottom + coreHeight / 3;
        const bool reachesBorder = (c.box.top == 0 && c.box.bottom < coreTop + coreHeight / 3)
            || (c.box.bottom == h - 1 && c.box.top > coreBottom - coreHeight / 3);
        if (outside || reachesBorder || c.area <= speck || c.box.height() > 2.5 * coreHeight)
            c.area = 0;
    }
}

std::vector<CardLineReader::Group> CardLineReader::groupComponents(int coreHeight) const
{
    std::vector<int> order;
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].area > 0)
            order.push_back(int(i));
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        return m_components[size_t(a)].box.left < m_components[size_t(b)].box.left;
    });

    // Parts one above the other (the dot of an i, umlaut dots, a colon) or
    // one inside the other form one character; parts side by side stay
    // separate even when their columns overlap, as in kerned pairs.
    std::vector<std::vector<int>> sets;
    std::vector<CardRect> boxes;
    for (int index : order) {
        const CardRect& b = m_components[size_t(index)].box;
        bool placed = false;
        for (size_t g = sets.size(); g-- > 0 && !placed;) {
            if (boxes[g].right < b.left - b.width())
                break;
            for (int member : sets[g]) {
                const CardRect& m = m_components[size_t(member)].box;
                const int overlap = std::min(m.right, b.right) - std::max(m.left, b.left) + 1;
                const bool stacked = m.bottom < b.top || b.bottom < m.top;
                // A part enclosed by another (the dot of a dotted zero) is
                // part of it, not a full stop of its own.
                const bool enclosed
                    = m.left < b.left && b.right < m.right && m.top < b.top && b.bottom < m.bottom;
                if ((stacked && overlap >= 0.5 * std::min(m.width(), b.width())) || enclosed) {
                    sets[g].push_back(index);
                    boxes[g] = boxes[g].united(b);
                    placed = true;
                    break;
                }
            }
        }
        if (!placed) {
            sets.push_back({ index });
            boxes.push_back(b);
        }
    }

    std::vector<Group> groups;
    for (const std::vector<int>& set : sets) {
        Group group;
        int largest = 0;
        for (int i : set)
            largest = std::max(largest, m_components[size_t(i)].area);
        int main = set.front();
        for (int i : set) {
            const Component& c = m_components[size_t(i)];
            if (2 * c.area >= largest
                && (2 * m_components[size_t(main)].area < largest
                    || c.box.bottom > m_components[size_t(main)].box.bottom))
                main = i;
        }
        // A part above the main one is a mark (a dot, an accent) unless it
        // is as large and as tall as a letter's body: the upper bowl of a
        // serif g whose link to the lower one broke. Small type read larger
        // is left as it was: its blur breaks digits into parts like these.
        const CardRect& mainBox = m_components[size_t(main)].box;
        for (int i : set) {
            const Component& c = m_components[size_t(i)];
            const bool bowl
                = !m_enlarged && 2 * c.area >= largest && c.box.height() >= 0.25 * coreHeight;
            if (c.box.bottom < mainBox.top && !bowl)
                group.marks.push_back(i);
            else
                group.body.push_back(i);
        }
        for (int i : group.body)
            group.box = group.box.united(m_components[size_t(i)].box);
        groups.push_back(group);
    }
    std::sort(groups.begin(), groups.end(),
        [](const Group& a, const Group& b) { return a.box.left < b.box.left; });
    return groups;
}

void CardLineReader::measureLine(const std::vector<Group>& groups)
{
    std::vector<float> heights;
    for (const Group& g : groups)
        heights.push_back(float(g.box.height()));
    std::vector<float> sorted = heights;
    std::sort(sorted.begin(), sorted.end());
    const float tall = sorted[size_t(0.9 * double(sorted.size() - 1))];

    std::vector<float> bottoms;
    for (const Group& g : groups)
        if (float(g.box.height()) >= 0.6f * tall)
            bottoms.push_back(float(g.box.bottom));
    m_baseline = medianOf(bottoms);

    std::vector<float> tops;
    for (const Group& g : groups)
        if (std::abs(float(g.box.bottom) - m_baseline) <= 0.12f * tall + 1)
            tops.push_back(m_baseline - float(g.box.top) + 1);
    std::sort(tops.begin(), tops.end());
    float capital = tall;
    m_alternativeCapHeight = 0;
    if (!tops.empty() && tops.back() > 0) {
        // Small letters and capitals (or ascenders) form two clusters; the
        // capital height is the upper one. Full stops and the like are no
        // letter bodies.
        const float highest = tops.back();
        std::vector<float> bodies;
        for (float t : tops)
            if (t >= 0.4f * highest)
                bodies.push_back(t);
        const float middle = medianOf(bodies);
        // The small letters are the lowest cluster of body heights: a fixed
        // quantile lands on ascenders (a serif t) or on capitals and digits
        // when small letters are few. One stray low body is no cluster.
        float lower = bodies[bodies.size() / 4];
        if (bodies.size() >= 3) {
            const float limit = 1.12f * bodies[1] + 1;
            const auto end = std::upper_bound(bodies.begin(), bodies.end(), limit);
            const size_t count = size_t(end - bodies.begin());
            if (count >= std::max<size_t>(2, bodies.size() / 8))
                lower = std::min(lower, medianOf(std::vector<float>(bodies.begin(), end)));
        }
        const float upper = bodies.back();
        capital = middle;
        // A line of one cluster is either small letters or capitals and
        // digits. Small letters give themselves away by ascenders that are
        // only a little taller (t), by dots and umlauts above them, or by
        // descenders; a capital is then about 1.4 small-letter heights.
        bool smallLetters = false;
        for (const Group& g : groups) {
            int top = g.box.top;
            for (int i : g.marks)
                top = std::min(top, m_components[size_t(i)].box.top);
            const float height = m_baseline - float(top) + 1;
            const float depth = float(g.box.bottom) - m_baseline;
            const float bodyHeight = m_baseline - float(g.box.top) + 1;
            // The dot of an i (one mark; umlauts have two, and sit on
            // capitals too).
            if (g.marks.size() == 1 && height > 1.25f * middle && bodyHeight < 1.12f * middle)
                smallLetters = true;
            // g, p, q, y: as wide as a small letter, reaching below the line
            // (brackets are taller and thin).
            if (depth > 0.3f * middle && bodyHeight < 1.12f * middle
                && g.box.width() > 0.6f * middle)
                smallLetters = true;
        }
        if (upper > 1.25f * lower) {
            std::vector<float> tall;
            for (float t : bodies)
                if (t >= 0.5f * (lower + upper))
                    tall.push_back(t);
            capital = medianOf(tall);
        } else {
            if (upper > 1.12f * middle || smallLetters)
                capital = 1.4f * middle;
            // Without two clusters the size stays a guess; the other
            // reading is offered too.
            m_alternativeCapHeight = capital > 1.1f * middle ? middle : 1.4f * middle;
        }
    }
    m_capHeight = std::max(4.0f, capital);
}

unsigned char CardLineReader::markOf(const Group& group) const
{
    if (group.marks.empty())
        return 0;
    if (group.marks.size() >= 2)
        return ':';
    const CardRect& b = m_components[size_t(group.marks.front())].box;
    const int area = m_components[size_t(group.marks.front())].area;
    const int w = b.width();
    const int h = b.height();
    if (w <= 1.7 * h && h <= 1.7 * w && area >= 0.55 * w * h)
        return '.';
    // Undoing a shake can leave a dot narrower than it is high; a slanted
    // accent never fills its box.
    if (m_sharpened && m_blur.motionLength > 0 && w < h && h <= 2.5 * w && area >= 0.8 * w * h)
        return '.';
    const int markLabel = m_components[size_t(group.marks.front())].label;
    if (w > 1.7 * h) {
        auto firstInk = [&](int x) {
            for (int y = b.top; y <= b.bottom; ++y)
                if (m_labels[size_t(y) * size_t(m_width) + size_t(x)] == markLabel)
                    return y;
            return b.bottom;
        };
        // A roof (^) has its ink at the top of the middle column, a cup at
        // the bottom.
        const int mid = (b.left + b.right) / 2;
        const int first = firstInk(mid);
        // A sideways shake or a defocus smears dots into a flat bar, while
        // a roof or a cup keeps its ends lower or higher than its middle.
        // A stem (i, j) carries one dot, a wider letter two; unless the
        // line was sharpened, the letter is as much wider as the shake is
        // long.
        if (m_blur.motionLength > 0 || m_sharpened) {
            const int quarter = w / 4;
            const int ends = (firstInk(b.left + quarter) + firstInk(b.right - quarter)) / 2;
            if (std::abs(ends - first) * 3 < h) {
                const double body
                    = group.box.width() - (m_sharpened ? 0.0 : m_blur.motionLength * m_scale);
                return body > 0.3 * m_capHeight ? ':' : '.';
            }
        }
        return first - b.top < (h + 1) / 2 ? '^' : 'v';
    }
    // A slanted stroke: compare the ink at the top row's ends.
    long sumX = 0;
    int count = 0;
    for (int x = b.left; x <= b.right; ++x)
        if (m_labels[size_t(b.top) * size_t(m_width) + size_t(x)] == markLabel) {
            sumX += x;
            ++count;
        }
    if (count == 0)
        return '.';
    const double topCentre = double(sumX) / count;
    return topCentre > 0.5 * (b.left + b.right) ? 0xB4 : '`';
}

// Touching characters (serifs that meet, "ww" in a tight font) form one
// part wider than any single character; it is cut at the thinnest column
// near its middle, as long as that column holds only a thin joint.
std::vector<CardLineReader::Group> CardLineReader::splitWide(const std::vector<Group>& groups) const
{
    const float maxWidth = 1.5f * m_capHeight;
    std::vector<Group> result;
    std::vector<Group> pending(groups.rbegin(), groups.rend());
    while (!pending.empty()) {
        Group group = pending.back();
        pending.pop_back();
        const CardRect& b = group.box;
        if (b.width() <= maxWidth || !group.marks.empty()) {
            result.push_back(group);
            continue;
        }
        const std::vector<int> ink = inkProfile(group);
        const int best = thinnestColumn(ink);
        if (best < 0 || ink[size_t(best)] > 0.25f * m_capHeight) {
            result.push_back(group);
            continue;
        }
        Group left;
        Group right;
        cut(group, best, left, right);
        pending.push_back(right);
        pending.push_back(left);
    }
    return result;
}

std::vector<int> CardLineReader::inkProfile(const Group& group) const
{
    const CardRect& b = group.box;
    std::vector<int> ink(size_t(std::max(0, b.width())), 0);
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x) {
            const int l = m_labels[size_t(y) * size_t(m_width) + size_t(x)];
            if (l && belongsTo(group, l)
                && (group.clipLeft < 0 || (x >= group.clipLeft && x <= group.clipRight)))
                ++ink[size_t(x - b.left)];
        }
    return ink;
}

int CardLineReader::thinnestColumn(const std::vector<int>& ink)
{
    const int width = int(ink.size());
    const int from = int(0.3 * width);
    const int to = int(0.7 * width);
    const int centre = width / 2;
    int best = -1;
    for (int i = std::max(1, from); i <= to && i < width; ++i)
        if (best < 0 || ink[size_t(i)] < ink[size_t(best)]
            || (ink[size_t(i)] == ink[size_t(best)]
                && std::abs(i - centre) < std::abs(best - centre)))
            best = i;
    return best;
}

void CardLineReader::cut(const Group& group, int at, Group& left, Group& right) const
{
    const CardRect& b = group.box;
    left = group;
    right = group;
    left.box.right = b.left + at - 1;
    right.box.left = b.left + at;
    left.clipLeft = std::max(group.clipLeft, b.left);
    left.clipRight = left.box.right;
    right.clipLeft = right.box.left;
    right.clipRight = group.clipRight >= 0 ? group.clipRight : b.right;
    // An accent goes with the half under its middle.
    left.marks.clear();
    right.marks.clear();
    for (int i : group.marks) {
        const CardRect& m = m_components[size_t(i)].box;
        ((m.left + m.right) / 2 < right.box.left ? left : right).marks.push_back(i);
    }
    fitRows(left, false);
    fitRows(right, false);
}

void CardLineReader::fitRows(Group& group, bool columns) const
{
    CardRect ink;
    for (int y = group.box.top; y <= group.box.bottom; ++y)
        for (int x = group.box.left; x <= group.box.right; ++x) {
            const int l = m_labels[size_t(y) * size_t(m_width) + size_t(x)];
            if (l && belongsTo(group, l))
                ink = ink.united({ x, y, x, y });
        }
    if (ink.isEmpty())
        return;
    group.box.top = ink.top;
    group.box.bottom = ink.bottom;
    if (columns) {
        group.box.left = ink.left;
        group.box.right = ink.right;
        if (group.clipLeft >= 0) {
            group.clipLeft = ink.left;
            group.clipRight = ink.right;
        }
    }
}

bool CardLineReader::belongsTo(const Group& group, int label) const
{
    for (int i : group.body)
        if (m_components[size_t(i)].label == label)
            return true;
    return false;
}

CardImage CardLineReader::canvas(const Group& group, float capital, bool shape) const
{
    const CardRect& b = group.box;
    // The character's own plane: its body ink and the grey around it, with
    // every other part (neighbours, accents) turned to paper.
    const int x0 = b.left - 1;
    const int x1 = b.right + 1;
    const int pw = x1 - x0 + 1;
    const int ph = m_height;
    std::vector<int> plane(size_t(pw) * size_t(ph), 255);
    const double stretch = 255.0 / std::max(1, m_paper - m_inkLevel);
    for (int y = 0; y < ph; ++y)
        for (int px = 0; px < pw; ++px) {
            const int x = x0 + px;
            if (x < 0 || x >= m_width)
                continue;
            const size_t at = size_t(y) * size_t(m_width) + size_t(x);
            const int l = m_labels[at];
            bool keep = false;
            if (group.clipLeft >= 0 && (x < group.clipLeft || x > group.clipRight))
                keep = false;
            else if (l)
                keep = belongsTo(group, l);
            else {
                for (int dy = -1; dy <= 1 && !keep; ++dy)
                    for (int dx = -1; dx <= 1 && !keep; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                            continue;
                        const int nl = m_labels[size_t(ny) * size_t(m_width) + size_t(nx)];
                        keep = nl && belongsTo(group, nl);
                    }
            }
            if (keep)
                plane[size_t(y) * size_t(pw) + size_t(px)]
                    = std::clamp(int((m_grey[at] - m_inkLevel) * stretch), 0, 255);
        }
    std::vector<long> integral(size_t(pw + 1) * size_t(ph + 1), 0);
    for (int y = 0; y < ph; ++y) {
        long rowSum = 0;
        for (int x = 0; x < pw; ++x) {
            rowSum += plane[size_t(y) * size_t(pw) + size_t(x)];
            integral[size_t(y + 1) * size_t(pw + 1) + size_t(x + 1)]
                = integral[size_t(y) * size_t(pw + 1) + size_t(x + 1)] + rowSum;
        }
    }
    auto sample = [&](double fx0, double fx1, double fy0, double fy1) {
        // Mean over the pixels the footprint covers; outside the plane is paper.
        int ix0 = int(std::floor(fx0 + 0.5));
        int ix1 = std::max(ix0 + 1, int(std::floor(fx1 + 0.5)));
        int iy0 = int(std::floor(fy0 + 0.5));
        int iy1 = std::max(iy0 + 1, int(std::floor(fy1 + 0.5)));
        const long cells = long(ix1 - ix0) * (iy1 - iy0);
        long outside = cells;
        ix0 = std::clamp(ix0, 0, pw);
        ix1 = std::clamp(ix1, 0, pw);
        iy0 = std::clamp(iy0, 0, ph);
        iy1 = std::clamp(iy1, 0, ph);
        long sum = 0;
        if (ix1 > ix0 && iy1 > iy0) {
            sum = integral[size_t(iy1) * size_t(pw + 1) + size_t(ix1)]
                - integral[size_t(iy0) * size_t(pw + 1) + size_t(ix1)]
                - integral[size_t(iy1) * size_t(pw + 1) + size_t(ix0)]
                + integral[size_t(iy0) * size_t(pw + 1) + size_t(ix0)];
            outside -= long(ix1 - ix0) * (iy1 - iy0);
        }
        return int((sum + 255 * outside) / cells);
    };

    // Geometry: either the line's (baseline and capital height fixed, so
    // size and height above the baseline stay visible) or the character's
    // own ink box scaled to 40 rows.
    double scaleY;
    double scaleX;
    double originY;
    int firstRow;
    int lastRow;
    if (shape) {
        scaleY = 40.0 / b.height();
        scaleX = std::min(scaleY, 40.0 / pw);
        originY = b.top - 4 / scaleY;
        firstRow = 4;
        lastRow = 43;
    } else {
        scaleY = capitalRows / double(capital);
        scaleX = std::min(scaleY, 46.0 / pw);
        originY = m_baseline + 1 - baselineRow / scaleY;
        firstRow = 4;
        lastRow = 43;
    }
    const double widthOnCanvas = pw * scaleX;
    const double left = (canvasSide - widthOnCanvas) * 0.5;
    CardImage image(canvasSide, canvasSide, canvasBackground);
    for (int c = 0; c < canvasSide; ++c) {
        const double fx0 = (c - left) / scaleX;
        const double fx1 = (c + 1 - left) / scaleX;
        if (fx1 <= 0 || fx0 >= pw)
            continue;
        for (int r = firstRow; r <= lastRow; ++r) {
            const double fy0 = originY + r / scaleY;
            const double fy1 = originY + (r + 1) / scaleY;
            image.setPixel(c, r, CardImage::greyPixel(sample(fx0, fx1, fy0, fy1)));
        }
    }
    return image;
}

} // namespace veldra
