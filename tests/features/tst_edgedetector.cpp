/*
 * Compares the optimised edge code with the plain rules in referencefeatures.h and with
 * hand-worked cases. detectEdges and countEdgePixels are checked against referenceEdges,
 * smoothGrey on small images with traced numbers, and fastAtan2 and the direction-bucket kernel
 * against the exact arctangent. photoLike gives seeded, repeatable test images, step a
 * black-over-grey boundary at row 10, and rowsWithGrey the rows holding any non-black pixel. Slots
 * that try each SIMD level through setSimdLevel reset it to bestSimdLevel afterwards, because the
 * level stays set for the slots that follow.
 */
#include "features/edgedetector.h"
#include "features/edgedetector_p.h"
#include "features/featurekernels.h"
#include "features/simdlevel.h"
#include "referencefeatures.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <numeric>
#include <vector>

using namespace veldra;

namespace {

// One colour everywhere, in the given format.
QImage uniform(int w, int h, QRgb color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(color);
    return image;
}

// Blocks, gradients and noise: edges in every direction and of every strength.
QImage photoLike(int w, int h, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Blocks of 7 by 5 cycle through 0, 70 and 140, plus a left-to-right ramp below 85;
            // max guards against a zero width. Noise runs from -20 to 19 because bounded(40) gives
            // 0 to 39.
            const int base = ((x / 7 + y / 5) % 3) * 70 + (x * 255) / std::max(w, 1) / 3;
            const int noise = int(random.bounded(40)) - 20;
            // Green follows half the base and blue its inverse, so the channels change at
            // different places; each is clamped to 0..255.
            line[x] = qRgb(std::clamp(base + noise, 0, 255), std::clamp(base / 2 + noise, 0, 255),
                std::clamp(255 - base + noise, 0, 255));
        }
    }
    return image;
}

// 30 x 20, black above row 10 and grey from there down.
QImage step(int grey)
{
    QImage image = uniform(30, 20, qRgb(grey, grey, grey));
    // RGB32 rows of 30 pixels are 120 bytes with no padding, so the first 300 pixels are exactly
    // rows 0 to 9.
    std::fill_n(reinterpret_cast<QRgb*>(image.bits()), 30 * 10, qRgb(0, 0, 0));
    return image;
}

// Rows come out ascending, each listed once, because the scan leaves a row at its first non-black
// pixel.
QList<int> rowsWithGrey(const QImage& image)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0)) {
                rows << y;
                break;
            }
    return rows;
}

} // namespace

class TestEdgeDetector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesTheRulesOnVariedImages_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        // Sizes run from a single inner pixel at 3 x 3 up to odd, uneven widths and heights.
        for (const QSize size : { QSize(3, 3), QSize(3, 17), QSize(17, 3), QSize(4, 4),
                 QSize(64, 48), QSize(101, 26), QSize(257, 131) }) {
            const QString name = QString("%1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name + " noise 20/58"))
                << photoLike(size.width(), size.height(), 7) << 20 << 58;
            QTest::newRow(qPrintable(name + " noise 50/58"))
                << photoLike(size.width(), size.height(), 8) << 50 << 58;
            QTest::newRow(qPrintable(name + " noise 100/58"))
                << photoLike(size.width(), size.height(), 9) << 100 << 58;
        }
        // A zero or negative low lets every magnitude through suppression.
        QTest::newRow("thresholds zero") << photoLike(40, 30, 3) << 0 << 0;
        QTest::newRow("negative thresholds") << photoLike(40, 30, 4) << -5 << -1;
        // Magnitudes stop at 2040: limits far beyond act like those just beyond.
        QTest::newRow("limits beyond every magnitude") << photoLike(40, 30, 4) << 70000 << 70000;
        // A high of 2040 keeps only pixels next to a magnitude at the maximum.
        QTest::newRow("low far below, high at the top") << photoLike(40, 30, 4) << -70000 << 2040;
        // 65594 is 58 above 65536, so a limit cut to 16 bits would act like 58; the results must
        // still match the reference, which keeps int.
        QTest::newRow("high beyond 16 bits") << photoLike(40, 30, 4) << 20 << 65594;
        QImage argb = photoLike(50, 40, 5).convertToFormat(QImage::Format_ARGB32);
        // One fully transparent pixel inside the ARGB case.
        argb.setPixel(10, 10, qRgba(255, 0, 0, 0));
        QTest::newRow("argb input") << argb << 20 << 58;
        QTest::newRow("grayscale input")
            << photoLike(50, 40, 6).convertToFormat(QImage::Format_Grayscale8) << 20 << 58;
    }

    void matchesTheRulesOnVariedImages()
    {
        QFETCH(QImage, image);
        QFETCH(int, low);
        QFETCH(int, high);
        const QImage edges = detectEdges(image, low, high);
        // The result is always RGB32 at the input's size, whatever the input format.
        QCOMPARE(edges.format(), QImage::Format_RGB32);
        QCOMPARE(edges.size(), image.size());
        QCOMPARE(edges, test::referenceEdges(image, low, high));
    }

    // Counts without the edge image at every threshold, on both levels.
    void countsAgreeWithTheEdgeImage()
    {
        QList<SimdLevel> levels = { SimdLevel::Sse2 };
        if (bestSimdLevel() == SimdLevel::Avx2)
            levels << SimdLevel::Avx2;
        // The guard restores the default level even when a comparison fails and the slot returns
        // early.
        const auto restore = qScopeGuard([] { setSimdLevel(bestSimdLevel()); });
        // The second image has a single inner row of 299999 pixels.
        for (const QImage& image : { photoLike(64, 48, 11), photoLike(300001, 3, 12) }) {
            const QImage edges = test::referenceEdges(image, 20, 58);
            // Red runs from 0 to 255, so thresholds below 0 count every pixel, black ones
            // included, and thresholds of 255 or above count none.
            for (const int threshold : { -7, -1, 0, 50, 254, 255, 300 }) {
                qint64 expected = 0;
                for (int y = 0; y < edges.height(); ++y)
                    for (int x = 0; x < edges.width(); ++x)
                        expected += qRed(edges.pixel(x, y)) > threshold;
                for (const SimdLevel level : levels) {
                    setSimdLevel(level);
                    QCOMPARE(countEdgePixels(image, 20, 58, threshold), expected);
                }
            }
        }
    }

    void thinImagesHaveNoEdges()
    {
        // Without inner pixels nothing is an edge, whatever the content.
        for (const QSize size : { QSize(2, 2), QSize(1, 9), QSize(9, 1), QSize(2, 40) }) {
            // Even thresholds of zero draw nothing.
            const QImage edges = detectEdges(photoLike(size.width(), size.height(), 1), 0, 0);
            QCOMPARE(edges.size(), size);
            QVERIFY(rowsWithGrey(edges).isEmpty());
        }
        // A null image gives a null result.
        QVERIFY(detectEdges(QImage(), 20, 58).isNull());
    }

    void stepIsDrawnNextToTheStepOnly()
    {
        // Row 10 smooths to 191 and row 9 to 63, so row 10's gradient 4 * (255 - 63) = 768 beats
        // row 9's 4 * 191 = 764, and row 9 is suppressed. The 768 is drawn capped at 255.
        const QImage edges = detectEdges(step(255), 20, 58);
        QCOMPARE(rowsWithGrey(edges), QList<int>({ 10 }));
        // Columns 0 and 29 are border pixels and are never drawn.
        QCOMPARE(edges.pixel(0, 10), qRgb(0, 0, 0));
        QCOMPARE(edges.pixel(1, 10), qRgb(255, 255, 255));
        QCOMPARE(edges.pixel(28, 10), qRgb(255, 255, 255));
        QCOMPARE(edges.pixel(29, 10), qRgb(0, 0, 0));
    }

    void weakEdgesBelowLowCannotLightANeighbour()
    {
        // A step of 25 has gradient 76: above high 58, below low 100.
        const QImage shown = detectEdges(step(25), 20, 58);
        QCOMPARE(rowsWithGrey(shown), QList<int>({ 10 }));
        // Below 255 the drawn grey is the magnitude itself: rows 9 and 10 smooth to 6 and 18, so
        // row 10 gets 4 * (25 - 6) = 76.
        QCOMPARE(shown.pixel(5, 10), qRgb(76, 76, 76));
        // With low at 100, every magnitude is zeroed before the high check.
        QVERIFY(rowsWithGrey(detectEdges(step(25), 100, 58)).isEmpty());
        // 77 is one above the largest magnitude, so no neighbourhood reaches high.
        QVERIFY(rowsWithGrey(detectEdges(step(25), 20, 77)).isEmpty());
    }

    void smoothingDividesByTheWeightsUsed()
    {
        QImage dot = uniform(3, 3, qRgb(0, 0, 0));
        dot.setPixel(1, 1, qRgb(255, 255, 255));
        const QImage smooth = smoothGrey(dot);
        QCOMPARE(smooth.pixel(1, 1), qRgb(63, 63, 63)); // 4 * 255 / 16
        QCOMPARE(smooth.pixel(1, 0), qRgb(42, 42, 42)); // 2 * 255 / 12
        QCOMPARE(smooth.pixel(0, 0), qRgb(28, 28, 28)); // 255 / 9
        QCOMPARE(smooth.pixel(2, 2), qRgb(28, 28, 28));

        // Two pixels wide: every pixel is on the border.
        QImage narrow = uniform(2, 3, qRgb(0, 0, 0));
        narrow.setPixel(0, 1, qRgb(255, 255, 255));
        // The white pixel carries 2 of the 12 weights used at (1, 1), giving 510 / 12 = 42, and 1
        // of the 9 at the corner (1, 0), giving 28.
        QCOMPARE(smoothGrey(narrow).pixel(1, 1), qRgb(42, 42, 42));
        QCOMPARE(smoothGrey(narrow).pixel(1, 0), qRgb(28, 28, 28));
    }

    void alphaDarkensBeforeSmoothing()
    {
        const QImage clear
            = smoothGrey(uniform(5, 5, qRgba(255, 255, 255, 0), QImage::Format_ARGB32));
        // Grey is scaled by alpha / 255 first, so a fully transparent white becomes black.
        QCOMPARE(clear.pixel(2, 2), qRgb(0, 0, 0));
        const QImage half
            = smoothGrey(uniform(5, 5, qRgba(255, 255, 255, 128), QImage::Format_ARGB32));
        // 255 * 128 / 255 = 128, and a uniform input keeps that grey on the border too.
        QCOMPARE(half.pixel(2, 2), qRgb(128, 128, 128));
        QCOMPARE(half.pixel(0, 0), qRgb(128, 128, 128));
        // The darkened grey is truncated before it is smoothed: 100 * 100 / 255 = 39.2.
        const QImage partial
            = smoothGrey(uniform(5, 5, qRgba(100, 100, 100, 100), QImage::Format_ARGB32));
        QCOMPARE(partial.pixel(2, 2), qRgb(39, 39, 39));
        // Premultiplied storage reads the same colours.
        const QImage premultiplied
            = smoothGrey(uniform(5, 5, qRgba(255, 255, 255, 128), QImage::Format_ARGB32)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // Premultiplied input still yields an opaque grey of 128.
        QCOMPARE(qAlpha(premultiplied.pixel(2, 2)), 255);
        QCOMPARE(qRed(premultiplied.pixel(2, 2)), 128);
    }

    void smoothGreyKeepsSizeAndFormat()
    {
        using F = QImage::Format;
        // Indexed colours cannot hold the grey levels: those become 32-bit RGB.
        for (const auto& [format, expected] : { std::pair { F::Format_RGB32, F::Format_RGB32 },
                 { F::Format_ARGB32, F::Format_ARGB32 }, { F::Format_RGB888, F::Format_RGB888 },
                 { F::Format_Grayscale8, F::Format_Grayscale8 },
                 { F::Format_Indexed8, F::Format_RGB32 } }) {
            // Each format's result must equal, pixel for pixel, the smoothing of the same source
            // as ARGB32.
            const QImage source = photoLike(9, 7, 2).convertToFormat(format);
            const QImage smooth = smoothGrey(source);
            QCOMPARE(smooth.format(), expected);
            QCOMPARE(smooth.size(), source.size());
            const QImage reference = smoothGrey(source.convertToFormat(QImage::Format_ARGB32));
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x)
                    QCOMPARE(smooth.pixel(x, y), reference.pixel(x, y));
        }
    }

    void fastAtan2FollowsTheAngle()
    {
        // Every tenth of a degree, for short and long gradients.
        for (int step = -1800; step < 1800; ++step)
            for (const double length : { 1.0, 700.0 }) {
                // 3600 angles a tenth of a degree apart; a takes the sine and b the cosine,
                // matching atan2(y, x).
                const double t = step * 3.141592653589793 / 1800;
                const float a = float(length * std::sin(t)), b = float(length * std::cos(t));
                const float angle = fastAtan2(a, b);
                // remainder wraps the difference into -pi..pi, so -pi against pi counts as no
                // error. Results must lie in -pi..pi with a little float slack and within 0.075
                // radians.
                const double error = std::remainder(angle - std::atan2(a, b), 6.283185307179586);
                if (!(angle > -3.1416f && angle <= 3.1416f) || std::fabs(error) >= 0.075)
                    QFAIL(qPrintable(QString("fastAtan2(%1, %2) = %3").arg(a).arg(b).arg(angle)));
            }
    }

    void directionBucketsAgreeWithTheArctangent()
    {
        QList<SimdLevel> levels = { SimdLevel::Sse2 };
        if (bestSimdLevel() == SimdLevel::Avx2)
            levels << SimdLevel::Avx2;
        // One entry per gy from -maxGradient to maxGradient at index gy + maxGradient, stored as
        // int16 like the kernel's inputs.
        std::vector<int16_t> gxs(2 * maxGradient + 1), gys(gxs.size()), buckets(gxs.size());
        for (const SimdLevel level : levels) {
            setSimdLevel(level);
            for (int gx = -maxGradient; gx <= maxGradient; ++gx) {
                // A whole row at once runs the vector lanes, one pixel the last-lane path.
                std::fill(gxs.begin(), gxs.end(), int16_t(gx));
                std::iota(gys.begin(), gys.end(), int16_t(-maxGradient));
                featureKernels().directionBuckets(
                    gxs.data(), gys.data(), int(gxs.size()), buckets.data());
                for (int gy = -maxGradient; gy <= maxGradient; ++gy) {
                    const int exact = edgeDirectionBucketExact(gx, gy);
                    // The scalar edgeDirectionBucket is checked too, against the same exact
                    // bucket.
                    if (buckets[gy + maxGradient] != exact || edgeDirectionBucket(gx, gy) != exact)
                        QFAIL(qPrintable(QString("direction of %1, %2 at level %3")
                                             .arg(gx)
                                             .arg(gy)
                                             .arg(int(level))));
                }
            }
        }
        // Leaves the default level set for the slots that follow.
        setSimdLevel(bestSimdLevel());
    }

    void fastAtan2ExactValues()
    {
        // The float nearest pi / 2, and below it the float nearest pi.
        QCOMPARE(fastAtan2(1, 0), 1.5707963705062866f);
        QCOMPARE(fastAtan2(-1, 0), -1.5707963705062866f);
        QCOMPARE(fastAtan2(0, -1), 3.1415927410125732f);
        // (0, 0) has no angle; it is pinned to the same value as (1, 0).
        QCOMPARE(fastAtan2(0, 0), 1.5707963705062866f);
    }
};

QTEST_GUILESS_MAIN(TestEdgeDetector)
#include "tst_edgedetector.moc"
