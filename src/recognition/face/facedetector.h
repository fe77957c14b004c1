#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

namespace veldra {

class LbpCascade;

// Finds frontal faces with a trained cascade of local-binary-pattern features
// scanned over an image pyramid: the photograph is shrunk step by step so that
// the cascade's 24-pixel window meets faces of every size from the minimum up,
// and the windows it accepts are grouped into one square per face.
class FaceDetector
{
public:
    // The cascade's window: no smaller face can be found.
    static constexpr int smallestFace = 24;

    // minimumFace 0: the larger of smallestFace and a fortieth of the shorter
    // side, which keeps a 12-megapixel photo fast while a face in a group
    // photo is rarely smaller.
    explicit FaceDetector(int minimumFace = 0);

    // Square face rectangles in image coordinates, in reading order (top to
    // bottom, then left to right). Any format; images smaller than the
    // minimum face have none. Reentrant.
    QVector<QRect> locate(const QImage& image) const;

    // Why the detector cannot run (its cascade did not load); empty when it can.
    static QString error();

    // The smallest face searched for in an image of this size.
    int minimumFaceFor(const QSize& size) const;

    // A group of windows the cascade accepted: their mean square and how
    // many there were.
    struct Hit
    {
        QRect rect;
        int windows = 0;
    };

    // Groups raw windows: overlapping windows of similar size and place join;
    // a group needs more than minNeighbours windows; a group sharing more
    // than half its area with a group of more windows is dropped.
    static QVector<Hit> group(const QVector<QRect>& windows, int minNeighbours);

private:
    int m_minimumFace = 0;
};

} // namespace veldra
