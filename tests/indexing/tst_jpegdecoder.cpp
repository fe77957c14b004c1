// The libjpeg decoder against Qt's decode of the same files, pixel for pixel.
#include "indexing/imageloader.h"
#include "indexing/jpegdecoder.h"
#include "support/exifjpeg.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

using namespace veldra;

namespace {

// A photograph-like picture: gradients, blocks and noise.
QImage picture(int w, int h, quint32 seed)
{
    // A fixed seed gives the same picture on each run, so the data rows stay stable.
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red is a horizontal ramp; green is a checkerboard of 9x7 cells (0 or 120); blue is a
            // vertical ramp; each is mixed with noise below 30. At x = y = 0 with noise 10, the
            // pixel is (10, 10, 10).
            const int noise = int(random.bounded(30));
            image.setPixel(x, y,
                qRgb((x * 255 / w + noise) & 0xff, ((x / 9 + y / 7) % 2) * 120 + noise,
                    (y * 255 / h) ^ noise));
        }
    return image;
}

// Options for encode; the defaults give baseline 4:2:0 at quality 85 and 72 dots per inch.
struct Encoding
{
    int components = 3; // 1 grey, 3 YCbCr, 4 CMYK
    int hSampling = 2; // of the luma (or first) component
    int vSampling = 2;
    bool progressive = false;
    bool arithmetic = false;
    // Restart interval in MCU rows; 0 writes no restart markers.
    int restartRows = 0;
    int quality = 85;
    // JFIF unit: 0 is no unit, 1 is per inch, 2 is per centimetre.
    int densityUnit = 1;
    int density = 72;
};

// An ICC profile split into APP2 chunks.
struct IccChunks
{
    QByteArray profile;
    // The number of chunks wanted; the real count can come out lower.
    int count = 1;
    bool reversed = false; // written last to first
};

void writeIcc(jpeg_compress_struct& info, const IccChunks& icc)
{
    // Rounds up so the chunks cover the whole profile.
    const qsizetype chunkSize = (icc.profile.size() + icc.count - 1) / icc.count;
    // Recounted because rounding can leave fewer chunks: 9 bytes asked as 4 chunks gives size 3,
    // so only 3 chunks.
    const int count = int((icc.profile.size() + chunkSize - 1) / chunkSize);
    for (int k = 0; k < count; ++k) {
        const int i = icc.reversed ? count - 1 - k : k;
        // The identifier with its terminating NUL (12 bytes), then the 1-based chunk number and
        // the total count.
        QByteArray marker("ICC_PROFILE", 12);
        marker.append(char(i + 1)).append(char(count));
        marker.append(icc.profile.mid(i * chunkSize, chunkSize));
        jpeg_write_marker(&info, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(marker.constData()),
            unsigned(marker.size()));
    }
}

// libjpeg directly: Qt's writer has no choice of sampling, restarts or colours.
QByteArray encode(const QImage& source, const Encoding& e, const IccChunks& icc = {})
{
    // Packed 8-bit RGB, so each scanline reads as r, g, b bytes.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates out; it is copied and freed after compression.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = e.components;
    info.in_color_space = e.components == 1 ? JCS_GRAYSCALE
        : e.components == 4                 ? JCS_CMYK
                                            : JCS_RGB;
    // The defaults depend on in_color_space, so they come after it and before the overrides below.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, e.quality, TRUE);
    // Only the first component's factors change and the others stay at 1x1: 2x2 is 4:2:0, 2x1 is
    // 4:2:2 and 1x2 is 4:4:0.
    info.comp_info[0].h_samp_factor = e.hSampling;
    info.comp_info[0].v_samp_factor = e.vSampling;
    info.restart_in_rows = e.restartRows;
    info.arith_code = e.arithmetic;
    info.density_unit = UINT8(e.densityUnit);
    info.X_density = info.Y_density = UINT16(e.density);
    if (e.progressive)
        jpeg_simple_progression(&info);
    // Markers have to be written after the start and before the first scanline.
    jpeg_start_compress(&info, TRUE);
    if (!icc.profile.isEmpty())
        writeIcc(info, icc);
    std::vector<unsigned char> row(size_t(image.width()) * e.components);
    while (info.next_scanline < info.image_height) {
        const uchar* rgb = image.constScanLine(int(info.next_scanline));
        for (int x = 0; x < image.width(); ++x) {
            const uchar r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
            if (e.components == 1) {
                // Integer grey with weights 0.3, 0.5 and 0.2.
                row[x] = uchar((r * 3 + g * 5 + b * 2) / 10);
            } else if (e.components == 3) {
                row[3 * x] = r;
                row[3 * x + 1] = g;
                row[3 * x + 2] = b;
            } else { // inverted CMYK, as Adobe writes it
                row[4 * x] = r;
                row[4 * x + 1] = g;
                row[4 * x + 2] = b;
                // The fourth channel is a ramp across the row, repeating every 256 pixels.
                row[4 * x + 3] = uchar(255 - x % 256);
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copied out before the libjpeg buffer is freed.
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// The JPEG with comment segments right after its start.
QByteArray withComments(QByteArray jpeg, const QList<QByteArray>& comments)
{
    QByteArray segments;
    for (const QByteArray& comment : comments) {
        const qsizetype length = comment.size() + 2;
        // COM marker; the big-endian length counts its own two bytes, so "a comment" (9 bytes)
        // gets length 11.
        segments.append("\xff\xfe", 2).append(char(length >> 8)).append(char(length & 0xff));
        segments.append(comment);
    }
    // Placed right after the two-byte start-of-image marker.
    return jpeg.insert(2, segments);
}

QImage qtDecode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "jpeg");
    // Orientation is not applied, so both decoders are compared on the stored pixels.
    reader.setAutoTransform(false);
    return reader.read();
}

// A failing check returns from this helper only, and the running test is still marked failed.
void compareImages(const QImage& actual, const QImage& expected)
{
    QVERIFY(!actual.isNull());
    QCOMPARE(actual.format(), expected.format());
    QCOMPARE(actual.size(), expected.size());
    QCOMPARE(actual.dotsPerMeterX(), expected.dotsPerMeterX());
    QCOMPARE(actual.dotsPerMeterY(), expected.dotsPerMeterY());
    QCOMPARE(actual.colorSpace(), expected.colorSpace());
    QCOMPARE(actual.textKeys(), expected.textKeys());
    QCOMPARE(actual.text(), expected.text());
    // Compares pixels only after format, size, density, colour space and texts have matched.
    QCOMPARE(actual, expected);
}

// A pixel-byte limit of 2^40, far above any picture here.
constexpr qint64 noLimit = qint64(1) << 40;

} // namespace

class TestJpegDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsQt_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        const QList<QSize> sizes
            = { QSize(1, 1), QSize(2, 3), QSize(17, 9), QSize(64, 48), QSize(333, 201) };
        // Each size, from 1x1 up to 333x201, gets fourteen encodings; sizes smaller than an MCU
        // cover partial blocks.
        for (const QSize size : sizes) {
            // The width doubles as the seed.
            const QImage image = picture(size.width(), size.height(), quint32(size.width()));
            const QString name = QString("%1x%2 ").arg(size.width()).arg(size.height());
            auto row = [&](const char* kind, const Encoding& e) {
                QTest::newRow(qPrintable(name + kind)) << encode(image, e);
            };
            row("baseline 4:2:0", {});
            row("4:2:2", { .vSampling = 1 });
            row("4:4:4", { .hSampling = 1, .vSampling = 1 });
            row("4:4:0", { .hSampling = 1, .vSampling = 2 });
            row("progressive", { .progressive = true });
            row("progressive 4:4:4", { .hSampling = 1, .vSampling = 1, .progressive = true });
            row("arithmetic", { .arithmetic = true });
            row("restart markers", { .restartRows = 1 });
            row("grey", { .components = 1, .hSampling = 1, .vSampling = 1 });
            row("grey progressive",
                { .components = 1, .hSampling = 1, .vSampling = 1, .progressive = true });
            row("quality 100", { .quality = 100 });
            row("quality 5", { .quality = 5 });
            row("no density", { .densityUnit = 0 });
            row("dots per cm", { .densityUnit = 2, .density = 118 });
        }
        // What Qt's own writer makes, optimised and progressive too.
        const QImage image = picture(120, 80, 5);
        QTest::newRow("Qt writer") << test::imageBytes(image, "JPEG", 90);
        QByteArray progressive;
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setOptimizedWrite(true);
        writer.write(image);
        QTest::newRow("Qt writer progressive optimised") << progressive;
        QTest::newRow("Qt writer grey")
            << test::imageBytes(image.convertToFormat(QImage::Format_Grayscale8), "JPEG", 90);
        // With auto-transform off, Qt leaves the pixels unrotated, so the decoder must do the
        // same.
        QTest::newRow("exif segment") << test::jpegWithSegment(image, test::orientationSegment(6));

        // ICC profiles: Qt takes the colour space and leaves the pixels.
        const QImage small = picture(61, 47, 11);
        // Four rows per colour space: Qt's writer, progressive, grey and a profile in three
        // chunks.
        for (const auto space : { QColorSpace::SRgb, QColorSpace::SRgbLinear, QColorSpace::AdobeRgb,
                 QColorSpace::DisplayP3, QColorSpace::ProPhotoRgb }) {
            QImage profiled = small;
            profiled.setColorSpace(space);
            const QByteArray icc = QColorSpace(space).iccProfile();
            const QString name = QString("icc %1 ").arg(int(space));
            QTest::newRow(qPrintable(name + "Qt writer")) << test::imageBytes(profiled, "JPEG", 90);
            QTest::newRow(qPrintable(name + "progressive"))
                << encode(small, { .progressive = true }, { icc });
            QTest::newRow(qPrintable(name + "grey"))
                << encode(small, { .components = 1, .hSampling = 1, .vSampling = 1 }, { icc });
            QTest::newRow(qPrintable(name + "in three chunks")) << encode(small, {}, { icc, 3 });
        }
        // Comments: image texts under their key, or the whole as a description.
        const QByteArray plain = encode(small, {});
        // Cases include empty, key-less, spaced, repeated keys, UTF-8 and invalid UTF-8.
        const QList<QList<QByteArray>> comments = { { "a comment" }, { "Title: a title" },
            { "Title: spaced   out \n lines" }, { "two words: no key" }, { "Key:no space" },
            { ": no key" }, { "" }, { "  Lead: space" }, { "first", "second" },
            { "Key: one", "Key: two", "Other: three" }, { "caf\xc3\xa9: cr\xc3\xa8me" },
            { "not utf-8 \xff\xfe" } };
        for (const QList<QByteArray>& list : comments)
            QTest::newRow(qPrintable("comment " + list.join('|').toPercentEncoding()))
                << withComments(plain, list);
        QImage described = small;
        described.setText("Description", "a comment");
        described.setText("Author", "someone");
        QTest::newRow("comments of Qt's writer") << test::imageBytes(described, "JPEG", 90);
        QTest::newRow("comment and icc")
            << withComments(encode(small, {}, { QColorSpace(QColorSpace::DisplayP3).iccProfile() }),
                   { "Key: value" });

        // Not a profile at all: Qt's colour space comes out invalid, the pixels the same.
        QTest::newRow("icc garbage") << encode(small, {}, { QByteArray(300, 'x') });
    }

    void sameAsQt()
    {
        QFETCH(QByteArray, jpeg);
        const QImage expected = qtDecode(jpeg);
        QVERIFY(!expected.isNull());
        // Qt's decode is the reference for everything compareImages checks.
        compareImages(decodeJpeg(jpeg, noLimit), expected);
    }

    void leftToQt_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        const QImage image = picture(40, 30, 9);
        // Four components, written as described in encode.
        QTest::newRow("cmyk") << encode(image, { .components = 4, .hSampling = 1, .vSampling = 1 });
        const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
        // The same profile in three chunks, written last to first.
        QTest::newRow("icc chunks out of order") << encode(image, {}, { icc, 3, true });
        QTest::newRow("icc chunk too short to hold a profile")
            << encode(image, {}, { QByteArray(100, 'x') });
    }

    void leftToQt()
    {
        QFETCH(QByteArray, jpeg);
        // Null is the decoder declining the file.
        QVERIFY(decodeJpeg(jpeg, noLimit).isNull());
        // The loader still gives what Qt gives.
        QTemporaryDir dir;
        const QString path = dir.filePath("left.jpg");
        QVERIFY(test::writeFile(path, jpeg));
        // loadImage still returns exactly what Qt decodes from the same bytes.
        compareImages(loadImage(path), qtDecode(jpeg));
    }

    void brokenInputIsRefused()
    {
        const QByteArray jpeg = encode(picture(64, 48, 3), {});
        // Empty input, a bare start marker and a PNG are all refused.
        QVERIFY(decodeJpeg(QByteArray(), noLimit).isNull());
        QVERIFY(decodeJpeg("\xff\xd8", noLimit).isNull());
        QVERIFY(decodeJpeg(test::imageBytes(picture(8, 8, 1), "PNG"), noLimit).isNull());
        // Above the limit of pixel bytes: 64 * 48 * 4.
        QVERIFY(decodeJpeg(jpeg, 64 * 48 * 4 - 1).isNull());
        // 64 * 48 * 4 = 12288 bytes, four per pixel; that exact limit passes and one byte less
        // refuses.
        QVERIFY(!decodeJpeg(jpeg, 64 * 48 * 4).isNull());
        // Every truncation, and garbage in the middle: no crash, whatever comes out.
        for (qsizetype n = 0; n < jpeg.size(); n += 7)
            decodeJpeg(jpeg.left(n), noLimit);
        QByteArray damaged = jpeg;
        for (qsizetype i = jpeg.size() / 2; i < jpeg.size() / 2 + 40; ++i)
            damaged[i] = char(i * 31);
        const QImage expected = qtDecode(damaged);
        const QImage decoded = decodeJpeg(damaged, noLimit);
        // Pixels are compared only when both decoders produce a picture.
        if (!decoded.isNull() && !expected.isNull())
            QCOMPARE(decoded, expected);
    }

    void bufferIsReusedOnlyWhenFree()
    {
        const QByteArray first = encode(picture(50, 40, 1), {});
        const QByteArray second = encode(picture(50, 40, 2), {});
        QImage a = decodeJpeg(first, noLimit);
        const QImage kept = a;
        // Decoded while a and kept still share the first picture's memory.
        QImage b = decodeJpeg(second, noLimit);
        // The first picture is still held, so the second got memory of its own.
        QVERIFY(a.constBits() != b.constBits());
        QCOMPARE(kept, qtDecode(first));
        QCOMPARE(b, qtDecode(second));
        // Written to, a decoded picture changes alone.
        a.setPixel(0, 0, qRgb(1, 2, 3));
        QCOMPARE(b, qtDecode(second));
        const uchar* memory = b.constBits();
        // Dropping b's only reference frees its memory for the next decode.
        b = QImage();
        // Let go, its memory serves the next picture.
        const QImage c = decodeJpeg(first, noLimit);
        // The next picture lands in that same memory, at the same address.
        QCOMPARE(c.constBits(), memory);
        QCOMPARE(c, qtDecode(first));
    }
};

QTEST_GUILESS_MAIN(TestJpegDecoder)
#include "tst_jpegdecoder.moc"
