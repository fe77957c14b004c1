/*
 * Tests FaceDetector on synthetic photos built by pasting a scaled public head image onto drawn
 * scenery, so that the true face box is known exactly. Each search test calls locate() and checks
 * the number of faces and their overlap with that box. An overlap above 0.5 intersection over
 * union counts as a match. Other tests cover the minimum face size, image formats, degenerate
 * images, the static group() clustering, and LbpCascade::fromXml rejecting broken cascade files.
 */
#include "recognition/detector.h"
#include "recognition/face/facedetector.h"
#include "recognition/face/lbpcascade.h"

#include <QPainter>
#include <QTest>

using namespace veldra;

namespace {

// A public-domain head (astronaut.png of python3-skimage), face box checked by eye.
QImage head()
{
    // The function-local static loads and converts the file once for all tests; a missing file
    // gives a null image, which initTestCase reports before anything else runs.
    static const QImage image = QImage(QStringLiteral(LUMERAX_TEST_DATA "/astronaut-head.jpg"))
                                    .convertToFormat(QImage::Format_RGB32);
    return image;
}
// The face in head() coordinates: a 108-pixel square whose corner is at (54, 50). pasteFace()
// scales the head by this width.
const QRect faceInHead(54, 50, 108, 108);

// A calm background: a diagonal grey ramp with a few soft shapes.
QImage scenery(QSize size)
{
    // The new image's pixels are undefined, but the gradient fill below covers the whole rect, so
    // every pixel is set.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ramp(0, 0, size.width(), size.height());
    ramp.setColorAt(0, QColor(70, 90, 110));
    ramp.setColorAt(1, QColor(200, 190, 170));
    painter.fillRect(image.rect(), ramp);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 120, 60));
    // The ellipse and rectangle add edges and colour blocks that must not be taken for faces.
    painter.drawEllipse(QRect(size.width() / 2, size.height() / 2, size.width() / 3, 60));
    painter.setBrush(QColor(180, 60, 40));
    painter.drawRect(QRect(size.width() / 8, size.height() * 2 / 3, 90, 50));
    return image;
}

// Pastes the head so that its face box is side wide at topLeft; returns that box.
QRect pasteFace(QImage& image, QPoint topLeft, int side)
{
    // For side 24, k = 24 / 108 ≈ 0.222, so the pasted face box is 24 pixels wide.
    const double k = double(side) / faceInHead.width();
    const QImage scaled = head().scaled(int(head().width() * k), int(head().height() * k),
        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Shifts the head so that the scaled face corner lands on topLeft; with side 24 the face
    // starts int(54 * 0.222) = 11 pixels into the head, so the head is drawn 11 pixels left of
    // topLeft. Truncation can move the face by a pixel, which the overlap tolerance absorbs.
    const QPoint at(topLeft.x() - int(faceInHead.x() * k), topLeft.y() - int(faceInHead.y() * k));
    QPainter(&image).drawImage(at, scaled);
    return QRect(topLeft, QSize(side, side));
}

// Intersection over union. Two 100-pixel squares 50 apart horizontally share 5000 of 15000 pixels,
// giving 0.33. Disjoint rects intersect in an empty rect of width 0, giving 0.
double overlap(const QRect& a, const QRect& b)
{
    const QRect i = a.intersected(b);
    const double common = double(i.width()) * i.height();
    return common / (double(a.width()) * a.height() + double(b.width()) * b.height() - common);
}

} // namespace

class TestFaceDetector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A null image here means the test data file was not found, so every later test would be
        // meaningless.
        QVERIFY(!head().isNull());
        // An empty error() is required before any detection is tried.
        QCOMPARE(FaceDetector::error(), QString());
    }

    void findsAFaceOfEverySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("side");
        QTest::newRow("24 pixels") << QSize(640, 480) << 24;
        QTest::newRow("40 pixels") << QSize(640, 480) << 40;
        QTest::newRow("300 pixels") << QSize(640, 480) << 300;
        QTest::newRow("60 pixels in a 2400 x 1800 photo") << QSize(2400, 1800) << 60;
    }

    void findsAFaceOfEverySize()
    {
        QFETCH(QSize, size);
        QFETCH(int, side);
        QImage image = scenery(size);
        // The face sits a third across and a fifth down; for 300 pixels in 640 x 480 it spans x
        // 213 to 512 and y 96 to 395, inside the picture.
        const QRect truth = pasteFace(image, QPoint(size.width() / 3, size.height() / 5), side);
        const QVector<QRect> faces = FaceDetector().locate(image);
        QCOMPARE(faces.size(), 1);
        QVERIFY2(overlap(faces.first(), truth) > 0.5,
            qPrintable(QStringLiteral("found %1 %2 %3")
                           .arg(faces.first().x())
                           .arg(faces.first().y())
                           .arg(faces.first().width())));
        // Found faces are expected to be squares.
        QCOMPARE(faces.first().width(), faces.first().height());
        // The dispatch the pages and the command line use gives the same.
        QCOMPARE(locateFaces(image, Detector::Default), faces);
    }

    // Several positions are scanned at once: faces at the last ones are found too.
    void findsAFaceAtTheRightAndBottomEdges_data()
    {
        QTest::addColumn<int>("width");
        // A 44-pixel face is pasted flush against the right and bottom borders, so for width 120
        // it covers x 76 to 119. The varying widths move it across the positions scanned together.
        for (const int width : { 120, 121, 123, 126, 129, 134 })
            QTest::newRow(qPrintable(QStringLiteral("%1 pixels wide").arg(width))) << width;
    }

    void findsAFaceAtTheRightAndBottomEdges()
    {
        QFETCH(int, width);
        QImage image = scenery(QSize(width, 90));
        const QRect truth = pasteFace(image, QPoint(width - 44, 90 - 44), 44);
        const QVector<QRect> faces = FaceDetector().locate(image);
        QCOMPARE(faces.size(), 1);
        QVERIFY(overlap(faces.first(), truth) > 0.5);
        // The found box must not stick out past the image border.
        QVERIFY(image.rect().contains(faces.first()));
    }

    void groupPhotoInReadingOrder()
    {
        QImage image = scenery(QSize(800, 600));
        const QRect right = pasteFace(image, QPoint(560, 80), 90);
        const QRect left = pasteFace(image, QPoint(80, 120), 60);
        const QRect low = pasteFace(image, QPoint(330, 380), 45);
        // The expected order follows the tops 80, 120 and 380, not the x positions: the right face
        // comes first.
        const QVector<QRect> faces = FaceDetector().locate(image);
        QCOMPARE(faces.size(), 3);
        QVERIFY(overlap(faces[0], right) > 0.5);
        QVERIFY(overlap(faces[1], left) > 0.5);
        QVERIFY(overlap(faces[2], low) > 0.5);
    }

    void noFaceInScenery()
    {
        QVERIFY(FaceDetector().locate(scenery(QSize(640, 480))).isEmpty());
        // The head turned upside down is not a face either.
        QImage image = scenery(QSize(640, 480));
        // The head is flipped vertically and pasted at full size, so its face is 108 pixels wide.
        QPainter(&image).drawImage(200, 100, head().mirrored(false, true));
        QVERIFY(FaceDetector().locate(image).isEmpty());
    }

    void minimumFaceSize()
    {
        QImage image = scenery(QSize(640, 480));
        pasteFace(image, QPoint(300, 200), 40);
        // A 40-pixel face is found with a minimum of 32 but not with a minimum of 80.
        QCOMPARE(FaceDetector(32).locate(image).size(), 1);
        QVERIFY(FaceDetector(80).locate(image).isEmpty());
        // Below the cascade's window the smallest face is searched for.
        QCOMPARE(FaceDetector(5).minimumFaceFor(image.size()), FaceDetector::smallestFace);
        // Large photos raise the minimum face size: 4000 x 3000 gives 75, while 640 x 480 keeps
        // smallestFace.
        QCOMPARE(FaceDetector().minimumFaceFor(QSize(4000, 3000)), 75);
        QCOMPARE(FaceDetector().minimumFaceFor(QSize(640, 480)), FaceDetector::smallestFace);
    }

    void anyFormatAndSize_data()
    {
        QTest::addColumn<QImage>("image");
        // Each row converts the same composite with one 80-pixel face; locate() must handle the
        // format itself.
        QImage face = scenery(QSize(320, 240));
        pasteFace(face, QPoint(120, 60), 80);
        QTest::newRow("grey") << face.convertToFormat(QImage::Format_Grayscale8);
        QTest::newRow("16-bit grey") << face.convertToFormat(QImage::Format_Grayscale16);
        QTest::newRow("16-bit colour") << face.convertToFormat(QImage::Format_RGBA64);
        QTest::newRow("palette") << face.convertToFormat(QImage::Format_Indexed8);
        QTest::newRow("RGB888") << face.convertToFormat(QImage::Format_RGB888);
        QTest::newRow("premultiplied") << face.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    void anyFormatAndSize()
    {
        QFETCH(QImage, image);
        QCOMPARE(FaceDetector().locate(image).size(), 1);
    }

    void degenerateImagesHaveNoFaces()
    {
        // A null image, 1-pixel-wide and 1-pixel-high strips, a 23 x 23 image, and a 1-bit image
        // filled with 0 all yield no faces without failing.
        QVERIFY(FaceDetector().locate(QImage()).isEmpty());
        QVERIFY(FaceDetector().locate(QImage(1, 500, QImage::Format_RGB32)).isEmpty());
        QVERIFY(FaceDetector().locate(QImage(500, 1, QImage::Format_RGB32)).isEmpty());
        QVERIFY(FaceDetector().locate(QImage(23, 23, QImage::Format_RGB32)).isEmpty());
        QImage mono(200, 200, QImage::Format_Mono);
        mono.fill(0);
        QVERIFY(FaceDetector().locate(mono).isEmpty());
        // A very long strip: the first level is bounded, nothing breaks.
        QImage strip(60000, 30, QImage::Format_Grayscale8);
        strip.fill(90);
        QVERIFY(FaceDetector(24).locate(strip).isEmpty());
    }

    void grouping()
    {
        const QRect a(100, 100, 50, 50);
        // Three alike windows with minNeighbours 2 make a face; two do not.
        QCOMPARE(FaceDetector::group({ a, a.translated(2, 0), a.translated(0, 3) }, 2).size(), 1);
        QVERIFY(FaceDetector::group({ a, a.translated(2, 0) }, 2).isEmpty());
        // Windows too far apart stay separate.
        QCOMPARE(FaceDetector::group({ a, a.translated(30, 0), a.translated(60, 0) }, 0).size(), 3);
        // The mean of the group.
        const auto one = FaceDetector::group({ a, a.translated(4, 0), a.translated(-4, 0) }, 2);
        QCOMPARE(one.first().rect, a);
        QCOMPARE(one.first().windows, 3);
        // A weaker group mostly inside a stronger one is dropped.
        const QRect inner(110, 110, 30, 30);
        // inner spans 110 to 140 inside a's 100 to 150. Its 3 windows exceed minNeighbours 2, yet
        // the 4-window group around a removes it.
        const auto kept = FaceDetector::group({ a, a, a, a, inner, inner, inner }, 2);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().rect, a);
    }

    void cascadeFileChecks_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("not XML") << QByteArray("<opencv_storage><cascade>");
        QTest::newRow("Haar") << QByteArray("<opencv_storage><cascade><featureType>HAAR</"
                                            "featureType><width>24</width><height>24</height>"
                                            "</cascade></opencv_storage>");
        // A one-stage, one-feature LBP cascade; each row below edits one field so that loading
        // must fail for the reason its name gives.
        const QByteArray lbp = "<opencv_storage><cascade><featureType>LBP</featureType>"
                               "<width>24</width><height>24</height><stages><_>"
                               "<stageThreshold>-1</stageThreshold><weakClassifiers><_>"
                               "<internalNodes>0 -1 %1 0 0 0 0 0 0 0 0</internalNodes>"
                               "<leafValues>-1 1</leafValues></_></weakClassifiers></_>"
                               "</stages><features><_><rect>%2</rect></_></features>"
                               "</cascade></opencv_storage>";
        QTest::newRow("missing feature")
            << QByteArray(lbp).replace("%1", "3").replace("%2", "0 0 8 8");
        QTest::newRow("feature outside")
            << QByteArray(lbp).replace("%1", "0").replace("%2", "1 0 8 8");
        QTest::newRow("tree, not stump")
            << QByteArray(lbp).replace("%1 0", "0 0 0").replace("%2", "0 0 8 8");
    }

    void cascadeFileChecks()
    {
        QFETCH(QByteArray, xml);
        // fromXml reports failure through isValid() and error() rather than by other means.
        const LbpCascade cascade = LbpCascade::fromXml(xml);
        QVERIFY(!cascade.isValid());
        QVERIFY(!cascade.error().isEmpty());
    }
};

// Runs under a non-GUI core application object.
QTEST_GUILESS_MAIN(TestFaceDetector)
#include "tst_facedetector.moc"
