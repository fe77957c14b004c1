#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

// Composed photographs with known face boxes for measuring the face
// detectors. Every picture comes from free photographs shipped by Debian's
// python3-skimage package (see tools/faceeval/SOURCES.md).
namespace faceeval {

struct Scene
{
    QString name;
    QString kind; // "photo", "group", "tilted", "dim", "three-quarter", "no-face"
    QImage image;
    QVector<QRect> faces; // hand-checked boxes (square, forehead to chin)
};

// The folder holding the source photographs.
QString defaultDataFolder();

// A fixed set drawn from the seed: the evaluation set uses one seed, tuning
// another, so the two never share a composition.
QVector<Scene> composeScenes(const QString& dataFolder, quint32 seed, int count);

// One group photo of the given size with faces from 20 to 400 pixels (the
// benchmarks use it at 640 x 480 and at 12 megapixels).
Scene groupPhoto(const QString& dataFolder, QSize size, quint32 seed);

} // namespace faceeval
