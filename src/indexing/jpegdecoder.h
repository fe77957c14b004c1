#pragma once

#include <QByteArrayView>
#include <QImage>

namespace veldra {

// Decodes a baseline or progressive JPEG with libjpeg, giving exactly what
// Qt's JPEG plug-in gives (pixels, format, resolution, colour space) for
// 8-bit grey and YCbCr/RGB pictures. The pixels go into a buffer the calling
// thread reuses once the previous picture it decoded has been let go, so a
// run of large photographs does not map and clear fresh memory every time.
//
// An ICC profile becomes the image's colour space and comments its texts, as
// in Qt's decode; the pixels stay as decoded. Null for anything it leaves to
// Qt: not a JPEG, CMYK and YCCK, ICC chunks out of sequence, pictures above
// maxBytes of pixels, and every error libjpeg reports.
QImage decodeJpeg(QByteArrayView data, qint64 maxBytes);

} // namespace veldra
