#include "skewcorrector.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace veldra {

double SkewCorrector::estimate(const CardImage& grey, double maxDegrees)
{
    const int w = grey.width();
    const int h = grey.height();
    if (w < 16 || h < 16)
        return 0;
    // Ink is what is clearly darker than the paper: halfway between the
    // darkest few pixels and the typical (paper) level of the middle part.
    int histogram[256] = {};
    long total = 0;
    for (int x = w / 20; x < w - w / 20; x += 2)
        for (int y = h / 20; y < h - h / 20; y += 2) {
            ++histogram[grey.grey(x, y)];
            ++total;
        }
    const int darkest = histogramPercentile(histogram, total, 0.01);
    const int paper = histogramPercentile(histogram, total, 0.6);
    if (paper - darkest < 40)
        return 0;
    const int threshold = (darkest + paper) / 2;
    // Ink of the central part only: remains of the table at the border are
    // no text. Nor is a solid shape (a logo): its rows, heavier than any
    // text line, pull the angle towards whatever lines up its edges with the
    // text beside it. A column crosses it in a long run of ink; runs longer
    // than the stems of ordinary type are left out (the stems of a large
    // name tell nothing of the angle anyway: they fill its rows evenly).
    const int longestRun = std::max(8, std::min(w, h) / 20);
    std::vector<std::pair<int, int>> ink;
    for (int x = w / 20; x < w - w / 20; x += 2) {
        const int top = h / 20;
        const int bottom = h - h / 20;
        int start = -1;
        for (int y = top; y <= bottom; ++y) {
            const bool dark = y < bottom && grey.grey(x, y) < threshold;
            if (dark && start < 0)
                start = y;
            if (!dark && start >= 0) {
                if (y - start <= longestRun)
                    for (int r = start; r < y; ++r)
                        ink.emplace_back(x, r);
                start = -1;
            }
        }
    }
    if (ink.size() < 50 || ink.size() > size_t(w) * size_t(h) / 6)
        return 0;

    const double pi = 3.141592653589793;
    const int shift = int(std::ceil(w * std::tan(maxDegrees * pi / 180.0))) + 1;
    std::vector<int> profile(size_t(h + 2 * shift), 0);
    auto sharpness = [&](double degrees) {
        const double slope = std::tan(degrees * pi / 180.0);
        std::fill(profile.begin(), profile.end(), 0);
        for (const auto& [x, y] : ink)
            ++profile[size_t(int(std::lround(y - x * slope)) + shift)];
        double sum = 0;
        for (int v : profile)
            sum += double(v) * v;
        return sum;
    };
    double best = 0;
    double bestScore = sharpness(0) * 1.001;
    for (double a = -maxDegrees; a <= maxDegrees + 1e-9; a += 0.25) {
        const double s = sharpness(a);
        if (s > bestScore) {
            bestScore = s;
            best = a;
        }
    }
    const double coarse = best;
    for (double a = coarse - 0.2; a <= coarse + 0.2 + 1e-9; a += 0.05) {
        const double s = sharpness(a);
        if (s > bestScore) {
            bestScore = s;
            best = a;
        }
    }
    return best;
}

CardImage SkewCorrector::rotate(const CardImage& grey, double degrees)
{
    const int w = grey.width();
    const int h = grey.height();
    if (w == 0 || h == 0)
        return grey;
    const double radians = degrees * 3.141592653589793 / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double cx = 0.5 * (w - 1);
    const double cy = 0.5 * (h - 1);
    // The terms of each row, worked out once; the sums keep their order.
    std::vector<double> rowSine(static_cast<size_t>(h));
    std::vector<double> rowCosine(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const double dy = y - cy;
        rowSine[size_t(y)] = dy * s;
        rowCosine[size_t(y)] = dy * c;
    }
    CardImage result(w, h);
    for (int x = 0; x < w; ++x) {
        const std::span<uint32_t> column = result.column(x);
        const double dx = x - cx;
        const double sourceX = cx + dx * c;
        const double sourceY = cy + dx * s;
        for (int y = 0; y < h; ++y)
            column[size_t(y)] = CardImage::greyPixel(
                grey.bilinearGrey(sourceX - rowSine[size_t(y)], sourceY + rowCosine[size_t(y)]));
    }
    return result;
}

} // namespace veldra
