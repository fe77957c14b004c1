#include "featurevector.h"

#include "colorbins.h"
#include "edgedetector.h"
#include "featurekernels.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

namespace veldra {

namespace {

// Channel values as QColor's HSV conversion sees them.
const std::array<float, 256>& channelFloats()
{
    static const std::array<float, 256> channels = [] {
        std::array<float, 256> values;
        for (int c = 0; c < 256; ++c)
            values[c] = (c * 0x101) / float(USHRT_MAX);
        return values;
    }();
    return channels;
}

// What one pass over the pixels gives both colour features: the sum of the
// temperature terms and the pixel count per bin key.
struct ColourCounts
{
    qint64 temperatureSum = 0;
    std::array<qint64, 556> bins {};
};

ColourCounts countColours(const QImage& input)
{
    ColourCounts result;
    const int w = input.width();
    const int h = input.height();
    if (input.format() == QImage::Format_Grayscale8) {
        // Every pixel is a grey: -10 each, and its bin is its level thrice.
        std::array<qint64, 256> levels {};
        for (int y = 0; y < h; ++y) {
            const uchar* line = input.constScanLine(y);
            for (int x = 0; x < w; ++x)
                ++levels[line[x]];
        }
        for (int v = 0; v < 256; ++v)
            result.bins[v / 43 * 111] += levels[v];
        result.temperatureSum = -10 * qint64(w) * h;
        return result;
    }

    // Pixels are read as non-premultiplied 32-bit ARGB.
    const bool direct
        = input.format() == QImage::Format_RGB32 || input.format() == QImage::Format_ARGB32;
    const QImage image = direct ? input : input.convertToFormat(QImage::Format_ARGB32);
    const FeatureKernels& kernels = featureKernels();
    std::vector<int32_t> keys(w);
    // Four interleaved histograms, so that runs of one colour do not wait on
    // their own increments.
    std::vector<std::array<uint32_t, 556>> counts(4);
    for (auto& c : counts)
        c.fill(0);
    for (int y = 0; y < h; ++y) {
        result.temperatureSum += kernels.colourRow(
            reinterpret_cast<const QRgb*>(image.constScanLine(y)), w, keys.data());
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            ++counts[0][keys[x]];
            ++counts[1][keys[x + 1]];
            ++counts[2][keys[x + 2]];
            ++counts[3][keys[x + 3]];
        }
        for (; x < w; ++x)
            ++counts[0][keys[x]];
        // Keeps every count far below 2^32 on any image.
        if ((y & 255) == 255 || y == h - 1) {
            for (auto& c : counts) {
                for (int key = 0; key < 556; ++key)
                    result.bins[key] += c[key];
                c.fill(0);
            }
        }
    }
    return result;
}

double temperatureOf(const ColourCounts& counts, qint64 pixels)
{
    return counts.temperatureSum / double(pixels) * 2.2222222222;
}

QVector<QPair<int, int>> weightsOf(const ColourCounts& counts, qint64 pixels)
{
    std::array<int, 556> accumulated {};
    const QVector<int>& bins = colorBinKeys();
    for (int key : bins) {
        if (counts.bins[key] == 0)
            continue;
        const int percent = int(counts.bins[key] * 100 / pixels);
        if (percent == 0)
            continue;
        for (int bin : bins) {
            const int weight = int(colorBinWeight(bin, key) * percent);
            if (weight > 0)
                accumulated[bin] += weight;
        }
    }

    QVector<QPair<int, int>> weights;
    for (int bin : bins)
        if (accumulated[bin] > 0)
            weights.append({ bin, accumulated[bin] });
    return weights;
}

} // namespace

int hsvHue(int red, int green, int blue)
{
    // The same single-precision steps as QColor's HSV conversion, so that the
    // rounding of every colour comes out identical.
    const std::array<float, 256>& channels = channelFloats();
    const float r = channels[red];
    const float g = channels[green];
    const float b = channels[blue];
    const float max = std::max({ r, g, b });
    const float min = std::min({ r, g, b });
    const float delta = max - min;
    if (delta == 0.0f)
        return -1;
    float hue;
    if (r == max)
        hue = (g - b) / delta;
    else if (g == max)
        hue = 2.0f + (b - r) / delta;
    else
        hue = 4.0f + (r - g) / delta;
    hue *= 60.0f;
    if (hue < 0.0f)
        hue += 360.0f;
    return qRound(hue * 100.0f) / 100;
}

void hsvHues(const QRgb* pixels, qsizetype count, int* hues)
{
    const FeatureKernels& kernels = featureKernels();
    // In slices, so that the kernels' int counts never overflow.
    constexpr qsizetype slice = 1 << 20;
    for (qsizetype i = 0; i < count; i += slice)
        kernels.hues(pixels + i, int(std::min(slice, count - i)), hues + i);
}

double FeatureVector::edgeDensity(const QImage& image)
{
    const qint64 strong = countEdgePixels(image, 20, 58, 50);
    const double v = strong / double(qint64(image.width()) * image.height()) * 260.0;
    return v > 100.0 ? 100.0 : v; // an empty image keeps its NaN
}

double FeatureVector::colorTemperature(const QImage& image)
{
    return temperatureOf(countColours(image), qint64(image.width()) * image.height());
}

QVector<QPair<int, int>> FeatureVector::computeColorWeights(const QImage& image)
{
    return weightsOf(countColours(image), qint64(image.width()) * image.height());
}

FeatureVector::FeatureVector(const QString& path, const QImage& picture)
    : fileName(path)
{
    width = picture.width();
    height = picture.height();
    // The column is 32 bits wide; larger files are recorded at its maximum.
    bytes = int(std::min<qint64>(QFileInfo(path).size(), INT_MAX));
    rgn = edgeDensity(picture);
    const ColourCounts colours = countColours(picture);
    const qint64 pixels = qint64(width) * height;
    temperature = temperatureOf(colours, pixels);
    colorWeights = weightsOf(colours, pixels);
}

} // namespace veldra
