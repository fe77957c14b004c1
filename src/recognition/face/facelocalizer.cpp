#include "facelocalizer.h"

#include "base/candidatefilter.h"
#include "base/integralimage.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace veldra {

namespace {

// Geometry of one window: every coordinate is a truncated fraction of the
// window size, as the cascade's thresholds were tuned on exactly these
// truncations.
class Window
{
public:
    Window(const IntegralImage& integral, int x, int y, int size)
        : m_integral(integral)
        , m_x(x)
        , m_y(y)
        , m_size(size)
    { }

    int X(double a) const { return int(m_x + a * m_size); }
    int Y(double a) const { return int(m_y + a * m_size); }
    int L(double a) const { return int(a * m_size); }
    int ext(int p, double a) const { return int(p + a * m_size); }
    static int half(int p, int q) { return int((q - p) * 0.5); }
    static int third(int p, int q) { return int((q - p) / 3.0); }

    int R(int x1, int y1, int x2, int y2) const { return m_integral.mean(x1, y1, x2, y2); }

    // Upper part minus lower part of a block split at row m.
    int topMinusBottom(int p, int t, int q, int b, int m) const
    {
        return R(p, t, q, m) - R(p, m, q, b);
    }

    // Right part minus left part of a block split at column c.
    int rightMinusLeft(int p, int t, int q, int b, int c) const
    {
        return R(c, t, q, b) - R(p, t, c, b);
    }

private:
    const IntegralImage& m_integral;
    int m_x;
    int m_y;
    int m_size;
};

// How the value of a stage is formed from the rectangle means of its block.
enum class Shape {
    TopBottom, // A - B, A above B, split at row m
    LeftRight, // A - B, A right of B, split at column c
    SlidingColumns, // C1 + C3 - 2 C2, three columns of width span - 2k, k apart
    Columns, // C1 + C3 - 2 C2, thirds; C3 is the last third
    ColumnsFromThird, // as Columns, but C3 runs from the second third's end
    Rows, // W1 + W3 - 2 W2, thirds from the top
    Quadrants, // Q1 - Q2 - Q3 + Q4, cell k wide and h high
    Halves, // left half minus right half (they may overlap)
    SixBlocks, // TL + TR + MM - TM - ML - MR with a k-wide frame
    FourRows, // W2 - W1 - W3 + W4 with k-high outer rows
};

// Where a block is divided: at half or in thirds of its extent, at a fraction
// of the window, or at the half width of the stage before.
enum class Cut { Half, Third, Fraction, PreviousHalf };

enum class Pass {
    Below, // v < high
    Above, // v > low
    Outside, // v > high or v < low
    Within, // low <= v <= high
    OutsideLikePrevious, // Outside, and v has the sign of the stage before
};

struct Stage
{
    Shape shape;
    // Left and top as fractions of the window; right and bottom either as
    // extents from them (ext) or, when absolute, as fractions of the window.
    double left, top, width, height;
    bool absolute;
    Cut cut;
    double cutAt; // Fraction: the cut (or cell size k); Quadrants: k
    double cellHeight; // Quadrants: h
    int sign; // +1 keeps v as the shape gives it, -1 negates it
    Pass pass;
    int low, high;
};

constexpr bool Ext = false;
constexpr bool Abs = true;

// The cascade, in the order its stages are tried. The fractions and limits
// were tuned on exactly these truncations; do not simplify them.
// clang-format off
constexpr Stage cascade[] = {
    /* 1 */ { Shape::TopBottom, 0.2, 0.26, 0.26, 0.36, Ext, Cut::Half, 0, 0, 1, Pass::Below, 0, -13 },
    /* 2 */ { Shape::TopBottom, 0.54, 0.26, 0.26, 0.36, Ext, Cut::Half, 0, 0, 1, Pass::Below, 0, -13 },
    /* 3 */ { Shape::TopBottom, 0.22, 0.28, 0.54, 0.24, Ext, Cut::Fraction, 0.12, 0, 1, Pass::Below, 0, -5 },
    /* 4 */ { Shape::SlidingColumns, 0.24, 0.16, 0.48, 0.28, Ext, Cut::Fraction, 0.16, 0, 1, Pass::Below, 0, -20 },
    /* 5 */ { Shape::Quadrants, 0.22, 0.18, 0.36, 0.76, Ext, Cut::Fraction, 0.18, 0.38, 1, Pass::Below, 0, -5 },
    /* 6 */ { Shape::TopBottom, 0.22, 0.18, 0.54, 0.24, Ext, Cut::Fraction, 0.12, 0, -1, Pass::Below, 0, -5 },
    /* 7 */ { Shape::TopBottom, 0.18, 0.42, 0.6, 0.32, Ext, Cut::Fraction, 0.16, 0, -1, Pass::Below, 0, 18 },
    /* 8 */ { Shape::TopBottom, 0.38, 0.64, 0.18, 0.24, Ext, Cut::Fraction, 0.12, 0, 1, Pass::Below, 0, 15 },
    /* 9 */ { Shape::LeftRight, 0.27, 0.48, 0.25, 0.26, Ext, Cut::Fraction, 0.125, 0, 1, Pass::Below, 0, 20 },
    /* 10 */ { Shape::TopBottom, 0.21, 0.44, 0.16, 0.32, Ext, Cut::Fraction, 0.16, 0, 1, Pass::Outside, -3, 3 },
    /* 11 */ { Shape::TopBottom, 0.58, 0.44, 0.22, 0.32, Ext, Cut::Half, 0, 0, 1, Pass::OutsideLikePrevious, -2, 1 },
    /* 12 */ { Shape::LeftRight, 0.06, 0.16, 0.36, 0.7, Ext, Cut::Half, 0, 0, -1, Pass::Outside, -5, 5 },
    /* 13 */ { Shape::LeftRight, 0.56, 0.16, 0.36, 0.7, Ext, Cut::Half, 0, 0, -1, Pass::Outside, -5, 5 },
    /* 14 */ { Shape::LeftRight, 0.4, 0.18, 0.2, 0.6, Ext, Cut::PreviousHalf, 0, 0, -1, Pass::Outside, -2, 2 },
    /* 15 */ { Shape::LeftRight, 0.06, 0.62, 0.32, 0.22, Ext, Cut::Half, 0, 0, -1, Pass::Outside, -2, 2 },
    /* 16 */ { Shape::LeftRight, 0.062, 0.62, 0.32, 0.22, Ext, Cut::Half, 0, 0, -1, Pass::Outside, -2, 2 },
    /* 17 */ { Shape::Rows, 0.34, 0.54, 0.32, 0.2, Ext, Cut::Third, 0, 0, 1, Pass::Below, 0, 10 },
    /* 18 */ { Shape::Rows, 0.24, 0.24, 0.48, 0.52, Ext, Cut::Third, 0, 0, 1, Pass::Below, 0, 1 },
    /* 19 */ { Shape::Columns, 0.24, 0.74, 0.52, 0.2, Ext, Cut::Third, 0, 0, 1, Pass::Below, 0, 10 },
    /* 20 */ { Shape::Halves, 0.26, 0.28, 0.28, 0.16, Ext, Cut::Half, 0, 0, 1, Pass::Below, 0, -12 },
    /* 21 */ { Shape::Halves, 0.44, 0.28, 0.28, 0.18, Ext, Cut::Half, 0, 0, -1, Pass::Below, 0, -12 },
    /* 22 */ { Shape::Halves, 0.18, 0.28, 0.18, 0.18, Ext, Cut::Half, 0, 0, -1, Pass::Below, 0, 40 },
    /* 23 */ { Shape::ColumnsFromThird, 0.26, 0.5, 0.48, 0.16, Ext, Cut::Third, 0, 0, 1, Pass::Outside, -2, 2 },
    /* 24 */ { Shape::LeftRight, 0.02, 0.44, 0.3, 0.22, Ext, Cut::Half, 0, 0, -1, Pass::Outside, -3, 3 },
    /* 25 */ { Shape::LeftRight, 0.68, 0.44, 0.3, 0.22, Ext, Cut::Half, 0, 0, 1, Pass::Outside, -3, 3 },
    /* 26 */ { Shape::SixBlocks, 0.25, 0.29, 0.76, 0.8, Abs, Cut::Fraction, 0.17, 0, 1, Pass::Below, 0, -22 },
    /* 27 */ { Shape::LeftRight, 0.12, 0.15, 0.89, 0.94, Abs, Cut::Fraction, 0.38, 0, -1, Pass::Within, -69, 69 },
    /* 28 */ { Shape::FourRows, 0.2, 0.1, 0.81, 0.78, Abs, Cut::Fraction, 0.17, 0, 1, Pass::Below, 0, -10 },
    /* 29 */ { Shape::TopBottom, 0.12, 0.15, 0.89, 0.94, Abs, Cut::Fraction, 0.39, 0, 1, Pass::Above, -20, 0 },
};
// clang-format on

// Value of one stage on the window; previousHalf carries the half width of the
// last left/right block split at its half, which a later stage reuses.
int stageValue(const Window& w, const Stage& s, int& previousHalf)
{
    const int p = w.X(s.left);
    const int t = w.Y(s.top);
    const int q = s.absolute ? w.X(s.width) : w.ext(p, s.width);
    const int b = s.absolute ? w.Y(s.height) : w.ext(t, s.height);
    int v = 0;
    switch (s.shape) {
    case Shape::TopBottom: {
        const int m = s.cut == Cut::Half ? t + Window::half(t, b) : t + w.L(s.cutAt);
        v = w.topMinusBottom(p, t, q, b, m);
        break;
    }
    case Shape::LeftRight: {
        int c = p + previousHalf;
        if (s.cut == Cut::Half) {
            previousHalf = Window::half(p, q);
            c = p + previousHalf;
        } else if (s.cut == Cut::Fraction) {
            c = p + w.L(s.cutAt);
        }
        v = w.rightMinusLeft(p, t, q, b, c);
        break;
    }
    case Shape::SlidingColumns: {
        const int k = w.L(s.cutAt);
        v = w.R(p, t, q - 2 * k, b) + w.R(p + 2 * k, t, q, b) - 2 * w.R(p + k, t, q - k, b);
        break;
    }
    case Shape::Columns:
    case Shape::ColumnsFromThird: {
        const int d = Window::third(p, q);
        const int last = s.shape == Shape::Columns ? q - d : p + 2 * d;
        v = w.R(p, t, p + d, b) + w.R(last, t, q, b) - 2 * w.R(p + d, t, q - d, b);
        break;
    }
    case Shape::Rows: {
        const int d = Window::third(t, b);
        v = w.R(p, t, q, t + d) + w.R(p, t + 2 * d, q, b) - 2 * w.R(p, t + d, q, b - d);
        break;
    }
    case Shape::Quadrants: {
        const int k = w.L(s.cutAt), h = w.L(s.cellHeight);
        v = w.R(p, t, p + k, t + h) - w.R(p + k, t, q, t + h) - w.R(p, t + h, p + k, b)
            + w.R(p + k, t + h, q, b);
        break;
    }
    case Shape::Halves: {
        const int h = Window::half(p, q);
        v = w.R(p, t, p + h, b) - w.R(q - h, t, q, b);
        break;
    }
    case Shape::SixBlocks: {
        const int k = w.L(s.cutAt);
        v = w.R(p, t, p + k, t + k) + w.R(q - k, t, q, t + k) + w.R(p + k, t + k, q - k, b)
            - w.R(p + k, t, q - k, t + k) - w.R(p, t + k, p + k, b) - w.R(q - k, t + k, q, b);
        break;
    }
    case Shape::FourRows: {
        const int k = w.L(s.cutAt);
        v = w.R(p, t + k, q, t + 2 * k) - w.R(p, t, q, t + k) - w.R(p, t + 2 * k, q, b - k)
            + w.R(p, b - k, q, b);
        break;
    }
    }
    return s.sign * v;
}

bool passes(const Stage& s, int v, int previous)
{
    switch (s.pass) {
    case Pass::Below:
        return v < s.high;
    case Pass::Above:
        return v > s.low;
    case Pass::Outside:
        return v > s.high || v < s.low;
    case Pass::Within:
        return v >= s.low && v <= s.high;
    case Pass::OutsideLikePrevious:
        return (previous >= 0 ? v >= 0 : v <= 0) && (v > s.high || v < s.low);
    }
    return false;
}

static_assert(std::size(cascade) == FaceLocalizer::cascadeLength);

} // namespace

FaceLocalizer::FaceLocalizer(int minimumSize, double startFraction)
    : m_minimumSize(minimumSize)
    , m_startFraction(startFraction)
{ }

int FaceLocalizer::passedTests(const IntegralImage& integral, int x, int y, int size)
{
    const Window w(integral, x, y, size);
    int previousHalf = 0;
    int previous = 0;
    int passed = 0;
    for (const Stage& stage : cascade) {
        const int v = stageValue(w, stage, previousHalf);
        if (!passes(stage, v, previous))
            return passed;
        previous = v;
        ++passed;
    }
    return passed;
}

QVector<QRect> FaceLocalizer::locate(const QImage& input) const
{
    if (input.width() == 0 || input.height() == 0)
        return {};
    const QImage image = input.convertToFormat(QImage::Format_RGB32);
    const IntegralImage integral(image, false);
    const int width = image.width();
    const int height = image.height();
    const int start = int(std::min(width, height) * m_startFraction);

    // Windows below 4 pixels would not grow by a quarter (trunc(3 * 1.25) is
    // 3); the default minimum of 25 always does.
    const auto grown = [](int size) { return std::max(size + 1, int(size * 1.25)); };

    QVector<QRect> candidates;
    // The second pass starts two pixels larger, so its windows fall between
    // the sizes of the first.
    for (int pass = 0; pass < 2; ++pass) {
        int size = m_minimumSize + 2 * pass;
        double step = 1.2;
        while (size < start) {
            size = grown(size);
            step = step * 1.1;
        }
        while (size <= width && size <= height) {
            for (int y = 0; y < height + 1 - size; y = int(y + step)) {
                for (int x = 0; x < width + 1 - size; x = int(x + step)) {
                    if (passedTests(integral, x, y, size) == cascadeLength)
                        candidates.append(QRect(x, y, size, size));
                }
            }
            size = grown(size);
            step = step * 1.1;
        }
    }
    return postProcess(candidates);
}

QVector<QRect> FaceLocalizer::postProcess(const QVector<QRect>& candidates)
{
    const QVector<QRect> confirmed = confirmedCandidates(candidates);
    const auto clusters = clusterRects(confirmed, [](const QRect& m, const QRect& r) {
        const int t = int(0.5 * m.width());
        return std::abs(r.y() - m.y()) < t && std::abs(r.x() - m.x()) < t
            && std::abs(r.width() - m.width()) < t;
    });

    QVector<QRect> averaged;
    averaged.reserve(clusters.size());
    for (const QVector<QRect>& cluster : clusters) {
        qint64 left = 0, top = 0, side = 0;
        for (const QRect& r : cluster) {
            left += r.x();
            top += r.y();
            side += r.width();
        }
        const qint64 n = cluster.size();
        averaged.append(QRect(int(left / n), int(top / n), int(side / n), int(side / n)));
    }

    // A face inside another is a false detail of it; of two overlapping faces
    // the lower one goes when they share more than 30 percent of its side.
    QVector<qsizetype> marked;
    for (qsizetype i = 0; i < averaged.size(); ++i) {
        const QRect& a = averaged[i];
        for (qsizetype j = 0; j < averaged.size(); ++j) {
            const QRect& b = averaged[j];
            if (i == j || !a.intersects(b))
                continue;
            const QRect common = a.intersected(b);
            if (common == a) {
                marked.append(i);
            } else if (a.height() < b.height()) {
                if (common.width() > 0.3 * a.width() || common.height() > 0.3 * a.height())
                    marked.append(i);
            }
        }
    }
    std::sort(marked.begin(), marked.end());
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    QVector<QRect> faces;
    for (qsizetype i = 0, k = 0; i < averaged.size(); ++i) {
        if (k < marked.size() && marked[k] == i)
            ++k;
        else
            faces.append(averaged[i]);
    }
    return faces;
}

} // namespace veldra
