#include "cardtestimages.h"
#include "recognition/card/cardlinereader.h"

#include <QFont>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QTest>

using namespace veldra;

namespace {

// One line of text, grey ink on grey paper, as the reader gets it from a card.
CardImage line(const QString& text, int pixelSize, int ink = 0, int paper = 255,
    int letterSpacing = 0, const QString& family = QStringLiteral("DejaVu Sans"))
{
    const QImage image = test::textLineImage(text, pixelSize, ink, paper, letterSpacing, family);
    CardImage card = CardImage::fromQImage(image);
    card.convertToGrey();
    return card;
}

// Box blur of the given radius, the border left as it is.
CardImage blurred(const CardImage& card, int radius)
{
    const QImage image = card.toQImage();
    QImage out = image;
    const int n = (2 * radius + 1) * (2 * radius + 1);
    for (int y = radius; y + radius < image.height(); ++y)
        for (int x = radius; x + radius < image.width(); ++x) {
            int sum = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx)
                    sum += qRed(image.pixel(x + dx, y + dy));
            out.setPixel(x, y, qRgb(sum / n, sum / n, sum / n));
        }
    CardImage result = CardImage::fromQImage(out);
    result.convertToGrey();
    return result;
}

std::vector<CardGlyph> read(CardLineReader& reader, const CardImage& image)
{
    return reader.read(image, { 0, image.height() / 5, image.width() - 1, image.height() * 4 / 5 });
}

// A letter for every piece: 'x' for a character, else the marker it is.
QString kinds(const std::vector<CardGlyph>& glyphs)
{
    const QMap<QPair<int, int>, QChar> markers { { { 1, 1 }, ' ' }, { { 2, 1 }, '.' },
        { { 3, 1 }, ',' }, { { 3, 2 }, '\'' } };
    QString result;
    for (const CardGlyph& g : glyphs)
        result += markers.value({ g.image.width(), g.image.height() }, 'x');
    return result;
}

} // namespace

class TestCardLineReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void piecesAndMarkers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pieces");
        QTest::newRow("two words") << QString("Tel Fax") << QString("xxx xxx");
        QTest::newRow("full stop") << QString("Dr. Weber") << QString("xx. xxxxx");
        QTest::newRow("comma") << QString("Kiel, Bonn") << QString("xxxx, xxxx");
        QTest::newRow("apostrophe") << QString("Rudi's") << QString("xxxx'x");
        QTest::newRow("dotted letters") << QString("jiji") << QString("xxxx");
        QTest::newRow("umlauts") << QString("Öl äöü") << QString("xx xxx");
        QTest::newRow("colon") << QString("Tel: 1") << QString("xxx. x");
        QTest::newRow("address") << QString("anna@web.de") << QString("xxxxxxxx.xx");
        QTest::newRow("postcode") << QString("10115 Berlin") << QString("xxxxx xxxxxx");
    }
    void piecesAndMarkers()
    {
        QFETCH(QString, text);
        QFETCH(QString, pieces);
        CardLineReader reader;
        QCOMPARE(kinds(read(reader, line(text, 48))), pieces);
        // Serif type cuts into the same pieces: its serifs are no
        // characters of their own.
        QEXPECT_FAIL("comma", "the dot of a serif i after a K is cut as an apostrophe", Continue);
        QCOMPARE(
            kinds(read(reader, line(text, 48, 0, 255, 0, QStringLiteral("DejaVu Serif")))), pieces);
    }

    // Small type photographed out of focus: each letter is still one piece.
    void smallBlurredLine()
    {
        CardLineReader reader;
        const CardImage card = blurred(line(QStringLiteral("Kiel 10115"), 20, 40, 235), 1);
        QCOMPARE(kinds(read(reader, card)), QString("xxxx xxxxx"));
    }

    // Heavier blur at a smaller size: the halos of neighbouring letters
    // merge at the threshold the histogram gives; a darker one, part of the
    // way towards the ink, separates them again.
    void inkBiasSeparatesBlurredLetters()
    {
        const CardImage card = blurred(line(QStringLiteral("Kiel 10115"), 18, 40, 235), 2);
        CardLineReader reader;
        const QString plain = kinds(read(reader, card));
        QVERIFY(reader.enlarged());
        const int threshold = reader.threshold();
        reader.setInkBias(0.55);
        const QString biased = kinds(read(reader, card));
        QVERIFY(reader.threshold() < threshold);
        // The postcode's touching digits come apart; the word stays merged
        // in part, which the reader's choice of the better reading absorbs.
        QVERIFY2(biased.endsWith(QLatin1String(" xxxxx")), qPrintable(biased));
        QVERIFY2(plain.size() < biased.size(), qPrintable(plain));
    }

    // Type of a normal size under a blur several pixels wide: the halo fills
    // the valley between ink and paper, and a threshold taken from it
    // breaks thin strokes. Every letter stays whole, and the mild blur of a
    // sharp photo keeps the line's own threshold.
    void stronglyBlurredLineKeepsItsLetters_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("serif") << QStringLiteral("DejaVu Serif");
        QTest::newRow("sans") << QStringLiteral("DejaVu Sans");
    }
    void stronglyBlurredLineKeepsItsLetters()
    {
        QFETCH(QString, family);
        const CardImage sharp = line(QStringLiteral("Schillerstr 62"), 48, 30, 240, 14, family);
        CardLineReader reader;
        // Word gaps aside: one piece a letter.
        auto letters = [&reader](const CardImage& image) {
            return kinds(read(reader, image)).remove(QLatin1Char(' '));
        };
        const QString expected = letters(sharp);
        QCOMPARE(expected, QString(13, QLatin1Char('x')));
        const int sharpThreshold = reader.threshold();
        QVERIFY(!reader.enlarged());
        QVERIFY(!LineSharpener::stronglyBlurred(reader.blur()));

        // A blur over three pixels is mild.
        read(reader, blurred(sharp, 1));
        QVERIFY(LineSharpener::blurred(reader.blur()));
        QVERIFY(!LineSharpener::stronglyBlurred(reader.blur()));

        const CardImage soft = blurred(sharp, 3);
        QCOMPARE(letters(soft), expected);
        QVERIFY(!reader.enlarged());
        QVERIFY(LineSharpener::stronglyBlurred(reader.blur()));
        QVERIFY(reader.threshold() > sharpThreshold);
    }

    // The inner dot of a dotted zero belongs to the zero: no full stop.
    void dottedZeroIsOneCharacter()
    {
        QImage image(200, 96, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(48);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(24, 72, QStringLiteral("00"));
        const int advance = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
        painter.setBrush(Qt::black);
        for (int i = 0; i < 2; ++i)
            painter.drawEllipse(QPointF(24 + advance * (i + 0.5), 72 - 17.5), 3, 3);
        painter.end();
        CardImage card = CardImage::fromQImage(image);
        card.convertToGrey();
        CardLineReader reader;
        QCOMPARE(kinds(read(reader, card)), QString("xx"));
    }

    // A serif g whose link broke: its upper bowl, as large and as tall as a
    // small letter, is no accent over the lower loop but half the letter.
    void brokenGKeepsItsBowl()
    {
        QImage image(200, 96, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(48);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const int baseline = 62;
        painter.drawText(10, baseline, QStringLiteral("Ha"));
        painter.setPen(QPen(Qt::black, 4));
        painter.setBrush(Qt::NoBrush);
        // Bowl from 25 rows above the baseline down to it, loop from two
        // rows below it: a gap of two paper rows between them.
        painter.drawEllipse(QPointF(110, baseline - 13), 9, 10);
        painter.drawEllipse(QPointF(110, baseline + 10), 12, 6);
        painter.end();
        CardImage card = CardImage::fromQImage(image);
        card.convertToGrey();
        CardLineReader reader;
        const std::vector<CardGlyph> glyphs = read(reader, card);
        QCOMPARE(kinds(glyphs), QString("xxx"));
        const CardGlyph& g = glyphs[2];
        QCOMPARE(int(g.mark), 0);
        // Bowl, gap and loop: 43 rows; the loop alone has 17.
        QVERIFY2(g.box.height() >= 40, qPrintable(QString::number(g.box.height())));
    }

    void accentsAreMarks()
    {
        CardLineReader reader;
        const std::vector<CardGlyph> glyphs = read(reader, line(QStringLiteral("äiHé:"), 48));
        QCOMPARE(int(glyphs.size()), 5);
        QCOMPARE(int(glyphs[0].mark), int(':'));
        QCOMPARE(int(glyphs[1].mark), int('.'));
        QCOMPARE(int(glyphs[2].mark), 0);
        QCOMPARE(int(glyphs[3].mark), 0xB4);
        QCOMPARE(int(glyphs[4].mark), int('.'));
        QVERIFY(glyphs[4].isMarker());
    }

    void pureBlackOnPureWhite()
    {
        // Ink and paper pile up in the first and last histogram bins.
        CardLineReader reader;
        const std::vector<CardGlyph> glyphs
            = read(reader, line(QStringLiteral("Berlin 10115"), 40));
        QVERIFY2(reader.threshold() > 40 && reader.threshold() < 220,
            qPrintable(QString::number(reader.threshold())));
        QCOMPARE(kinds(glyphs), QString("xxxxxx xxxxx"));
    }

    void lightTextOnDarkGround()
    {
        CardLineReader reader;
        const std::vector<CardGlyph> glyphs
            = read(reader, line(QStringLiteral("Weber AG"), 40, 240, 30));
        QVERIFY(reader.inverted());
        QCOMPARE(kinds(glyphs).remove(QLatin1Char(' ')), QString("xxxxxxx"));
    }

    void sizeIsMeasuredFromTheLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("capitals") << "HAMBURG";
        QTest::newRow("small with ascenders") << "hamburg";
        QTest::newRow("small without ascenders") << "www.sonnen.com";
        QTest::newRow("digits") << "0171 2345";
    }
    void sizeIsMeasuredFromTheLetters()
    {
        QFETCH(QString, text);
        CardLineReader reader;
        read(reader, line(text, 60));
        // DejaVu Sans capitals are 0.73 of the pixel size high.
        const float capital = reader.capHeight();
        const float other = reader.alternativeCapHeight();
        const float expected = 0.73f * 60;
        QVERIFY2(std::abs(capital - expected) < 0.15f * expected
                || std::abs(other - expected) < 0.15f * expected,
            qPrintable(QStringLiteral("%1 / %2").arg(capital).arg(other)));
    }

    // Lines mixing capitals or digits, ascenders as short as a serif t and
    // small letters with descenders: the capital height is the capitals',
    // not a guess from the middle of the heights.
    void mixedLineTakesItsCapitalHeight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<float>("capitalShare");
        QTest::addColumn<int>("size");
        const QString serif = QStringLiteral("Liberation Serif");
        const QString sans = QStringLiteral("DejaVu Sans");
        QTest::newRow("serif postcode") << "70173 Stuttgart" << serif << 0.66f << 70;
        QTest::newRow("serif postcode small") << "70173 Stuttgart" << serif << 0.66f << 30;
        QTest::newRow("serif street") << "Tübinger Straße 12" << serif << 0.66f << 70;
        QTest::newRow("serif phone") << "Tel. 0711 234567" << serif << 0.66f << 70;
        QTest::newRow("sans postcode") << "70173 Stuttgart" << sans << 0.73f << 70;
        QTest::newRow("sans postcode small") << "70173 Stuttgart" << sans << 0.73f << 30;
    }
    void mixedLineTakesItsCapitalHeight()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(float, capitalShare);
        QFETCH(int, size);
        CardLineReader reader;
        const CardImage image = line(text, size, 0, 255, 0, family);
        // The whole image: descenders stay in.
        reader.read(image, { 0, 0, image.width() - 1, image.height() - 1 });
        const float expected = capitalShare * float(size);
        QVERIFY2(std::abs(reader.capHeight() - expected) < 0.1f * expected + 1,
            qPrintable(QStringLiteral("%1 / %2 for %3")
                           .arg(reader.capHeight())
                           .arg(reader.alternativeCapHeight())
                           .arg(expected)));
    }

    void touchingLettersAreCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("spacing");
        QTest::newRow("letters") << "wwwW" << -6;
        QTest::newRow("digits of a postcode") << "10115" << -5;
    }
    void touchingLettersAreCut()
    {
        QFETCH(QString, text);
        QFETCH(int, spacing);
        CardLineReader reader;
        const std::vector<CardGlyph> glyphs = read(reader, line(text, 48, 0, 255, spacing));
        QCOMPARE(kinds(glyphs), QString(text.size(), QLatin1Char('x')));
    }

    // Two letters run together narrower than the reader cuts by itself: a
    // piece may be cut at one of its thin columns into two characters side
    // by side, or joined with its neighbours; a single narrow letter offers
    // no cut.
    void piecesAreCutAndJoinedOnRequest()
    {
        CardLineReader reader;
        const std::vector<CardGlyph> glyphs
            = read(reader, line(QStringLiteral("ab"), 48, 0, 255, -9));
        QCOMPARE(kinds(glyphs), QString("x"));
        QCOMPARE(reader.pieceCount(), 1);
        const CardRect pair = glyphs.front().box;
        QCOMPARE(reader.pieceBox(0), pair);
        const float capital = reader.capHeight();
        const std::vector<int> cuts = reader.cutColumns(0, capital, 2);
        QVERIFY(!cuts.empty());
        QVERIFY(cuts.size() <= 2);
        const int at = cuts.front();
        QVERIFY(at > pair.left + pair.width() / 4);
        QVERIFY(at < pair.right - pair.width() / 4);
        const std::vector<CardGlyph> halves
            = reader.glyphs({ { 0, 0, pair.left, at - 1 }, { 0, 0, at, pair.right } }, capital);
        QCOMPARE(kinds(halves), QString("xx"));
        QCOMPARE(halves[0].box.left, pair.left);
        QCOMPARE(halves[1].box.right, pair.right);
        QVERIFY(halves[0].box.right < at);
        QVERIFY(halves[1].box.left >= at);
        for (const CardGlyph& half : halves)
            QCOMPARE(half.image.width(), CardLineReader::canvasSide);
        // The whole piece as a span is the reader's own glyph; columns that
        // miss the piece leave it whole rather than empty.
        const CardGlyph whole = reader.glyphOf({ 0, 0, pair.left, pair.right }, capital);
        QCOMPARE(whole.image.toQImage(), glyphs.front().image.toQImage());
        QCOMPARE(reader.glyphOf({ 0, 0, pair.right + 10, pair.right + 20 }, capital).box, pair);
        QCOMPARE(reader.glyphOf({ 0, 0, pair.right, pair.left }, capital).box, pair);

        // Pieces joined: the character spans both, with the dot of the i.
        const std::vector<CardGlyph> two = read(reader, line(QStringLiteral("ri"), 48));
        QCOMPARE(kinds(two), QString("xx"));
        const CardGlyph joined = reader.glyphOf(
            { 0, 1, reader.pieceBox(0).left, reader.pieceBox(1).right }, reader.capHeight());
        QCOMPARE(joined.box.left, two[0].box.left);
        QCOMPARE(joined.box.right, two[1].box.right);
        QCOMPARE(joined.mark, two[1].mark);
        QVERIFY(joined.mark != 0);

        const std::vector<CardGlyph> single = read(reader, line(QStringLiteral("l"), 48));
        QCOMPARE(kinds(single), QString("x"));
        QVERIFY(reader.cutColumns(0, reader.capHeight(), 2).empty());
    }

    void lowLinesHaveNoCharacters()
    {
        CardLineReader reader;
        const CardImage low = line(QStringLiteral("Kiel"), 8);
        QVERIFY(low.height() < 18);
        QVERIFY(reader.readLine(low, 0, low.height() - 1).empty());
        QVERIFY(reader.readLine(CardImage(5, 40, 0xFFFFFFFFu), 0, 39).empty());
    }

    void canvasesHaveTheCharacterOnGrey115()
    {
        CardLineReader reader;
        const std::vector<CardGlyph> glyphs = read(reader, line(QStringLiteral("Ho"), 48));
        QCOMPARE(int(glyphs.size()), 2);
        for (const CardGlyph& g : glyphs) {
            QCOMPARE(g.image.pixel(0, 0), CardLineReader::canvasBackground);
            int dark = 0;
            for (int x = 0; x < 48; ++x)
                for (int y = 0; y < 48; ++y)
                    dark += g.image.grey(x, y) < 60;
            QVERIFY(dark > 30);
        }
        // The small o sits lower than the capital H's top.
        QVERIFY(glyphs[1].top < 0.85f && glyphs[0].top > 0.9f);
    }
};

QTEST_MAIN(TestCardLineReader)
#include "tst_cardlinereader.moc"
