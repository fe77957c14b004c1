/*
 * Evens out uneven lighting on a card's grey image in place. The paper brightness of each square
 * block is taken from a high percentile of its sampled pixels, and that coarse map is smoothed.
 * The function returns false with the image untouched when the grid is too small or the inner
 * blocks differ by less than a factor of 1.2. Otherwise each pixel is scaled by the bilinearly
 * interpolated map so that the local paper level becomes 240.
 */
#include "lightingcorrector.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace veldra {

bool LightingCorrector::flatten(CardImage& grey)
{
    const int w = grey.width();
    const int h = grey.height();
    // Blocks are at least 8 pixels and about a fortieth of the longer side, so a 1000 x 600 image
    // gives 25-pixel blocks in a 40 x 24 grid; interpolation needs two blocks each way, and fewer
    // than four returns false.
    const int block = std::max(8, std::max(w, h) / 40);
    const int bw = (w + block - 1) / block;
    const int bh = (h + block - 1) / block;
    if (bw < 4 || bh < 4)
        return false;

    // Paper level of each block: a high percentile, so that text does not
    // pull it down.
    std::vector<float> paper(size_t(bw) * size_t(bh), 0.0f);
    int histogram[256];
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            std::fill(std::begin(histogram), std::end(histogram), 0);
            long count = 0;
            // Every second column and row is sampled, a quarter of the block's pixels; edge blocks
            // are clipped to the image.
            for (int x = bx * block; x < std::min(w, (bx + 1) * block); x += 2)
                for (int y = by * block; y < std::min(h, (by + 1) * block); y += 2) {
                    ++histogram[grey.grey(x, y)];
                    ++count;
                }
            paper[size_t(by) * size_t(bw) + size_t(bx)]
                = float(histogramPercentile(histogram, count, 0.9));
        }
    // Smooth the level map: lighting changes slowly.
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<float> next(paper.size());
        for (int by = 0; by < bh; ++by)
            for (int bx = 0; bx < bw; ++bx) {
                float sum = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = bx + dx;
                        const int y = by + dy;
                        // Edge blocks average only the neighbours that exist, so the border level
                        // is not pulled towards zero.
                        if (x < 0 || y < 0 || x >= bw || y >= bh)
                            continue;
                        sum += paper[size_t(y) * size_t(bw) + size_t(x)];
                        ++n;
                    }
                next[size_t(by) * size_t(bw) + size_t(bx)] = sum / float(n);
            }
        paper.swap(next);
    }

    // Only the inner part decides whether the lighting is uneven: the
    // border may still show some of the table.
    float lowest = 255;
    float highest = 0;
    for (int by = bh / 5; by < bh - bh / 5; ++by)
        for (int bx = bw / 5; bx < bw - bw / 5; ++bx) {
            const float v = paper[size_t(by) * size_t(bw) + size_t(bx)];
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    if (lowest <= 0 || highest < 1.2f * lowest)
        return false;

    // Where each row falls between the block rows, worked out once.
    std::vector<int> rowBlock(static_cast<size_t>(h));
    std::vector<float> rowWeight(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        // Block centres sit at (index + 0.5) times block, and fy is the row's position on that
        // grid. Capping y0 at bh - 2 keeps y0 + 1 a valid block row; with 25-pixel blocks, row 12
        // gives fy 0, the centre of block row 0.
        const float fy = std::clamp((y + 0.5f) / float(block) - 0.5f, 0.0f, float(bh - 1));
        const int y0 = std::min(int(fy), bh - 2);
        rowBlock[size_t(y)] = y0;
        rowWeight[size_t(y)] = fy - float(y0);
    }
    std::vector<float> across(static_cast<size_t>(bh));
    for (int x = 0; x < w; ++x) {
        const float fx = std::clamp((x + 0.5f) / float(block) - 0.5f, 0.0f, float(bw - 1));
        const int x0 = std::min(int(fx), bw - 2);
        const float ax = fx - float(x0);
        // The level map between the block columns, for every block row.
        for (int by = 0; by < bh; ++by) {
            const float* row = paper.data() + size_t(by) * size_t(bw);
            across[size_t(by)] = row[x0] * (1 - ax) + row[x0 + 1] * ax;
        }
        const std::span<uint32_t> column = grey.column(x);
        for (int y = 0; y < h; ++y) {
            const int y0 = rowBlock[size_t(y)];
            const float ay = rowWeight[size_t(y)];
            const float level = across[size_t(y0)] * (1 - ay) + across[size_t(y0) + 1] * ay;
            // The grey value is read from bits 16 to 23 of the stored pixel word.
            const int g = int((column[size_t(y)] >> 16) & 0xFFu);
            // Grey 150 under a level of 200 becomes 180; levels of 1 or less leave the pixel as it
            // is rather than divide by nearly zero.
            const int v = level > 1 ? int(float(g) * 240.0f / level) : g;
            column[size_t(y)] = CardImage::greyPixel(std::clamp(v, 0, 255));
        }
    }
    return true;
}

} // namespace veldra
