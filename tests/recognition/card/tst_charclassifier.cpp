/*
 * Tests the card character classifier and its helpers: template voting over the reference vector,
 * tie-breaking, distance bands, both SIMD widths, wide vote sums, short templates, integral-image
 * window means, template file loading, the P-to-R confusion rule and the accent composition table.
 * The namespace helpers build a flat 48 x 48 grey canvas and whole-canvas templates that match
 * chosen references, so each test can predict every vote. Tests that force a SIMD level put back
 * bestSimdLevel() when they finish, so later tests run at the usual level.
 */
#include "cardtestimages.h"

#include "features/simdlevel.h"
#include "recognition/card/charclassifier.h"
#include "recognition/card/confusionrules.h"
#include "recognition/card/recognisertables.h"
#include "recognition/card/templatestore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace veldra;
using namespace veldra::test;

namespace {

// Length of each template's value vector and the classifier's reference count; every feature built
// below fills all of it.
constexpr int references = RecogniserTables::referenceCount;

// The default grey of 115 is the window mean that the distance-band rows are measured from.
CardImage canvas(int grey = 115)
{
    return CardImage(48, 48, CardImage::greyPixel(grey));
}

// Both corners are inclusive: fill(image, 10, 10, 19, 19) paints a 10 x 10 square.
void fill(CardImage& image, int x0, int y0, int x1, int y1, int grey = 0)
{
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            image.setPixel(x, y, CardImage::greyPixel(grey));
}

// A feature over the whole canvas; references far from value vote against.
CharTemplate feature(std::initializer_list<int> matching, int value)
{
    CharTemplate t;
    t.x = 0;
    t.y = 0;
    // With x and y at 0, a side of 47 spans pixels 0 to 47, the whole canvas.
    t.side = 47;
    // Non-matching references get the opposite extreme from value; for 115 they get 255, a
    // distance of 140, which lands in the -5 band.
    t.values.assign(references, uint16_t(value > 128 ? 0 : 255));
    for (int k : matching)
        t.values[size_t(k)] = uint16_t(value);
    // A full count makes every reference vote; shortTemplatesVoteOnlyWhereTheyHaveValues lowers
    // it.
    t.count = references;
    return t;
}

} // namespace

class TestCharClassifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fallbacks()
    {
        // 25 is the tolerance the band rows confirm (a distance of 25 already gives 0). The rows
        // also show classes repeating in blocks of 79 references: reference 79 * 2 gives class 0
        // and 79 * 6 + 78 gives class 78.
        CharClassifier classifier(25, 79, references);
        // Without templates, or on an empty image, every character is a dash.
        QCOMPARE(classifier.vote(canvas(), {}), 54);
        // An all-black canvas without templates also falls back to class 54.
        QCOMPARE(classifier.classifyCharacter(canvas(0), canvas(0), {}), 54);
        QCOMPARE(RecogniserTables().labels()[54], std::string("-"));
        // An empty image gives the dash even with a matching template.
        QCOMPARE(classifier.vote(CardImage(), { feature({ 3 }, 115) }), 54);
        // No reference above zero: unknown, never the first class (an a).
        QCOMPARE(classifier.vote(canvas(), { feature({}, 115) }), 54);
        QCOMPARE(classifier.classifyCharacter(canvas(), canvas(), { feature({}, 115) }), 54);
        // One positive vote is enough to win.
        QCOMPARE(classifier.vote(canvas(), { feature({ 79 * 2 }, 115) }), 0);
    }

    void tiesGoToTheLowerReference_data()
    {
        QTest::addColumn<QList<int>>("matching");
        QTest::addColumn<int>("cls");
        QTest::newRow("12 before 30") << QList<int> { 30, 12 } << 12;
        // Both references get two votes; 79 + 40 = 119 is lower than 79 * 3 + 2 = 239, so class 40
        // wins over class 2.
        QTest::newRow("second prototype block") << QList<int> { 79 + 40, 79 * 3 + 2 } << 40;
        QTest::newRow("single") << QList<int> { 79 * 6 + 78 } << 78;
    }
    void tiesGoToTheLowerReference()
    {
        QFETCH(QList<int>, matching);
        QFETCH(int, cls);
        CharTemplate t = feature({}, 115);
        for (int k : matching)
            t.values[size_t(k)] = 115;
        CharClassifier classifier(25, 79, references);
        // Passing the template twice gives each matching reference two +1 votes, so the tie is
        // between totals of 2.
        QCOMPARE(classifier.vote(canvas(), { t, t }), cls);
        QCOMPARE(classifier.votes()[size_t(matching.first())], 2);
    }

    void votesFollowTheDistanceBands_data()
    {
        QTest::addColumn<int>("reference");
        QTest::addColumn<int>("vote");
        // The canvas mean is 115.
        QTest::newRow("inside") << 115 + 24 << 1;
        QTest::newRow("at the tolerance") << 115 + 25 << 0;
        QTest::newRow("at 50") << 115 - 50 << 0;
        QTest::newRow("past 50") << 115 - 51 << -2;
        QTest::newRow("at 100") << 115 + 100 << -2;
        QTest::newRow("past 100") << 115 + 101 << -5;
    }
    void votesFollowTheDistanceBands()
    {
        QFETCH(int, reference);
        QFETCH(int, vote);
        // Every vector width, and references in the full vectors as well as
        // in the last, partly filled one.
        for (const SimdLevel level : { SimdLevel::Sse2, SimdLevel::Avx2 }) {
            setSimdLevel(level);
            // With 16-bit values, 0, 7, 15 and 16 sit on both sides of the 8-lane and 16-lane
            // boundaries, and the last index falls in the partly filled final vector.
            for (const int k : { 0, 7, 15, 16, 545, references - 1 }) {
                CharTemplate t = feature({}, 115);
                t.values[size_t(k)] = uint16_t(reference);
                CharClassifier classifier(25, 79, references);
                classifier.vote(canvas(), { t });
                QCOMPARE(classifier.votes()[size_t(k)], vote);
                // The neighbour keeps the default 255, 140 away from 115, so it gets -5.
                QCOMPARE(classifier.votes()[size_t(k == 0 ? 1 : k - 1)], -5);
            }
        }
        setSimdLevel(bestSimdLevel());
    }

    void votesOfManyFeaturesAddUp()
    {
        // More features than a 16-bit running sum of -5 per feature holds.
        CharTemplate t = feature({ 3 }, 115);
        // A distance of 60 falls in the -2 band: 7000 features give -14000.
        t.values[9] = 115 + 60;
        const std::vector<CharTemplate> templates(7000, t);
        for (const SimdLevel level : { SimdLevel::Sse2, SimdLevel::Avx2 }) {
            setSimdLevel(level);
            CharClassifier classifier(25, 79, references);
            QCOMPARE(classifier.vote(canvas(), templates), 3);
            QCOMPARE(classifier.votes()[3], 7000);
            QCOMPARE(classifier.votes()[9], -14000);
            // 7000 * -5 = -35000 is below -32768, so the total only matches if votes are summed
            // wider than 16 bits.
            QCOMPARE(classifier.votes()[references - 1], -35000);
        }
        setSimdLevel(bestSimdLevel());
    }

    void shortTemplatesVoteOnlyWhereTheyHaveValues()
    {
        // A feature with fewer values leaves the rest of the references
        // alone, whatever lies in memory behind its values.
        CharTemplate t = feature({ 20 }, 115);
        // Only references 0 to 20 vote: 19 gets -5 and 21 onward stay at 0.
        t.count = 21;
        CharClassifier classifier(25, 79, references);
        QCOMPARE(classifier.vote(canvas(), { t }), 20);
        QCOMPARE(classifier.votes()[19], -5);
        QCOMPARE(classifier.votes()[21], 0);
        QCOMPARE(classifier.votes()[references - 1], 0);
    }

    void windowMeans_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<int>("mean");
        QTest::newRow("dark square") << QRect(QPoint(10, 10), QPoint(19, 19)) << 0;
        // Columns 10 to 29 over rows 10 to 19: half the pixels are 0 and half 200, so the mean is
        // 100.
        QTest::newRow("half dark") << QRect(QPoint(10, 10), QPoint(29, 19)) << (0 + 200) / 2;
        QTest::newRow("origin row") << QRect(QPoint(0, 0), QPoint(3, 3)) << 200;
        QTest::newRow("single pixel") << QRect(QPoint(5, 5), QPoint(5, 5)) << 0;
        QTest::newRow("flat") << QRect(QPoint(5, 5), QPoint(9, 5)) << 0;
        // The window passes the canvas edge at 47, and mean reports -1.
        QTest::newRow("outside") << QRect(QPoint(40, 40), QPoint(49, 49)) << -1;
    }
    void windowMeans()
    {
        QFETCH(QRect, window);
        QFETCH(int, mean);
        CardImage image = canvas(200);
        fill(image, 10, 10, 19, 19);
        const CharIntegral integral(image);
        QCOMPARE(integral.mean(window.left(), window.top(), window.right(), window.bottom()), mean);
    }

    void templateFiles()
    {
        QTemporaryDir dir;
        CharTemplate t = feature({ 4 }, 90);
        t.x = 12;
        t.y = 30;
        // A negative side survives the round trip, so it is stored signed.
        t.side = -3;
        QVERIFY(TemplateStore::write(dir.filePath("a.fdb").toStdString(), t));
        // Four bytes, too short for a template record.
        QVERIFY(writeFile(dir.filePath("short.fdb"), QByteArray("\x01\x02\x03\x04", 4)));
        QVERIFY(TemplateStore::write(dir.filePath("b.fdb").toStdString(), t));
        QVERIFY(TemplateStore::write(dir.filePath("c.fdb").toStdString(), t));
        const std::list<std::string> paths { dir.filePath("a.fdb").toStdString(),
            dir.filePath("short.fdb").toStdString(), dir.filePath("b.fdb").toStdString(),
            dir.filePath("missing.fdb").toStdString(), dir.filePath("c.fdb").toStdString() };
        // Files load in list order: a loads, short is skipped, b loads, missing stops the load, so
        // c is never read and the count is 2.
        const TemplateStore store(paths);
        // The short file is skipped; loading stops at the missing one.
        QCOMPARE(int(store.templates().size()), 2);
        const CharTemplate& read = store.templates().front();
        QCOMPARE(int(read.x), 12);
        QCOMPARE(int(read.y), 30);
        QCOMPARE(int(read.side), -3);
        QCOMPARE(read.count, references);
        QCOMPARE(int(read.values[4]), 90);
        // Value 90 is not above 128, so non-matching references were written as 255.
        QCOMPARE(int(read.values[5]), 255);
    }

    void pWithALegIsR()
    {
        CardImage p = canvas(200);
        fill(p, 10, 4, 14, 43); // stem
        fill(p, 10, 4, 35, 8); // top bar
        fill(p, 31, 4, 35, 24); // bowl
        fill(p, 10, 20, 35, 24); // middle bar
        const int P = RecogniserTables().indexOf("P");
        const int R = RecogniserTables().indexOf("R");
        QCOMPARE(ConfusionRules(p).apply(P), P);
        // The leg runs from just under the bowl at row 24 down to the bottom row.
        fill(p, 28, 25, 33, 43); // leg down to row 43
        QCOMPARE(ConfusionRules(p).apply(P), R);
        QCOMPARE(ConfusionRules(p).apply(R), R);
    }

    void accentTable_data()
    {
        QTest::addColumn<uint>("base");
        QTest::addColumn<uint>("mark");
        QTest::addColumn<uint>("composed");
        // The look-alike pairs; the plain pairs are the table itself.
        QTest::newRow("a umlaut") << uint('a') << uint(':') << 0xE4u;
        QTest::newRow("0 umlaut is a small o") << uint('0') << uint(':') << 0xF6u;
        QTest::newRow("dotted l") << uint('l') << uint('.') << uint('i');
        QTest::newRow("e acute") << uint('e') << 0xB4u << 0xE9u;
        QTest::newRow("two dots") << uint('.') << uint('.') << uint(':');
        // Zero marks a base and mark with no composed character.
        QTest::newRow("no pair") << uint('k') << uint(':') << 0u;
    }
    void accentTable()
    {
        QFETCH(uint, base);
        QFETCH(uint, mark);
        QFETCH(uint, composed);
        QCOMPARE(uint(RecogniserTables().compose(char32_t(base), char32_t(mark))), composed);
    }
};

QTEST_MAIN(TestCharClassifier)
#include "tst_charclassifier.moc"
