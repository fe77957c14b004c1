// Arbitrary bytes through the libjpeg decoder. Where it and Qt both decode a
// complete JPEG, the pictures must be identical; the buffer each decode
// reuses must never be written while an earlier picture still holds it.
#include "indexing/imageloader.h"
#include "indexing/jpegdecoder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // Photographs of any size are fine; the fuzzer looks for memory errors.
    constexpr qint64 limit = 16 << 20;
    const QImage first = veldra::decodeJpeg(bytes, limit);
    if (first.isNull() || !veldra::isCompleteJpeg(bytes))
        return 0;
    const QImage copy = first.copy();
    // A second decode while the first picture is held takes memory of its own.
    const QImage second = veldra::decodeJpeg(bytes, limit);
    if (second != copy || first != copy)
        __builtin_trap();

    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    const QImage expected = reader.read();
    if (!expected.isNull() && expected != first)
        __builtin_trap();
    return 0;
}
