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

// Counts colours row by row, from 32-bit (A)RGB rows or 8-bit grey ones.
class ColourCounter
{
public:
    ColourCounter(int width, bool grey8)
        : m_w(width)
        , m_grey8(grey8)
        , m_bins(grey8 ? 0 : width)
        , m_grey(grey8 ? 0 : width)
        , m_kernels(featureKernels())
    {
        for (auto& c : m_counts)
            c.fill(0);
    }

    // Counts a row; for 32-bit rows, grey receives their grey values
    // (greyRow), and true is returned.
    bool addRow(const uchar* line, int16_t* grey = nullptr)
    {
        if (m_grey8) {
            // Every pixel is a grey: -10 each, and its bin is its level thrice.
            for (int x = 0; x < m_w; ++x)
                ++m_counts[0][line[x]];
            m_result.temperatureSum -= 10 * m_w;
        } else {
            m_result.temperatureSum += m_kernels.colourRow(reinterpret_cast<const QRgb*>(line), m_w,
                m_bins.data(), grey ? grey : m_grey.data());
            // Interleaved histograms, so that runs of one colour do not wait
            // on their own increments.
            const int32_t* bins = m_bins.data();
            int x = 0;
            for (; x + histograms <= m_w; x += histograms)
                for (int i = 0; i < histograms; ++i)
                    ++m_counts[i][bins[x + i]];
            for (; x < m_w; ++x)
                ++m_counts[0][bins[x]];
        }
        // Keeps every count far below 2^32 on any image.
        if (++m_rows == 256)
            flush();
        return !m_grey8;
    }

    const ColourCounts& result()
    {
        flush();
        return m_result;
    }

private:
    void flush()
    {
        for (auto& c : m_counts) {
            if (m_grey8) {
                for (int v = 0; v < 256; ++v)
                    m_result.bins[v / 43 * 111] += c[v];
            } else {
                for (int r = 0; r < 6; ++r)
                    for (int g = 0; g < 6; ++g)
                        for (int b = 0; b < 6; ++b)
                            m_result.bins[r * 100 + g * 10 + b] += c[r * 64 + g * 8 + b];
            }
            c.fill(0);
        }
        m_rows = 0;
    }

    int m_w;
    bool m_grey8;
    std::vector<int32_t> m_bins;
    std::vector<int16_t> m_grey;
    const FeatureKernels& m_kernels;
    static constexpr int histograms = 8;
    // By the kernels' bin index, or by grey level for 8-bit grey rows.
    std::array<std::array<uint32_t, std::max(colourBinIndexCount, 256)>, histograms> m_counts;
    int m_rows = 0;
    ColourCounts m_result;
};

ColourCounts countColours(const QImage& input)
{
    // Pixels are read as non-premultiplied 32-bit ARGB.
    const QImage::Format format = input.format();
    const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_Grayscale8;
    const QImage image = direct ? input : input.convertToFormat(QImage::Format_ARGB32);
    ColourCounter counter(image.width(), image.format() == QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        counter.addRow(image.constScanLine(y));
    return counter.result();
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

namespace {

double densityOf(qint64 strong, qint64 pixels)
{
    const double v = strong / double(pixels) * 260.0;
    return v > 100.0 ? 100.0 : v; // an empty image keeps its NaN
}

} // namespace

double FeatureVector::edgeDensity(const QImage& image)
{
    return densityOf(countEdgePixels(image, 20, 58, 50), qint64(image.width()) * image.height());
}

double FeatureVector::colorTemperature(const QImage& image)
{
    return temperatureOf(countColours(image), qint64(image.width()) * image.height());
}

QVector<QPair<int, int>> FeatureVector::computeColorWeights(const QImage& image)
{
    return weightsOf(countColours(image), qint64(image.width()) * image.height());
}

FeatureVector::FeatureVector(const QString& path, const QImage& picture,
    const std::function<void(int, const uchar*)>& rowRead)
    : fileName(path)
{
    width = picture.width();
    height = picture.height();
    // The column is 32 bits wide; larger files are recorded at its maximum.
    bytes = int(std::min<qint64>(QFileInfo(path).size(), INT_MAX));
    const qint64 pixels = qint64(width) * height;
    ColourCounts colours;
    const QImage::Format format = picture.format();
    if ((format == QImage::Format_RGB32 || format == QImage::Format_Grayscale8) && width >= 3
        && height >= 3) {
        // The colours are counted from each row as the edge detector reads
        // it, so the picture passes through the memory caches once.
        ColourCounter counter(width, format == QImage::Format_Grayscale8);
        rgn = densityOf(countEdgePixels(picture, 20, 58, 50,
                            [&](int y, const uchar* line, int16_t* grey) {
                                const bool greyFilled = counter.addRow(line, grey);
                                if (rowRead)
                                    rowRead(y, line);
                                return greyFilled;
                            }),
            pixels);
        colours = counter.result();
    } else {
        rgn = edgeDensity(picture);
        colours = countColours(picture);
        if (rowRead)
            for (int y = 0; y < height; ++y)
                rowRead(y, picture.constScanLine(y));
    }
    temperature = temperatureOf(colours, pixels);
    colorWeights = weightsOf(colours, pixels);
}

} // namespace veldra
