#pragma once

#include <cstdint>
#include <vector>

namespace veldra {

// Blur of a text line, measured on its edges: the mean width (pixels) over
// which an edge climbs from ink to paper, across the columns (horizontal)
// and across the rows (vertical). A sharp anti-aliased edge is one to two
// pixels wide; defocus widens both, a shaken camera the horizontal one.
struct LineBlur
{
    double horizontal = 0;
    double vertical = 0;
    // Length (pixels) of a horizontal shake, from the lag at which the
    // horizontal steps of the line are most opposed; 0 when not measured.
    double motionLength = 0;
    // Edges found in each direction; a width from few edges means little.
    int horizontalEdges = 0;
    int verticalEdges = 0;
};

// Measures and undoes the blur of one grey line image (row-major, one byte a
// pixel) before it is cut into characters.
class LineSharpener
{
public:
    static LineBlur estimate(const std::vector<uint8_t>& grey, int width, int height);

    // Richardson-Lucy deconvolution of the ink with a separable kernel made
    // from the measured blur: a box along the rows when the horizontal edges
    // are much wider than the vertical ones (motion), a Gaussian of the
    // narrower width in both directions otherwise.
    // A shake takes the given rounds once for every pixel of its length.
    // Returns false (and leaves the image) when the line is sharp enough.
    static bool sharpen(
        std::vector<uint8_t>& grey, int width, int height, const LineBlur& blur, int iterations);

    // Whether a measured blur is worth undoing.
    static bool blurred(const LineBlur& blur);
    // Edges in both directions well wider than sharp ones (a blur across
    // more than three pixels): the halo fills the valley between ink and
    // paper in the line's histogram.
    static bool stronglyBlurred(const LineBlur& blur);

    // The two one-dimensional kernels used for a blur (odd lengths, sum 1);
    // both hold a single 1 when nothing is to be undone.
    static std::vector<float> horizontalKernel(const LineBlur& blur);
    static std::vector<float> verticalKernel(const LineBlur& blur);

    // Edge width at or below which a direction counts as sharp.
    static constexpr double sharpWidth = 2.2;
};

} // namespace veldra
