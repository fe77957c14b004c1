#include "linesharpener.h"

#include <algorithm>
#include <cmath>

namespace veldra {

namespace {

// Width of the strong edges along one direction: at each peak of the step
// between neighbours, the whole climb (as far as it keeps going the same
// way) divided by the steepest step. A step edge gives 1, a Gaussian blur of
// sigma s about 2.5 s, a box of length L about L.
double edgeWidth(const std::vector<uint8_t>& grey, int width, int height, bool alongRows,
    int contrast, int& edges)
{
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    std::vector<int> profile(size_t(std::max(0, length)));
    std::vector<double> widths;
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i)
            profile[size_t(i)] = alongRows ? grey[size_t(l) * size_t(width) + size_t(i)]
                                           : grey[size_t(i) * size_t(width) + size_t(l)];
        auto step = [&](int i) { return profile[size_t(i + 1)] - profile[size_t(i)]; };
        for (int i = 1; i + 2 < length; ++i) {
            const int d = step(i);
            const int a = std::abs(d);
            if (a < 3 || a < std::abs(step(i - 1)) || a <= std::abs(step(i + 1)))
                continue;
            const int sign = d > 0 ? 1 : -1;
            const int floor = std::max(1, a / 8);
            int s = i;
            while (s > 0 && sign * step(s - 1) >= floor)
                --s;
            int e = i + 1;
            while (e + 1 < length && sign * step(e) >= floor)
                ++e;
            const int climb = std::abs(profile[size_t(e)] - profile[size_t(s)]);
            // Only edges that climb most of the way from ink to paper: thin
            // strokes never reach the ink and would pass for wide edges.
            if (climb * 2 < contrast)
                continue;
            widths.push_back(double(climb) / a);
        }
    }
    edges = int(widths.size());
    if (widths.empty())
        return 0;
    std::nth_element(widths.begin(), widths.begin() + long(widths.size() / 2), widths.end());
    return widths[widths.size() / 2];
}

std::vector<float> gaussian(double width)
{
    // The sharp edge itself is about a pixel and a half wide.
    const double total = width / 2.507;
    const double sigma2 = total * total - 0.6 * 0.6;
    if (width <= LineSharpener::sharpWidth || sigma2 <= 0.25)
        return { 1.0f };
    const double sigma = std::sqrt(sigma2);
    const int radius = std::max(1, int(std::ceil(2.5 * sigma)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double v = std::exp(-0.5 * i * i / sigma2);
        kernel[size_t(i + radius)] = float(v);
        sum += v;
    }
    for (float& k : kernel)
        k = float(k / sum);
    return kernel;
}

std::vector<float> box(double length)
{
    if (length <= 1.5)
        return { 1.0f };
    // A box of a fractional length: whole pixels inside, part pixels at the ends.
    const int radius = int(std::ceil((length - 1) / 2));
    const double end = (length - (2 * radius - 1)) / 2;
    std::vector<float> kernel(size_t(2 * radius + 1), 1.0f);
    kernel.front() = kernel.back() = float(end);
    for (float& k : kernel)
        k = float(k / length);
    return kernel;
}

// Edges across the rows clearly wider than along them: a shake, when its
// length could be measured.
bool shaken(const LineBlur& blur)
{
    return blur.horizontal > 1.3 * blur.vertical
        && (blur.horizontal > LineSharpener::sharpWidth || blur.motionLength > 0);
}

// Edges across the rows this wide may hide a short shake over thin strokes,
// which never climb the whole ramp: the steps' correlation decides.
constexpr double shortShakeWidth = 1.8;

bool motion(const LineBlur& blur)
{
    return shaken(blur) && blur.motionLength > 0;
}

// Whether a kernel is flat inside, with (possibly lighter) end weights: a
// box, which running sums convolve at a cost independent of its length.
bool isBox(const std::vector<float>& k)
{
    if (k.size() < 5)
        return false;
    for (size_t i = 2; i + 1 < k.size(); ++i)
        if (k[i] != k[1])
            return false;
    return true;
}

// dst = src convolved with kx along the rows and ky along the columns, the
// border pixels repeated outwards.
void convolve(const std::vector<float>& src, std::vector<float>& dst, std::vector<float>& temp,
    int width, int height, const std::vector<float>& kx, const std::vector<float>& ky)
{
    const int rx = int(kx.size() / 2);
    const int ry = int(ky.size() / 2);
    const bool flat = isBox(kx);
    // Each row is copied with its border pixels repeated, so that the inner
    // loop needs no bounds.
    std::vector<float> padded(size_t(width + 2 * rx));
    std::vector<double> sums(flat ? padded.size() + 1 : 0);
    for (int y = 0; y < height; ++y) {
        const float* row = src.data() + size_t(y) * size_t(width);
        std::fill(padded.begin(), padded.begin() + rx, row[0]);
        std::copy(row, row + width, padded.begin() + rx);
        std::fill(padded.end() - rx, padded.end(), row[width - 1]);
        float* out = temp.data() + size_t(y) * size_t(width);
        if (flat) {
            for (size_t i = 0; i < padded.size(); ++i)
                sums[i + 1] = sums[i] + padded[i];
            const float inner = kx[1];
            const float end = kx[0];
            for (int x = 0; x < width; ++x)
                out[x] = inner * float(sums[size_t(x + 2 * rx)] - sums[size_t(x + 1)])
                    + end * (padded[size_t(x)] + padded[size_t(x + 2 * rx)]);
            continue;
        }
        std::fill(out, out + width, 0.0f);
        for (int k = 0; k <= 2 * rx; ++k) {
            const float weight = kx[size_t(k)];
            const float* in = padded.data() + k;
            for (int x = 0; x < width; ++x)
                out[x] += weight * in[x];
        }
    }
    if (ky.size() == 1) {
        std::copy(temp.begin(), temp.end(), dst.begin());
        return;
    }
    for (int y = 0; y < height; ++y) {
        float* out = dst.data() + size_t(y) * size_t(width);
        std::fill(out, out + width, 0.0f);
        for (int k = -ry; k <= ry; ++k) {
            const float weight = ky[size_t(k + ry)];
            const float* in
                = temp.data() + size_t(std::clamp(y + k, 0, height - 1)) * size_t(width);
            for (int x = 0; x < width; ++x)
                out[x] += weight * in[x];
        }
    }
}

// A shake of length L turns every step of the sharp line into a step up and
// one down L pixels apart: the autocorrelation of the horizontal steps is
// most negative at that lag.
double shakeLength(const std::vector<uint8_t>& grey, int width, int height)
{
    constexpr int longest = 16;
    if (width < 2 * longest)
        return 0;
    std::vector<double> correlation(longest + 1, 0.0);
    std::vector<int> steps(size_t(width - 1));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = grey.data() + size_t(y) * size_t(width);
        for (int x = 0; x + 1 < width; ++x)
            steps[size_t(x)] = int(row[x + 1]) - int(row[x]);
        for (int k = 0; k <= longest; ++k) {
            long sum = 0;
            for (int x = 0; x + k + 1 < width; ++x)
                sum += long(steps[size_t(x)]) * steps[size_t(x + k)];
            correlation[size_t(k)] += double(sum);
        }
    }
    if (correlation[0] <= 0)
        return 0;
    int best = 0;
    for (int k = 3; k <= longest; ++k)
        if (best == 0 || correlation[size_t(k)] < correlation[size_t(best)])
            best = k;
    if (correlation[size_t(best)] >= -0.15 * correlation[0])
        return 0;
    // The length rarely falls on a whole pixel: the vertex of the parabola
    // through the minimum and its neighbours.
    if (best == longest)
        return best;
    const double a = correlation[size_t(best - 1)];
    const double b = correlation[size_t(best)];
    const double c = correlation[size_t(best + 1)];
    const double curve = a - 2 * b + c;
    return curve > 0 ? best + std::clamp(0.5 * (a - c) / curve, -0.5, 0.5) : best;
}

} // namespace

LineBlur LineSharpener::estimate(const std::vector<uint8_t>& grey, int width, int height)
{
    LineBlur blur;
    if (width < 4 || height < 4 || grey.size() < size_t(width) * size_t(height))
        return blur;
    int histogram[256] = {};
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
        ++histogram[grey[i]];
    const long total = long(width) * height;
    auto percentile = [&](double p) {
        long count = 0;
        for (int k = 0; k < 256; ++k) {
            count += histogram[k];
            if (count > p * double(total))
                return k;
        }
        return 255;
    };
    const int contrast = percentile(0.9) - percentile(0.02);
    if (contrast < 16)
        return blur;
    blur.horizontal = edgeWidth(grey, width, height, true, contrast, blur.horizontalEdges);
    blur.vertical = edgeWidth(grey, width, height, false, contrast, blur.verticalEdges);
    if (blur.horizontal > 1.3 * blur.vertical && blur.horizontal > shortShakeWidth)
        blur.motionLength = shakeLength(grey, width, height);
    return blur;
}

bool LineSharpener::blurred(const LineBlur& blur)
{
    return blur.horizontalEdges >= 8 && blur.verticalEdges >= 8
        && (std::max(blur.horizontal, blur.vertical) > sharpWidth || motion(blur));
}

bool LineSharpener::stronglyBlurred(const LineBlur& blur)
{
    return blurred(blur) && std::min(blur.horizontal, blur.vertical) > 1.7 * sharpWidth;
}

// Defocus blurs alike in every direction. The edges across the rows are
// measured on the flanks of curves and bars as well, which climb slower
// than the edges of the upright stems: the narrower width is the blur.
std::vector<float> LineSharpener::horizontalKernel(const LineBlur& blur)
{
    if (motion(blur))
        return box(blur.motionLength);
    if (!shaken(blur))
        return gaussian(std::min(blur.horizontal, blur.vertical));
    return gaussian(blur.horizontal);
}

std::vector<float> LineSharpener::verticalKernel(const LineBlur& blur)
{
    if (!shaken(blur))
        return gaussian(std::min(blur.horizontal, blur.vertical));
    return gaussian(blur.vertical);
}

bool LineSharpener::sharpen(
    std::vector<uint8_t>& grey, int width, int height, const LineBlur& blur, int iterations)
{
    const std::vector<float> kx = horizontalKernel(blur);
    const std::vector<float> ky = verticalKernel(blur);
    if ((kx.size() == 1 && ky.size() == 1) || iterations <= 0 || width < 2 || height < 2
        || grey.size() < size_t(width) * size_t(height))
        return false;
    const size_t n = size_t(width) * size_t(height);
    // The deconvolution works on the ink above the paper, which is positive
    // and zero on the paper: the non-negative estimate keeps the paper clean.
    std::vector<uint8_t> sorted(grey.begin(), grey.begin() + long(n));
    std::nth_element(sorted.begin(), sorted.begin() + long(n / 2), sorted.end());
    const int median = sorted[n / 2];
    const auto [low, high] = std::minmax_element(grey.begin(), grey.begin() + long(n));
    const bool darkInk = median >= (int(*low) + int(*high)) / 2;
    std::nth_element(
        sorted.begin(), sorted.begin() + long(darkInk ? n * 3 / 4 : n / 4), sorted.end());
    const int paper = sorted[darkInk ? n * 3 / 4 : n / 4];
    constexpr float floor = 1.0f;
    std::vector<float> observed(n);
    for (size_t i = 0; i < n; ++i)
        observed[i] = float(std::max(0, darkInk ? paper - grey[i] : grey[i] - paper)) + floor;
    std::vector<float> estimate = observed;
    std::vector<float> blurred(n);
    std::vector<float> temp(n);
    // A box's spectrum falls to zero and climbs back, the more often within
    // the letters' band the longer the shake: that detail comes back much
    // slower than under a Gaussian, and a long shake needs more rounds.
    if (motion(blur))
        iterations = int(std::lround(iterations * std::max(1.0, blur.motionLength)));
    for (int it = 0; it < iterations; ++it) {
        convolve(estimate, blurred, temp, width, height, kx, ky);
        for (size_t i = 0; i < n; ++i)
            blurred[i] = observed[i] / std::max(blurred[i], 1e-3f);
        // The kernels are symmetric: correlation and convolution agree.
        convolve(blurred, blurred, temp, width, height, kx, ky);
        for (size_t i = 0; i < n; ++i)
            estimate[i] *= blurred[i];
    }
    // Where the shaken line is as dark as its darkest ink, the stroke is at
    // least a shake wide and every pixel under the box is ink; the rounds
    // can still leave a light seam down its middle (the box passes no detail
    // of its own length), which would hollow bold letters out.
    if (motion(blur)) {
        std::vector<float> inks(observed);
        const size_t top = n - 1 - n / 100;
        std::nth_element(inks.begin(), inks.begin() + long(top), inks.end());
        const float solid = 0.95f * inks[top];
        for (size_t i = 0; i < n; ++i)
            if (observed[i] >= solid)
                estimate[i] = std::max(estimate[i], observed[i]);
    }
    for (size_t i = 0; i < n; ++i) {
        const int ink = int(std::lround(estimate[i] - floor));
        grey[i] = uint8_t(std::clamp(darkInk ? paper - ink : paper + ink, 0, 255));
    }
    return true;
}

} // namespace veldra
