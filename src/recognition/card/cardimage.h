#pragma once

#include "cardrect.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace veldra {

// Leaves new elements of a vector uninitialised where every one is written
// right after.
template <typename T> struct UninitialisedAllocator : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept { }
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The business-card reader's own raster: 0xFFRRGGBB pixels kept column by
// column. After grey conversion the grey level is read from the red byte.
class CardImage
{
public:
    CardImage() = default;
    explicit CardImage(const std::string& path);
    CardImage(int width, int height, uint32_t fill = 0xFF000000u);

    // Decodes a JPEG ("JFIF" or "Exif") upright by its EXIF orientation.
    // Returns false and leaves the image empty for anything else, including
    // corrupt, truncated or implausibly large files. Loading the path that is
    // already loaded again does nothing.
    bool load(const std::string& path);
    // load(), then convertToGrey(), in one pass over the pixels.
    bool loadGrey(const std::string& path);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }
    const std::string& path() const { return m_path; }

    uint32_t pixel(int x, int y) const { return m_pixels[at(x, y)]; }
    void setPixel(int x, int y, uint32_t value) { m_pixels[at(x, y)] = value; }
    int grey(int x, int y) const { return int((pixel(x, y) >> 16) & 0xFFu); }
    // The box of the pixels darker than level; empty when there are none.
    CardRect inkBox(int level = 128) const;
    // Grey level at (x, y) interpolated between the four nearest pixels,
    // rounded; positions off the image are clamped to its border.
    int bilinearGrey(double x, double y) const
    {
        x = std::clamp(x, 0.0, double(m_width - 1));
        y = std::clamp(y, 0.0, double(m_height - 1));
        const int x0 = int(x);
        const int y0 = int(y);
        const int x1 = std::min(x0 + 1, m_width - 1);
        const int y1 = std::min(y0 + 1, m_height - 1);
        const double tx = x - x0;
        const double ty = y - y0;
        const double upper = grey(x0, y0) * (1 - tx) + grey(x1, y0) * tx;
        const double lower = grey(x0, y1) * (1 - tx) + grey(x1, y1) * tx;
        return int(upper * (1 - ty) + lower * ty + 0.5);
    }
    std::span<const uint32_t> column(int x) const
    {
        return { m_pixels.data() + at(x, 0), size_t(m_height) };
    }
    std::span<uint32_t> column(int x) { return { m_pixels.data() + at(x, 0), size_t(m_height) }; }

    // (Re)creates width columns of height pixels, all black.
    void resize(int width, int height);

    static uint32_t greyPixel(int g)
    {
        const uint32_t v = uint32_t(g) & 0xFFu;
        return 0xFF000000u | (v << 16) | (v << 8) | v;
    }
    static int greyOf(uint32_t r, uint32_t g, uint32_t b)
    {
        return int((11 * r + 16 * g + 5 * b) >> 5);
    }

    void convertToGrey();
    CardImage scaledToWidth(int width) const;
    CardImage scaledToHeight(int height) const;
    CardImage smoothed() const;
    void applyEdgeMap(int threshold);
    // Copy in which every pixel darker than binarisationThreshold() is black.
    CardImage binarised() const;
    // Valley after the dark peak of the grey histogram of a 50-pixel-high
    // thumbnail; 0 when there is none.
    int binarisationThreshold() const;
    // The part inside the rectangle, clipped to the image.
    CardImage copy(int x, int y, int width, int height) const;

    QImage toQImage() const;
    static CardImage fromQImage(const QImage& image);

private:
    struct Unfilled
    { };
    // Pixels left undefined, for results that set every one.
    CardImage(int width, int height, Unfilled);
    CardImage scaledBy(double factor) const;
    bool load(const std::string& path, bool grey);
    bool decode(const std::string& path, bool grey);

    int m_width = 0;
    int m_height = 0;
    std::string m_path;
    size_t at(int x, int y) const { return size_t(x) * size_t(m_height) + size_t(y); }

    // One block, column after column.
    std::vector<uint32_t, UninitialisedAllocator<uint32_t>> m_pixels;
};

// Otsu's split of a 256-bin grey histogram: the first grey level of the
// brighter class; none when no level separates two classes.
int otsuThreshold(const int* histogram, int none);

// The first grey level at which the running count of a 256-bin grey
// histogram reaches share of total; 255 when it never does.
int histogramPercentile(const int* histogram, long total, double share);

} // namespace veldra
