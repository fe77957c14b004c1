#include "recognition/card/cardlinereader.h"
#include "recognition/card/confusionrules.h"
#include "recognition/card/recognisertables.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace veldra;

namespace {

// Letters drawn as bars on a shape canvas (paper 200, ink 0), the way the
// reader scales a character's ink box to rows 4 to 43.
struct Shape
{
    CardImage image { 48, 48, CardImage::greyPixel(200) };

    Shape& bar(int x0, int y0, int x1, int y1, int grey = 0)
    {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                image.setPixel(x, y, CardImage::greyPixel(grey));
        return *this;
    }
};

int cls(const char* label)
{
    return RecogniserTables().indexOf(label);
}

QString read(const Shape& shape, const char* vote, uint32_t groups = ConfusionRules::allGroups)
{
    const int result = ConfusionRules(shape.image).apply(cls(vote), groups);
    return QString::fromStdString(RecogniserTables().labels()[size_t(result)]);
}

// A stem with its cross-bar at the height of the small letters.
Shape stemWithBar()
{
    return Shape().bar(18, 4, 22, 43).bar(12, 15, 30, 18);
}

Shape f()
{
    return stemWithBar().bar(18, 4, 32, 7);
}

Shape t()
{
    return stemWithBar().bar(18, 40, 28, 43);
}

Shape one()
{
    return Shape().bar(20, 4, 24, 43).bar(12, 4, 19, 10);
}

// A round letter open on the right between the rows; the rest of the right
// half is ink.
Shape openRound(int openTop, int openBottom)
{
    return Shape().bar(8, 6, 13, 41).bar(8, 6, 38, openTop - 1).bar(8, openBottom + 1, 38, 41);
}

Shape ring()
{
    return Shape().bar(8, 12, 13, 35).bar(12, 6, 34, 11).bar(12, 36, 34, 41).bar(33, 12, 38, 35);
}

// A bowl closed on the right above a stem that goes on down alone.
Shape p()
{
    return Shape().bar(8, 6, 12, 43).bar(8, 6, 36, 10).bar(32, 6, 36, 26).bar(8, 22, 36, 26);
}

// The shape canvas the reader cuts for a letter set between others in a
// font; empty when the letter does not come out as one piece.
CardImage renderedShape(QChar letter, const QString& family, bool bold, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    const QString text = QStringLiteral("Hx %1 xH").arg(letter);
    const int margin = pixelSize;
    QImage image(QFontMetrics(font).horizontalAdvance(text) + 2 * margin,
        2 * pixelSize + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::black);
        painter.setFont(font);
        painter.drawText(margin, margin + pixelSize * 13 / 10, text);
    }
    CardImage line = CardImage::fromQImage(image);
    line.convertToGrey();
    const CardRect box = line.inkBox();
    CardLineReader reader;
    reader.setMarkersEnabled(false);
    std::vector<CardGlyph> glyphs = reader.read(line, box);
    if (glyphs.size() != 5)
        return CardImage();
    return glyphs[2].shape;
}

} // namespace

Q_DECLARE_METATYPE(Shape)

class TestConfusionRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Votes the shape overrules, whatever the vote said.
    void lookAlikes_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<QString>("vote");
        QTest::addColumn<QString>("expected");
        // The f bends right at its top, the t at its foot.
        QTest::newRow("f voted f") << f() << "f"
                                   << "f";
        QTest::newRow("f voted t") << f() << "t"
                                   << "f";
        QTest::newRow("t voted f") << t() << "f"
                                   << "t";
        QTest::newRow("t voted r") << t() << "r"
                                   << "t";
        // Blur widens the end of a stem by a pixel: no foot.
        QTest::newRow("f with a spread stem end") << f().bar(23, 41, 23, 43) << "t"
                                                  << "f";
        // An arch no longer than the foot does not make an f.
        QTest::newRow("t with a short tip") << t().bar(23, 4, 25, 6) << "f"
                                            << "t";
        // Two letters cut as one box.
        const Shape fPart = Shape().bar(8, 4, 11, 43).bar(8, 4, 19, 6).bar(4, 15, 16, 17);
        const Shape tPart = Shape().bar(8, 4, 11, 43).bar(4, 15, 16, 17).bar(8, 41, 15, 43);
        auto withT
            = [](Shape s) { return s.bar(27, 8, 30, 43).bar(23, 15, 36, 17).bar(27, 41, 35, 43); };
        const Shape r = Shape().bar(6, 16, 9, 43).bar(6, 16, 16, 19);
        auto tallT
            = [](Shape s) { return s.bar(26, 4, 29, 43).bar(21, 16, 35, 18).bar(26, 40, 34, 43); };
        auto tallF
            = [](Shape s) { return s.bar(26, 4, 29, 43).bar(26, 4, 38, 6).bar(21, 16, 35, 18); };
        QTest::newRow("ft voted tt") << withT(fPart) << "tt"
                                     << "ft";
        QTest::newRow("tt voted ft") << withT(tPart) << "ft"
                                     << "tt";
        QTest::newRow("tt voted tt") << withT(tPart) << "tt"
                                     << "tt";
        QTest::newRow("rf voted rt") << tallF(r) << "rt"
                                     << "rf";
        QTest::newRow("rt voted rf") << tallT(r) << "rf"
                                     << "rt";
        QTest::newRow("rt voted rt") << tallT(r) << "rt"
                                     << "rt";
        // The n test comes first: a letter reaching the top at the left.
        QTest::newRow("n voted rt")
            << Shape().bar(6, 4, 9, 43).bar(6, 4, 30, 8).bar(27, 4, 30, 43) << "rt"
            << "n";
        // Where a round letter opens on the right: around the middle (c), below
        // a filled eye (e), nowhere (o).
        QTest::newRow("c") << openRound(12, 35) << "o"
                           << "c";
        QTest::newRow("bold c") << openRound(18, 30) << "c"
                                << "c";
        QTest::newRow("e with a filled eye") << openRound(25, 35) << "c"
                                             << "e";
        QTest::newRow("e read as o") << openRound(25, 35) << "o"
                                     << "e";
        // The sum of the opening's top and bottom rows decides: 51 and up.
        QTest::newRow("just below the middle") << openRound(20, 31) << "c"
                                               << "e";
        QTest::newRow("at the middle") << openRound(19, 31) << "c"
                                       << "c";
        QTest::newRow("o") << ring() << "c"
                           << "o";
        QTest::newRow("p") << p() << "o"
                           << "p";
        // A stem that reaches out right at the bottom is no p's (the bar
        // across the middle makes it a G).
        QTest::newRow("stem with a foot") << p().bar(8, 40, 30, 43) << "o"
                                          << "G";
    }
    void lookAlikes()
    {
        QFETCH(Shape, shape);
        QFETCH(QString, vote);
        QFETCH(QString, expected);
        QCOMPARE(read(shape, vote.toLatin1().constData()), expected);
    }

    // A one has a flag to the left; a t's bar reaches out on both sides.
    void oneOrT()
    {
        QCOMPARE(read(one(), "1"), QStringLiteral("1"));
        QCOMPARE(read(one().bar(14, 40, 30, 43), "1"), QStringLiteral("1"));
        QCOMPARE(read(t(), "1"), QStringLiteral("t"));
        // A bar in the lower half is a base, not a cross-bar.
        QCOMPARE(read(Shape().bar(20, 4, 24, 43).bar(12, 24, 32, 26), "1"), QStringLiteral("1"));
        // Only where the look-alike rules run.
        QCOMPARE(read(t(), "1", 0), QStringLiteral("1"));
    }

    // A stem voted l, I, T or 7: a bar at the top is a T's; a stem that
    // rises above its bar is a t's.
    void stemOrT()
    {
        QCOMPARE(read(t(), "l"), QStringLiteral("t"));
        QCOMPARE(read(t(), "I"), QStringLiteral("t"));
        QCOMPARE(read(f(), "l"), QStringLiteral("f"));
        const Shape capitalT = Shape().bar(18, 4, 22, 43).bar(8, 4, 32, 8);
        QCOMPARE(read(capitalT, "T"), QStringLiteral("T"));
        QCOMPARE(read(capitalT, "l"), QStringLiteral("T"));
        // Four rows of stem above the bar are not yet a t's.
        QCOMPARE(read(Shape().bar(18, 4, 22, 43).bar(8, 7, 32, 10), "T"), QStringLiteral("T"));
        // A blurred l bulges by a pixel; a bar reaches out two.
        QCOMPARE(read(Shape().bar(21, 4, 25, 43).bar(20, 17, 26, 21), "l"), QStringLiteral("l"));
        QCOMPARE(read(Shape().bar(21, 4, 25, 43).bar(19, 17, 27, 21), "l"), QStringLiteral("t"));
    }

    // A blurred i: dot, a lighter neck, and the stem, all one piece of ink.
    void dottedStem_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<bool>("dotted");
        const auto i = [](int neckTop, int neckBottom, int neckGrey) {
            return Shape().bar(20, 4, 25, 43).bar(20, neckTop, 25, neckBottom, neckGrey);
        };
        QTest::newRow("joined dot") << i(9, 12, 90) << true;
        QTest::newRow("separate dot") << i(9, 12, 200) << true;
        // The dot takes eight rows at most.
        QTest::newRow("tallest dot") << i(12, 15, 90) << true;
        QTest::newRow("dot too tall") << i(13, 16, 90) << false;
        QTest::newRow("plain stem") << Shape().bar(20, 4, 25, 43) << false;
        QTest::newRow("faintest neck") << i(9, 12, 35) << true;
        QTest::newRow("neck too faint") << i(9, 12, 34) << false;
        // Blur lightening a stem for a row is no neck.
        QTest::newRow("one light row") << i(12, 12, 90) << false;
        QTest::newRow("neck below the top third") << i(19, 22, 90) << false;
        QTest::newRow("light stem") << i(9, 12, 200).bar(20, 13, 25, 43, 130) << false;
        QTest::newRow("light dot") << i(9, 12, 200).bar(20, 4, 25, 8, 130) << false;
    }

    void dottedStem()
    {
        QFETCH(Shape, shape);
        QFETCH(bool, dotted);
        QCOMPARE(ConfusionRules(shape.image).dottedStem(), dotted);
    }

    // On a family set's reading only the rules for every type run: an o
    // open on the right becomes c or e; other votes stay.
    void familyRules()
    {
        const uint32_t family = ConfusionRules::familyGroups;
        QCOMPARE(read(openRound(12, 35), "o", family), QStringLiteral("c"));
        QCOMPARE(read(openRound(25, 35), "0", family), QStringLiteral("e"));
        QCOMPARE(read(ring(), "o", family), QStringLiteral("o"));
        QCOMPARE(read(p(), "o", family), QStringLiteral("p"));
        QCOMPARE(read(openRound(12, 35), "G", family), QStringLiteral("G"));
        QCOMPARE(read(f(), "t", family), QStringLiteral("f"));
        QCOMPARE(read(t(), "f", family), QStringLiteral("f"));
        QCOMPARE(read(t(), "t", family), QStringLiteral("t"));
        QCOMPARE(read(t(), "1", family), QStringLiteral("1"));
        QCOMPARE(read(openRound(12, 35), "o", 0), QStringLiteral("o"));
        const Shape h = Shape().bar(8, 4, 12, 43).bar(8, 20, 34, 24).bar(30, 20, 34, 43);
        QCOMPARE(read(h, "b", family), QStringLiteral("h"));
        QCOMPARE(read(Shape(h).bar(8, 39, 34, 43), "b", family), QStringLiteral("b"));
        // A serif at the foot of the h's leg: the vote stands.
        QCOMPARE(read(Shape(h).bar(20, 40, 38, 43), "h", family), QStringLiteral("h"));
    }

    // E and F have a middle arm; a serif r's foot reaches as far right,
    // but only at the bottom.
    void rOrE()
    {
        const Shape r
            = Shape().bar(14, 4, 18, 43).bar(18, 4, 32, 9).bar(8, 4, 14, 7).bar(8, 40, 30, 43);
        QCOMPARE(read(r, "r"), QStringLiteral("r"));
        const Shape capitalF = Shape().bar(10, 4, 14, 43).bar(10, 4, 36, 8).bar(10, 20, 32, 24);
        QCOMPARE(read(capitalF, "r"), QStringLiteral("F"));
        QCOMPARE(read(Shape(capitalF).bar(10, 39, 36, 43), "r"), QStringLiteral("E"));
    }

    // An fi stands on two stems with paper between their feet; a round
    // letter voted fi (the class once held a second Ø) closes its bowl
    // there.
    void fiOrRound()
    {
        const uint32_t family = ConfusionRules::familyGroups;
        // The f's stem, its arch over to the i and its cross-bar, the i's
        // stem from the height of the small letters.
        const Shape fi
            = Shape().bar(8, 4, 12, 43).bar(8, 4, 30, 7).bar(4, 15, 34, 18).bar(30, 15, 34, 43);
        QCOMPARE(read(fi, "fi"), QStringLiteral("fi"));
        QCOMPARE(read(fi, "fi", family), QStringLiteral("fi"));
        // Serifs at both feet, the i's reaching in to the middle.
        const Shape serifFi = Shape(fi).bar(4, 40, 18, 43).bar(24, 40, 38, 43);
        QCOMPARE(read(serifFi, "fi"), QStringLiteral("fi"));
        QCOMPARE(read(serifFi, "fi", family), QStringLiteral("fi"));
        // Feet that meet: one piece of ink at the bottom, read as the bowl.
        QCOMPARE(read(Shape(fi).bar(8, 40, 34, 43), "fi", family), QString::fromStdString("\xD8"));
        QCOMPARE(read(ring(), "fi", family), QString::fromStdString("\xD8"));
        // The sans-serif set's own rules tell the round letters apart.
        QCOMPARE(read(ring(), "fi"), QStringLiteral("o"));
        QCOMPARE(read(ring(), "fi", 0), QStringLiteral("fi"));
        // Other votes are left alone.
        QCOMPARE(read(fi, "h", family), QStringLiteral("h"));
    }

    // On a family set's reading an F round a counter is a P, a c round an
    // eye in its upper half an e.
    void countersInFamilyRules()
    {
        const uint32_t family = ConfusionRules::familyGroups;
        const Shape capitalF = Shape().bar(10, 4, 14, 43).bar(10, 4, 36, 8).bar(10, 20, 32, 24);
        QCOMPARE(read(capitalF, "F", family), QStringLiteral("F"));
        // A serif F's beak reaching down the right side encloses nothing.
        QCOMPARE(read(Shape(capitalF).bar(33, 4, 36, 16), "F", family), QStringLiteral("F"));
        const Shape capitalP = Shape(capitalF).bar(32, 4, 36, 24);
        QCOMPARE(read(capitalP, "F", family), QStringLiteral("P"));
        // Only the family rule: the sans-serif set's own test stands.
        QCOMPARE(read(capitalP, "F", 0), QStringLiteral("F"));
        const Shape eye = Shape()
                              .bar(8, 6, 13, 41)
                              .bar(8, 6, 38, 10)
                              .bar(34, 6, 38, 24)
                              .bar(8, 21, 38, 24)
                              .bar(8, 37, 38, 41);
        QCOMPARE(read(eye, "c", family), QStringLiteral("e"));
        QCOMPARE(read(openRound(12, 35), "c", family), QStringLiteral("c"));
        // Paper enclosed low down is no eye (a c whose blur closed it).
        QCOMPARE(read(ring(), "c", family), QStringLiteral("c"));
        QCOMPARE(ConfusionRules(Shape().image).counterPixels(4, 43), 0);
        QCOMPARE(ConfusionRules(ring().image).counterPixels(4, 43), 19 * 24);
        QCOMPARE(ConfusionRules(ring().image).counterPixels(12, 13), 2 * 19);
    }

    // The counter rules on the letters as the reader cuts them from the
    // fonts of every family set, regular and bold, small to large.
    void countersHoldInEveryFont()
    {
        const QStringList installed = QFontDatabase::families();
        const RecogniserTables tables;
        int checked = 0;
        for (const char* name : { "DejaVu Serif", "Liberation Serif", "FreeSerif", "Tinos",
                 "Linux Libertine O", "DejaVu Sans", "Liberation Sans", "FreeSans", "Roboto",
                 "Open Sans", "Lato", "Carlito", "Roboto Condensed", "DejaVu Sans Condensed",
                 "DejaVu Serif Condensed", "DejaVu Sans Mono", "Liberation Mono", "FreeMono" }) {
            const QString family = QString::fromLatin1(name);
            if (!installed.contains(family))
                continue;
            for (bool bold : { false, true })
                for (int size : { 16, 22, 34, 52 })
                    for (const char letter : { 'P', 'F', 'e', 'c', 'C' }) {
                        const CardImage shape
                            = renderedShape(QLatin1Char(letter), family, bold, size);
                        if (shape.isEmpty())
                            continue;
                        const char* vote = letter == 'P' || letter == 'F' ? "F" : "c";
                        const int result
                            = ConfusionRules(shape).apply(cls(vote), ConfusionRules::familyGroups);
                        const char read = tables.labels()[size_t(result)][0];
                        const char expected = letter == 'C' ? 'c' : letter;
                        const QByteArray where
                            = QStringLiteral("%1%2 %3 px: %4 read %5")
                                  .arg(family, bold ? QStringLiteral(" bold") : QString())
                                  .arg(size)
                                  .arg(QChar::fromLatin1(letter))
                                  .arg(QChar::fromLatin1(read))
                                  .toLatin1();
                        // Libertine's bold P leaves its bowl open: the vote
                        // stands.
                        if (letter == 'P' && bold && family.startsWith(QLatin1String("Linux")))
                            QVERIFY2(read == 'F' || read == 'P', where.constData());
                        else
                            QVERIFY2(read == expected, where.constData());
                        ++checked;
                    }
        }
        if (checked == 0)
            QSKIP("none of the fonts is installed");
    }

    // The R's leg reaches out below its bowl; a P's foot stays by its stem.
    void pOrR()
    {
        const Shape p
            = Shape().bar(12, 4, 16, 43).bar(12, 4, 35, 8).bar(31, 4, 35, 24).bar(12, 20, 35, 24);
        QCOMPARE(read(p, "R"), QStringLiteral("P"));
        // A serif foot on both sides of the stem reaching past the middle.
        QCOMPARE(read(Shape(p).bar(6, 40, 26, 43), "R"), QStringLiteral("P"));
        QCOMPARE(read(Shape(p).bar(28, 25, 33, 43), "P"), QStringLiteral("R"));
    }
};

QTEST_MAIN(TestConfusionRules)
#include "tst_confusionrules.moc"
