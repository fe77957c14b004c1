/*
 * Finds edges by streaming rows. GreyRows turns each source row into grey values. SmoothRows keeps
 * three rows of horizontal sums so it can hand out smoothed rows in order. runDetector keeps four
 * gradient rows so that non-maximum suppression can look one row ahead and thresholding one row
 * behind, and it passes each finished row to a sink. detectEdges paints those rows into a black
 * image, while countEdgePixels only counts them; all per-row arithmetic goes through
 * featureKernels().
 */
#include "edgedetector.h"
#include "edgedetector_p.h"
#include "featurekernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace veldra {

// The angle is taken as linear in r, which maps each half-plane's angle onto [-1, 1]; the 1e-10
// keeps b == 0 with a == 0 from dividing by zero. For example, a = 1 and b = 1 give r = 0 and an
// angle of pi / 4.
float fastAtan2(float a, float b)
{
    constexpr float quarterPi = 0.7853981852531433f;
    constexpr float threeQuarterPi = 2.356194496154785f;
    const float ay = std::fabs(a) + 1e-10f;
    float angle;
    if (b >= 0) {
        const float r = (b - ay) / (b + ay);
        angle = quarterPi - quarterPi * r;
    } else {
        const float r = (b + ay) / (ay - b);
        angle = threeQuarterPi - quarterPi * r;
    }
    return a < 0 ? -angle : angle;
}

int edgeDirectionBucketExact(int gx, int gy)
{
    // gx is passed as a, so this is the angle of (gy, gx). Negative degrees are folded up by 180,
    // so opposite gradients share a bucket, and 180 itself lands in bucket 4.
    double theta = fastAtan2(float(gx), float(gy)) * 180.0 / 3.141592653589793;
    if (theta < 0)
        theta += 180;
    if (theta <= 22.5)
        return 0;
    if (theta <= 67.5)
        return 1;
    if (theta <= 112.5)
        return 2;
    if (theta <= 157.5)
        return 3;
    return 4;
}

namespace {

// Reads grey rows, (11 R + 16 G + 5 B) >> 5 darkened by alpha, from any image.
class GreyRows
{
public:
    using RowRead = std::function<bool(int, const uchar*, int16_t*)>;

    explicit GreyRows(const QImage& input, const RowRead* rowRead = nullptr)
        : m_image(input)
        , m_rowRead(rowRead)
    {
        // Other formats are converted once, here, so read() only ever sees these four.
        const QImage::Format format = m_image.format();
        if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
            && format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_Grayscale8)
            m_image = m_image.convertToFormat(QImage::Format_ARGB32);
    }

    void read(int y, int16_t* out) const
    {
        const uchar* bytes = m_image.constScanLine(y);
        // The caller's rowRead sees the raw scan line first; when it returns true it has filled
        // out itself, and the conversion below is skipped.
        if (m_rowRead && (*m_rowRead)(y, bytes, out))
            return;
        const QRgb* line = reinterpret_cast<const QRgb*>(bytes);
        const int w = m_image.width();
        switch (m_image.format()) {
        case QImage::Format_RGB32:
            featureKernels().greyRow(bytes, false, w, out);
            break;
        case QImage::Format_Grayscale8:
            // (11 + 16 + 5) v >> 5 is v itself.
            featureKernels().greyRow(bytes, true, w, out);
            break;
        // Pixels are unpremultiplied first, so they get the same grey and darkening as ARGB32.
        case QImage::Format_ARGB32_Premultiplied:
            for (int x = 0; x < w; ++x)
                out[x] = int16_t(darkened(qUnpremultiply(line[x])));
            break;
        default:
            for (int x = 0; x < w; ++x)
                out[x] = int16_t(darkened(line[x]));
            break;
        }
    }

private:
    static int darkened(QRgb p)
    {
        const int g = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) >> 5;
        const int alpha = qAlpha(p);
        // Alpha below 255 scales the grey towards black: g = 200 with alpha = 128 gives int(200 *
        // 0.502) = 100. Opaque pixels skip the floating-point step.
        return alpha < 255 ? int(g * (alpha / 255.0)) : g;
    }

    QImage m_image;
    const RowRead* m_rowRead;
};

// Streams the smoothed grey image (kernel 1 2 1 / 2 4 2 / 1 2 1) top to bottom.
// The kernel is separable, so each grey row is summed 1 2 1 across once; a
// border pixel uses only the neighbours inside the image and is divided by
// the weights used (12 on an edge, 9 in a corner, 16 inside).
class SmoothRows
{
public:
    explicit SmoothRows(const QImage& image, const GreyRows::RowRead* rowRead = nullptr)
        : m_grey(image, rowRead)
        , m_w(image.width())
        , m_h(image.height())
        , m_greyRow(m_w)
        , m_above(m_w)
        , m_current(m_w)
        , m_below(m_w)
    {
        // Rows 0 and 1 are summed ahead of time. m_above stays zero until the first next(), and
        // with h == 1 m_below is never filled; the top and bottom flags keep both out of the sums.
        if (m_h > 0)
            sumRow(0, m_current);
        if (m_h > 1)
            sumRow(1, m_below);
    }

    // The next smoothed row; rows come in order from 0.
    void next(int16_t* out)
    {
        const bool top = m_y == 0;
        const bool bottom = m_y == m_h - 1;
        const int16_t* above = m_above.data();
        const int16_t* row = m_current.data();
        const int16_t* below = m_below.data();
        // Inner rows at least 3 wide use the vector kernel. The first and last row, and images
        // narrower than 3, take this loop, which divides by the weights actually used: a top-left
        // pixel by 3 * 3 = 9.
        if (!top && !bottom && m_w >= 3) {
            featureKernels().smoothRow(above, row, below, m_w, out);
        } else {
            const int rowWeights = 2 + (top ? 0 : 1) + (bottom ? 0 : 1);
            for (int x = 0; x < m_w; ++x) {
                const int sum = 2 * row[x] + (top ? 0 : above[x]) + (bottom ? 0 : below[x]);
                out[x] = int16_t(sum / (rowWeights * columnWeights(x)));
            }
        }

        // Rotating the buffers makes the old current row the new above and the pre-read below the
        // new current; the freed buffer is refilled with the following row only while that row
        // exists.
        ++m_y;
        std::swap(m_above, m_current);
        std::swap(m_current, m_below);
        if (m_y + 1 < m_h)
            sumRow(m_y + 1, m_below);
    }

private:
    // The horizontal weight of column x is 4 inside, 3 at either end, and 2 in a row one pixel
    // wide.
    int columnWeights(int x) const { return 2 + (x > 0 ? 1 : 0) + (x < m_w - 1 ? 1 : 0); }

    void sumRow(int y, std::vector<int16_t>& sums)
    {
        m_grey.read(y, m_greyRow.data());
        featureKernels().horizontalSums(m_greyRow.data(), m_w, sums.data());
    }

    GreyRows m_grey;
    int m_w;
    int m_h;
    int m_y = 0;
    std::vector<int16_t> m_greyRow;
    std::vector<int16_t> m_above, m_current, m_below;
};

struct GradientRow
{
    std::vector<int16_t> magnitude, bucket;
    explicit GradientRow(int w)
        : magnitude(w, 0)
        , bucket(w, 0)
    { }
};

// Runs the detector over an image of at least 3 x 3 pixels in RGB32 or
// Grayscale8 (each source row to rowRead as it is read, if given) and
// hands every inner row to rowDone(y, above, row, below), the
// suppressed magnitudes of the rows y - 1, y and y + 1; borders are black.
template <typename RowSink>
void runDetector(
    const QImage& image, int low, RowSink&& rowDone, const GreyRows::RowRead* rowRead = nullptr)
{
    const FeatureKernels& k = featureKernels();
    const int w = image.width();
    const int h = image.height();
    SmoothRows smooth(image, rowRead);
    // Three smoothed rows are read before the loop, which is why at least three rows are needed;
    // the first gradient row belongs to image row 1.
    std::vector<int16_t> s0(w), s1(w), s2(w);
    smooth.next(s0.data());
    smooth.next(s1.data());
    smooth.next(s2.data());

    // Rows y - 2, y - 1 (suppressed), y (being suppressed) and y + 1 (raw):
    // suppression looks one row ahead, thresholding one row behind.
    GradientRow twoAbove(w), above(w), current(w), below(w);
    k.gradientRow(
        s0.data(), s1.data(), s2.data(), w, current.magnitude.data(), current.bucket.data());
    for (int y = 1; y <= h - 2; ++y) {
        // While y + 1 is still an inner row, its gradient is computed; after the last inner row, a
        // zeroed row stands for the black border below.
        if (y + 1 <= h - 2) {
            std::swap(s0, s1);
            std::swap(s1, s2);
            smooth.next(s2.data());
            k.gradientRow(
                s0.data(), s1.data(), s2.data(), w, below.magnitude.data(), below.bucket.data());
        } else {
            std::fill(below.magnitude.begin(), below.magnitude.end(), 0);
        }
        // The current row is suppressed in place, against the already suppressed row above and the
        // raw row below.
        k.suppressRow(above.magnitude.data(), current.magnitude.data(), current.bucket.data(),
            below.magnitude.data(), w, low);
        // Row y - 1 is final only once row y is suppressed. At y == 1 the row to emit would be
        // border row 0, so output starts at y == 2 with the zero-initialised twoAbove as row 0.
        if (y >= 2)
            rowDone(
                y - 1, twoAbove.magnitude.data(), above.magnitude.data(), current.magnitude.data());
        std::swap(twoAbove, above);
        std::swap(above, current);
        std::swap(current, below);
    }
    // The last inner row, h - 2, is emitted here with the zeroed row as its lower neighbour; for h
    // == 3 that gives rowDone(1, zeros, row 1, zeros).
    rowDone(h - 2, twoAbove.magnitude.data(), above.magnitude.data(), current.magnitude.data());
}

// The image in a format the detector reads directly.
QImage detectorInput(const QImage& image)
{
    // Only these two formats skip conversion; any other becomes RGB32, so detection never takes
    // GreyRows' alpha paths.
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_Grayscale8)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

int edgeDirectionBucket(int gx, int gy)
{
    // The kernel works on 16-bit arrays, so the components are narrowed; values within maxGradient
    // fit.
    const int16_t x = int16_t(gx), y = int16_t(gy);
    int16_t bucket;
    featureKernels().directionBuckets(&x, &y, 1, &bucket);
    return bucket;
}

QImage smoothGrey(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    if (w < 2 || h < 2)
        return image;

    QImage out(w, h, QImage::Format_RGB32);
    SmoothRows smooth(image);
    std::vector<int16_t> values(w);
    for (int y = 0; y < h; ++y) {
        smooth.next(values.data());
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(values[x], values[x], values[x]);
    }
    // The input's resolution is carried over to the result.
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());

    // Mono and indexed inputs stay 32-bit RGB, since their colour tables cannot hold arbitrary
    // greys; other formats go back to the input's format.
    switch (image.format()) {
    case QImage::Format_RGB32:
        return out;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // Opaque pixels are stored the same way in all three 32-bit formats.
        out.reinterpretAsFormat(image.format());
        return out;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return out;
    default:
        return out.convertToFormat(image.format());
    }
}

QImage detectEdges(const QImage& image, int low, int high)
{
    const QImage input = detectorInput(image);
    const int w = input.width();
    const int h = input.height();
    QImage out(w, h, QImage::Format_RGB32);
    // A failed allocation gives a null image, which is returned as it is.
    if (out.isNull())
        return out;
    out.fill(qRgb(0, 0, 0));
    // Below 3 x 3 there are no inner pixels, so the image stays all black.
    if (w < 3 || h < 3)
        return out;
    std::vector<int16_t> columnMax(w), values(w);
    runDetector(input, low, [&](int y, const int16_t* a, const int16_t* b, const int16_t* c) {
        featureKernels().thresholdRow(a, b, c, w, high, columnMax.data(), values.data());
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Columns 0 and w - 1 keep the black from the fill.
        for (int x = 1; x < w - 1; ++x)
            line[x] = qRgb(values[x], values[x], values[x]);
    });
    return out;
}

qint64 countEdgePixels(const QImage& image, int low, int high, int threshold)
{
    // An empty function converts to false below, leaving every row to the detector's own reading.
    return countEdgePixels(image, low, high, threshold, {});
}

qint64 countEdgePixels(const QImage& image, int low, int high, int threshold,
    const std::function<bool(int, const uchar*, int16_t*)>& rowRead)
{
    const QImage input = detectorInput(image);
    const int w = input.width();
    const int h = input.height();
    // The output's border is black.
    qint64 count
        = threshold < 0 ? qint64(w) * h - qint64(std::max(w - 2, 0)) * std::max(h - 2, 0) : 0;
    // Border pixels are 0 and exceed only a negative threshold: a 5 x 4 image starts at 20 - 3 * 2
    // = 14. Below 3 x 3 every pixel is border, which the max(..., 0) terms cover.
    if (w < 3 || h < 3)
        return count;
    std::vector<int16_t> columnMax(w);
    runDetector(
        input, low,
        [&](int, const int16_t* a, const int16_t* b, const int16_t* c) {
            // Each call adds the inner pixels of one row; rows 0 and h - 1 are counted only
            // through the border.
            count += featureKernels().countRow(a, b, c, w, high, threshold, columnMax.data());
        },
        rowRead ? &rowRead : nullptr);
    return count;
}

} // namespace veldra
