#pragma once

#include "support/exifjpeg.h"
#include "support/syntheticphotos.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace veldra::test {

// JPEG bytes of an image as the toolkit writes them (JFIF).
inline QByteArray jpegBytes(const QImage& image, int quality = 92)
{
    return imageBytes(image, "JPG", quality);
}

// The JPEG with an EXIF block holding only the orientation tag, either
// replacing the JFIF segment (the file then starts with "Exif") or after it.
inline QByteArray withOrientation(
    const QByteArray& jpeg, int orientation, bool keepJfif, bool littleEndian = false)
{
    const int jfifEnd = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    return jpeg.left(keepJfif ? jfifEnd : 2) + orientationSegment(orientation, littleEndian)
        + jpeg.mid(jfifEnd);
}

// One line of text, grey ink on grey paper, with half a letter height of
// paper around it, as the reader gets it from a card.
inline QImage textLineImage(const QString& text, int pixelSize, int ink, int paper,
    int letterSpacing = 0, const QString& family = QStringLiteral("DejaVu Sans"))
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    if (letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    const int width = QFontMetrics(font).horizontalAdvance(text) + pixelSize;
    QImage image(width, pixelSize * 2, QImage::Format_RGB32);
    image.fill(qRgb(paper, paper, paper));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(ink, ink, ink));
    painter.drawText(pixelSize / 2, pixelSize * 3 / 2, text);
    painter.end();
    return image;
}

} // namespace veldra::test
