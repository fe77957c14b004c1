#pragma once

#include <QImage>
#include <QRect>
#include <QVector>

namespace veldra {

// Finds licence plates by their printed characters: dark glyphs of one height
// standing evenly spaced in a row on a light field. Works at any character
// height from about 6 pixels, needs no neighbouring detections, and rejects
// rows of text that read as signs (mixed case, several lines) and the regular
// solid bars of grilles and windows.
class PlateDetector
{
public:
    // A dark connected component that may be a character.
    struct Glyph
    {
        QRect box;
        int pixels = 0;
    };

    // Plate rectangles in image coordinates, top to bottom, then left to right.
    // Any image format; empty for null images and images too small for a
    // plate. Reentrant.
    static QVector<QRect> locate(const QImage& image);

    // The dark components of the 8-bit grey image that have the shape of a
    // character, left to right.
    static QVector<Glyph> glyphs(const QImage& grey);

    // Glyphs chained into rows: each glyph links to its nearest neighbour on
    // the right when both are of one height on one line and the gap is short.
    static QVector<QVector<Glyph>> textRows(const QVector<Glyph>& glyphs);
};

} // namespace veldra
