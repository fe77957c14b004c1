#include "cardtestimages.h"
#include "recognition/card/cardlinereader.h"
#include "recognition/card/linesharpener.h"

#include <QImage>
#include <QTest>

#include <numeric>

using namespace veldra;

namespace {

struct Grey
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    int at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Grey render(const QString& text, int pixelSize, int ink = 40, int paper = 235)
{
    const QImage image = test::textLineImage(text, pixelSize, ink, paper);
    Grey grey { image.width(), image.height(), {} };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            grey.pixels.push_back(uint8_t(qRed(image.pixel(x, y))));
    return grey;
}

// Mean over a box of 2 r + 1 pixels along the rows (and the columns), the
// border pixels repeated: a shake, or three of them a defocus.
Grey boxBlur(const Grey& in, int r, bool columnsToo)
{
    Grey out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            int sum = 0;
            for (int k = -r; k <= r; ++k)
                sum += in.at(std::clamp(x + k, 0, in.width - 1), y);
            out.pixels[size_t(y) * size_t(in.width) + size_t(x)] = uint8_t(sum / (2 * r + 1));
        }
    if (!columnsToo)
        return out;
    const Grey rows = out;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            int sum = 0;
            for (int k = -r; k <= r; ++k)
                sum += rows.at(x, std::clamp(y + k, 0, in.height - 1));
            out.pixels[size_t(y) * size_t(in.width) + size_t(x)] = uint8_t(sum / (2 * r + 1));
        }
    return out;
}

Grey defocus(const Grey& in, int r)
{
    return boxBlur(boxBlur(boxBlur(in, r, true), r, true), r, true);
}

CardImage toCard(const Grey& grey)
{
    CardImage card(grey.width, grey.height, 0xFFFFFFFFu);
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            card.setPixel(x, y, CardImage::greyPixel(grey.at(x, y)));
    return card;
}

int characters(const std::vector<CardGlyph>& glyphs)
{
    return int(std::count_if(
        glyphs.begin(), glyphs.end(), [](const CardGlyph& g) { return !g.isMarker(); }));
}

} // namespace

class TestLineSharpener : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Sharp type, defocused type and type shaken sideways are told apart by
    // the widths of their edges.
    void blurIsMeasuredOnTheEdges()
    {
        const Grey sharp = render(QStringLiteral("Hauptstraße 34"), 22);
        const LineBlur clean = LineSharpener::estimate(sharp.pixels, sharp.width, sharp.height);
        QVERIFY2(clean.horizontal <= LineSharpener::sharpWidth,
            qPrintable(QString::number(clean.horizontal)));
        QVERIFY(clean.vertical <= LineSharpener::sharpWidth);
        QVERIFY(!LineSharpener::blurred(clean));

        const Grey soft = defocus(sharp, 2);
        const LineBlur defocused = LineSharpener::estimate(soft.pixels, soft.width, soft.height);
        QVERIFY(LineSharpener::blurred(defocused));
        QVERIFY(defocused.horizontal > LineSharpener::sharpWidth);
        QVERIFY(defocused.vertical > LineSharpener::sharpWidth);
        QCOMPARE(defocused.motionLength, 0.0);
        QVERIFY(LineSharpener::verticalKernel(defocused).size() > 1);

        const Grey shaken = boxBlur(sharp, 3, false);
        const LineBlur shake = LineSharpener::estimate(shaken.pixels, shaken.width, shaken.height);
        QVERIFY(LineSharpener::blurred(shake));
        QVERIFY(shake.horizontal > 1.3 * shake.vertical);
        QVERIFY2(
            std::abs(shake.motionLength - 7) <= 1, qPrintable(QString::number(shake.motionLength)));
        QCOMPARE(LineSharpener::verticalKernel(shake).size(), size_t(1));
    }

    // Kernels are odd, symmetric and keep the ink: they sum to one.
    void kernelsKeepTheInk_data()
    {
        QTest::addColumn<double>("horizontal");
        QTest::addColumn<double>("vertical");
        QTest::addColumn<double>("motion");
        QTest::newRow("sharp") << 1.2 << 1.3 << 0.0;
        QTest::newRow("defocus") << 5.0 << 6.0 << 0.0;
        QTest::newRow("shake of 7") << 6.0 << 1.6 << 7.0;
        QTest::newRow("shake of 6") << 5.0 << 1.6 << 6.0;
        QTest::newRow("shake of 5.4") << 4.5 << 1.6 << 5.4;
        QTest::newRow("just blurred") << 2.3 << 2.3 << 0.0;
        QTest::newRow("defocus, bars wider") << 4.5 << 7.5 << 0.0;
    }
    void kernelsKeepTheInk()
    {
        QFETCH(double, horizontal);
        QFETCH(double, vertical);
        QFETCH(double, motion);
        LineBlur blur;
        blur.horizontal = horizontal;
        blur.vertical = vertical;
        blur.motionLength = motion;
        blur.horizontalEdges = blur.verticalEdges = 100;
        for (const std::vector<float>& k :
            { LineSharpener::horizontalKernel(blur), LineSharpener::verticalKernel(blur) }) {
            QCOMPARE(k.size() % 2, size_t(1));
            QVERIFY(std::abs(std::accumulate(k.begin(), k.end(), 0.0) - 1.0) < 1e-4);
            for (size_t i = 0; i < k.size(); ++i)
                QCOMPARE(k[i], k[k.size() - 1 - i]);
        }
        if (motion > 0)
            QVERIFY(LineSharpener::horizontalKernel(blur).size() >= size_t(motion));
        // A defocus blurs alike in both directions, by the narrower width
        // (curves and bars widen the other).
        if (horizontal <= 1.3 * vertical) {
            QCOMPARE(LineSharpener::horizontalKernel(blur), LineSharpener::verticalKernel(blur));
            LineBlur narrower = blur;
            narrower.horizontal = narrower.vertical = std::min(horizontal, vertical);
            QCOMPARE(LineSharpener::verticalKernel(blur), LineSharpener::verticalKernel(narrower));
        }
    }

    // Two stems three pixels apart, shaken by seven: the gap between them
    // is filled in, and comes back after sharpening.
    void sharpeningReopensAGap()
    {
        Grey bars { 60, 24, std::vector<uint8_t>(60 * 24, 230) };
        for (int y = 6; y < 18; ++y)
            for (int x : { 26, 27, 28, 32, 33, 34 })
                bars.pixels[size_t(y) * 60 + size_t(x)] = 30;
        // More edges than the measurement needs.
        for (int y = 6; y < 18; ++y)
            for (int x : { 8, 9, 10, 50, 51, 52 })
                bars.pixels[size_t(y) * 60 + size_t(x)] = 30;
        Grey shaken = boxBlur(bars, 3, false);
        const LineBlur blur = LineSharpener::estimate(shaken.pixels, shaken.width, shaken.height);
        QVERIFY(LineSharpener::blurred(blur));
        auto dip
            = [](const Grey& g) { return g.at(30, 12) - std::max(g.at(27, 12), g.at(33, 12)); };
        const int before = dip(shaken);
        QVERIFY(LineSharpener::sharpen(shaken.pixels, shaken.width, shaken.height, blur, 20));
        const int after = dip(shaken);
        QVERIFY2(after > before + 40, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
        // The paper stays paper.
        QVERIFY(std::abs(shaken.at(2, 2) - 230) <= 2);
    }

    // The shake's length is found to well under a pixel, whatever the type:
    // a kernel a pixel too long or short leaves ghosts of every stem.
    void shakeLengthIsMeasured_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("radius");
        QTest::newRow("sans, 5") << QStringLiteral("DejaVu Sans") << 20 << 2;
        QTest::newRow("sans, 9") << QStringLiteral("DejaVu Sans") << 20 << 4;
        QTest::newRow("serif, 7") << QStringLiteral("DejaVu Serif") << 18 << 3;
        QTest::newRow("bold, 7") << QStringLiteral("DejaVu Sans Bold") << 22 << 3;
        QTest::newRow("bold, 5") << QStringLiteral("DejaVu Sans Bold") << 22 << 2;
    }
    void shakeLengthIsMeasured()
    {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(int, radius);
        const QImage image = test::textLineImage(
            QStringLiteral("Hauptstraße 34, Mühlweg"), pixelSize, 40, 235, 0, family);
        Grey sharp { image.width(), image.height(), {} };
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sharp.pixels.push_back(uint8_t(qRed(image.pixel(x, y))));
        // The same type unshaken is no shake, bold stems or not.
        const LineBlur still = LineSharpener::estimate(sharp.pixels, sharp.width, sharp.height);
        QCOMPARE(still.motionLength, 0.0);
        QVERIFY(!LineSharpener::blurred(still));
        const Grey shaken = boxBlur(sharp, radius, false);
        const LineBlur blur = LineSharpener::estimate(shaken.pixels, shaken.width, shaken.height);
        QVERIFY2(std::abs(blur.motionLength - (2 * radius + 1)) < 0.6,
            qPrintable(QString::number(blur.motionLength)));
        // A short shake over thin strokes leaves the edges nearly sharp;
        // the line is undone all the same.
        QVERIFY(LineSharpener::blurred(blur));
    }

    // Nothing to measure: no edges, a flat image, too little of it.
    void badInputMeasuresNoBlur()
    {
        std::vector<uint8_t> none;
        LineBlur blur = LineSharpener::estimate(none, 10, 10);
        QCOMPARE(blur.horizontal, 0.0);
        QVERIFY(!LineSharpener::blurred(blur));
        QVERIFY(!LineSharpener::sharpen(none, 10, 10, blur, 10));

        std::vector<uint8_t> flat(40 * 20, 200);
        blur = LineSharpener::estimate(flat, 40, 20);
        QVERIFY(!LineSharpener::blurred(blur));
        QVERIFY(!LineSharpener::sharpen(flat, 40, 20, blur, 10));
        QVERIFY(std::all_of(flat.begin(), flat.end(), [](uint8_t g) { return g == 200; }));

        std::vector<uint8_t> tiny { 0, 255, 0, 255, 0, 255, 0, 255, 0 };
        blur = LineSharpener::estimate(tiny, 3, 3);
        QVERIFY(!LineSharpener::blurred(blur));

        // A blur claimed for a short buffer changes nothing.
        LineBlur claimed;
        claimed.horizontal = claimed.vertical = 6;
        claimed.horizontalEdges = claimed.verticalEdges = 100;
        std::vector<uint8_t> shortBuffer(10, 100);
        QVERIFY(!LineSharpener::sharpen(shortBuffer, 40, 20, claimed, 10));
    }

    // A small line shaken sideways: without sharpening the letters run
    // together; with it the reader finds them one by one.
    void shakenSmallLineComesApart()
    {
        const Grey shaken = boxBlur(render(QStringLiteral("Fax 0171 857 1034"), 16), 3, false);
        const CardImage card = toCard(shaken);
        const CardRect box { 0, card.height() / 5, card.width() - 1, card.height() * 4 / 5 };
        CardLineReader reader;
        const int plain = characters(reader.read(card, box));
        QVERIFY(!reader.sharpened());
        reader.setSharpening(true);
        const int sharpened = characters(reader.read(card, box));
        QVERIFY(reader.sharpened());
        QVERIFY(reader.blur().motionLength > 0);
        QVERIFY2(sharpened > plain, qPrintable(QStringLiteral("%1 %2").arg(plain).arg(sharpened)));
        QVERIFY2(sharpened >= 13, qPrintable(QString::number(sharpened)));
        // Read again: the same result from the kept sharpened line.
        QCOMPARE(characters(reader.read(card, box)), sharpened);
        // Sharp type is left as it is.
        reader.read(toCard(render(QStringLiteral("Fax 0171 857 1034"), 16)), box);
        QVERIFY(!reader.sharpened());
    }

    // A shake or a defocus smears the two dots of an umlaut into one flat
    // bar, which is no circumflex; the dot of an i stays one dot.
    void blurredDotsStayDots_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("shake");
        QTest::addColumn<int>("defocus");
        QTest::newRow("small, shaken by 7") << 16 << 3 << 0;
        QTest::newRow("small, shaken by 5") << 16 << 2 << 0;
        QTest::newRow("large, shaken by 5") << 40 << 2 << 0;
        // Defocus smears two dots into a bar as well, not into a roof.
        QTest::newRow("small, defocused") << 24 << 0 << 1;
    }
    void blurredDotsStayDots()
    {
        QFETCH(int, pixelSize);
        QFETCH(int, shake);
        QFETCH(int, defocus);
        const Grey sharp = render(QStringLiteral("Böhm Mobil"), pixelSize);
        const CardImage card
            = toCard(shake ? boxBlur(sharp, shake, false) : ::defocus(sharp, defocus));
        const CardRect box { 0, card.height() / 5, card.width() - 1, card.height() * 4 / 5 };
        CardLineReader reader;
        reader.setSharpening(true);
        const std::vector<CardGlyph> glyphs = reader.read(card, box);
        QVERIFY(shake ? reader.blur().motionLength > 0 : reader.sharpened());
        QString marks;
        for (const CardGlyph& g : glyphs)
            if (g.mark)
                marks += QLatin1Char(char(g.mark));
        QCOMPARE(marks, QStringLiteral(":."));
    }
};

QTEST_MAIN(TestLineSharpener)
#include "tst_linesharpener.moc"
