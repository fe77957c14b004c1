#include "recognition/card/linetext.h"

#include <QTest>

#include <cstring>

using namespace veldra;

namespace {

// Characters of height 30 with the given gaps between them.
std::vector<LineCharacter> spaced(const std::string& text, const QList<int>& gaps, float top = 1.0f)
{
    std::vector<LineCharacter> line;
    int x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0)
            x += gaps[int(i) - 1];
        LineCharacter c;
        c.text = std::string(1, text[i]);
        c.box = { x, 0, x + 14, 29 };
        c.top = top;
        line.push_back(c);
        x += 15;
    }
    return line;
}

// A line as the reader would give it: boxes 15 wide and 3 apart, a blank for
// every space, tops and depths as the letters' shapes have them.
std::vector<LineCharacter> typed(const std::string& text)
{
    std::vector<LineCharacter> line;
    int x = 0;
    for (const char ch : text) {
        LineCharacter c;
        c.text = std::string(1, ch);
        const auto u = static_cast<unsigned char>(ch);
        const bool tall = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
            || std::strchr("bdfhklt@()", ch) || u == 0xDF;
        c.top = tall ? 1.0f : 0.72f;
        c.depth = std::strchr("gjpqy", ch) ? 0.3f : 0.0f;
        c.box = { x, 0, x + 14, 29 };
        line.push_back(c);
        x += 18;
    }
    return line;
}

// Monospaced type: every character centred in a cell of pitch pixels; narrow
// characters (i, l, t, r, f, j and punctuation) have narrow ink.
std::vector<LineCharacter> monospaced(const std::string& text, int pitch)
{
    std::vector<LineCharacter> line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ')
            continue;
        LineCharacter c;
        c.text = std::string(1, text[i]);
        const bool narrow = std::strchr("iltrfj.,:()", text[i]) != nullptr;
        const int width = narrow ? pitch / 4 : pitch * 4 / 5;
        const int centre = int(i) * pitch + pitch / 2;
        c.box = { centre - width / 2, 0, centre - width / 2 + width - 1, 29 };
        c.top = 1.0f;
        line.push_back(c);
    }
    return line;
}

// Proportional type of capital height 40 whose digits sit in cells 26 wide:
// digits fill their cell but for 2 pixels a side, a 1 read as a stem (l, I)
// is 6 wide in the middle of its cell; letters advance 22 (an l 10). A space is an
// empty cell with the blank the cutting puts into so wide a gap; '_' is a
// blank it put between two characters, '=' a narrower gap it left alone.
std::vector<LineCharacter> digitCells(const std::string& text)
{
    std::vector<LineCharacter> line;
    int x = 0;
    for (const char ch : text) {
        LineCharacter c;
        if (ch == ' ' || ch == '_') {
            c.text = " ";
            c.box = { x - 1, 0, ch == ' ' ? x + 25 : x, 39 };
            line.push_back(c);
            x += ch == ' ' ? 26 : 0;
            continue;
        }
        if (ch == '=') {
            x += 16;
            continue;
        }
        // A 1 read as l (!) or I (?) or with narrow ink (^) keeps the
        // digit's cell; a letter l, or an l read as 1 (~), is narrow with
        // narrow margins.
        const bool stem = ch == '!' || ch == '?' || ch == '^';
        const bool digit = ch >= '0' && ch <= '9';
        const int advance = digit || stem ? 26 : (ch == 'l' || ch == '~' ? 10 : 22);
        const int margin = stem ? 10 : 2;
        c.text = std::string(
            1, ch == '!' ? 'l' : (ch == '?' ? 'I' : (ch == '^' || ch == '~' ? '1' : ch)));
        c.box = { x + margin, 0, x + advance - 1 - margin, 39 };
        c.top
            = digit || stem || (ch >= 'A' && ch <= 'Z') || std::strchr("bdhkl", ch) ? 1.0f : 0.72f;
        line.push_back(c);
        x += advance;
    }
    return line;
}

} // namespace

class TestLineText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wordSpacing_data()
    {
        QTest::addColumn<QList<int>>("gaps");
        QTest::addColumn<QString>("text");
        QTest::newRow("even") << QList<int> { 4, 4, 4, 4, 4 } << "ABCDEF";
        QTest::newRow("one wide gap") << QList<int> { 3, 3, 3, 3, 20 } << "ABCDE F";
        QTest::newRow("just above the threshold") << QList<int> { 10, 10, 10, 10, 25 } << "ABCDE F";
        QTest::newRow("at the threshold") << QList<int> { 10, 10, 10, 10, 23 } << "ABCDEF";
        QTest::newRow("gaps beyond the height do not count")
            << QList<int> { 2, 2, 2, 2, 40 } << "ABCDE F";
        QTest::newRow("touching") << QList<int> { 0, 0, 0, 0, 0 } << "ABCDEF";
        // Tight letters: a gap under a quarter of the height is no blank,
        // however wide against the others.
        QTest::newRow("word gap among few letter gaps")
            << QList<int> { 2, 2, 9, 2, 2 } << "ABC DEF";
        QTest::newRow("tight but narrow") << QList<int> { 1, 1, 6, 1, 1 } << "ABCDEF";
    }
    void wordSpacing()
    {
        QFETCH(QList<int>, gaps);
        QFETCH(QString, text);
        LineText line(spaced("ABCDEF", gaps));
        line.insertWordSpaces();
        QCOMPARE(QString::fromStdString(line.text()), text);
        // Every character keeps a box, blanks included.
        QCOMPARE(int(line.characters().size()), text.size());
    }

    // A 1 read as a stem among digits is spaced by its whole cell: its
    // margins are no word gap, wherever it stands in the number and however
    // many stand together. A stem that belongs to a word stays a letter.
    void digitCellsAreNoWordGaps_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("two stems inside a number") << "Tel 09!! 38"
                                                   << "Tel 0911 38";
        QTest::newRow("stems opening a number") << "Weg !!4"
                                                << "Weg 114";
        QTest::newRow("stem closing a number") << "017! 039"
                                               << "0171 039";
        // The blanks of a whole empty cell stay.
        QTest::newRow("stem alone between numbers") << "030 ! 567"
                                                    << "030 l 567";
        QTest::newRow("capital I among digits") << "0?71"
                                                << "0171";
        QTest::newRow("stem at the end of a word") << "Mobil 0171"
                                                   << "Mobil 0171";
        // A narrow word gap the cutting marked with no blank ('=').
        QTest::newRow("l read as 1 ending a word") << "Mobi~=0171"
                                                   << "Mobil 0171";
        QTest::newRow("1 opening a number") << "Weg=^2"
                                            << "Weg 12";
        QTest::newRow("stems of a word beside a number") << "Hall 5"
                                                         << "Hall 5";
        QTest::newRow("blank of the cutting inside a number") << "09_!1"
                                                              << "0911";
        QTest::newRow("digits alone") << "0911"
                                      << "0911";
    }
    void digitCellsAreNoWordGaps()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        LineText line(digitCells(typed.toStdString()));
        line.fitDigitCells(40);
        line.insertWordSpaces(40);
        line.correctContext();
        QCOMPARE(QString::fromStdString(line.text()), text);
        for (const LineCharacter& c : line.characters())
            QVERIFY(c.box.width() > 0);
    }

    // With the capital height known (30 here), a gap more than 0.2 capitals
    // (6) above the median gap is a word gap too, whatever the mean says.
    void wordSpacingAgainstTheMedian_data()
    {
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QList<int>>("gaps");
        QTest::addColumn<QString>("text");
        // Kerned capitals (AVATAR TAXI): overlapping boxes count as touching.
        QTest::newRow("kerned capitals")
            << "ABCDEF" << QList<int> { -3, -3, 9, -2, -3 } << "ABC DEF";
        QTest::newRow("at the threshold") << "ABCDEF" << QList<int> { 4, 4, 10, 4, 4 } << "ABCDEF";
        QTest::newRow("just above") << "ABCDEF" << QList<int> { 4, 4, 11, 4, 4 } << "ABC DEF";
        // A and T meet with their foot and bar: their gap without a word
        // space is smaller than the typical one, so the same gap is a space.
        QTest::newRow("open sides across a word gap")
            << "DRATEC" << QList<int> { 4, 4, 9, 4, 4 } << "DRA TEC";
        QTest::newRow("open sides below a word gap")
            << "DRATEC" << QList<int> { 4, 4, 8, 4, 4 } << "DRATEC";
        QTest::newRow("one open side") << "DRADEC" << QList<int> { 4, 4, 10, 4, 4 } << "DRADEC";
        // A full stop alone in a wide monospaced cell is no word gap.
        QTest::newRow("full stop in its cell")
            << "AB.DEF" << QList<int> { 4, 12, 12, 4, 4 } << "AB.DEF";
        QTest::newRow("letters at the same gaps")
            << "ABCDEF" << QList<int> { 4, 12, 12, 4, 4 } << "AB C DEF";
    }
    void wordSpacingAgainstTheMedian()
    {
        QFETCH(QString, letters);
        QFETCH(QList<int>, gaps);
        QFETCH(QString, text);
        LineText line(spaced(letters.toStdString(), gaps));
        line.insertWordSpaces(30.0f);
        QCOMPARE(QString::fromStdString(line.text()), text);
        QCOMPARE(int(line.characters().size()), text.size());
        // Without the capital height only the mean counts.
        if (letters == QLatin1String("ABCDEF") && gaps.first() < 0) {
            LineText plain(spaced(letters.toStdString(), gaps));
            plain.insertWordSpaces();
            QCOMPARE(QString::fromStdString(plain.text()), letters);
        }
    }

    // In monospaced type a word space is an empty cell: the wide ink gaps
    // beside a full stop or an i are none, whatever blanks the cutting put
    // there.
    void monospacedWordSpaces_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("pitch");
        QTest::newRow("address") << QByteArray("www.kraft.com") << 20;
        QTest::newRow("e-mail") << QByteArray("julia.fischer@gruenwald.de") << 24;
        QTest::newRow("phone") << QByteArray("Tel. +49 (0)30 933 6169") << 18;
        QTest::newRow("two spaces") << QByteArray("Fuchs & Partner Solutions") << 21;
        QTest::newRow("small type") << QByteArray("bjoern.luehrs@kraft.com") << 9;
    }
    void monospacedWordSpaces()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, pitch);
        std::vector<LineCharacter> read = monospaced(text.toStdString(), pitch);
        // Blanks the cutting found beside every full stop.
        for (size_t i = read.size() - 1; i > 0; --i)
            if (read[i].text == "." || read[i - 1].text == ".") {
                LineCharacter blank;
                blank.text = " ";
                blank.box = { read[i - 1].box.right + 1, 0, read[i].box.left - 1, 29 };
                read.insert(read.begin() + long(i), blank);
            }
        LineText line(read);
        QVERIFY(qAbs(line.pitch() - pitch) < 0.5);
        line.insertWordSpaces(30.0f);
        QCOMPARE(QByteArray::fromStdString(line.text()), text);
    }

    // Proportional type is never taken for monospaced: its narrow letters
    // stand closer than a cell, and digits alone (set in equal cells by most
    // fonts) prove nothing.
    void proportionalIsNotMonospaced_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("narrow letters")
            << QByteArray("Kraftwerk") << QList<int> { 16, 10, 12, 6, 7, 22, 12, 10, 14 };
        QTest::newRow("tabular digits")
            << QByteArray("0171213401") << QList<int> { 12, 5, 12, 5, 12, 5, 12, 12, 12, 5 };
        QTest::newRow("too short") << QByteArray("i.i") << QList<int> { 3, 3, 3 };
    }
    void proportionalIsNotMonospaced()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, widths);
        std::vector<LineCharacter> read;
        int x = 0;
        const bool digits = text[0] >= '0' && text[0] <= '9';
        for (int i = 0; i < text.size(); ++i) {
            LineCharacter c;
            c.text = std::string(1, text[i]);
            // Digits sit centred in cells of 16; letters follow each other
            // 3 pixels apart.
            const int left = digits ? 16 * i + (16 - widths[i]) / 2 : x;
            c.box = { left, 0, left + widths[i] - 1, 29 };
            x += widths[i] + 3;
            read.push_back(c);
        }
        QCOMPARE(LineText(read).pitch(), 0.0);
    }

    // Look-alikes a word settles: ß read as B, g as q, i as a bracket, 1 as
    // T, I as l, @ as O and & as 4; a touching t and i come as one body (one
    // box for both) with the i's dot read as an apostrophe.
    void wordContext_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("corrected");
        QTest::addColumn<int>("joined");
        const auto row
            = [](const char* name, const char* read, const char* corrected, int joined = 0) {
                  QTest::newRow(name) << QByteArray(read) << QByteArray(corrected) << joined;
              };
        row("sharp s", "RosenstraBe 9", "Rosenstra\xDF\x65 9");
        row("sharp s at the end", "Weill WeiB", "Weill Wei\xDF");
        row("B after a capital", "GmbH KBA", "GmbH KBA");
        row("q without u", "Lanqe J\xF6rq", "Lange J\xF6rg");
        row("q before u", "Quelle quer", "Quelle quer");
        row("bracket between letters", "www.suedw)nd.com", "www.suedwind.com");
        row("brackets of a number", "+49 (0)30 Fax", "+49 (0)30 Fax");
        row("T in a number", "O7TT 98642T5", "0711 9864215");
        row("T in a word", "Tel. TEAM", "Tel. TEAM");
        row("I before a consonant", "Dipl.-lng. lnfo", "Dipl.-Ing. Info");
        row("l before a vowel", "lena", "lena");
        row("l after a dot", "www.lnk.de", "www.lnk.de");
        row("at sign read as O", "anna.koehlerOsuedwind.com", "anna.koehler@suedwind.com");
        row("at sign read as zero", "anna0web.de", "anna@web.de");
        row("O between capitals", "BOX.de", "BOX.de");
        row("O without a dot after it", "annaOweb", "annaOweb");
        row("second at sign", "a@bOc.de", "a@bOc.de");
        row("ampersand", "Fuchs 4 Partner", "Fuchs & Partner");
        row("house number", "Goethestra\xDF\x65 4", "Goethestra\xDF\x65 4");
        row("bold S read as 3", "Sabine 3chr\xF6\x64\x65r 3ysteme",
            "Sabine Schr\xF6\x64\x65r Systeme");
        row("house number with a letter", "Weg 3a 3b", "Weg 3a 3b");
        row("3 inside a word", "A3xyz", "A3xyz");
        row("number after a word", "Haus 4 12", "Haus 4 12");
        row("grave i", "Mob\xCCl L\xECnden", "Mobil Linden");
        row("acute i stays", "Mart\xEDnez", "Mart\xEDnez");
        row("ti read as b", "Solub'ons", "Solutions", 1);
        row("ti read as t", "Logist'k", "Logistik", 1);
        row("apostrophe after an l", "Anwal'n", "Anwal'n");
        row("apostrophe in a name", "O'Brien", "O'Brien");
        row("apostrophe at the end", "Kat' ", "Kat' ");
    }
    void wordContext()
    {
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, corrected);
        QFETCH(int, joined);
        const std::vector<LineCharacter> line = typed(read.toStdString());
        LineText corrector(line);
        corrector.correctContext();
        QCOMPARE(QByteArray::fromStdString(corrector.text()), corrected);
        QCOMPARE(int(corrector.characters().size()), int(line.size()) - joined);
    }

    void unmatchedAndNoise_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unmatched");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("noise");
        const auto row = [](const char* name, const char* text, const char* unmatched,
                             const char* kept, bool noise) {
            QTest::newRow(name) << QString(text) << QString(unmatched) << QString(kept) << noise;
        };
        row("clean", "Tel 0301", "........", "Tel 0301", false);
        row("one unmatched", "Berlxin", "....x..", "Berlin", false);
        row("blank left doubled", "ab x cd", "...x...", "ab cd", false);
        row("unmatched at the end", "abc x", "....x", "abc", false);
        row("mostly unmatched", "aaaaa", "xxx..", "aa", true);
        row("single letter", "a", ".", "a", true);
        row("punctuation", "-.,'-a", "......", "-.,'-a", true);
        row("empty", "", "", "", true);
    }
    void unmatchedAndNoise()
    {
        QFETCH(QString, text);
        QFETCH(QString, unmatched);
        QFETCH(QString, kept);
        QFETCH(bool, noise);
        std::vector<LineCharacter> line = spaced(text.toStdString(), QList<int>(text.size(), 3));
        for (int i = 0; i < text.size(); ++i)
            line[size_t(i)].uncertain = unmatched[i] == QLatin1Char('x');
        LineText result(line);
        QCOMPARE(result.isNoise(), noise);
        result.dropUnmatched();
        QCOMPARE(QString::fromStdString(result.text()), kept);
        QCOMPARE(int(result.characters().size()), kept.size());
    }

    void context_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<float>("top");
        QTest::addColumn<QByteArray>("corrected");
        const auto row = [](const char* name, const char* read, float top, const char* corrected) {
            QTest::newRow(name) << QByteArray(read) << top << QByteArray(corrected);
        };
        const float small = 0.72f, tall = 1.0f;
        row("o in a number", "2o15", tall, "2015");
        row("l and I in a number", "1l0I", tall, "1101");
        row("S in a number", "3S7", tall, "357");
        row("0 in a small word", "m0us", small, "mous");
        row("0 in a capital word", "B0X", tall, "BOX");
        row("1 after a small letter", "a1so", small, "also");
        row("capitals by size", "swx", tall, "SWX");
        row("small by size", "SWX", small, "swx");
        row("capital I in a capital word", "MlLL", tall, "MILL");
        row("cedilla without tail", "\xE7\x61", small, "ca");
        row("umlaut vowel by size", "\xF6\x6C", tall, "\xD6l");
        row("h without its ascender", "ih", small, "in");
        row("h with its ascender", "ih", tall, "ih");
        row("h in a number stays", "1h2", small, "1h2");
        row("n with an ascender", "in", tall, "ih");
        row("n at the capitals' limit", "in", 0.86f, "ih");
        row("n just below it", "in", 0.85f, "in");
        row("n of small letters", "in", small, "in");
        row("n in a number stays", "1n2", tall, "1n2");
        row("r with an ascender", "ar", tall, "af");
        row("r at the height of a t", "ar", 0.95f, "ar");
        row("r of small letters", "ar", small, "ar");
    }
    void context()
    {
        QFETCH(QByteArray, read);
        QFETCH(float, top);
        QFETCH(QByteArray, corrected);
        const std::vector<LineCharacter> line
            = spaced(read.toStdString(), QList<int>(read.size(), 3), top);
        LineText corrector(line);
        corrector.correctContext();
        QCOMPARE(QByteArray::fromStdString(corrector.text()), corrected);
        QCOMPARE(corrector.characters().size(), line.size());
    }

    void atSignOfAnAddress_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<int>("uncertain");
        QTest::addColumn<QByteArray>("corrected");
        QTest::newRow("wide unmatched character")
            << QByteArray("annaaweb.de") << 4 << QByteArray("anna@web.de");
        QTest::newRow("already has one")
            << QByteArray("anna@weba.de") << 8 << QByteArray("anna@weba.de");
        QTest::newRow("no dot") << QByteArray("annaaweb") << 4 << QByteArray("annaaweb");
        QTest::newRow("matched character stays")
            << QByteArray("annaaweb.de") << -1 << QByteArray("annaaweb.de");
    }
    void atSignOfAnAddress()
    {
        QFETCH(QByteArray, read);
        QFETCH(int, uncertain);
        QFETCH(QByteArray, corrected);
        std::vector<LineCharacter> line
            = spaced(read.toStdString(), QList<int>(read.size(), 3), 0.72f);
        if (uncertain >= 0) {
            line[size_t(uncertain)].uncertain = true;
            line[size_t(uncertain)].box.right += 12; // wider than the rest
        }
        LineText corrector(line);
        corrector.correctContext();
        QCOMPARE(QByteArray::fromStdString(corrector.text()), corrected);
        // A restored @ is matched now and stays.
        if (uncertain >= 0 && corrected[uncertain] == '@') {
            corrector.dropUnmatched();
            QCOMPARE(QByteArray::fromStdString(corrector.text()), corrected);
        }
    }

    // Two letters that touch and match a pair template starting with t: the
    // t's stem rises above the small letters, an r joined likewise does not.
    void joinedPair_data()
    {
        QTest::addColumn<QByteArray>("pair");
        QTest::addColumn<float>("top");
        QTest::addColumn<QByteArray>("corrected");
        QTest::newRow("ty at small height") << QByteArray("ty") << 0.72f << QByteArray("Bakery");
        QTest::newRow("ty with its stem") << QByteArray("ty") << 0.92f << QByteArray("Bakety");
        QTest::newRow("tz at small height") << QByteArray("tz") << 0.72f << QByteArray("Bakerz");
        QTest::newRow("tz, the tip of its stem blurred")
            << QByteArray("tz") << 0.82f << QByteArray("Baketz");
        QTest::newRow("tt keeps its t") << QByteArray("tt") << 0.72f << QByteArray("Bakett");
    }
    void joinedPair()
    {
        QFETCH(QByteArray, pair);
        QFETCH(float, top);
        QFETCH(QByteArray, corrected);
        std::vector<LineCharacter> line = typed("Bake");
        LineCharacter joined;
        joined.text = pair.toStdString();
        joined.top = top;
        joined.depth = 0.3f;
        joined.box = { line.back().box.right + 4, 0, line.back().box.right + 30, 29 };
        line.push_back(joined);
        LineText corrector(line);
        corrector.correctContext();
        QCOMPARE(QByteArray::fromStdString(corrector.text()), corrected);
    }

    void descenders()
    {
        std::vector<LineCharacter> line = spaced("py", { 3 }, 0.72f);
        line[0].depth = 0.3f;
        line[1].depth = 0.0f;
        LineText corrector(line);
        corrector.correctContext();
        QCOMPARE(QString::fromLatin1(corrector.text().c_str()), QString("pY"));
    }
};

QTEST_GUILESS_MAIN(TestLineText)
#include "tst_linetext.moc"
