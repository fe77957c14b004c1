// Every feature value bit for bit against the plain implementation of the rules.
#include "features/edgedetector.h"
#include "features/featurevector.h"
#include "features/simdlevel.h"
#include "indexing/imageloader.h"
#include "referencefeatures.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace veldra;

namespace {

// Exact equality, except that two NaNs also match, since NaN never equals itself; a NaN feature
// from the implementation passes only when the reference also gives NaN.
bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Pictures of one kind in any size; the seed varies the content.
QImage generated(const QString& kind, int w, int h, quint32 seed)
{
    // A fixed seed makes every generated image identical on each run, so a failing row can be
    // reproduced.
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 r = random.generate();
            QRgb p;
            if (kind == QLatin1String("noise")) {
                // All 32 random bits become the pixel, with the alpha byte forced to opaque.
                p = r | 0xff000000;
            } else if (kind == QLatin1String("grey noise")) {
                // The low byte of the random number goes into all three channels, giving greys
                // from 0 to 255.
                p = qRgb(r & 0xff, r & 0xff, r & 0xff);
            } else if (kind == QLatin1String("flat")) {
                // The colour depends on the seed only, not on position; seed 2, for example, fills
                // the image with (74, 182, 26).
                p = qRgb(seed * 37 & 0xff, seed * 91 & 0xff, seed * 13 & 0xff);
            } else if (kind == QLatin1String("gradient")) {
                // The max with 1 keeps each divisor positive for one-pixel widths or heights; with
                // w = 1 the red channel is 0 in every pixel.
                p = qRgb(x * 255 / std::max(w - 1, 1), y * 255 / std::max(h - 1, 1),
                    (x + y) * 127 / std::max(w + h - 2, 1));
            } else if (kind == QLatin1String("blocks")) {
                // Blocks with soft noise: edges in every direction and strength.
                const int base = ((x / 7 + y / 5) % 3) * 70 + (x * 255) / w / 3;
                // Noise from -20 to 19, which the clamps below keep within 0 to 255.
                const int noise = int(r % 40) - 20;
                p = qRgb(std::clamp(base + noise, 0, 255), std::clamp(base / 2 + noise, 0, 255),
                    std::clamp(255 - base + noise, 0, 255));
            } else if (kind == QLatin1String("hues")) {
                // Saturated colours of every hue, for the temperature.
                p = QColor::fromHsv(int(r % 360), 128 + int(r >> 9) % 128, 64 + int(r >> 17) % 192)
                        .rgb();
            } else { // "alpha": noise with every opacity
                // The random value is used whole, so the alpha byte takes values anywhere from 0
                // to 255.
                p = r;
            }
            line[x] = p;
        }
    }
    // Every kind but "alpha" is converted to RGB32, so only the alpha images carry transparency.
    return kind == QLatin1String("alpha") ? image : image.convertToFormat(QImage::Format_RGB32);
}

// Builds the data rows for the generated-image test: every kind at every size, a run of widths,
// and conversions to other pixel formats.
void addGeneratedRows()
{
    QTest::addColumn<QImage>("image");
    const QList<QSize> sizes = { QSize(1, 1), QSize(2, 1), QSize(1, 2), QSize(2, 2), QSize(3, 3),
        QSize(5, 4), QSize(7, 3), QSize(3, 9), QSize(15, 15), QSize(16, 16), QSize(17, 5),
        QSize(31, 2), QSize(33, 7), QSize(63, 9), QSize(64, 64), QSize(65, 33), QSize(129, 67),
        QSize(401, 299) };
    const QStringList kinds
        = { "noise", "grey noise", "flat", "gradient", "blocks", "hues", "alpha" };
    // The seed rises by one per row, so no two rows share their random content.
    quint32 seed = 1;
    for (const QString& kind : kinds)
        for (const QSize size : sizes) {
            const QString name = QString("%1 %2x%3").arg(kind).arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name)) << generated(kind, size.width(), size.height(), seed++);
        }
    // Widths around every vector length, so that each tail path runs.
    for (int w = 3; w <= 70; ++w)
        QTest::newRow(qPrintable(QString("blocks %1x6").arg(w))) << generated("blocks", w, 6, w);
    // Stored formats other than 32-bit.
    const QImage blocks = generated("blocks", 97, 41, 99);
    const QImage alpha = generated("alpha", 97, 41, 98);
    // The premultiplied row starts from the alpha image, so its stored colour channels are scaled
    // by opacity.
    QTest::newRow("premultiplied") << alpha.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("grayscale8") << blocks.convertToFormat(QImage::Format_Grayscale8);
    QTest::newRow("rgb888") << blocks.convertToFormat(QImage::Format_RGB888);
    QTest::newRow("indexed8") << blocks.convertToFormat(QImage::Format_Indexed8);
    QTest::newRow("mono") << blocks.convertToFormat(QImage::Format_Mono);
    QTest::newRow("rgba64") << alpha.convertToFormat(QImage::Format_RGBA64);
    // Fully transparent yet with non-zero colour channels, so the handling of colour under zero
    // alpha is compared too.
    QImage clear(20, 20, QImage::Format_ARGB32);
    clear.fill(qRgba(200, 10, 10, 0));
    QTest::newRow("alpha zero") << clear;
}

// The shipped photographs, and scikit-image's sample data where installed.
QStringList photoFiles()
{
    QStringList files;
    // Searched recursively for JPEG and PNG files below the directory the macro names.
    QDirIterator it(QStringLiteral(LUMERAX_SAMPLES_DIR), { "*.jpg", "*.png" }, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    for (const char* name : { "rocket.jpg", "hubble_deep_field.jpg", "retina.jpg" }) {
        const QString path
            = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/") + QLatin1String(name);
        // The extra pictures are added only where they exist, so their absence never fails the
        // test.
        if (QFileInfo::exists(path))
            files << path;
    }
    // Sorting gives the data rows a stable order whatever order the directory listing returns.
    files.sort();
    return files;
}

// Each vector instruction set this processor has, forced in turn.
QList<SimdLevel> availableLevels()
{
    // SSE2 is always compared; AVX2 is added only when the processor's best level is AVX2.
    QList<SimdLevel> levels = { SimdLevel::Sse2 };
    if (bestSimdLevel() == SimdLevel::Avx2)
        levels << SimdLevel::Avx2;
    return levels;
}

void compareAtLevel(const QImage& image)
{
    // The name is not a file here; the features come from the image alone.
    const FeatureVector features(QStringLiteral("unused"), image);
    QCOMPARE(features.width, image.width());
    QCOMPARE(features.height, image.height());

    const double rgn = test::referenceEdgeDensity(image);
    if (!same(features.rgn, rgn))
        QFAIL(qPrintable(
            QString("noise %1, expected %2").arg(features.rgn, 0, 'g', 17).arg(rgn, 0, 'g', 17)));
    const double temperature = test::referenceTemperature(image);
    if (!same(features.temperature, temperature))
        QFAIL(qPrintable(QString("temperature %1, expected %2")
                             .arg(features.temperature, 0, 'g', 17)
                             .arg(temperature, 0, 'g', 17)));
    QCOMPARE(test::weightMap(features.colorWeights), test::referenceColorWeights(image));
    // Every pair once, with a positive weight.
    QCOMPARE(test::weightMap(features.colorWeights).size(), features.colorWeights.size());

    // Thresholds 20 and 58 are passed identically to the detector and to the reference.
    const QImage edges = detectEdges(image, 20, 58);
    QCOMPARE(edges, test::referenceEdges(image, 20, 58));
    // Counts pixels of the detected edge image whose red channel exceeds 50; countEdgePixels with
    // the same thresholds must reach that count without being handed the image.
    qint64 strong = 0;
    for (int y = 0; y < edges.height(); ++y)
        for (int x = 0; x < edges.width(); ++x)
            strong += qRed(edges.pixel(x, y)) > 50;
    QCOMPARE(countEdgePixels(image, 20, 58, 50), strong);
}

void compareWithReference(const QImage& image)
{
    // Each level is forced in turn and the whole comparison repeated, so every vector path is
    // checked against the same reference values.
    for (const SimdLevel level : availableLevels()) {
        setSimdLevel(level);
        QCOMPARE(simdLevel(), level);
        compareAtLevel(image);
        // A failing QCOMPARE or QFAIL returns only from compareAtLevel, so the failure is checked
        // here to stop at the failing level and name it.
        if (QTest::currentTestFailed()) {
            qWarning("at SIMD level %d", int(level));
            break;
        }
    }
    // Restores the default level so later tests do not run on a forced one.
    setSimdLevel(bestSimdLevel());
}

} // namespace

class TestFeatureReference : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Checks that a level can be forced and that asking for AVX2 never leaves a level the
    // processor lacks.
    void forcedLevels()
    {
        setSimdLevel(SimdLevel::Sse2);
        QCOMPARE(simdLevel(), SimdLevel::Sse2);
        // A level the processor lacks falls back to the best one it has.
        setSimdLevel(SimdLevel::Avx2);
        // On a processor with AVX2 the best level is AVX2 itself, so this holds on either kind of
        // machine.
        QCOMPARE(simdLevel(), bestSimdLevel());
        setSimdLevel(bestSimdLevel());
    }

    void generatedImages_data() { addGeneratedRows(); }

    void generatedImages()
    {
        QFETCH(QImage, image);
        compareWithReference(image);
    }

    void photographs_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList files = photoFiles();
        // Fewer than nine files fails the test, so an empty or misplaced sample directory cannot
        // pass with no rows.
        QVERIFY(files.size() >= 9);
        for (const QString& file : files)
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
    }

    void photographs()
    {
        QFETCH(QString, path);
        const QImage image = loadImage(path);
        QVERIFY(!image.isNull());
        compareWithReference(image);
        // Of the file itself only its size is read.
        const FeatureVector features(path, image);
        QCOMPARE(features.width, image.width());
        QCOMPARE(features.bytes, int(QFileInfo(path).size()));
    }
};

QTEST_GUILESS_MAIN(TestFeatureReference)
#include "tst_featurereference.moc"
