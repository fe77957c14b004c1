/*
 * Tests the indexer's image handling: the Exif orientation reader, picture decoding with its error
 * texts and pixel limit, the JPEG completeness check, and thumbnail naming, scaling and encoding.
 * Byte-level cases are built with test helpers and the local functions below, then handed to
 * readExif or isCompleteJpeg as bytes, or written to files and loaded. Each test gets a fresh
 * temporary directory from init, and LUMERAX_DATA_DIR points inside it. Decoded results are
 * checked against Qt's own readers and QImage::scaled as references.
 */
#include "features/featurevector.h"
#include "indexing/imageloader.h"
#include "indexing/thumbnail.h"
#include "support/exifjpeg.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <algorithm>
#include <cstdlib>

using namespace veldra;
using namespace veldra::test;

namespace {

// Left half red, right half blue: where red ends up tells the rotation.
QImage leftRed(int w = 40, int h = 20)
{
    // The split at w / 2 gives blue the extra column when the width is odd: for w = 41, x 0 to 19
    // are red and 20 to 40 blue.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

QByteArray withPrefix(const QByteArray& segment)
{
    // Puts the segment right after the JPEG start marker FF D8 and pads with 64 zero bytes, so the
    // segment is never the last bytes of the input.
    return QByteArray("\xFF\xD8", 2) + segment + QByteArray(64, '\0');
}

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, the checksum PNG chunks carry; the
// register starts at all ones and is inverted at the end.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header claims side x side pixels, its checksum mended.
QByteArray pngBomb(int side)
{
    // A real 16 by 16 PNG keeps the file tiny while its header claims the large size.
    QByteArray bytes = imageBytes(leftRed(16, 16), "PNG");
    const auto put32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(v >> (24 - 8 * i));
    };
    // IHDR's type sits at bytes 12 to 15, width at 16 and height at 20, big-endian; its 13 data
    // bytes end at 28, so the CRC at 29 covers the 17 bytes from 12. With the checksum mended, the
    // file is refused for its size rather than for a bad checksum.
    put32(16, quint32(side));
    put32(20, quint32(side));
    put32(29, crc32(bytes.mid(12, 17)));
    return bytes;
}

} // namespace

// Each _data slot adds rows and the slot of the same name runs once per row, fetching the columns
// by name.
class TestImageLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // init runs before every test function and every data row, so files written by one row
        // cannot satisfy another.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // Any data directory taken from LUMERAX_DATA_DIR then lies inside the temporary directory.
        qputenv("LUMERAX_DATA_DIR", QFile::encodeName(m_dir->path() + "/data"));
    }

    void readsOrientation_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("orientation");

        // The four orientations that are rotations, each in both byte orders, chosen by the second
        // argument as the row names say.
        for (int o : { 1, 3, 6, 8 }) {
            QTest::addRow("little %d", o) << withPrefix(orientationSegment(o, true)) << true << o;
            QTest::addRow("big %d", o) << withPrefix(orientationSegment(o, false)) << true << o;
        }
        // Value 9 is still found Exif, but the orientation reads as 0.
        QTest::newRow("out of range") << withPrefix(orientationSegment(9)) << true << 0;
        // A JFIF APP0 segment alone holds no Exif.
        QTest::newRow("no segment") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0;
        // An APP1 marker with no length bytes after it is not found, and reading stops at the end
        // of the input.
        QTest::newRow("marker at the very end") << QByteArray("abc\xFF\xE1", 5) << false << 0;
        // FF FF E1: the second FF is consumed with the first.
        QTest::newRow("ff ff e1") << (QByteArray("\xFF") + orientationSegment(6)) << false << 0;
        // Here FF 00 forms one pair, so the following FF E1 is seen as a marker and 6 is read;
        // with the row above this pins down that an FF and the byte after it are consumed
        // together.
        QTest::newRow("ff pair before marker")
            << (QByteArray("\xFF\x00", 2) + orientationSegment(6)) << true << 6;
        // An APP1 segment whose payload is not an Exif header is passed over.
        QTest::newRow("xmp app1") << withPrefix(
            QByteArray("\xFF\xE1\x00\x20http://ns.adobe.com/xap/", 27))
                                  << false << 0;
        // Bytes 10 and 11 of the segment, after two marker, two length and six Exif header bytes,
        // are the TIFF byte order mark; with neither order recognised the segment counts as found
        // but yields 0.
        QTest::newRow("unknown byte order")
            << withPrefix(orientationSegment(6).replace(10, 2, "XX")) << true << 0;
        // Byte 12 is the first byte of the TIFF magic number 42; altering it also yields 0.
        QTest::newRow("not 42") << withPrefix(orientationSegment(6).replace(12, 1, "\x2B")) << true
                                << 0;
    }

    void readsOrientation()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, found);
        QFETCH(int, orientation);
        const ExifInfo info = readExif(QByteArrayView(bytes));
        QCOMPARE(info.found, found);
        QCOMPARE(info.orientation, orientation);
    }

    void valueTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<quint32>>("stored");
        QTest::addColumn<int>("orientation");
        QTest::newRow("byte") << 1 << QList<quint32>({ 6 }) << 6;
        // Type 9, signed long: a negative value gives 0.
        QTest::newRow("signed long negative") << 9 << QList<quint32>({ quint32(-3) }) << 0;
        // 13 / 2 = 6.5 becomes 6: fractions are truncated, as float 3.9 becomes 3 below.
        QTest::newRow("rational") << 5 << QList<quint32>({ 13, 2 }) << 6;
        QTest::newRow("rational zero denominator") << 5 << QList<quint32>({ 6, 0 }) << 0;
        // Both parts negative: -16 / -2 gives 8.
        QTest::newRow("signed rational")
            << 10 << QList<quint32>({ quint32(-16), quint32(-2) }) << 8;
        QTest::newRow("float 3.9") << 11 << QList<quint32>({ 0x4079999a }) << 3;
        QTest::newRow("float nan") << 11 << QList<quint32>({ 0x7fc00000 }) << 0;
        // A finite float far above 8 gives 0, not a clamped value.
        QTest::newRow("float huge") << 11 << QList<quint32>({ 0x7f000000 }) << 0;
        QTest::newRow("double 8") << 12 << QList<quint32>({ 0, 0x40200000 }) << 8;
        // Type 2 holds the character '6', which is not taken as a number.
        QTest::newRow("text") << 2 << QList<quint32>({ '6' }) << 0;
    }

    void valueTypes()
    {
        QFETCH(int, type);
        QFETCH(QList<quint32>, stored);
        QFETCH(int, orientation);
        TiffBuilder tiff;
        // Tag 0x0112 is the entry read as orientation, with count 1 and the first stored word as
        // its inline value.
        const int directory = tiff.addDirectory({ { 0x0112, quint16(type), 1, stored.first() } });
        if (type == 5 || type == 10 || type == 12) // eight bytes: stored after the directory
            tiff.setEntryValue(directory, 0, quint32(tiff.addLongs(stored)));
        QCOMPARE(readExif(QByteArrayView(withPrefix(exifSegment(tiff.data())))).orientation,
            orientation);
    }

    void directoryChain_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("orientation");
        QTest::newRow("first directory") << 0 << 6;
        QTest::newRow("fifth directory") << 4 << 6;
        // The reader follows at most five directories: depth 4 is found, depth 5 is not.
        QTest::newRow("sixth directory is too deep") << 5 << 0;
    }

    void directoryChain()
    {
        QFETCH(int, depth);
        QFETCH(int, orientation);
        TiffBuilder tiff;
        int previous = -1;
        // Builds depth + 1 directories, each linked from the one before; only the last holds the
        // orientation, and every one carries an unrelated entry so none is empty.
        for (int level = 0; level <= depth; ++level) {
            QList<TiffBuilder::Entry> entries { { 0x0100, 3, 1, 640 } };
            if (level == depth)
                entries << TiffBuilder::Entry { 0x0112, 3, 1, 6 };
            const int directory = tiff.addDirectory(entries);
            if (previous >= 0)
                tiff.setNext(previous, directory);
            previous = directory;
        }
        QCOMPARE(readExif(QByteArrayView(withPrefix(exifSegment(tiff.data())))).orientation,
            orientation);
    }

    void hostileSegments_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("orientation");

        // TIFF data of one directory with these entries.
        const auto tiff = [](const QList<TiffBuilder::Entry>& entries) {
            TiffBuilder builder;
            builder.addDirectory(entries);
            return builder.data();
        };
        // six is one valid directory holding orientation 6, and the rows below damage copies of
        // it; its entry count sits at byte 8, right after the 8-byte TIFF header.
        const QByteArray six = tiff({ { 0x0112, 3, 1, 6 } });
        TiffBuilder far;
        // The first directory offset lies far beyond the data.
        far.setFirstDirectory(0x7fffffff);
        QTest::newRow("directory far outside") << exifSegment(far.data()) << 0;
        QTest::newRow("entry count past the end") // 65535 entries claimed
            << exifSegment(QByteArray(six).replace(8, 2, "\xff\xff")) << 0;
        TiffBuilder loop;
        const int looped = loop.addDirectory({ { 0x0112, 3, 1, 3 } });
        // The directory's next pointer is itself; the reader must stop and still return the 3 it
        // read.
        loop.setNext(looped, quint32(looped));
        QTest::newRow("directory loop") << exifSegment(loop.data()) << 3;
        // The rational's offset points past the data, giving 0.
        QTest::newRow("rational offset outside")
            << exifSegment(tiff({ { 0x0112, 5, 1, 0xfffffff0 } })) << 0;
        // The rational would be read from past the end.
        QTest::newRow("empty rational at the end")
            << exifSegment(tiff({ { 0x0112, 5, 0, 0 } }).chopped(4) + QByteArray(2, 0)) << 0;
        // The first entry claims 70000 shorts, more than the segment holds; it is skipped and the
        // next entry's 8 is used, so an unreadable entry does not count as the first occurrence.
        QTest::newRow("oversized entry is not the first occurrence")
            << exifSegment(tiff({ { 0x0112, 3, 70000, 6 }, { 0x0112, 3, 1, 8 } })) << 8;
        // Type 13 is skipped and the 3 comes from the following entry.
        QTest::newRow("unknown type skipped")
            << exifSegment(tiff({ { 0x0112, 13, 1, 6 }, { 0x0112, 3, 1, 3 } })) << 3;
        // With two readable orientation entries, the first decides.
        QTest::newRow("first occurrence wins")
            << exifSegment(tiff({ { 0x0112, 3, 1, 6 }, { 0x0112, 3, 1, 8 } })) << 6;
        // One byte after the entries is neither 0, 2 nor 4.
        QTest::newRow("one byte after the directory") << exifSegment(six.chopped(3)) << 0;
        // Two bytes left after the entries are accepted and 6 is read.
        QTest::newRow("two bytes after the directory") << exifSegment(six.chopped(2)) << 6;
        // The declared segment length, 60000, exceeds the 30 bytes actually given.
        QTest::newRow("length claims more than the file") << exifSegment(six, 60000).left(30) << 0;
        // A declared length of 5 cannot hold the Exif and TIFF headers.
        QTest::newRow("length shorter than the header") << exifSegment(six, 5) << 0;
    }

    void hostileSegments()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, orientation);
        // These rows start straight at the APP1 marker, without FF D8 before it.
        QCOMPARE(readExif(QByteArrayView(bytes)).orientation, orientation);
    }

    // As Qt's auto-transform; the plain four as smooth QImage::transformed, as stored.
    void allEightOrientationsAsQtAutoTransforms_data()
    {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("%d", o) << o;
    }

    void allEightOrientationsAsQtAutoTransforms()
    {
        QFETCH(int, orientation);
        // Every pixel different, and not square: any wrong turn shows.
        QImage source(7, 4, QImage::Format_RGB32);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, qRgb(x * 36, y * 80, (x + y) * 20));
        const QString file = m_dir->filePath("o.jpg");
        QVERIFY(writeFile(file, jpegWithSegment(source, orientationSegment(orientation))));
        // The path overload reads the segment back from the written file.
        QCOMPARE(readExif(file).orientation, orientation);

        const QImage loaded = loadImage(file).convertToFormat(QImage::Format_RGB32);
        QImageReader qt(file);
        qt.setAutoTransform(true);
        // loadImage must match Qt's auto-transform for all eight orientations, mirrored ones
        // included.
        QCOMPARE(loaded, qt.read().convertToFormat(QImage::Format_RGB32));

        QImageReader plain(file);
        plain.setAutoTransform(false);
        const QImage decoded = plain.read();
        // Rotations are also checked against a smooth rotation of the untransformed decode: 1
        // unchanged, 3 by 180, 6 by 90, 8 by 270 degrees; 2, 4, 5 and 7 are compared with Qt only.
        const QMap<int, qreal> angles { { 3, 180 }, { 6, 90 }, { 8, 270 } };
        if (orientation == 1)
            QCOMPARE(loaded, decoded.convertToFormat(QImage::Format_RGB32));
        else if (angles.contains(orientation))
            QCOMPARE(loaded,
                decoded
                    .transformed(QTransform().rotate(angles[orientation]), Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32));
    }

    // Decoded by content, not by name; what cannot be read says why.
    void decodesByContentAndFailuresSayWhy()
    {
        const QString misnamed = m_dir->filePath("really-a-png.jpg");
        QVERIFY(leftRed().save(misnamed, "PNG"));
        // PNG content in a .jpg file still loads at its full 40 by 20.
        QCOMPARE(loadImage(misnamed).size(), QSize(40, 20));

        QString error;
        const QString missing = m_dir->filePath("missing.jpg");
        QVERIFY(loadImage(missing, &error).isNull());
        // The error for a missing file carries the system's reason.
        QVERIFY2(error.contains("No such file"), qPrintable(error));
        QCOMPARE(readExif(missing).found, false);
        // A text file and an empty file fail with the same fixed message, and neither has Exif.
        for (const QByteArray& bytes : { QByteArray("just some words"), QByteArray() }) {
            const QString notes = m_dir->filePath("notes.jpg");
            QVERIFY(writeFile(notes, bytes));
            QVERIFY(loadImage(notes, &error).isNull());
            QCOMPARE(error, "not a picture any image plug-in can read");
            QCOMPARE(readExif(notes).found, false);
        }
        const QString cut = m_dir->filePath("cut.jpg");
        // Dropping the last 40 bytes cuts the JPEG before its end; the result is null, not a
        // partial picture.
        QVERIFY(writeFile(cut, imageBytes(leftRed(64, 64), "JPEG").chopped(40)));
        QVERIFY(loadImage(cut, &error).isNull());
        QCOMPARE(error, "truncated JPEG");
        // Damage inside a PNG's data is no picture either, not half of one.
        QByteArray png = imageBytes(leftRed(30, 20), "PNG");
        const QString corrupt = m_dir->filePath("corrupt.png");
        // Twenty bytes in the middle of the PNG are overwritten; only some error text is required,
        // not a fixed one.
        QVERIFY(writeFile(corrupt, png.replace(png.size() / 2, 20, QByteArray(20, 'U'))));
        QVERIFY(loadImage(corrupt, &error).isNull());
        QVERIFY(!error.isEmpty());
        // Nor does it leave a thumbnail, though the name is given.
        const QString thumbnail = makeThumbnail(m_dir->path(), 250, corrupt);
        // The path comes back even when nothing is written, so the return value alone does not
        // show that a file exists.
        QCOMPARE(thumbnail, thumbnailPath(m_dir->path(), corrupt));
        QVERIFY(!QFile::exists(thumbnail));
    }

    void bombsAreRefusedBeforeDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("suffix");
        // Named as the other format: the content decides.
        QTest::newRow("jpeg named png") << bombJpeg(15000) << "png";
        QTest::newRow("png named jpg") << pngBomb(15000) << "jpg";
    }

    void bombsAreRefusedBeforeDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, suffix);
        // Small files: the refusal comes from the declared size, 225 megapixels against a limit of
        // 100, before decoding.
        QVERIFY(bytes.size() < 4096);
        const QString file = m_dir->filePath("bomb." + suffix);
        QVERIFY(writeFile(file, bytes));
        QString error;
        QVERIFY(loadImage(file, &error).isNull());
        QCOMPARE(error, "15000 x 15000 pixels, above the limit of 100 megapixels");
    }

    void pixelLimitIsASetting()
    {
        const QString file = m_dir->filePath("small.jpg");
        QVERIFY(leftRed(40, 20).save(file, "JPEG"));
        const QString png = m_dir->filePath("small.png");
        QVERIFY(leftRed(40, 20).save(png, "PNG"));
        for (const QString& path : { file, png }) {
            QString error;
            // At the limit is allowed, one pixel more is not.
            QCOMPARE(loadImage(path, &error, 800).size(), QSize(40, 20));
            QVERIFY(error.isEmpty());
            QVERIFY(loadImage(path, &error, 799).isNull());
            QCOMPARE(error, "40 x 20 pixels, above the limit of 0.000799 megapixels");
            // A limit of 0 does not refuse this picture, and the error pointer may be null.
            QVERIFY(!loadImage(path, nullptr, 0).isNull());
        }
        // A frame header out of place is not taken for the size.
        QCOMPARE(jpegSize(imageBytes(leftRed(40, 20), "JPEG")), QSize(40, 20));
        // Three bytes that stop after a marker start, or PNG bytes, give an invalid QSize.
        QCOMPARE(jpegSize(QByteArray("\xFF\xD8\xFF", 3)), QSize());
        QCOMPARE(jpegSize(imageBytes(leftRed(40, 20), "PNG")), QSize());
    }

    void truncatedJpegsAreBroken_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        QImage noisy(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                noisy.setPixel(x, y, qRgb(x * 4, (x * y) % 256, y * 5));
        const QByteArray jpeg = imageBytes(noisy, "JPEG", 90);
        QByteArray progressive;
        {
            QBuffer buffer(&progressive);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            // Progressive scans exercise the check on a file with several scans.
            writer.setProgressiveScanWrite(true);
            writer.write(leftRed(64, 48));
        }
        QTest::newRow("complete") << jpeg << true;
        QTest::newRow("progressive") << progressive << true;
        // Bytes after the end marker, even a trailing FF DA, leave the file complete.
        QTest::newRow("trailing data") << jpeg + QByteArray(5000, 'x') + "\xFF\xDA" << true;
        QTest::newRow("with exif") << jpegWithSegment(leftRed(), orientationSegment(6)) << true;
        QTest::newRow("cut in the scan") << jpeg.left(jpeg.size() * 2 / 3) << false;
        QTest::newRow("cut before the end marker") << jpeg.chopped(2) << false;
        QTest::newRow("progressive cut") << progressive.left(progressive.size() - 40) << false;
        QTest::newRow("cut in the headers") << jpeg.left(100) << false;
        // A segment length of 0 is below the two bytes the length field itself occupies.
        QTest::newRow("segment length zero") << QByteArray("\xFF\xD8\xFF\xE0\x00\x00", 6) << false;
        QTest::newRow("only the start marker") << QByteArray("\xFF\xD8", 2) << false;
        // Bytes that are no JPEG count as complete; the check only judges JPEGs.
        QTest::newRow("not a jpeg") << QByteArray("\x89PNG\r\n\x1a\n", 8) << true;
        // The scan ends at a marker that is no stuffed zero or restart.
        const QByteArray scan("\xFF\xD8\xFF\xDA\x00\x02"
                              "ab\xFF\x00"
                              "c\xFF\xD3"
                              "d",
            14);
        QTest::newRow("stuffing and restarts") << scan + "\xFF\xD9" << true;
        // A lone FF, a restart marker or a stuffed zero as the last bytes is no ending.
        QTest::newRow("ends on FF in the scan") << scan + "\xFF" << false;
        QTest::newRow("ends on a restart marker") << scan + "\xFF\xD7" << false;
        QTest::newRow("ends on a stuffed zero") << scan + "\xFF\x00" << false;
        // FF fill bytes before FF D9 are skipped.
        QTest::newRow("fill bytes before the end") << scan + "\xFF\xFF\xFF\xD9" << true;
    }

    void truncatedJpegsAreBroken()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complete);
        QCOMPARE(isCompleteJpeg(QByteArrayView(bytes)), complete);
        const QString path = m_dir->filePath("picture.jpg");
        QVERIFY(writeFile(path, bytes));
        // Loading is compared only for files opening with a start marker and a 16-byte APP0
        // segment, or longer than 200 bytes, so the short hand-built scans and the PNG signature
        // reach isCompleteJpeg alone.
        if (bytes.startsWith("\xFF\xD8\xFF\xE0\x00\x10") || bytes.size() > 200)
            QCOMPARE(loadImage(path).isNull(), !complete);
    }

    void thumbnailNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        const auto row = [](const char* name, const char* path, const char* thumbnail) {
            QTest::newRow(name) << QString(path) << QString(thumbnail);
        };
        // A 32-digit hex digest plus the extension; gif becomes png but GIF stays, so the match is
        // case-sensitive, and no extension gives png.
        row("jpg", "/a/b/photo.jpg", "a9ae8a770a70955939cc4bc0f5e875c1.jpg");
        row("gif becomes png", "/a/b/photo.gif", "143131ba299fe64b0674ccfad7f1214f.png");
        row("GIF stays", "/a/b/photo.GIF", "a375b2e6bf57e1e326a4d5ef5a020a40.GIF");
        row("utf-8 digest", "/a/b/caf\u00e9.png", "66c508f81402d085566028ef8a26c89c.png");
        row("no dot", "/a/b/photo", "bb8f181c7a063cf05391de957d29024e.png");
        // A dot in a directory name is no extension.
        row("dot only in a directory", "/a/my.dir/IMG", "a575fcaa1e8ff9c190ef733f51de04bf.png");
        row("hidden file", "/a/b/.png", "ad43cbcafe6121c0ec1b3519bb03ae11.png");
        // Extensions with a space or a newline are replaced by png.
        row("odd extension", "/a/b/x.p g", "%1.png");
        row("newline in extension", "/a/b/x.j\npg", "%1.png");
    }

    void thumbnailNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        // For %1 rows the digest is the MD5 of the whole path's UTF-8 bytes, computed here.
        if (name.contains("%1"))
            name = name.arg(QString::fromLatin1(
                QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5).toHex()));
        QCOMPARE(thumbnailName(path), name);
        // thumbnailPath joins directory and name with one slash.
        QCOMPARE(thumbnailPath("/data", path), "/data/" + name);
    }

    // Pairs the old Latin-1 digest of the stem gave one thumbnail.
    void thumbnailNamesAreUniquePerFile_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const auto row = [](const char* name, const QString& first, const QString& second) {
            QTest::newRow(name) << first << second;
        };
        // These pairs differ only in non-Latin-1 characters and must still get two names.
        row("CJK of equal length", QString::fromUtf8("/p/照片.jpg"),
            QString::fromUtf8("/p/写真.jpg"));
        row("Greek folders", QString::fromUtf8("/αβ/a.jpg"), QString::fromUtf8("/γδ/a.jpg"));
        // a.gif and a.png both end in .png yet differ, so the digest covers the extension.
        row("gif beside png", "/p/a.gif", "/p/a.png");
        row("case of the extension", "/p/a.jpg", "/p/a.JPG");
        row("odd extensions", "/p/a.j pg", "/p/a.j\npg");
        row("no extension beside png", "/p/a", "/p/a.png");
    }

    void thumbnailNamesAreUniquePerFile()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QVERIFY(thumbnailName(first) != thumbnailName(second));
        // Plain file names: no separators or control characters, whatever the source.
        for (const QString& name : { thumbnailName(first), thumbnailName(second) })
            QVERIFY2(QRegularExpression("^[0-9a-f]{32}\\.[A-Za-z0-9]{1,8}$").match(name).hasMatch(),
                qPrintable(name));
    }

    void thumbnailsAreScaledIntoTheBox_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("box");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QByteArray>("format");
        const auto row = [](const char* name, const char* file, QSize source, int box, QSize size,
                             const char* format) {
            QTest::newRow(name) << QString(file) << source << box << size << QByteArray(format);
        };
        // Smaller pictures are enlarged: 100 x 50 into 250 gives 250 x 125.
        row("enlarged", "small.png", { 100, 50 }, 250, { 250, 125 }, "png");
        // 300 x 900 into 250: the long side becomes 250, the short one 300 * 250 / 900 = 83.3,
        // written as 83.
        row("reduced portrait", "tall.jpg", { 300, 900 }, 250, { 83, 250 }, "jpeg");
        row("own box size", "p.png", { 64, 64 }, 32, { 32, 32 }, "png");
        // Content saved as PNG gives a PNG thumbnail; ANIM.GIF keeps its extension in the name,
        // yet the content is still PNG.
        row("gif as png", "anim.gif", { 60, 30 }, 250, { 250, 125 }, "png");
        row("GIF keeps its name", "ANIM.GIF", { 60, 30 }, 250, { 250, 125 }, "png");
    }

    void thumbnailsAreScaledIntoTheBox()
    {
        QFETCH(QString, fileName);
        QFETCH(QSize, source);
        QFETCH(int, box);
        QFETCH(QSize, thumbnail);
        QFETCH(QByteArray, format);
        const QString path = m_dir->filePath(fileName);
        // Only .jpg names are saved as JPEG; all others, .gif included, as PNG.
        QVERIFY(leftRed(source.width(), source.height())
                    .save(path, fileName.endsWith("jpg") ? "JPEG" : "PNG"));

        const QString written = makeThumbnail(m_dir->path(), box, path);
        QCOMPARE(written, thumbnailPath(m_dir->path(), path));
        QImageReader reader(written);
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.size(), thumbnail);

        // A given image is used as it is.
        QImage other(10, 40, QImage::Format_RGB32);
        other.fill(Qt::green);
        // A given image is scaled instead of the file and overwrites the same thumbnail: 10 x 40
        // in a box of 250 gives 62 x 250, box / 4 by box.
        QCOMPARE(makeThumbnail(m_dir->path(), box, path, &other), written);
        QCOMPARE(QImage(written).size(), QSize(box / 4, box));
    }

    void largePicturesScaleAsTheToolkitDoes_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("alpha");
        // Blocks of 2 to 16, sides no multiple of them, and every format.
        const auto row = [](const char* name, QSize source, int box,
                             QImage::Format format = QImage::Format_RGB32, int alpha = 255) {
            QTest::newRow(name) << source << box << int(format) << alpha;
        };
        row("12 MP, odd sides", { 4001, 2999 }, 250);
        row("twice the box", { 1000, 500 }, 250);
        row("just under twice", { 999, 500 }, 250);
        row("tall", { 301, 1999 }, 50);
        row("capped block", { 3300, 3300 }, 50);
        row("premultiplied", { 1603, 1201 }, 100, QImage::Format_ARGB32_Premultiplied, 200);
        row("straight alpha", { 1603, 1201 }, 100, QImage::Format_ARGB32, 200);
        row("grey", { 1603, 1201 }, 100, QImage::Format_Grayscale8);
    }

    void largePicturesScaleAsTheToolkitDoes()
    {
        QFETCH(QSize, source);
        QFETCH(int, box);
        QFETCH(int, format);
        QFETCH(int, alpha);
        // A gradient with red across and green down; alpha is set before conversion into the row's
        // format.
        QImage image(source, QImage::Format_ARGB32);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                image.setPixel(
                    x, y, qRgba(x * 255 / source.width(), y * 255 / source.height(), 90, alpha));
        image.convertTo(QImage::Format(format));
        const QImage expected
            = image.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32);

        // The .png name keeps the encoded thumbnail lossless, so only the scaling can differ.
        const QImage thumbnail = QImage::fromData(encodeThumbnail("picture.png", image, box))
                                     .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(thumbnail.size(), expected.size());
        // worst is the largest difference in any channel of any pixel, alpha included.
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = thumbnail.pixel(x, y), b = expected.pixel(x, y);
                worst = std::max(
                    { worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b)) });
            }
        // Gradients come out within the toolkit's own sampling steps.
        QVERIFY2(worst <= 3, qPrintable(QString("channels differ by up to %1").arg(worst)));
    }

private:
    // Replaced in init for each test, and the old directory is removed when the unique_ptr lets it
    // go.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QTEST_GUILESS_MAIN makes only a QCoreApplication; these tests open no windows.
QTEST_GUILESS_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
