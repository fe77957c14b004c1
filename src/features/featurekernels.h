#pragma once

// Row kernels of the edge detector and the colour features, compiled once per
// vector instruction set. Row buffers are int32_t; every kernel gives the
// same values on every level.

#include <QtGui/qrgb.h>

#include <cstdint>

namespace veldra {

struct FeatureKernels
{
    // Grey values (11 R + 16 G + 5 B) >> 5 of an opaque 32-bit row, or the
    // bytes of an 8-bit grey row (whose grey value is the byte itself).
    void (*greyRow)(const uchar* line, bool grey8, int w, int32_t* grey);
    // Horizontal 1 2 1 sums; a border pixel sums the neighbours it has.
    void (*horizontalSums)(const int32_t* grey, int w, int32_t* sums);
    // Smoothed inner row from the horizontal sums of the rows above, at and
    // below it: / 16 inside, / 12 in the first and last column (w >= 3).
    void (*smoothRow)(
        const int32_t* above, const int32_t* row, const int32_t* below, int w, int32_t* out);
    // Direction bucket (edgeDirectionBucket) of gradients within the range
    // of the 3 x 3 operators.
    void (*directionBuckets)(const int32_t* gx, const int32_t* gy, int count, int32_t* out);
    // Gradient magnitude and direction bucket (edgeDirectionBucket) of the
    // inner pixels of the row of s1; the first and last column get 0 (w >= 3).
    void (*gradientRow)(const int32_t* s0, const int32_t* s1, const int32_t* s2, int w,
        int32_t* magnitude, int32_t* bucket);
    // Non-maximum suppression of a row in place, left to right, against the
    // suppressed row above and the raw row below (w >= 3).
    void (*suppressRow)(const int32_t* above, int32_t* magnitude, const int32_t* bucket,
        const int32_t* below, int w, int low);
    // Inner output values of the row of b: min(M, 255) where the 3 x 3
    // neighbourhood holds a magnitude >= high, else 0; columnMax is scratch.
    void (*thresholdRow)(const int32_t* a, const int32_t* b, const int32_t* c, int w, int high,
        int32_t* columnMax, int32_t* values);
    // Number of inner pixels of that row whose value exceeds threshold.
    int (*countRow)(const int32_t* a, const int32_t* b, const int32_t* c, int w, int high,
        int threshold, int32_t* columnMax);
    // Colour bin keys of a row of 32-bit pixels and the sum of their
    // temperature terms (greys -10, warm hues up to 45, cool down to -45).
    int64_t (*colourRow)(const QRgb* pixels, int w, int32_t* keys);
    // The toolkit's HSV hue of each pixel, -1 for greys.
    void (*hues)(const QRgb* pixels, int count, int32_t* hues);
};

// QColor's hue in whole degrees of every colour (-1 for greys) depends only on
// which channel is largest (sector 0 red, 1 green before blue, 2 blue), the
// difference of the other two (green - blue, blue - red or red - green) and
// the spread max - min: a test checks every colour. The table holds it at
// hueTableIndex, with two bytes of padding at its end.
constexpr int hueTableIndex(int sector, int numerator, int spread)
{
    return ((sector * 511 + numerator + 255) << 8) + spread;
}
const int16_t* hueTable();

// The kernels of the level in use (simdLevel()).
const FeatureKernels& featureKernels();

} // namespace veldra
