/*
 * Reference versions of the image features that the feature tests compare with the code under
 * test. referenceEdges converts to grey, smooths with a 3x3 kernel and takes Sobel-style
 * gradients. It then thins them by non-maximum suppression in four direction buckets and draws the
 * pixels whose neighbourhood reaches the high threshold. referenceEdgeDensity counts those edges
 * at fixed thresholds, while referenceTemperature and referenceColorWeights read pixels through
 * referenceArgb. weightMap puts the weight pairs from the code under test into the same map form
 * for comparison.
 */
#pragma once

// The feature rules written out the plain way: whole-image arrays, pixel
// accessors, QColor for hues, a hash for the bin counts. The optimised code
// under test streams rows and vectorises; both must agree bit for bit.

#include "features/colorbins.h"
#include "features/edgedetector.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPair>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace veldra::test {

// Returns an RGB32 image of the input's size: black except for kept edge pixels, drawn in grey at
// their magnitude capped at 255.
inline QImage referenceEdges(const QImage& input, int low, int high)
{
    const QImage image = input.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(qRgb(0, 0, 0));
    // Without at least one inner pixel no gradient is computed, so the image stays black.
    if (w < 3 || h < 3)
        return out;

    std::vector<int> grey(size_t(w) * h), smooth(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            // Weights 11, 16 and 5 sum to 32, so the shift divides by it: white gives 32 * 255 >>
            // 5 = 255.
            grey[size_t(y) * w + x] = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) >> 5;
        }
    const int kernel[3][3] = { { 1, 2, 1 }, { 2, 4, 2 }, { 1, 2, 1 } };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            int weights = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    if (x + i >= 0 && x + i < w && y + j >= 0 && y + j < h) {
                        sum += kernel[j + 1][i + 1] * grey[size_t(y + j) * w + x + i];
                        weights += kernel[j + 1][i + 1];
                    }
            const bool inner = x > 0 && y > 0 && x < w - 1 && y < h - 1;
            // Inner pixels divide by the full weight 16. Border pixels divide by the weights that
            // fell inside the image, 9 at a corner and 12 along an edge, so a uniform border keeps
            // its grey.
            smooth[size_t(y) * w + x]
                = inner ? std::min(int(sum * 0.0625), 255) : int(sum / double(weights));
        }

    auto R = [&](int x, int y) { return smooth[size_t(y) * w + x]; };
    std::vector<int> m(size_t(w) * h, 0);
    std::vector<double> theta(size_t(w) * h, 0);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const int gy = (R(x - 1, y + 1) + 2 * R(x, y + 1) + R(x + 1, y + 1))
                - (R(x - 1, y - 1) + 2 * R(x, y - 1) + R(x + 1, y - 1));
            // For x above 1, the middle row adds twice the step from the pixel to its right
            // neighbour; at x = 1 the middle row is left out.
            int gx = (R(x + 1, y - 1) + R(x + 1, y + 1)) - (R(x - 1, y - 1) + R(x - 1, y + 1));
            if (x > 1)
                gx += 2 * (R(x + 1, y) - R(x, y));
            // Magnitude is the sum of the absolute gradients. The angle is fastAtan2(gx, gy) in
            // degrees, so a purely vertical change (gx = 0) gives 0 or 180.
            m[size_t(y) * w + x] = std::abs(gx) + std::abs(gy);
            theta[size_t(y) * w + x] = fastAtan2(gx, gy) * 180.0 / 3.141592653589793;
        }
    // Suppression works in place in raster order, so the left and upper neighbours compared here
    // already hold their suppressed or zeroed values.
    auto M = [&](int x, int y) -> int& { return m[size_t(y) * w + x]; };
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            if (M(x, y) < low) {
                M(x, y) = 0;
                continue;
            }
            double t = theta[size_t(y) * w + x];
            // Folding by 180 puts every angle in 0 to 180, so opposite directions share a bucket.
            if (t < 0)
                t += 180;
            int a, b;
            // Each bucket compares the two neighbours across the edge: near 90 left and right,
            // near 0 or 180 up and down, and the other two buckets along the diagonals.
            if (t > 112.5 && t <= 157.5) {
                a = M(x + 1, y - 1);
                b = M(x - 1, y + 1);
            } else if (t > 67.5 && t <= 112.5) {
                a = M(x - 1, y);
                b = M(x + 1, y);
            } else if (t > 22.5 && t <= 67.5) {
                a = M(x - 1, y - 1);
                b = M(x + 1, y + 1);
            } else {
                a = M(x, y - 1);
                b = M(x, y + 1);
            }
            // Ties keep the pixel; only a strictly larger neighbour removes it.
            if (a > M(x, y) || b > M(x, y))
                M(x, y) = 0;
        }
    // A pixel is drawn when any value in its 3x3 neighbourhood, itself included, reaches high; a
    // pixel whose own value is 0 is drawn black, so it stays black.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            int mx = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    mx = std::max(mx, M(x + i, y + j));
            if (mx >= high) {
                const int v = std::min(M(x, y), 255);
                out.setPixel(x, y, qRgb(v, v, v));
            }
        }
    return out;
}

// Pixels as non-premultiplied 32-bit ARGB, as the features read them.
inline QImage referenceArgb(const QImage& image)
{
    // Other formats, premultiplied ones included, are converted so that pixel() yields
    // unpremultiplied values.
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

inline double referenceEdgeDensity(const QImage& image)
{
    const QImage edges = referenceEdges(image, 20, 58);
    qint64 count = 0;
    for (int y = 0; y < edges.height(); ++y)
        for (int x = 0; x < edges.width(); ++x)
            count += qRed(edges.pixel(x, y)) > 50;
    // Edge share times 260, capped at 100: 1% edge pixels give 2.6, and the cap is reached at
    // about 38.5%.
    const double v = count / double(qint64(edges.width()) * edges.height()) * 260.0;
    return v <= 100.0 ? v : 100.0;
}

inline double referenceTemperature(const QImage& input)
{
    const QImage image = referenceArgb(input);
    qint64 s = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Each grey pixel, black and white included, lowers the sum by 10.
            if (qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) {
                s -= 10;
                continue;
            }
            // Alpha is dropped before the hue is read; chromatic pixels have hues 0 to 359.
            const int h = QColor::fromRgb(qRgb(qRed(p), qGreen(p), qBlue(p))).hue();
            // Reds add up to 45 (hue 0 adds 45, hue 350 adds 35). Hues 135 to 225 subtract up to
            // 45 (hue 180 subtracts 45, hue 200 subtracts 25). Other hues add nothing.
            if (h >= 315)
                s += h - 315;
            else if (h <= 45)
                s += 45 - h;
            else if (h >= 135 && h <= 225)
                s += h < 180 ? 135 - h : h - 225;
        }
    // The mean is scaled by about 100 / 45, so an all-grey image gives -22.2 and pure red at hue 0
    // about 100.
    return s / double(qint64(image.width()) * image.height()) * 2.2222222222;
}

// Keyed by bin, so that the order of the pairs does not matter.
inline QMap<int, int> referenceColorWeights(const QImage& input)
{
    const QImage image = referenceArgb(input);
    QHash<int, qint64> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[colorBinKey(image.pixel(x, y))];
    const qint64 n = qint64(image.width()) * image.height();
    QMap<int, int> acc;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // The share is truncated to whole percent: 150 of 10000 pixels give 1, and bins under 1%
        // drop out.
        const int percent = int(it.value() * 100 / n);
        if (percent == 0)
            continue;
        for (int p : colorBinKeys()) {
            // Each bin spreads its percent over all bins by weight, truncated per pair: weight
            // 0.8333 with 5 percent adds 4.
            const int w = int(colorBinWeight(p, it.key()) * percent);
            if (w > 0)
                acc[p] += w;
        }
    }
    return acc;
}

// QMap::insert replaces, so a repeated key keeps its last weight.
inline QMap<int, int> weightMap(const QVector<QPair<int, int>>& weights)
{
    QMap<int, int> map;
    for (const auto& [key, weight] : weights)
        map.insert(key, weight);
    return map;
}

} // namespace veldra::test
