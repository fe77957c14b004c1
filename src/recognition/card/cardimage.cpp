/*
 * Decodes JPEG files through libjpeg into 32-bit pixels, turning them upright by their EXIF
 * orientation and optionally reducing them to grey. It also provides the image operations the card
 * reader builds on: nearest-neighbour scaling, a 3×3 smoothing pass, an edge map, histogram
 * thresholds and binarisation, cropping and conversion to and from QImage. Pixels are stored
 * column by column and column() hands out one column as a span, which is why decoding gathers rows
 * in batches and scatters them into columns. load() remembers its path, so loading the same path
 * again decodes nothing, and a failed decode leaves an empty image. Smoothing, thresholds and
 * binarisation read a pixel's grey level from its red byte (bits 16 to 23).
 */
#include "cardimage.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

namespace veldra {

namespace {

// Anything larger is refused before a single pixel is allocated: a hostile
// header must not make the reader reserve gigabytes.
constexpr long long maxPixels = 120LL * 1000 * 1000;
// Each side is capped on its own as well as the pixel count; decode() checks both against the
// header before any decoding buffer is allocated.
constexpr int maxSide = 65500;

// libjpeg's default handler calls exit(); ours jumps back into the loader.
struct ErrorManager
{
    // Must stay the first member: errorExit casts libjpeg's error pointer, which points here, back
    // to the whole ErrorManager.
    jpeg_error_mgr base;
    // Filled by setjmp in decode(); errorExit jumps here, so a libjpeg error makes decode() return
    // false instead of ending the program.
    std::jmp_buf jump;
    // Kept here, behind a pointer libjpeg holds, so they survive a jump
    // intact: a batch of decoded rows and the same rows as pixels.
    std::vector<JSAMPLE> rows;
    std::vector<uint32_t> pixels;
    // The EXIF orientation found before decoding; 1 means the pixels are already upright.
    int orientation = 1;
};

void errorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    // Does not return: control resumes at the setjmp in decode(), which destroys the decompressor
    // and returns false.
    std::longjmp(manager->jump, 1);
}

// Warnings about missing or corrupt data would otherwise leave grey blocks in
// the picture; a card read from such a file is not worth trusting.
void emitMessage(j_common_ptr info, int level)
{
    // In libjpeg's convention non-negative levels are trace messages; only warnings (level -1) go
    // on.
    if (level >= 0)
        return;
    const int code = info->err->msg_code;
    // Extra bytes between markers leave the pixels intact, so this warning alone is tolerated.
    if (code == JWRN_EXTRANEOUS_DATA)
        return;
    // Every other warning is handled as a fatal error.
    errorExit(info);
}

// Installed as output_message so that libjpeg never prints anything.
void silentOutput(j_common_ptr)
{ }

// Lets the unique_ptr in decode() close the file on every return, including the return after a
// jump back from libjpeg.
struct FileCloser
{
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};

// Orientation tag (0x0112) of the EXIF block; 1 when there is none. The scan
// starts at the block itself: a short block may hold the tag among the
// header bytes already read.
[[gnu::noinline]] int scanOrientation(
    std::FILE* file, const unsigned char* header, int headerSize, int blockStart, bool& ok)
{
    ok = true;
    // The segment's two-byte big-endian length sits just before the four identifier bytes that end
    // at blockStart.
    const int lengthAt = blockStart - 6;
    const int length = (header[lengthAt] << 8) | header[lengthAt + 1];
    // The buffer starts with the header bytes after the identifier (20 of them when blockStart is
    // 10) and then grows by length zeroed bytes, which the fread below fills.
    std::vector<unsigned char> segment(header + blockStart, header + headerSize);
    segment.resize(segment.size() + size_t(length), 0);
    const size_t read
        = std::fread(segment.data() + (headerSize - blockStart), 1, size_t(length), file);
    if (read < size_t(length)) {
        // The segment claims more bytes than the file holds.
        ok = false;
        return 1;
    }
    int orientation = 1;
    // The tag is matched in either byte order: 01 12 in big-endian data, with the value's low byte
    // nine bytes on, and 12 01 in little-endian data, with it eight bytes on. The first match
    // wins.
    for (size_t i = 0; i + 10 <= segment.size(); ++i) {
        if (segment[i] == 0x01 && segment[i + 1] == 0x12) {
            orientation = segment[i + 9];
            break;
        }
        if (segment[i] == 0x12 && segment[i + 1] == 0x01) {
            orientation = segment[i + 8];
            break;
        }
    }
    // Values above 8 are not orientations and count as upright; a 0 also leaves the pixels
    // unturned in decode().
    return orientation > 8 ? 1 : orientation;
}

// Builds an opaque pixel from 8-bit channels, or with grey the grey pixel of their grey level.
inline uint32_t pixelOf(uint32_t red, uint32_t green, uint32_t blue, bool grey)
{
    if (grey)
        return CardImage::greyPixel(CardImage::greyOf(red, green, blue));
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

} // namespace

CardImage::CardImage(const std::string& path)
{
    load(path);
}

CardImage::CardImage(int width, int height, uint32_t fill)
{
    // Non-positive sizes leave the empty default image.
    if (width <= 0 || height <= 0)
        return;
    m_width = width;
    m_height = height;
    m_pixels.assign(size_t(width) * size_t(height), fill);
}

CardImage::CardImage(int width, int height, Unfilled)
{
    if (width <= 0 || height <= 0)
        return;
    m_width = width;
    m_height = height;
    // The vector value-initialises the pixels to zero; callers of this constructor overwrite each
    // one.
    m_pixels.resize(size_t(width) * size_t(height));
}

void CardImage::resize(int width, int height)
{
    m_pixels.clear();
    // A non-positive side empties the image; otherwise every pixel becomes opaque black.
    if (width <= 0 || height <= 0) {
        m_width = m_height = 0;
        return;
    }
    m_width = width;
    m_height = height;
    m_pixels.assign(size_t(width) * size_t(height), 0xFF000000u);
}

bool CardImage::load(const std::string& path)
{
    return load(path, false);
}

bool CardImage::loadGrey(const std::string& path)
{
    // A path already loaded is not decoded again; the pixels held are converted to grey in place
    // instead.
    if (!path.empty() && path == m_path) {
        convertToGrey();
        return !isEmpty();
    }
    return load(path, true);
}

bool CardImage::load(const std::string& path, bool grey)
{
    if (path.empty())
        return false;
    // Reports how the earlier load of this path went without reading the file again; BCR::readCard
    // replaces its image to force a fresh read.
    if (path == m_path)
        return !isEmpty();
    // The path is set before decoding, so a file that failed is not retried either when the same
    // path is loaded again.
    m_path = path;
    resize(0, 0);
    if (!decode(path, grey)) {
        // decode() may have set the size and some of the pixels before failing, so the image is
        // emptied again.
        resize(0, 0);
        return false;
    }
    return true;
}

bool CardImage::decode(const std::string& path, bool grey)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    // The first 30 bytes decide the format: an identifier at offset 6 names a JFIF or an EXIF
    // first segment, and a JFIF file may carry an EXIF segment whose identifier lies at offset 24.
    unsigned char header[30];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return false;
    int blockStart = 0;
    if (std::memcmp(header + 6, "JFIF", 4) == 0) {
        if (std::memcmp(header + 24, "Exif", 4) == 0)
            blockStart = 28;
    } else if (std::memcmp(header + 6, "Exif", 4) == 0) {
        blockStart = 10;
    } else {
        // Files that begin with neither identifier are refused, even when libjpeg could read them.
        return false;
    }
    bool ok = true;
    const int orientation = blockStart > 0
        ? scanOrientation(file.get(), header, int(sizeof header), blockStart, ok)
        : 1;
    // An EXIF segment longer than the file refuses the whole file.
    if (!ok)
        return false;
    // libjpeg reads from the start of the file, header included.
    std::rewind(file.get());

    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = errorExit;
    errors.base.emit_message = emitMessage;
    errors.base.output_message = silentOutput;
    errors.orientation = orientation;
    // setjmp returns nonzero only after errorExit jumps back; the file is then closed by its
    // unique_ptr.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    // Checked from the header alone, before jpeg_start_decompress allocates anything; the product
    // is taken in 64 bits, so 12000 × 11000 = 132 million is refused rather than overflowing.
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > unsigned(maxSide)
        || info.image_height > unsigned(maxSide)
        || (long long)info.image_width * info.image_height > maxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    const int decodedWidth = int(info.output_width);
    const int decodedHeight = int(info.output_height);
    const int components = info.output_components;
    // Only one, three or four output components are converted below.
    if (decodedWidth <= 0 || decodedHeight <= 0
        || (components != 1 && components != 3 && components != 4)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Orientations 5 to 8 include a quarter turn, so the upright image has width and height
    // swapped.
    const bool swapped = errors.orientation >= 5 && errors.orientation <= 8;
    // Every pixel is written below, the rows the file lacks as black.
    m_width = swapped ? decodedHeight : decodedWidth;
    m_height = swapped ? decodedWidth : decodedHeight;
    m_pixels.clear();
    m_pixels.resize(size_t(decodedWidth) * size_t(decodedHeight));
    // Rows are decoded a batch at a time: the pixels are kept column by
    // column, and a batch fills a run of each column at once.
    constexpr int batch = 64;
    const size_t rowBytes = size_t(decodedWidth) * size_t(components);
    // Scratch space for one batch: the raw samples and the same rows as pixels.
    errors.rows.resize(rowBytes * batch);
    errors.pixels.resize(size_t(decodedWidth) * batch);
    JSAMPROW rows[batch];
    for (int i = 0; i < batch; ++i)
        rows[i] = errors.rows.data() + size_t(i) * rowBytes;
    const int turn = errors.orientation;
    // Mirroring applies after the swap. For orientation 6 (swapped, flipX), decoded row r becomes
    // column decodedHeight-1-r read top to bottom, so the first row of the file ends up as the
    // rightmost column, which is a clockwise quarter turn.
    const bool flipX = turn == 2 || turn == 3 || turn == 6 || turn == 7;
    const bool flipY = turn == 3 || turn == 4 || turn == 7 || turn == 8;
    bool complete = true;
    // Decoding stops at the first call that delivers no rows; the rows left undelivered are
    // painted black below.
    while (complete && int(info.output_scanline) < decodedHeight) {
        const int first = int(info.output_scanline);
        int count = 0;
        while (count < batch && int(info.output_scanline) < decodedHeight) {
            const JDIMENSION read
                = jpeg_read_scanlines(&info, rows + count, JDIMENSION(batch - count));
            if (read == 0) {
                complete = false;
                break;
            }
            count += int(read);
        }
        for (int i = 0; i < count; ++i) {
            const JSAMPLE* s = rows[i];
            uint32_t* target = errors.pixels.data() + size_t(i) * size_t(decodedWidth);
            if (components == 3) {
                for (int c = 0; c < decodedWidth; ++c, s += 3)
                    target[c] = pixelOf(s[0], s[1], s[2], grey);
            } else if (components == 4) {
                // The fourth component scales the other three, e.g. a channel of 200 with a fourth
                // value of 128 gives 200*128/255 = 100.
                for (int c = 0; c < decodedWidth; ++c, s += 4)
                    target[c] = pixelOf(uint32_t(s[0]) * s[3] / 255, uint32_t(s[1]) * s[3] / 255,
                        uint32_t(s[2]) * s[3] / 255, grey);
            } else {
                for (int c = 0; c < decodedWidth; ++c)
                    target[c] = pixelOf(s[c], s[c], s[c], grey);
            }
        }
        // With swapped axes each decoded row fills a whole upright column in one copy, reversed
        // when flipY is set.
        if (swapped) {
            // A decoded row is a column of the upright image.
            for (int i = 0; i < count; ++i) {
                const int r = first + i;
                const uint32_t* source = errors.pixels.data() + size_t(i) * size_t(decodedWidth);
                const std::span<uint32_t> column = this->column(flipX ? decodedHeight - 1 - r : r);
                if (flipY)
                    std::reverse_copy(source, source + decodedWidth, column.begin());
                else
                    std::copy(source, source + decodedWidth, column.begin());
            }
        } else {
            // Without a swap each column takes its run of count rows from the batch, stepping
            // decodedWidth pixels per row.
            for (int c = 0; c < decodedWidth; ++c) {
                uint32_t* column = this->column(flipX ? decodedWidth - 1 - c : c).data();
                const uint32_t* source = errors.pixels.data() + size_t(c);
                for (int i = 0; i < count; ++i) {
                    const int r = first + i;
                    column[flipY ? decodedHeight - 1 - r : r]
                        = source[size_t(i) * size_t(decodedWidth)];
                }
            }
        }
    }
    // After an early stop the missing rows are written as opaque black, at the places the
    // orientation maps them to.
    for (int r = int(info.output_scanline); r < decodedHeight; ++r)
        for (int c = 0; c < decodedWidth; ++c) {
            const int across = flipX ? (swapped ? decodedHeight - 1 - r : decodedWidth - 1 - c)
                                     : (swapped ? r : c);
            const int down = flipY ? (swapped ? decodedWidth - 1 - c : decodedHeight - 1 - r)
                                   : (swapped ? c : r);
            setPixel(across, down, 0xFF000000u);
        }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

void CardImage::convertToGrey()
{
    // Uses the red, green and blue bytes; the result is whatever greyPixel builds from the grey
    // level.
    for (uint32_t& p : m_pixels)
        p = greyPixel(greyOf((p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu));
}

CardRect CardImage::inkBox(int level) const
{
    // With no pixel darker than level the box stays inverted (left = width, right = -1), so left >
    // right marks "no ink".
    CardRect box { m_width, m_height, -1, -1 };
    for (int x = 0; x < m_width; ++x)
        for (int y = 0; y < m_height; ++y)
            if (grey(x, y) < level) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

CardImage CardImage::scaledToWidth(int width) const
{
    if (isEmpty() || width <= 0)
        return CardImage();
    return scaledBy(double(m_width) / width);
}

CardImage CardImage::scaledToHeight(int height) const
{
    if (isEmpty() || height <= 0)
        return CardImage();
    return scaledBy(double(m_height) / height);
}

CardImage CardImage::scaledBy(double factor) const
{
    // Nearest-neighbour: the size is truncated, and a factor below 1 enlarges the image.
    const int newWidth = int(m_width / factor);
    const int newHeight = int(m_height / factor);
    if (newWidth <= 0 || newHeight <= 0)
        return CardImage();
    const double sx = double(m_width) / newWidth;
    const double sy = double(m_height) / newHeight;
    std::vector<int> rows(static_cast<size_t>(newHeight), 0);
    for (int j = 0; j < newHeight; ++j)
        rows[size_t(j)] = std::min(int(std::lround(j * sy + sy / 2)), m_height - 1);
    CardImage result(newWidth, newHeight, Unfilled());
    for (int i = 0; i < newWidth; ++i) {
        const int sourceX = std::min(int(std::lround(i * sx + sx / 2)), m_width - 1);
        const std::span<const uint32_t> source = column(sourceX);
        const std::span<uint32_t> target = result.column(i);
        for (int j = 0; j < newHeight; ++j)
            target[size_t(j)] = source[size_t(rows[size_t(j)])];
    }
    return result;
}

CardImage CardImage::smoothed() const
{
    // Images one pixel wide or tall are returned unchanged, colour included.
    if (m_width <= 1 || m_height <= 1)
        return *this;
    CardImage result(m_width, m_height, Unfilled());
    // The border pixels lack neighbours and are weighed by those they have.
    auto edgePixel = [this](int x, int y) {
        int sum = 0;
        int weights = 0;
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            if (nx < 0 || nx >= m_width)
                continue;
            const std::span<const uint32_t> column = this->column(nx);
            for (int dy = -1; dy <= 1; ++dy) {
                const int ny = y + dy;
                if (ny < 0 || ny >= m_height)
                    continue;
                const int weight = (dx == 0 ? 2 : 1) * (dy == 0 ? 2 : 1);
                sum += weight * int((column[size_t(ny)] >> 16) & 0xFFu);
                weights += weight;
            }
        }
        return greyPixel(sum / weights);
    };
    // Inside, the weights are 1 2 1 down each column and across: the column
    // sums of three rows, then three columns of those.
    const int h = m_height;
    // Three rolling buffers of column sums, indexed by x mod 3, so each column is summed once as
    // the window moves right.
    std::vector<int> sums[3];
    auto columnSums = [this, h](int x, std::vector<int>& out) {
        out.resize(size_t(h));
        const uint32_t* c = column(x).data();
        for (int y = 1; y + 1 < h; ++y)
            out[size_t(y)] = int((c[y - 1] >> 16) & 0xFFu) + 2 * int((c[y] >> 16) & 0xFFu)
                + int((c[y + 1] >> 16) & 0xFFu);
    };
    // Preloads the first two columns; each inner x then only needs column x+1.
    if (m_width > 2 && h > 2) {
        columnSums(0, sums[0]);
        columnSums(1, sums[1]);
    }
    for (int x = 0; x < m_width; ++x) {
        uint32_t* target = result.column(x).data();
        target[0] = edgePixel(x, 0);
        target[h - 1] = edgePixel(x, h - 1);
        // The first and last columns, and images two rows tall, lack a full 3×3 neighbourhood and
        // use the weighted edge formula.
        if (x == 0 || x == m_width - 1 || h <= 2) {
            for (int y = 1; y + 1 < h; ++y)
                target[y] = edgePixel(x, y);
            continue;
        }
        columnSums(x + 1, sums[(x + 1) % 3]);
        const int* left = sums[(x - 1) % 3].data();
        const int* middle = sums[x % 3].data();
        const int* right = sums[(x + 1) % 3].data();
        for (int y = 1; y + 1 < h; ++y)
            target[y] = greyPixel((left[y] + 2 * middle[y] + right[y]) / 16);
    }
    return result;
}

void CardImage::applyEdgeMap(int threshold)
{
    // Pixels whose grey steps to the left and upper neighbours add up to more than threshold turn
    // white, e.g. a grey of 100 beside 130 and below 110 gives 30 + 10 = 40, white for a threshold
    // of 30; every other pixel, including the first row and column, becomes opaque black.
    decltype(m_pixels) edges(m_pixels.size(), 0xFF000000u);
    for (int x = 1; x < m_width; ++x) {
        for (int y = 1; y < m_height; ++y) {
            const int g = grey(x, y);
            if (std::abs(grey(x - 1, y) - g) + std::abs(grey(x, y - 1) - g) > threshold)
                edges[at(x, y)] = 0xFFFFFFFFu;
        }
    }
    m_pixels.swap(edges);
}

int CardImage::binarisationThreshold() const
{
    // Works on a copy 50 rows tall and counts only the middle 80% each way, so the card's border
    // and the background weigh less.
    const CardImage thumbnail = scaledToHeight(50);
    if (thumbnail.isEmpty())
        return 0;
    const int w = thumbnail.width();
    const int h = thumbnail.height();
    int histogram[256] = {};
    for (int x = int(0.1 * w); x < 0.9 * w; ++x)
        for (int y = int(0.1 * h); y < 0.9 * h; ++y)
            ++histogram[thumbnail.grey(x, y)];

    int raw[256];
    std::copy(histogram, histogram + 256, raw);
    int smoothed[256] = {};
    // Two passes of the 1 2 4 2 1 kernel (weights summing to 10, hence the 0.1) iron out small
    // dips; raw keeps the unsmoothed counts for the Otsu fallback.
    for (int k = 2; k <= 252; ++k)
        smoothed[k] = int(0.1
            * (histogram[k - 2] + 2 * histogram[k - 1] + 4 * histogram[k] + 2 * histogram[k + 1]
                + histogram[k + 2]));
    int maximum = 0;
    for (int k = 2; k <= 252; ++k) {
        histogram[k] = int(0.1
            * (smoothed[k - 2] + 2 * smoothed[k - 1] + 4 * smoothed[k] + 2 * smoothed[k + 1]
                + smoothed[k + 2]));
        maximum = std::max(maximum, histogram[k]);
    }
    if (maximum <= 0)
        return 0;
    // Scales the bins to percent of the highest smoothed bin.
    for (int i = 0; i < 256; ++i)
        histogram[i] = int(double(histogram[i]) / maximum * 100);

    int threshold = 0;
    enum { BeforePeak, Rising, Falling } state = BeforePeak;
    // Walks up from the dark end: after the first rise and fall (the ink peak), the first bin that
    // rises again or is empty, while below 80%, is taken as the valley.
    for (int i = 1; i < 256 && threshold == 0; ++i) {
        const int step = histogram[i] - histogram[i - 1];
        if (state == BeforePeak && step >= 1)
            state = Rising;
        if (state == Rising && step <= -1)
            state = Falling;
        if (state == Falling && (step >= 1 || histogram[i] == 0) && histogram[i] < 80)
            threshold = i;
    }

    // When the ink is too faint or too spread out to form a peak of its own
    // (a blurred photo), the first valley lies behind the paper peak and the
    // whole card would turn black. If there is ink clearly darker than the
    // paper, split at the Otsu threshold instead.
    const int paper = int(std::max_element(histogram + 2, histogram + 253) - histogram);
    if (threshold == 0 || threshold > paper) {
        long total = 0;
        long dark = 0;
        for (int i = 0; i < 256; ++i) {
            total += raw[i];
            // Pixels more than 40 levels darker than the paper peak count as ink; Otsu is used
            // only when they make up at least 0.5% of the counted pixels (10 of 2000), otherwise
            // the threshold stays as found, possibly 0.
            if (i < paper - 40)
                dark += raw[i];
        }
        if (total > 0 && dark * 200 >= total)
            threshold = otsuThreshold(raw, 0);
    }
    return threshold;
}

CardImage CardImage::binarised() const
{
    const int threshold = binarisationThreshold();
    CardImage result = *this;
    // The copy no longer matches the file, so it forgets the path and a later load of that path
    // decodes afresh.
    result.m_path.clear();
    // Pixels below the threshold become opaque black and the others keep their value; a threshold
    // of 0 changes nothing.
    for (uint32_t& p : result.m_pixels)
        if (int((p >> 16) & 0xFFu) < threshold)
            p = 0xFF000000u;
    return result;
}

CardImage CardImage::copy(int x, int y, int width, int height) const
{
    // The rectangle is clipped to the image, e.g. x -5 and width 20 on a 10-wide image copy
    // columns 0 to 9; an empty overlap gives an empty image.
    const int left = std::max(0, x);
    const int top = std::max(0, y);
    const int right = std::min(m_width, x + width);
    const int bottom = std::min(m_height, y + height);
    if (right <= left || bottom <= top)
        return CardImage();
    CardImage result(right - left, bottom - top, Unfilled());
    for (int i = left; i < right; ++i)
        std::copy(
            column(i).begin() + top, column(i).begin() + bottom, result.column(i - left).begin());
    return result;
}

QImage CardImage::toQImage() const
{
    if (isEmpty())
        return QImage();
    QImage image(m_width, m_height, QImage::Format_RGB32);
    for (int y = 0; y < m_height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < m_width; ++x)
            line[x] = pixel(x, y) | 0xFF000000u;
    }
    return image;
}

CardImage CardImage::fromQImage(const QImage& input)
{
    if (input.isNull())
        return CardImage();
    // Any input format is converted to 32-bit RGB first, and alpha is forced to full for each
    // pixel.
    const QImage image = input.convertToFormat(QImage::Format_RGB32);
    CardImage result(image.width(), image.height(), Unfilled());
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            result.setPixel(x, y, line[x] | 0xFF000000u);
    }
    return result;
}

int otsuThreshold(const int* histogram, int none)
{
    double total = 0;
    double sum = 0;
    for (int i = 0; i < 256; ++i) {
        total += histogram[i];
        sum += double(i) * histogram[i];
    }
    double weightBelow = 0;
    double sumBelow = 0;
    double best = -1;
    int threshold = none;
    // Maximises the unnormalised between-class variance over every split. It returns t+1 so that
    // levels below the result form the darker class, as the < tests of binarised() expect; an
    // empty or single-level histogram returns none.
    for (int t = 0; t < 256; ++t) {
        weightBelow += histogram[t];
        sumBelow += double(t) * histogram[t];
        if (weightBelow == 0)
            continue;
        const double weightAbove = total - weightBelow;
        if (weightAbove == 0)
            break;
        const double meanBelow = sumBelow / weightBelow;
        const double meanAbove = (sum - sumBelow) / weightAbove;
        const double between
            = weightBelow * weightAbove * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best) {
            best = between;
            threshold = t + 1;
        }
    }
    return threshold;
}

int histogramPercentile(const int* histogram, long total, double share)
{
    long seen = 0;
    // Returns the first level whose running count reaches share of total, e.g. share 0.5 gives the
    // median level; a total of 0 gives 0, and a share above 1 gives 255.
    for (int i = 0; i < 256; ++i) {
        seen += histogram[i];
        if (double(seen) >= share * double(total))
            return i;
    }
    return 255;
}

} // namespace veldra
