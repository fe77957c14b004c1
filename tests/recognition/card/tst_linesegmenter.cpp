#include "cardtestimages.h"
#include "recognition/card/cardlinereader.h"
#include "recognition/card/linesegmenter.h"

#include <QPainter>
#include <QTest>

using namespace veldra;

namespace {

using Span = CardLineReader::Span;
using Reading = LineSegmenter::Reading;

constexpr int pixelSize = 40;

CardImage toCard(const QImage& image)
{
    CardImage card = CardImage::fromQImage(image);
    card.convertToGrey();
    return card;
}

// Black text on white paper, as the reader gets a line from a card.
QImage lineImage(const QString& text, int letterSpacing = 0)
{
    return test::textLineImage(text, pixelSize, 0, 255, letterSpacing);
}

void read(CardLineReader& reader, const QImage& image)
{
    reader.read(
        toCard(image), { 0, image.height() / 5, image.width() - 1, image.height() * 4 / 5 });
}

// Columns of the image with ink darker than mid grey, as runs.
QList<QPair<int, int>> inkRuns(const QImage& image)
{
    QList<QPair<int, int>> runs;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        bool ink = false;
        for (int y = 0; x < image.width() && y < image.height() && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 128;
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0) {
            runs.append({ start, x - 1 });
            start = -1;
        }
    }
    return runs;
}

// text, then two characters drawn overlap pixels closer than usual.
QImage tightPair(const QString& text, const QString& character, int overlap)
{
    QImage image = lineImage(text + character + character);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int baseline = pixelSize * 3 / 2;
    int x = pixelSize / 2;
    painter.drawText(x, baseline, text + character);
    x += metrics.horizontalAdvance(text + character) - overlap;
    painter.drawText(x, baseline, character);
    painter.end();
    return image;
}

int characters(const std::vector<CardGlyph>& glyphs)
{
    return int(std::count_if(
        glyphs.begin(), glyphs.end(), [](const CardGlyph& g) { return !g.isMarker(); }));
}

QString kinds(const std::vector<CardGlyph>& glyphs)
{
    QString result;
    for (const CardGlyph& g : glyphs) {
        if (!g.isMarker())
            result += 'x';
        else if (g.image.width() == 1)
            result += ' ';
        else if (g.image.width() == 2)
            result += '.';
        else if (g.image.height() == 1)
            result += ',';
        else
            result += '\'';
    }
    return result;
}

bool sameSpans(const std::vector<Span>& a, const std::vector<Span>& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](const Span& x, const Span& y) {
               return x.first == y.first && x.last == y.last && x.left == y.left
                   && x.right == y.right;
           });
}

std::vector<Span> ownCut(const CardLineReader& reader)
{
    std::vector<Span> spans;
    for (int i = 0; i < reader.pieceCount(); ++i)
        spans.push_back({ i, i, reader.pieceBox(i).left, reader.pieceBox(i).right });
    return spans;
}

} // namespace

class TestLineSegmenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pieces that read well stay as the reader cut them, markers and word
    // gaps included, and the spans give back the reader's own glyphs.
    void wellReadLineKeepsItsCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pieces");
        QTest::newRow("words") << QString("Tel Fax") << QString("xxx xxx");
        QTest::newRow("full stop") << QString("Dr. Weber") << QString("xx. xxxxx");
        QTest::newRow("dotted") << QString("jiji") << QString("xxxx");
    }
    void wellReadLineKeepsItsCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, pieces);
        CardLineReader reader;
        read(reader, lineImage(text));
        const float capital = reader.capHeight();
        LineSegmenter segmenter(reader, capital);
        segmenter.setThorough(true);
        const std::vector<Span> spans = segmenter.segment([](const CardGlyph&) {
            return Reading { std::string(), 0.6, false };
        });
        QVERIFY(sameSpans(spans, ownCut(reader)));
        const std::vector<CardGlyph> glyphs = reader.glyphs(spans, capital);
        const std::vector<CardGlyph> own = reader.glyphs(capital);
        QCOMPARE(kinds(glyphs), pieces);
        QCOMPARE(glyphs.size(), own.size());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            QCOMPARE(glyphs[i].box, own[i].box);
            QCOMPARE(glyphs[i].image.toQImage(), own[i].image.toQImage());
        }
    }

    // Two letters run together: the piece is cut at its waist when the
    // halves read better than the whole.
    void touchingLettersAreCutApart()
    {
        const QImage image = lineImage("Hoo", -5);
        CardLineReader reader;
        read(reader, image);
        QCOMPARE(reader.pieceCount(), 2);
        const float capital = reader.capHeight();
        const CardRect pair = reader.pieceBox(1);
        QVERIFY(pair.width() > capital);
        const std::vector<int> cuts = reader.cutColumns(1, capital, LineSegmenter::maxCuts);
        QVERIFY(!cuts.empty());
        const int middle = (pair.left + pair.right) / 2;
        QVERIFY(std::any_of(
            cuts.begin(), cuts.end(), [&](int c) { return std::abs(c - middle) <= 3; }));

        // An o is about as wide as two thirds of a capital; the pair agrees
        // little with anything.
        auto judge = [&](const CardGlyph& g) {
            const float width = float(g.box.width()) / capital;
            if (width > 0.45f && width < 0.85f)
                return Reading { "o", 0.6, false };
            if (width >= 0.85f)
                return Reading { "H", 0.1, false };
            return Reading { "l", 0.2, false };
        };
        LineSegmenter segmenter(reader, capital);
        segmenter.setThorough(true);
        const std::vector<Span> spans = segmenter.segment(judge);
        QCOMPARE(int(spans.size()), 3);
        const std::vector<CardGlyph> glyphs = reader.glyphs(spans, capital);
        QCOMPARE(kinds(glyphs), QString("xxx"));
        QVERIFY(glyphs[1].box.right < glyphs[2].box.left + 4);
        QVERIFY(std::abs(glyphs[1].box.width() - glyphs[2].box.width()) <= 0.2f * capital);
        // Both halves have the full height of an o.
        QVERIFY(glyphs[1].box.height() > 0.6f * capital);
        QVERIFY(glyphs[2].box.height() > 0.6f * capital);

        // The same pair read well as one character (a wide letter) stays.
        auto whole = [&](const CardGlyph& g) {
            return Reading { g.box.width() > capital ? "m" : "l", 0.6, false };
        };
        QCOMPARE(int(segmenter.segment(whole).size()), 2);
    }

    // A w whose thin joints the threshold lost falls into strokes that
    // pass for slashes or narrow v's; joined they are the letter.
    void brokenLetterIsJoined_data()
    {
        QTest::addColumn<QString>("stroke");
        QTest::addColumn<double>("strokeAgreement");
        QTest::newRow("slashes") << QString("\\") << 0.7;
        QTest::newRow("narrow v") << QString("v") << 0.6;
    }
    void brokenLetterIsJoined()
    {
        QFETCH(QString, stroke);
        QFETCH(double, strokeAgreement);
        QImage image = lineImage("Hw");
        const QList<QPair<int, int>> runs = inkRuns(image);
        QCOMPARE(runs.size(), 2);
        const int left = runs[1].first;
        const int right = runs[1].second;
        // Paper through the w at a third and two thirds of its width.
        QPainter painter(&image);
        for (int at : { left + (right - left) / 3, left + 2 * (right - left) / 3 })
            painter.fillRect(at - 1, 0, 3, image.height(), Qt::white);
        painter.end();

        CardLineReader reader;
        read(reader, image);
        QVERIFY(reader.pieceCount() >= 3);
        const float capital = reader.capHeight();
        auto judge = [&](const CardGlyph& g) {
            if (g.box.left < left - 2)
                return Reading { "H", 0.7, false };
            if (g.box.right - g.box.left > (right - left) * 3 / 4)
                return Reading { "w", 0.6, false };
            return Reading { stroke.toStdString(), strokeAgreement, false };
        };
        LineSegmenter segmenter(reader, capital);
        segmenter.setThorough(true);
        const std::vector<Span> spans = segmenter.segment(judge);
        QCOMPARE(int(spans.size()), 2);
        QCOMPARE(spans[1].first, 1);
        QCOMPARE(spans[1].last, reader.pieceCount() - 1);
        const std::vector<CardGlyph> glyphs = reader.glyphs(spans, capital);
        QCOMPARE(characters(glyphs), 2);
        QVERIFY(glyphs[1].box.left <= left + 1);
        QVERIFY(glyphs[1].box.right >= right - 1);

        // Not thorough (a crisp line), strokes some template agrees with
        // stay as they are.
        segmenter.setThorough(false);
        QVERIFY(sameSpans(segmenter.segment(judge), ownCut(reader)));
    }

    // However much a judge likes wide characters, no character spans a
    // word gap, and full stops and commas stand alone.
    void gapsAndMarkersStay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("markers");
        QTest::newRow("word gap") << QString("ab  cd") << QString(" ");
        QTest::newRow("full stop") << QString("Dr.  Weber") << QString(". ");
        QTest::newRow("comma") << QString("Kiel,  Bonn") << QString(", ");
    }
    void gapsAndMarkersStay()
    {
        QFETCH(QString, text);
        QFETCH(QString, markers);
        CardLineReader reader;
        // Tight letters, so that they could be joined.
        read(reader, lineImage(text, -3));
        const float capital = reader.capHeight();
        QString own = kinds(reader.glyphs(capital));
        QVERIFY(own.contains(markers));
        // Apostrophes may be the broken-off tops of letters and join them.
        own.remove('x').remove('\'');
        // Every glyph is doubtful alone and reads better the wider it is.
        auto greedy = [&](const CardGlyph& g) {
            return Reading { std::string(), std::min(1.0, g.box.width() / double(capital)) - 0.5,
                false };
        };
        LineSegmenter segmenter(reader, capital);
        segmenter.setThorough(true);
        const std::vector<CardGlyph> glyphs = reader.glyphs(segmenter.segment(greedy), capital);
        QString mended = kinds(glyphs);
        mended.remove('x').remove('\'');
        QCOMPARE(mended, own);
        // Something was joined: the judge is obeyed within the words.
        QVERIFY(characters(glyphs) < characters(reader.glyphs(capital)));
    }

    // A crisp line is mended only where no template agrees with a piece,
    // and only into letters and digits: a tight pair of digits is cut
    // when both halves are recognised as such.
    void crispLineMendsOnlyUnknownPieces_data()
    {
        QTest::addColumn<bool>("uncertain");
        QTest::addColumn<QString>("half");
        QTest::addColumn<double>("halfAgreement");
        QTest::addColumn<int>("more");
        QTest::newRow("unknown pair") << true << "0" << 0.6 << 1;
        QTest::newRow("known character") << false << "0" << 0.6 << 0;
        QTest::newRow("halves unknown") << true << "0" << -0.1 << 0;
        QTest::newRow("halves are brackets") << true << ")" << 0.8 << 0;
    }
    void crispLineMendsOnlyUnknownPieces()
    {
        QFETCH(bool, uncertain);
        QFETCH(QString, half);
        QFETCH(double, halfAgreement);
        QFETCH(int, more);
        CardLineReader reader;
        read(reader, tightPair("Kiel ", "0", 7));
        QVERIFY(!reader.sharpened());
        const float capital = reader.capHeight();
        const std::vector<CardGlyph> glyphs = reader.glyphs(capital);
        // The pair is the last and widest piece; the rest reads well.
        QVERIFY(glyphs.size() >= 4);
        const CardRect pair = glyphs.back().box;
        QVERIFY(pair.width() > capital);
        LineCharacter known;
        known.text = std::string(1, 'x');
        known.agreement = 0.6;
        std::vector<LineCharacter> readings(glyphs.size(), known);
        readings.back().text = std::string(1, 'm');
        readings.back().uncertain = uncertain;
        readings.back().agreement = uncertain ? -0.1 : 0.6;
        int judged = 0;
        auto judge = [&](const CardGlyph& g) {
            ++judged;
            if (g.box.width() < 0.8f * pair.width())
                return Reading { half.toStdString(), halfAgreement, halfAgreement <= 0 };
            return Reading { std::string(1, 'm'), -0.1, true };
        };
        const LineSegmenter segmenter(reader, capital);
        QVERIFY(!segmenter.thorough());
        bool changed = true;
        const std::vector<CardGlyph> mended = segmenter.mend(glyphs, readings, judge, &changed);
        QCOMPARE(int(mended.size()), int(glyphs.size()) + more);
        QCOMPARE(changed, more > 0);
        // A line where everything is known costs no classification.
        if (!uncertain)
            QCOMPARE(judged, 0);
        if (more) {
            const CardGlyph& right = mended.back();
            const CardGlyph& left = mended[mended.size() - 2];
            QCOMPARE(left.box.left, pair.left);
            QCOMPARE(right.box.right, pair.right);
            QVERIFY(left.box.right < right.box.left);
        }
    }

    void nominalWidths()
    {
        QCOMPARE(LineSegmenter::nominalWidth("?"), 0.0f);
        QCOMPARE(LineSegmenter::nominalWidth(""), 0.0f);
        QVERIFY(LineSegmenter::nominalWidth("m") > LineSegmenter::nominalWidth("n"));
        QVERIFY(LineSegmenter::nominalWidth("n") > LineSegmenter::nominalWidth("i"));
        QVERIFY(LineSegmenter::nominalWidth("W") > LineSegmenter::nominalWidth("w"));
        // A pair read as one character overlaps a little.
        QVERIFY(LineSegmenter::nominalWidth("rt")
            < LineSegmenter::nominalWidth("r") + LineSegmenter::nominalWidth("t"));
        QVERIFY(LineSegmenter::oddSymbol("\\"));
        QVERIFY(!LineSegmenter::oddSymbol("/"));
        QVERIFY(!LineSegmenter::oddSymbol("w"));
    }
};

QTEST_MAIN(TestLineSegmenter)
#include "tst_linesegmenter.moc"
