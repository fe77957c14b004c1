#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

namespace veldra::tools {

// One composed street scene with the boxes of its plates.
struct StreetScene
{
    QImage image;
    // Bounding boxes of the plates (of the tilted outline when tilted).
    QVector<QRect> plates;
    // Signs, grilles and window rows drawn as look-alikes that are not plates.
    QVector<QRect> decoys;
    // What the scene holds, e.g. "blur tilt sign", for per-kind recall.
    QStringList tags;
    // Character height in pixels of each plate, in the order of `plates`.
    QVector<int> characterHeights;
};

// Draws 640 x 480 street scenes: buildings, road, trees, one to three cars
// with plates 80 to 200 pixels wide, signs and grilles that are not plates,
// motion blur, tilt, noise. The same seed gives the same scene.
StreetScene composeStreetScene(quint32 seed);

} // namespace veldra::tools
