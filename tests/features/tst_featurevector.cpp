/*
 * Checks FeatureVector's colour weights, colour temperature, hue and colour kernels, partly with
 * hand-worked numbers and partly against QColor over every 24-bit colour. Colour weights are read
 * through weightMap and compared per bin key, a three-digit number of per-channel levels, using
 * the squared level distance between keys. The kernel tests force each available SIMD level in
 * turn and restore the best level through a scope guard, so a test that fails partway still leaves
 * the default level for later tests. Empty images and missing files must give zero sizes, no
 * weights and NaN features.
 */
#include "features/colorbins.h"
#include "features/featurekernels.h"
#include "features/featurevector.h"
#include "features/simdlevel.h"
#include "indexing/imageloader.h"

#include <QColor>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace veldra;

namespace {

QImage filled(int w, int h, QRgb color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Turns the weight pairs into a map keyed by bin; a repeated key would keep only its last weight.
QMap<int, int> weightMap(const QVector<QPair<int, int>>& weights)
{
    QMap<int, int> map;
    for (const auto& [key, weight] : weights)
        map.insert(key, weight);
    return map;
}

// The key holds the red level in the hundreds, green in the tens and blue in the units; the result
// is the squared distance between the two level triples, so keys 210 and 0 give 4 + 1 + 0 = 5.
int levelDistance(int a, int b)
{
    const int dr = a / 100 - b / 100, dg = a / 10 % 10 - b / 10 % 10, db = a % 10 - b % 10;
    return dr * dr + dg * dg + db * db;
}

} // namespace

class TestFeatureVector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void singleColourSpreadsToItsNeighbours_data()
    {
        QTest::addColumn<QRgb>("color");
        QTest::newRow("red") << qRgb(255, 0, 0);
        QTest::newRow("black") << qRgb(0, 0, 0);
        QTest::newRow("mid grey") << qRgb(128, 128, 128);
        QTest::newRow("olive") << qRgb(100, 150, 20);
    }

    void singleColourSpreadsToItsNeighbours()
    {
        QFETCH(QRgb, color);
        // 600 pixels of one colour, so that colour's own bin holds 100 percent.
        const QImage image = filled(30, 20, color);
        const FeatureVector features("unused.png", image);
        const int key = colorBinKey(color);
        const QMap<int, int> weights = weightMap(features.colorWeights);
        // The expected weight falls with squared distance d2 as 100 * (6 - d2) / 6, truncated: 83
        // at 1, 66 at 2, 16 at 5, and nothing from 6 on.
        const int expected[6] = { 100, 83, 66, 50, 33, 16 };
        for (int bin : colorBinKeys()) {
            const int d2 = levelDistance(bin, key);
            QCOMPARE(weights.value(bin, 0), d2 < 6 ? expected[d2] : 0);
        }
        // A single flat colour has no edges, so both rgn and rcn are zero.
        QCOMPARE(features.rgn, 0.0);
        QCOMPARE(features.rcn, 0);
    }

    void sixPercentAddsNothingAtDistanceFive()
    {
        // 94 black pixels and 6 of a bin at squared level distance 5.
        QImage image = filled(10, 10, qRgb(0, 0, 0));
        for (int x = 0; x < 6; ++x)
            image.setPixel(x, 0, qRgb(100, 50, 0)); // key 210
        const QMap<int, int> weights = weightMap(FeatureVector::computeColorWeights(image));
        // The black bin keeps exactly its own 94, so the 6 percent at distance 5 adds nothing to
        // it.
        QCOMPARE(weights.value(0), 94);
        QCOMPARE(weights.value(210), 6 + 15); // its own 6, and 94 / 6 truncated
    }

    void colourBelowOnePercentLeavesNoTrace()
    {
        // 1000 pixels of which 9 are white, 0.9 percent, while the 991 black ones give 99 percent.
        QImage image = filled(100, 10, qRgb(0, 0, 0));
        for (int x = 0; x < 9; ++x)
            image.setPixel(x, 5, qRgb(255, 255, 255));
        const QMap<int, int> weights = weightMap(FeatureVector::computeColorWeights(image));
        QCOMPARE(weights.value(0), 99);
        QVERIFY(!weights.contains(555));
        QCOMPARE(weights.value(1), 82); // 99 * 5 / 6 truncated
    }

    void temperature_data()
    {
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<double>("temperature");
        // Each expected value is the hue term scaled by 2.2222222222: red, hue 0, gives 45 and
        // cyan, hue 180, gives -45, while grey has no hue and gives -10.
        QTest::newRow("red") << qRgb(255, 0, 0) << 45 * 2.2222222222;
        QTest::newRow("cyan") << qRgb(0, 255, 255) << -45 * 2.2222222222;
        QTest::newRow("green") << qRgb(0, 255, 0) << 0.0;
        QTest::newRow("grey") << qRgb(77, 77, 77) << -10 * 2.2222222222;
        // 8-bit channels: (255, 0, 128) has hue 329 and (0, 128, 255) hue 209.
        QTest::newRow("hue 329") << qRgb(255, 0, 128) << 14 * 2.2222222222;
        QTest::newRow("hue 150") << QColor::fromHsv(150, 255, 255).rgb() << -15 * 2.2222222222;
        QTest::newRow("hue 209") << qRgb(0, 128, 255) << -16 * 2.2222222222;
        QTest::newRow("hue 300") << QColor::fromHsv(300, 255, 255).rgb() << 0.0;
    }

    void temperature()
    {
        QFETCH(QRgb, color);
        QFETCH(double, temperature);
        // A uniform 7 by 3 image makes the mean equal to the term of its one colour.
        QCOMPARE(FeatureVector::colorTemperature(filled(7, 3, color)), temperature);
    }

    void temperatureIsTheMeanOverPixels()
    {
        QImage image = filled(4, 1, qRgb(255, 0, 0));
        // The grey pixel has no hue and gives -10, against 45 for each red one.
        image.setPixel(0, 0, qRgb(9, 9, 9));
        // (45 + 45 + 45 - 10) / 4
        QCOMPARE(FeatureVector::colorTemperature(image), 125 / 4.0 * 2.2222222222);
    }

    void hueAgreesWithQColorForEveryColour_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("sse2") << int(SimdLevel::Sse2);
        if (bestSimdLevel() == SimdLevel::Avx2)
            QTest::newRow("avx2") << int(SimdLevel::Avx2);
    }

    void hueAgreesWithQColorForEveryColour()
    {
        QFETCH(int, level);
        // Forces the level under test; the guard restores the best level even when QFAIL leaves
        // the function early.
        setSimdLevel(SimdLevel(level));
        const auto restore = qScopeGuard([] { setSimdLevel(bestSimdLevel()); });
        // Room for every green and blue value of one red value, plus three extra pixels.
        std::vector<QRgb> row(256 * 256 + 3);
        std::vector<int> hues(row.size());
        for (int r = 0; r < 256; ++r) {
            for (int g = 0; g < 256; ++g)
                for (int b = 0; b < 256; ++b)
                    row[g * 256 + b] = qRgba(r, g, b, (g + b) & 0xff);
            // An odd count also takes the path for the last few pixels.
            row[65536] = row[65537] = row[65538] = qRgb(r, 7, 200);
            hsvHues(row.data(), qsizetype(row.size()), hues.data());
            for (size_t i = 0; i < row.size(); ++i) {
                const QColor color = QColor::fromRgb(row[i]);
                // QColor gives -1 for greys, and both the batch and the single-pixel function must
                // agree with it there too.
                const int expected = color.hue();
                if (hues[i] != expected
                    || hsvHue(color.red(), color.green(), color.blue()) != expected)
                    QFAIL(qPrintable(QString("hue of %1 %2 %3")
                                         .arg(color.red())
                                         .arg(color.green())
                                         .arg(color.blue())));
            }
        }
    }

    // The colour kernel's bin and temperature term of every colour, on both levels.
    void colourKernelCoversEveryColour_data() { hueAgreesWithQColorForEveryColour_data(); }

    void colourKernelCoversEveryColour()
    {
        QFETCH(int, level);
        setSimdLevel(SimdLevel(level));
        const auto restore = qScopeGuard([] { setSimdLevel(bestSimdLevel()); });
        // Expected temperature term: -10 without a hue, +45 at hue 0 falling to 0 at 45 and 315,
        // and -45 at hue 180 rising to 0 at 135 and 225; hue 150, for example, gives -15.
        const auto term = [](int hue) {
            if (hue < 0)
                return -10;
            return std::max(0, 45 - std::min(hue, 360 - hue))
                + std::min(0, std::abs(hue - 180) - 45);
        };
        std::vector<QRgb> row(256 * 256 + 3);
        std::vector<int32_t> bins(row.size());
        std::vector<int16_t> grey(row.size());
        for (int r = 0; r < 256; ++r) {
            for (int g = 0; g < 256; ++g)
                for (int b = 0; b < 256; ++b)
                    row[g * 256 + b] = qRgba(r, g, b, (g * 7) & 0xff);
            row[65536] = row[65537] = row[65538] = qRgb(r, 250, 3);
            const int64_t sum
                = featureKernels().colourRow(row.data(), int(row.size()), bins.data(), grey.data());
            int64_t expected = 0;
            for (size_t i = 0; i < row.size(); ++i) {
                const QColor color = QColor::fromRgb(row[i]);
                const int key = colorBinKey(row[i]);
                // The bin index writes the key's three decimal digits as octal digits, so key 210
                // becomes 2 * 64 + 1 * 8 + 0 = 136.
                QCOMPARE(bins[i], key / 100 * 64 + key / 10 % 10 * 8 + key % 10);
                QCOMPARE(
                    grey[i], (11 * qRed(row[i]) + 16 * qGreen(row[i]) + 5 * qBlue(row[i])) >> 5);
                expected += term(color.hue());
            }
            QCOMPARE(sum, expected);
        }
    }

    void emptyImageHasNoFeatures()
    {
        // A null image, with no pixels at all.
        const QImage none;
        const FeatureVector empty("none.png", none);
        QCOMPARE(empty.width, 0);
        QVERIFY(empty.colorWeights.isEmpty());
        QVERIFY(std::isnan(empty.rgn));
        QVERIFY(std::isnan(empty.temperature));
    }

    void missingFileHasNoSize()
    {
        QTemporaryDir dir;
        // The temporary directory is new and empty, so this path cannot exist.
        const QString absent = dir.filePath("missing.jpg");
        // loadImage yields an image of width 0 here, and the constructor keeps the name while
        // reporting 0 bytes.
        const FeatureVector missing(absent, loadImage(absent));
        QCOMPARE(missing.fileName, absent);
        QCOMPARE(missing.bytes, 0);
        QCOMPARE(missing.width, 0);
    }
};

QTEST_GUILESS_MAIN(TestFeatureVector)
#include "tst_featurevector.moc"
