/*
 * Draws over rectangles of an image, either with a black bar or by pixelating them, always on a
 * 32-bit copy so the caller's image is left as it was. Both functions clamp each region to the
 * image and write pixels straight into scan lines. writableCopy makes that possible by turning any
 * format into RGB32 or ARGB32.
 */
#include "regionrendering.h"

#include <QTransform>

#include <algorithm>

namespace veldra {

namespace {

// A writable 32-bit copy, so pixels can be set directly whatever the input.
QImage writableCopy(const QImage& image)
{
    // These three formats already hold one QRgb per pixel and are only copied. Any other format is
    // converted, keeping an alpha channel if it has one.
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image.copy();
    default:
        return image.convertToFormat(
            image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
}

} // namespace

QImage censorRegions(const QImage& image, QVector<QRect> regions)
{
    QImage result = writableCopy(image);
    // std::as_const keeps the range loop from detaching the by-value vector.
    for (const QRect& region : std::as_const(regions)) {
        const int h = region.height();
        // The bar runs from a quarter to half way down: a region with top 100 and height 40 gets
        // rows 110 to 119.
        const int top = std::max(int(region.top() + 0.25 * h), 0);
        const int bottom = std::min(int(region.top() + 0.5 * h), result.height());
        const int left = std::max(region.left(), 0);
        const int right = std::min(region.right(), result.width() - 1);
        for (int y = top; y < bottom; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
            // right is inclusive, hence right + 1. The max leaves the range empty when the region
            // lies wholly to the left or right of the image.
            std::fill(line + left, line + std::max(left, right + 1), qRgb(0, 0, 0));
        }
    }
    return result;
}

QImage pixelateRegions(const QImage& image, QVector<QRect> regions, int blocks)
{
    QImage result = writableCopy(image);
    // With fewer than one block, the copy is returned unpixelated.
    if (blocks < 1)
        return result;
    for (const QRect& region : std::as_const(regions)) {
        const int w = region.width();
        const int h = region.height();
        if (w < 1 || h < 1)
            continue;
        QImage tile = image.copy(region).convertToFormat(QImage::Format_RGB32);
        // The longer side is scaled down to blocks pixels and back with nearest-pixel sampling. A
        // region 200 wide with blocks 10 thus shows blocks 20 pixels wide.
        if (h < w) {
            tile = tile.scaledToWidth(blocks, Qt::FastTransformation)
                       .scaledToWidth(w, Qt::FastTransformation);
            // A null tile is skipped, which also keeps tile.height() from being zero in the
            // division below.
            if (tile.isNull())
                continue;
            // The shorter side followed proportionally through two rounded scalings, so it is
            // stretched back to exactly h.
            tile = tile.transformed(
                QTransform::fromScale(1.0, double(h) / tile.height()), Qt::FastTransformation);
        } else {
            tile = tile.scaledToHeight(blocks, Qt::FastTransformation)
                       .scaledToHeight(h, Qt::FastTransformation);
            if (tile.isNull())
                continue;
            tile = tile.transformed(
                QTransform::fromScale(double(w) / tile.width(), 1.0), Qt::FastTransformation);
        }
        // The copy loop reads tile lines as QRgb, whatever format the transform produced. RGB32
        // pixels are opaque, so they overwrite any alpha in the result.
        tile = tile.convertToFormat(QImage::Format_RGB32);

        // The tile goes back at the region's corner in its own size.
        const int left = std::max(region.left(), 0);
        const int top = std::max(region.top(), 0);
        const int right = std::min(region.left() + tile.width(), result.width());
        const int bottom = std::min(region.top() + tile.height(), result.height());
        // Rows and columns cut off by the image edges are skipped, and source pixels are indexed
        // from the region's unclamped corner.
        for (int y = top; y < bottom; ++y) {
            const QRgb* source
                = reinterpret_cast<const QRgb*>(tile.constScanLine(y - region.top()));
            QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
            for (int x = left; x < right; ++x)
                line[x] = source[x - region.left()];
        }
    }
    return result;
}

} // namespace veldra
