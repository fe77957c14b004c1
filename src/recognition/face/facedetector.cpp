#include "facedetector.h"

#include "lbpcascade.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace veldra {

namespace {

// Each pyramid level is this much smaller than the one before: faces between
// two levels still fit the window well enough for the cascade.
constexpr double levelStep = 1.15;
// Every position near a face is tried, so a face gives many hits and a lone
// pattern few: a face is a group of more than this many windows.
constexpr int minNeighbours = 4;
// Positions skipped by the coarse scan are tried next to a window that failed
// no earlier than this many stages before the last; fewer lose small faces on
// the tuning set.
constexpr int fillStages = 13;
// The first level never has more pixels than this; a larger photo is searched
// for correspondingly larger faces only, and memory stays bounded.
constexpr double largestLevel = 16e6;

struct Plane
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    const std::uint8_t* row(int y) const { return pixels.data() + size_t(y) * size_t(width); }
};

Plane greyOf(const QImage& input)
{
    Plane plane;
    if (input.format() == QImage::Format_Grayscale8) {
        plane.width = input.width();
        plane.height = input.height();
        plane.pixels.resize(size_t(plane.width) * size_t(plane.height));
        for (int y = 0; y < plane.height; ++y)
            std::copy_n(input.constScanLine(y), plane.width,
                plane.pixels.data() + size_t(y) * size_t(plane.width));
        return plane;
    }
    const bool direct = input.format() == QImage::Format_RGB32
        || input.format() == QImage::Format_ARGB32
        || input.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage image = direct ? input : input.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return plane;
    plane.width = image.width();
    plane.height = image.height();
    plane.pixels.resize(size_t(plane.width) * size_t(plane.height));
    for (int y = 0; y < plane.height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* out = plane.pixels.data() + size_t(y) * size_t(plane.width);
        for (int x = 0; x < plane.width; ++x) {
            const QRgb p = line[x];
            out[x] = std::uint8_t((77 * qRed(p) + 150 * qGreen(p) + 29 * qBlue(p) + 128) >> 8);
        }
    }
    return plane;
}

// Half the size, each pixel the mean of a 2 x 2 block.
Plane halved(const Plane& source)
{
    Plane plane;
    plane.width = source.width / 2;
    plane.height = source.height / 2;
    plane.pixels.resize(size_t(plane.width) * size_t(plane.height));
    for (int y = 0; y < plane.height; ++y) {
        const std::uint8_t* a = source.row(2 * y);
        const std::uint8_t* b = source.row(2 * y + 1);
        std::uint8_t* out = plane.pixels.data() + size_t(y) * size_t(plane.width);
        for (int x = 0; x < plane.width; ++x)
            out[x] = std::uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
    }
    return plane;
}

// Bilinear reduction by factor (1 to 2), in 8-bit fixed point.
Plane reduced(const Plane& source, double factor, int width, int height)
{
    Plane plane;
    plane.width = width;
    plane.height = height;
    plane.pixels.resize(size_t(width) * size_t(height));
    const auto taps = [factor](int n, int limit, std::vector<int>& at, std::vector<int>& weight) {
        at.resize(size_t(n));
        weight.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const double s = std::max(0.0, (i + 0.5) * factor - 0.5);
            int i0 = std::min(int(s), limit - 1);
            int w = int((s - i0) * 256 + 0.5);
            if (i0 + 1 >= limit) {
                i0 = limit - 1;
                w = 0;
            }
            at[size_t(i)] = i0;
            weight[size_t(i)] = std::min(w, 256);
        }
    };
    std::vector<int> xs, wx, ys, wy;
    taps(width, source.width, xs, wx);
    taps(height, source.height, ys, wy);
    std::vector<int> line(size_t(width) * 2);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* r0 = source.row(ys[size_t(y)]);
        const std::uint8_t* r1 = source.row(std::min(ys[size_t(y)] + 1, source.height - 1));
        const int v = wy[size_t(y)];
        std::uint8_t* out = plane.pixels.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const int i = xs[size_t(x)];
            const int j = std::min(i + 1, source.width - 1);
            const int u = wx[size_t(x)];
            const int top = r0[i] * (256 - u) + r0[j] * u;
            const int bottom = r1[i] * (256 - u) + r1[j] * u;
            out[x] = std::uint8_t((top * (256 - v) + bottom * v + 32768) >> 16);
        }
    }
    return plane;
}

// Summed-area table with a zero first row and column. 32-bit entries wrap on
// large planes, but every window's cell sums are far below 2^32, so the
// differences of four entries are still exact.
struct Table
{
    int stride = 0;
    std::vector<std::uint32_t> sums;
};

Table tableOf(const Plane& plane)
{
    Table table;
    table.stride = plane.width + 1;
    table.sums.assign(size_t(table.stride) * size_t(plane.height + 1), 0);
    for (int y = 0; y < plane.height; ++y) {
        const std::uint8_t* pixels = plane.row(y);
        const std::uint32_t* above = table.sums.data() + size_t(y) * size_t(table.stride);
        std::uint32_t* sums = table.sums.data() + size_t(y + 1) * size_t(table.stride);
        std::uint32_t running = 0;
        for (int x = 0; x < plane.width; ++x) {
            running += pixels[x];
            sums[x + 1] = above[x + 1] + running;
        }
    }
    return table;
}

struct Level
{
    double scale = 1; // photograph pixels per level pixel
    int octave = 0; // the halved plane it is reduced from
    int width = 0;
    int height = 0;
    QVector<QRect> windows; // accepted windows in photograph coordinates
};

inline std::uint32_t cellSum(const std::uint32_t* p, const int* o, int r, int c)
{
    return p[o[(r + 1) * 4 + c + 1]] - p[o[r * 4 + c + 1]] - p[o[(r + 1) * 4 + c]]
        + p[o[r * 4 + c]];
}

void scanLevel(const LbpCascade& cascade, const Plane& plane, Level& level)
{
    const Table table = tableOf(plane);
    // Offsets of each feature's 4 x 4 grid corners from the window's corner.
    const auto& features = cascade.features();
    std::vector<int> offsets(features.size() * 16);
    for (size_t f = 0; f < features.size(); ++f) {
        const LbpCascade::Cell& c = features[f];
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                offsets[f * 16 + size_t(r * 4 + k)]
                    = (c.y + r * c.height) * table.stride + c.x + k * c.width;
    }
    const int window = cascade.windowWidth();
    const int windowHeight = cascade.windowHeight();
    const auto& stumps = cascade.stumps();
    const auto& stages = cascade.stages();
    const int side = int(std::lround(window * level.scale));
    // The number of stages the window passes.
    const int allStages = int(stages.size());
    const auto evaluate = [&](int x, int y) {
        const std::uint32_t* p = table.sums.data() + size_t(y) * size_t(table.stride) + x;
        for (const LbpCascade::Stage& stage : stages) {
            float sum = 0;
            for (int s = stage.first; s < stage.first + stage.count; ++s) {
                const LbpCascade::Stump& stump = stumps[size_t(s)];
                const int* o = offsets.data() + size_t(stump.feature) * 16;
                const std::uint32_t centre = cellSum(p, o, 1, 1);
                const int code = (cellSum(p, o, 0, 0) >= centre ? 128 : 0)
                    | (cellSum(p, o, 0, 1) >= centre ? 64 : 0)
                    | (cellSum(p, o, 0, 2) >= centre ? 32 : 0)
                    | (cellSum(p, o, 1, 2) >= centre ? 16 : 0)
                    | (cellSum(p, o, 2, 2) >= centre ? 8 : 0)
                    | (cellSum(p, o, 2, 1) >= centre ? 4 : 0)
                    | (cellSum(p, o, 2, 0) >= centre ? 2 : 0)
                    | (cellSum(p, o, 1, 0) >= centre ? 1 : 0);
                sum += stump.leaf[(stump.codes[size_t(code >> 5)] >> (code & 31)) & 1 ? 0 : 1];
            }
            if (sum < stage.threshold)
                return int(&stage - stages.data());
        }
        return allStages;
    };
    const auto accept = [&](int x, int y) {
        level.windows.append(QRect(
            int(std::lround(x * level.scale)), int(std::lround(y * level.scale)), side, side));
    };
    // A face is accepted at a cluster of neighbouring positions, so every
    // second position of every second row is enough to find it; the positions
    // between are tried only next to a window that passed most stages, which
    // keeps a face's window count for grouping.
    const int near = allStages - fillStages;
    const int rows = level.height - windowHeight + 1;
    const int columns = level.width - window + 1;
    if (rows <= 0 || columns <= 0)
        return;
    std::vector<std::uint8_t> tried(size_t(rows) * size_t(columns), 0);
    const auto tryAt = [&](int x, int y) {
        std::uint8_t& done = tried[size_t(y) * size_t(columns) + size_t(x)];
        if (done)
            return -1;
        done = 1;
        const int passed = evaluate(x, y);
        if (passed == allStages)
            accept(x, y);
        return passed;
    };
    for (int y = 0; y < rows; y += 2) {
        for (int x = 0; x < columns; x += 2) {
            if (tryAt(x, y) < near)
                continue;
            for (int v = std::max(0, y - 1); v <= std::min(rows - 1, y + 1); ++v)
                for (int u = std::max(0, x - 1); u <= std::min(columns - 1, x + 1); ++u)
                    tryAt(u, v);
        }
    }
}

} // namespace

FaceDetector::FaceDetector(int minimumFace)
    : m_minimumFace(minimumFace)
{ }

QString FaceDetector::error()
{
    return LbpCascade::frontalFace().error();
}

int FaceDetector::minimumFaceFor(const QSize& size) const
{
    if (m_minimumFace > 0)
        return std::max(m_minimumFace, smallestFace);
    return std::max(smallestFace, std::min(size.width(), size.height()) / 40);
}

QVector<QRect> FaceDetector::locate(const QImage& image) const
{
    const LbpCascade& cascade = LbpCascade::frontalFace();
    const int window = cascade.windowWidth();
    const int minimumFace = minimumFaceFor(image.size());
    if (!cascade.isValid() || image.width() < minimumFace || image.height() < minimumFace)
        return {};

    // The pyramid: level k has scale first * levelStep^k; its plane is reduced
    // from the halved plane just finer than it, so no reduction is more than
    // twofold and none blurs what an earlier one blurred.
    double first = double(minimumFace) / window;
    first = std::max(first, std::sqrt(double(image.width()) * image.height() / largestLevel));
    std::vector<Level> levels;
    for (double scale = first;; scale *= levelStep) {
        Level level;
        level.scale = scale;
        level.width = int(image.width() / scale);
        level.height = int(image.height() / scale);
        if (level.width < window || level.height < cascade.windowHeight())
            break;
        level.octave = std::max(0, int(std::floor(std::log2(scale))));
        levels.push_back(level);
    }
    if (levels.empty())
        return {};

    std::vector<Plane> octaves;
    octaves.push_back(greyOf(image));
    if (octaves.front().pixels.empty())
        return {};
    while (int(octaves.size()) <= levels.back().octave)
        octaves.push_back(halved(octaves.back()));

    QtConcurrent::blockingMap(levels, [&](Level& level) {
        const Plane& source = octaves[size_t(level.octave)];
        const double factor = level.scale / double(1 << level.octave);
        const Plane plane = reduced(source, factor, std::min(level.width, source.width),
            std::min(level.height, source.height));
        scanLevel(cascade, plane, level);
    });

    QVector<QRect> windows;
    for (const Level& level : levels)
        windows += level.windows;
    QVector<QRect> faces;
    for (const Hit& hit : group(windows, minNeighbours)) {
        QRect r = hit.rect;
        const int side = std::min({ r.width(), image.width(), image.height() });
        r.setRect(std::clamp(r.x(), 0, image.width() - side),
            std::clamp(r.y(), 0, image.height() - side), side, side);
        faces.append(r);
    }
    std::sort(faces.begin(), faces.end(), [](const QRect& a, const QRect& b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    return faces;
}

QVector<FaceDetector::Hit> FaceDetector::group(const QVector<QRect>& windows, int minNeighbours)
{
    const qsizetype n = windows.size();
    std::vector<qsizetype> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](qsizetype i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    // Two windows are alike when every edge lies within a fifth of the
    // smaller side; sorted by left edge, each looks only at the near ones.
    std::vector<qsizetype> byLeft(static_cast<size_t>(n));
    std::iota(byLeft.begin(), byLeft.end(), 0);
    std::sort(byLeft.begin(), byLeft.end(),
        [&](qsizetype a, qsizetype b) { return windows[a].x() < windows[b].x(); });
    for (size_t i = 0; i < byLeft.size(); ++i) {
        const QRect& a = windows[byLeft[i]];
        for (size_t j = i + 1; j < byLeft.size(); ++j) {
            const QRect& b = windows[byLeft[j]];
            if (b.x() - a.x() > 0.2 * a.width())
                break;
            const double delta = 0.2 * std::min(a.width(), b.width());
            if (b.x() - a.x() <= delta && std::abs(a.y() - b.y()) <= delta
                && std::abs(a.right() - b.right()) <= delta
                && std::abs(a.bottom() - b.bottom()) <= delta)
                parent[size_t(root(byLeft[i]))] = root(byLeft[j]);
        }
    }

    struct Sum
    {
        qint64 x = 0, y = 0, side = 0;
        int count = 0;
    };
    std::vector<Sum> sums(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        Sum& s = sums[size_t(root(i))];
        s.x += windows[i].x();
        s.y += windows[i].y();
        s.side += windows[i].width();
        ++s.count;
    }
    QVector<Hit> groups;
    for (const Sum& s : sums) {
        if (s.count <= minNeighbours)
            continue;
        const auto mean = [&](qint64 v) { return int((2 * v + s.count) / (2 * s.count)); };
        groups.append({ QRect(mean(s.x), mean(s.y), mean(s.side), mean(s.side)), s.count });
    }

    QVector<Hit> kept;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const Hit& a = groups[i];
        const qint64 area = qint64(a.rect.width()) * a.rect.height();
        bool dropped = false;
        for (qsizetype j = 0; j < groups.size() && !dropped; ++j) {
            const Hit& b = groups[j];
            if (i == j)
                continue;
            const bool stronger = b.windows > a.windows
                || (b.windows == a.windows
                    && (b.rect.width() > a.rect.width()
                        || (b.rect.width() == a.rect.width() && j < i)));
            const QRect common = a.rect.intersected(b.rect);
            dropped = stronger && 2 * qint64(common.width()) * common.height() > area;
        }
        if (!dropped)
            kept.append(a);
    }
    return kept;
}

} // namespace veldra
