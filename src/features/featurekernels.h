#pragma once

// Row kernels of the edge detector and the colour features, compiled once per
// vector instruction set. The edge detector's row buffers are int16_t, the
// colour kernels' int32_t; every kernel gives the same values on every level.

#include <QtGui/qrgb.h>

#include <cstdint>

namespace veldra {

struct FeatureKernels
{
    // Grey values (11 R + 16 G + 5 B) >> 5 of an opaque 32-bit row, or the
    // bytes of an 8-bit grey row (whose grey value is the byte itself).
    void (*greyRow)(const uchar* line, bool grey8, int w, int16_t* grey);
    // Horizontal 1 2 1 sums; a border pixel sums the neighbours it has.
    void (*horizontalSums)(const int16_t* grey, int w, int16_t* sums);
    // Smoothed inner row from the horizontal sums of the rows above, at and
    // below it: / 16 inside, / 12 in the first and last column (w >= 3).
    void (*smoothRow)(
        const int16_t* above, const int16_t* row, const int16_t* below, int w, int16_t* out);
    // Direction bucket (edgeDirectionBucket) of gradients within the range
    // of the 3 x 3 operators.
    void (*directionBuckets)(const int16_t* gx, const int16_t* gy, int count, int16_t* out);
    // Gradient magnitude and direction bucket (edgeDirectionBucket) of the
    // inner pixels of the row of s1; the first and last column get 0 (w >= 3).
    void (*gradientRow)(const int16_t* s0, const int16_t* s1, const int16_t* s2, int w,
        int16_t* magnitude, int16_t* bucket);
    // Non-maximum suppression of a row in place, left to right, against the
    // suppressed row above and the raw row below (w >= 3).
    void (*suppressRow)(const int16_t* above, int16_t* magnitude, const int16_t* bucket,
        const int16_t* below, int w, int low);
    // Inner output values of the row of b: min(M, 255) where the 3 x 3
    // neighbourhood holds a magnitude >= high, else 0; columnMax is scratch.
    void (*thresholdRow)(const int16_t* a, const int16_t* b, const int16_t* c, int w, int high,
        int16_t* columnMax, int16_t* values);
    // Number of inner pixels of that row whose value exceeds threshold.
    int (*countRow)(const int16_t* a, const int16_t* b, const int16_t* c, int w, int high,
        int threshold, int16_t* columnMax);
    // Colour bin indices (colourBinIndexCount) of a row of 32-bit pixels,
    // their grey values as greyRow gives them, and the sum of their
    // temperature terms (greys -10, warm hues up to 45, cool down to -45).
    int64_t (*colourRow)(const QRgb* pixels, int w, int32_t* bins, int16_t* grey);
    // The toolkit's HSV hue of each pixel, -1 for greys.
    void (*hues)(const QRgb* pixels, int count, int32_t* hues);
};

// QColor's hue in whole degrees of every colour (-1 for greys) depends only on
// which channel is largest (sector 0 red, 1 green before blue, 2 blue), the
// difference n of the other two (green - blue, blue - red or red - green) and
// the spread s = max - min: it is 120 sector + floor((12000 n + s) / (200 s)),
// the exact hue rounded to hundredths and then truncated, with 360 added for
// red with n < 0. The kernels compute it so; a test checks every colour.

// The kernels index the colour bin of a pixel as 64 (red / 43) +
// 8 (green / 43) + blue / 43, which needs no multiplication, below this.
constexpr int colourBinIndexCount = 6 * 64;

// The kernels of the level in use (simdLevel()).
const FeatureKernels& featureKernels();

} // namespace veldra
