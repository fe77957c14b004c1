#pragma once

#include "cardimage.h"

#include <QPointF>

#include <array>

namespace veldra {

// A card photographed from the side is a quadrilateral, not a rectangle:
// its lines slant and shrink towards the far edge. The card is found as the
// largest bright region of a coarse copy, its four corners as that region's
// extreme points, and the quadrilateral is mapped back onto a rectangle.
class CardRectifier
{
public:
    // grey: the full-resolution grey photo. True when a card was found whose
    // outline is a clear quadrilateral off the upright rectangle; card then
    // holds it rectified. False leaves card untouched: no such region (the
    // card fills the photo or runs off it, or the bright region is no
    // quadrilateral) or a card already upright.
    bool rectify(const CardImage& grey, CardImage& card);

    // Corners of the last card found (top left, top right, bottom right,
    // bottom left) in full-resolution pixels.
    const std::array<QPointF, 4>& corners() const { return m_corners; }

    static constexpr int coarseSide = 250;
    // The bright region must cover this share of the photo.
    static constexpr double minimumArea = 0.12;
    // Corners this share of the card's diagonal off the bounding rectangle
    // make the card worth rectifying.
    static constexpr double minimumSkew = 0.012;
    // The largest side of the rectified card.
    static constexpr int maximumSide = 3000;

private:
    std::array<QPointF, 4> m_corners;
};

} // namespace veldra
