#include "jpegdecoder.h"

#include <QColorSpace>
#include <QList>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace veldra {

namespace {

// libjpeg's default error handler calls exit(); ours jumps back.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings (corrupt but decodable data) leave the pixels as Qt gets them.
void ignoreMessage(j_common_ptr)
{ }

// Pixel memory a thread reuses while no image holds it any more.
struct PixelBuffer
{
    std::unique_ptr<uchar[]> data;
    qsizetype capacity = 0;
    std::atomic<bool> inUse { false };
};

thread_local std::shared_ptr<PixelBuffer> threadBuffer;

// Runs when the last copy of an image over the buffer goes, on any thread.
void releaseBuffer(void* info)
{
    auto* holder = static_cast<std::shared_ptr<PixelBuffer>*>(info);
    (*holder)->inUse.store(false, std::memory_order_release);
    delete holder;
}

QImage imageOverBuffer(int w, int h, qsizetype bytesPerLine, QImage::Format format)
{
    const qsizetype bytes = bytesPerLine * h;
    std::shared_ptr<PixelBuffer>& buffer = threadBuffer;
    if (!buffer || buffer->inUse.load(std::memory_order_acquire))
        buffer = std::make_shared<PixelBuffer>();
    if (buffer->capacity < bytes) {
        buffer->data.reset(); // the old pixels first, so both are never held at once
        buffer->data.reset(new (std::nothrow) uchar[bytes]);
        buffer->capacity = buffer->data ? bytes : 0;
        if (!buffer->data)
            return QImage();
    }
    buffer->inUse.store(true, std::memory_order_relaxed);
    return QImage(buffer->data.get(), w, h, bytesPerLine, format, releaseBuffer,
        new std::shared_ptr<PixelBuffer>(buffer));
}

// Everything libjpeg allocates, released however decoding ends.
struct Decompressor
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    bool created = false;
    ~Decompressor()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// Decodes into the rows; false on any error. Kept apart from the function
// holding the QImage, since a long jump must not pass over destructors.
bool decodeInto(Decompressor& d, const std::vector<JSAMPROW>& rows)
{
    if (setjmp(d.errors.jump))
        return false;
    jpeg_start_decompress(&d.info);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = rows[d.info.output_scanline];
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// The ICC profile of the APP2 "ICC_PROFILE" chunks, in order, as Qt joins
// them; false for chunks out of sequence or too short to hold a profile,
// which are left to Qt.
bool joinIccProfile(jpeg_decompress_struct& info, QByteArray& profile)
{
    static constexpr char signature[] = "ICC_PROFILE"; // with its zero byte: 12
    constexpr unsigned header = 14; // signature, sequence number, chunk count
    int expected = 1;
    int count = 0;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 2 || marker->data_length < sizeof signature
            || std::memcmp(marker->data, signature, sizeof signature) != 0)
            continue;
        if (marker->data_length <= 128 + 4 + header || marker->data[12] != expected
            || (count != 0 && marker->data[13] != count))
            return false;
        count = marker->data[13];
        ++expected;
        profile.append(reinterpret_cast<const char*>(marker->data) + header,
            qsizetype(marker->data_length - header));
    }
    return profile.isEmpty() || expected - 1 == count;
}

// Each comment as the image text Qt makes of it: "Key: value" under its key
// when no space comes before the ": ", otherwise the whole as "Description".
QList<std::pair<QString, QString>> commentTexts(const jpeg_decompress_struct& info)
{
    QList<std::pair<QString, QString>> texts;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_COM)
            continue;
        const QString text = QString::fromUtf8(
            reinterpret_cast<const char*>(marker->data), qsizetype(marker->data_length));
        const qsizetype colon = text.indexOf(QLatin1String(": "));
        if (colon < 0 || text.indexOf(QLatin1Char(' ')) < colon)
            texts.append({ QStringLiteral("Description"), text });
        else
            texts.append({ text.left(colon), text.mid(colon + 2) });
    }
    return texts;
}

// What the header holds besides the pixels; gone from libjpeg once decoded.
struct Metadata
{
    QByteArray iccProfile;
    QList<std::pair<QString, QString>> texts;
};

// Reads the header and chooses the output; false when Qt must decode.
bool readHeader(Decompressor& d, QByteArrayView data, Metadata& metadata)
{
    if (setjmp(d.errors.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(data.data()),
        static_cast<unsigned long>(data.size()));
    // Comments become image texts and ICC profiles the colour space, as in
    // Qt's decode, which leaves the pixels as they are.
    jpeg_save_markers(&d.info, JPEG_COM, 0xFFFF);
    jpeg_save_markers(&d.info, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (!joinIccProfile(d.info, metadata.iccProfile))
        return false;
    metadata.texts = commentTexts(d.info);
    switch (d.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        d.info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        d.info.out_color_space = JCS_EXT_BGRX;
        break;
    default:
        return false;
    }
    jpeg_calc_output_dimensions(&d.info);
    return true;
}

} // namespace

QImage decodeJpeg(QByteArrayView data, qint64 maxBytes)
{
    if (data.size() < 4 || uchar(data[0]) != 0xFF || uchar(data[1]) != 0xD8)
        return QImage();

    Decompressor d;
    d.info.err = jpeg_std_error(&d.errors.base);
    d.errors.base.error_exit = jumpOnError;
    d.errors.base.output_message = ignoreMessage;
    Metadata metadata;
    if (!readHeader(d, data, metadata))
        return QImage();

    const int w = int(d.info.output_width);
    const int h = int(d.info.output_height);
    const bool grey = d.info.out_color_space == JCS_GRAYSCALE;
    // Scan lines 32-bit aligned, as QImage lays them out.
    const qsizetype bytesPerLine = grey ? (qsizetype(w) + 3) / 4 * 4 : 4 * qsizetype(w);
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || bytesPerLine * h > maxBytes)
        return QImage();
    QImage image = imageOverBuffer(
        w, h, bytesPerLine, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    // The image is the buffer's only user: writing through bits() copies nothing.
    uchar* bits = image.bits();
    std::vector<JSAMPROW> rows(h);
    for (int y = 0; y < h; ++y)
        rows[y] = bits + y * bytesPerLine;
    if (!decodeInto(d, rows))
        return QImage();

    if (d.info.density_unit == 1) {
        image.setDotsPerMeterX(int(100. * d.info.X_density / 2.54));
        image.setDotsPerMeterY(int(100. * d.info.Y_density / 2.54));
    } else if (d.info.density_unit == 2) {
        image.setDotsPerMeterX(int(100. * d.info.X_density));
        image.setDotsPerMeterY(int(100. * d.info.Y_density));
    }
    if (!metadata.iccProfile.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(metadata.iccProfile));
    // A later comment replaces an earlier one of the same key.
    for (const auto& [key, value] : std::as_const(metadata.texts))
        image.setText(key, value);
    return image;
}

} // namespace veldra
