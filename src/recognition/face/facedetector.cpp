#include "facedetector.h"

#include "lbpcascade.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace veldra {

namespace {

// Each pyramid level is this much smaller than the one before: faces between
// two levels still fit the window well enough for the cascade. A finer step
// costs a third more time and found no more faces on the tuning set.
constexpr double levelStep = 1.2;
// Every position near a face is tried, so a face gives many hits and a lone
// pattern few: a face is a group of more than this many windows (fewer levels
// give fewer windows per face than the finer step did).
constexpr int minNeighbours = 3;
// Positions skipped by the coarse scan are tried next to a window that failed
// no earlier than this many stages before the last. 12 finds the same faces
// on the tuning set as 13 with fewer false ones and a tenth less time; each
// step lower saves as much again but leaves fewer windows per small face.
constexpr int fillStages = 12;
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
void reduce(const Plane& source, double factor, int width, int height, Plane& plane)
{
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
}

// Summed-area table with a zero first row and column. 32-bit entries wrap on
// large planes, but every window's cell sums are far below 2^32, so the
// differences of four entries are still exact. Each row holds its even
// columns, then its odd ones: the coarse scan tries every second position, and
// the corners it needs for eight neighbouring positions are then adjacent.
struct Table
{
    int half = 0; // entries per parity in a row
    int stride = 0;
    std::vector<std::uint32_t> sums;

    // Where column `column` of a row lies within it.
    int place(int column) const { return (column & 1) * half + (column >> 1); }
};

// Positions the cascade tries at once along a row, every second column.
constexpr int lanes = 4;
using Lanes = std::uint32_t __attribute__((vector_size(4 * lanes)));
using SignedLanes = std::int32_t __attribute__((vector_size(4 * lanes)));

void fillTable(const Plane& plane, Table& table)
{
    table.half = (plane.width + 2) / 2;
    table.stride = 2 * table.half;
    // The last batch of a row may read past the plane's last corner.
    table.sums.resize(size_t(table.stride) * size_t(plane.height + 1) + 2 * lanes);
    std::fill_n(table.sums.begin(), table.stride, 0u);
    const int half = table.half;
    for (int y = 0; y < plane.height; ++y) {
        const std::uint8_t* pixels = plane.row(y);
        const std::uint32_t* above = table.sums.data() + size_t(y) * size_t(table.stride);
        std::uint32_t* sums = table.sums.data() + size_t(y + 1) * size_t(table.stride);
        std::uint32_t running = 0;
        sums[0] = 0;
        // Column x + 1 of the table: odd for even x, even for odd x.
        int x = 0;
        for (int k = 0; x + 1 < plane.width; ++k, x += 2) {
            running += pixels[x];
            sums[half + k] = above[half + k] + running;
            running += pixels[x + 1];
            sums[k + 1] = above[k + 1] + running;
        }
        if (x < plane.width) {
            running += pixels[x];
            sums[half + x / 2] = above[half + x / 2] + running;
        }
    }
}

struct Level
{
    double scale = 1; // photograph pixels per level pixel
    int octave = 0; // the halved plane it is reduced from
    int width = 0;
    int height = 0;
    QVector<QRect> windows; // accepted windows in photograph coordinates
};

// The local binary patterns of one feature at several positions from its 16
// grid corners, which lie at these offsets from p: one bit per outer cell,
// set when its sum is at least the centre's.
inline Lanes lbpCode(const std::uint32_t* p, const int* offsets)
{
    // Loaded where needed: fewer instructions than keeping all 16 at hand.
    const auto corner = [&](int i) {
        Lanes c;
        std::memcpy(&c, p + offsets[i], sizeof c);
        return c;
    };
    // Cell sums stay far below 2^31, so they compare as signed numbers, which
    // vector units do in one instruction.
    const auto cell = [&](int r, int k) {
        return SignedLanes(corner((r + 1) * 4 + k + 1) - corner(r * 4 + k + 1)
            - corner((r + 1) * 4 + k) + corner(r * 4 + k));
    };
    const SignedLanes centre = cell(1, 1);
    // The bits of the cells below the centre; their complement is the code.
    Lanes below {};
    const auto bit
        = [&](int r, int k, std::uint32_t weight) { below |= Lanes(cell(r, k) < centre) & weight; };
    bit(0, 0, 128);
    bit(0, 1, 64);
    bit(0, 2, 32);
    bit(1, 2, 16);
    bit(2, 2, 8);
    bit(2, 1, 4);
    bit(2, 0, 2);
    bit(1, 0, 1);
    return below ^ 255u;
}

// Each stump of the frontal-face cascade's leaf for each of the 256 codes,
// looked up instead of tested.
const std::vector<float>& frontalLeaves()
{
    static const std::vector<float> table = [] {
        const LbpCascade& cascade = LbpCascade::frontalFace();
        std::vector<float> leaves(cascade.stumps().size() * 256);
        for (size_t s = 0; s < cascade.stumps().size(); ++s) {
            const LbpCascade::Stump& stump = cascade.stumps()[s];
            for (std::uint32_t code = 0; code < 256; ++code)
                leaves[s * 256 + code]
                    = stump.leaf[(stump.codes[code >> 5] >> (code & 31)) & 1 ? 0 : 1];
        }
        return leaves;
    }();
    return table;
}

// Reused buffers of one scanning thread.
struct Scratch
{
    Plane plane;
    Table table;
    std::vector<std::uint8_t> tried;
    std::vector<int> offsets;
};

void scanLevel(const LbpCascade& cascade, const Plane& plane, Scratch& scratch, Level& level)
{
    Table& table = scratch.table;
    fillTable(plane, table);
    // Offsets of each stump's 4 x 4 grid corners from the window's corner,
    // for windows at even and at odd columns.
    const auto& stumps = cascade.stumps();
    const auto& features = cascade.features();
    std::vector<int>& offsets = scratch.offsets;
    offsets.resize(stumps.size() * 32);
    for (size_t s = 0; s < stumps.size(); ++s) {
        const LbpCascade::Cell& c = features[size_t(stumps[s].feature)];
        for (int parity = 0; parity < 2; ++parity)
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    offsets[(size_t(parity) * stumps.size() + s) * 16 + size_t(r * 4 + k)]
                        = (c.y + r * c.height) * table.stride
                        + table.place(parity + c.x + k * c.width);
    }
    const int window = cascade.windowWidth();
    const int windowHeight = cascade.windowHeight();
    const auto& stages = cascade.stages();
    const int side = int(std::lround(window * level.scale));
    const int allStages = int(stages.size());
    const int rows = level.height - windowHeight + 1;
    const int columns = level.width - window + 1;
    if (rows <= 0 || columns <= 0)
        return;
    const float* leaves = frontalLeaves().data();
    const std::uint32_t* sums = table.sums.data();
    const auto origin
        = [&](int x, int y) { return sums + size_t(y) * size_t(table.stride) + size_t(x >> 1); };

    // The number of stages each of the windows at x, x + 2, ... x + 2 (lanes -
    // 1) passes whose bit is set in `want` (-1 for the others), stage by stage
    // for all at once: positions of one parity are adjacent in the table, and
    // one lane costs no more this way than alone.
    const auto evaluateLanes = [&](int x, int y, unsigned want, int(&passed)[lanes]) {
        const std::uint32_t* p = origin(x, y);
        const int* parityOffsets = offsets.data() + size_t(x & 1) * stumps.size() * 16;
        int alive = 0;
        for (int i = 0; i < lanes; ++i) {
            const bool wanted = (want >> i) & 1;
            passed[i] = wanted ? allStages : -1;
            alive += wanted;
        }
        for (int index = 0; index < allStages && alive > 0; ++index) {
            const LbpCascade::Stage& stage = stages[size_t(index)];
            float sum[lanes] = {};
            for (int s = stage.first; s < stage.first + stage.count; ++s) {
                const int* o = parityOffsets + size_t(s) * 16;
                const Lanes codes = lbpCode(p, o);
                const float* leaf = leaves + size_t(s) * 256;
                for (int i = 0; i < lanes; ++i)
                    sum[i] += leaf[codes[i]];
            }
            for (int i = 0; i < lanes; ++i) {
                if (passed[i] == allStages && sum[i] < stage.threshold) {
                    passed[i] = index;
                    --alive;
                }
            }
        }
    };
    const auto accept = [&](int x, int y) {
        level.windows.append(QRect(
            int(std::lround(x * level.scale)), int(std::lround(y * level.scale)), side, side));
    };
    // A face is accepted at a cluster of neighbouring positions, so every
    // second position of every second row is enough to find it; the positions
    // between are tried only next to a window that passed most stages, which
    // keeps a face's window count for grouping. Those in-between positions are
    // never on the coarse grid; they are marked first and then tried in
    // batches along their row.
    const int near = allStages - fillStages;
    std::vector<std::uint8_t>& wanted = scratch.tried;
    wanted.assign(size_t(rows) * size_t(columns), 0);
    // Positions of one parity in row y from `first` on, marked ones in
    // batches that start at a marked one.
    const auto fillRow = [&](int y, int first) {
        const std::uint8_t* marks = wanted.data() + size_t(y) * size_t(columns);
        int passed[lanes];
        for (int x = first; x < columns; x += 2) {
            if (!marks[x])
                continue;
            unsigned want = 0;
            for (int i = 0; i < lanes && x + 2 * i < columns; ++i)
                want |= unsigned(marks[x + 2 * i]) << i;
            evaluateLanes(x, y, want, passed);
            for (int i = 0; i < lanes; ++i)
                if (passed[i] == allStages)
                    accept(x + 2 * i, y);
            x += 2 * (lanes - 1);
        }
    };
    int passed[lanes];
    for (int y = 0; y < rows; y += 2) {
        for (int x0 = 0; x0 < columns; x0 += 2 * lanes) {
            const int valid = std::min(lanes, (columns - x0 + 1) / 2);
            evaluateLanes(x0, y, (1u << valid) - 1, passed);
            for (int i = 0; i < valid; ++i) {
                const int x = x0 + 2 * i;
                if (passed[i] == allStages)
                    accept(x, y);
                if (passed[i] < near)
                    continue;
                for (int v = std::max(0, y - 1); v <= std::min(rows - 1, y + 1); ++v)
                    for (int u = std::max(0, x - 1); u <= std::min(columns - 1, x + 1); ++u)
                        if (u != x || v != y)
                            wanted[size_t(v) * size_t(columns) + size_t(u)] = 1;
            }
        }
        // The row above has all its marks now (it lies between this coarse
        // row and the last), and this row's odd columns have theirs.
        if (y > 0) {
            fillRow(y - 1, 0);
            fillRow(y - 1, 1);
        }
        fillRow(y, 1);
    }
    if (rows % 2 == 0) {
        fillRow(rows - 1, 0);
        fillRow(rows - 1, 1);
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

    // One task per worker thread, each taking every n-th level into the same
    // buffers: the largest levels are spread over the tasks.
    const int tasks
        = std::clamp(QThreadPool::globalInstance()->maxThreadCount(), 1, int(levels.size()));
    std::vector<int> firstLevels(static_cast<size_t>(tasks));
    std::iota(firstLevels.begin(), firstLevels.end(), 0);
    QtConcurrent::blockingMap(firstLevels, [&](int first) {
        Scratch scratch;
        for (size_t i = size_t(first); i < levels.size(); i += size_t(tasks)) {
            Level& level = levels[i];
            const Plane& source = octaves[size_t(level.octave)];
            const double factor = level.scale / double(1 << level.octave);
            // A level at the photograph's own size is the grey plane itself.
            if (factor == 1 && level.width == source.width && level.height == source.height) {
                scanLevel(cascade, source, scratch, level);
                continue;
            }
            reduce(source, factor, std::min(level.width, source.width),
                std::min(level.height, source.height), scratch.plane);
            scanLevel(cascade, scratch.plane, scratch, level);
        }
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
