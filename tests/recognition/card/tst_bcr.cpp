#include "cardtestimages.h"

#include "recognition/card/bcr.h"
#include "recognition/card/linetext.h"
#include "recognition/card/templatestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

using namespace veldra;
using namespace veldra::test;

namespace {

std::list<std::string> templates()
{
    return TemplateStore::filesIn(QStringLiteral(LUMERAX_CARD_TEMPLATES));
}

// The templates with only the named family subfolders beside the main set.
std::list<std::string> templatesWith(const QTemporaryDir& dir, const QStringList& families)
{
    const QDir source(QStringLiteral(LUMERAX_CARD_TEMPLATES));
    for (const std::string& path : templates())
        QFile::copy(QFile::decodeName(path.c_str()),
            dir.filePath(QFileInfo(QFile::decodeName(path.c_str())).fileName()));
    for (const QString& family : families) {
        QDir(dir.path()).mkdir(family);
        for (const QString& name : QDir(source.filePath(family)).entryList(QDir::Files))
            QFile::copy(source.filePath(family + QLatin1Char('/') + name),
                dir.filePath(family + QLatin1Char('/') + name));
    }
    return TemplateStore::filesIn(dir.path());
}

// Characters side by side, each as wide as given (in pixels).
std::vector<LineCharacter> lineOf(const QString& text, const std::vector<int>& widths)
{
    std::vector<LineCharacter> line;
    int x = 0;
    for (int i = 0; i < text.size(); ++i) {
        LineCharacter c;
        c.text = std::string(1, char(text[i].toLatin1()));
        c.box = { x, 0, x + widths[size_t(i)] - 1, 40 };
        x += widths[size_t(i)] + 4;
        line.push_back(c);
    }
    return line;
}

const QStringList cardText { "Jens Becker", "Hauptstraße 12", "10115 Berlin", "Tel. 030 4567" };

// Share of the expected text found, by edit distance.
double accuracy(const std::vector<std::string>& lines, const QStringList& expected)
{
    QString read;
    for (const std::string& line : lines)
        read += QString::fromLatin1(line.c_str()) + QLatin1Char('\n');
    const QString truth = expected.join(QLatin1Char('\n')) + QLatin1Char('\n');
    std::vector<int> previous(size_t(truth.size()) + 1), current(previous.size());
    for (int j = 0; j <= truth.size(); ++j)
        previous[size_t(j)] = j;
    for (int i = 1; i <= read.size(); ++i) {
        current[0] = i;
        for (int j = 1; j <= truth.size(); ++j)
            current[size_t(j)] = std::min({ previous[size_t(j)] + 1, current[size_t(j) - 1] + 1,
                previous[size_t(j) - 1] + (read[i - 1] == truth[j - 1] ? 0 : 1) });
        std::swap(previous, current);
    }
    return 1.0 - double(previous[size_t(truth.size())]) / truth.size();
}

// The photo as an unfocused camera takes it: three box blurs of the radius
// make a Gaussian (radius 1: sigma 1.4, radius 2: sigma 2.4).
QImage defocused(const QImage& sharp, int radius)
{
    QImage photo = sharp.convertToFormat(QImage::Format_RGB32);
    const int w = photo.width();
    const int h = photo.height();
    std::vector<int> line(size_t(std::max(w, h)));
    for (int pass = 0; pass < 6; ++pass) {
        const bool rows = pass % 2 == 0;
        for (int i = 0; i < (rows ? h : w); ++i) {
            const int n = rows ? w : h;
            auto pixel = [&](int k) -> QRgb& {
                return reinterpret_cast<QRgb*>(photo.scanLine(rows ? i : k))[rows ? k : i];
            };
            for (int k = 0; k < n; ++k)
                line[size_t(k)] = qGray(pixel(k));
            for (int k = 0; k < n; ++k) {
                int sum = 0;
                for (int d = -radius; d <= radius; ++d)
                    sum += line[size_t(std::clamp(k + d, 0, n - 1))];
                const int g = sum / (2 * radius + 1);
                pixel(k) = qRgb(g, g, g);
            }
        }
    }
    return photo;
}

} // namespace

class TestBcr : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_card;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(templates().size() > 100);
        m_card = m_dir.filePath("card.jpg");
        QVERIFY(writeFile(m_card, jpegBytes(cardPhoto(cardText, 1600, 1000, 52))));
    }

    void unreadableFilesGiveNoLines_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("empty path") << QString();
        QTest::newRow("missing") << m_dir.filePath("missing.jpg");
        QTest::newRow("png") << m_dir.filePath("card.png");
        QTest::newRow("truncated") << m_dir.filePath("truncated.jpg");
    }
    void unreadableFilesGiveNoLines()
    {
        QFETCH(QString, file);
        cardPhoto(cardText, 800, 500, 30).save(m_dir.filePath("card.png"));
        QFile card(m_card);
        QVERIFY(card.open(QIODevice::ReadOnly));
        QVERIFY(writeFile(m_dir.filePath("truncated.jpg"), card.readAll().left(3000)));
        BCR reader(templates());
        QTest::ignoreMessage(QtWarningMsg, "BCR: Error loading Image: Image is empty!");
        QVERIFY(reader.readCard(file.toStdString()).empty());
    }

    void readsACard()
    {
        BCR reader(templates());
        const std::vector<std::string> lines = reader.readCard(m_card.toStdString());
        QCOMPARE(int(lines.size()), cardText.size());
        const double share = accuracy(lines, cardText);
        QVERIFY2(share > 0.85, qPrintable(QString::number(share)));
        // The same reader gives the same lines again.
        QCOMPARE(reader.readCard(m_card.toStdString()), lines);
    }

    void turnedPhotosReadAlike_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::newRow("stored turned, orientation 6") << 6;
        QTest::newRow("stored turned, orientation 8") << 8;
    }
    void turnedPhotosReadAlike()
    {
        QFETCH(int, orientation);
        QTransform turn;
        turn.rotate(orientation == 6 ? -90 : 90);
        const QImage stored = cardPhoto(cardText, 1600, 1000, 52).transformed(turn);
        const QString file = m_dir.filePath("turned.jpg");
        QVERIFY(writeFile(file, withOrientation(jpegBytes(stored), orientation, orientation == 8)));
        BCR reader(templates());
        const std::vector<std::string> lines = reader.readCard(file.toStdString());
        QVERIFY2(accuracy(lines, cardText) > 0.85,
            lines.empty() ? "nothing read" : lines.front().c_str());
    }

    void portraitPhoto()
    {
        // A card set upright in a portrait photo: the working copies are
        // scaled by height.
        const QString file = m_dir.filePath("portrait.jpg");
        QVERIFY(writeFile(file, jpegBytes(cardPhoto(cardText, 1000, 1600, 40))));
        BCR reader(templates());
        const std::vector<std::string> lines = reader.readCard(file.toStdString());
        QVERIFY2(accuracy(lines, cardText) > 0.8,
            lines.empty() ? "nothing read" : lines.front().c_str());
    }

    // No template agrees with any character: nothing is guessed, so there
    // is no text (rather than lines of dashes or of a's).
    void withoutTemplatesNothingIsRead()
    {
        BCR reader({});
        QVERIFY(reader.readCard(m_card.toStdString()).empty());
        QVERIFY(reader.lineDetails().empty());
    }

    // Serif letters (r, i, f, ß) that the sans-serif templates and their
    // look-alike rules read as E, T, t and B: the serif set beside them
    // reads the card.
    void serifCardReadWithItsFamilySet()
    {
        const QStringList text { "Vertriebsleiterin", "Friedrichstraße 87", "Telefon 0711 98642" };
        const QString file = m_dir.filePath("serif.jpg");
        QVERIFY(writeFile(
            file, jpegBytes(cardPhoto(text, 1600, 1000, 52, QStringLiteral("Liberation Serif")))));
        BCR reader(templates());
        QVERIFY(!reader.familySets().empty());
        const std::vector<std::string> lines = reader.readCard(file.toStdString());
        const double share = accuracy(lines, text);
        QVERIFY2(share > 0.9, lines.empty() ? "nothing read" : lines.front().c_str());

        // The main set alone: a folder without the family subfolders.
        QTemporaryDir mainOnly;
        for (const std::string& path : templates())
            QVERIFY(QFile::copy(QFile::decodeName(path.c_str()),
                mainOnly.filePath(QFileInfo(QFile::decodeName(path.c_str())).fileName())));
        BCR plain(TemplateStore::filesIn(mainOnly.path()));
        QVERIFY(plain.familySets().empty());
        QVERIFY(accuracy(plain.readCard(file.toStdString()), text) < share);
    }

    // Small type shaken sideways (a box of seven pixels along the rows): the
    // reading with the blur undone is better than the one without.
    void shakenSmallCardIsSharpened()
    {
        const QStringList text { "Katharina Hartmann", "Gartenweg 89", "Telefon 0341 2744764" };
        QImage photo = cardPhoto(text, 900, 600, 15);
        const QImage sharp = photo;
        for (int y = 0; y < photo.height(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(sharp.constScanLine(y));
            QRgb* out = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                int r = 0, g = 0, b = 0;
                for (int k = -3; k <= 3; ++k) {
                    const QRgb p = in[std::clamp(x + k, 0, photo.width() - 1)];
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
                out[x] = qRgb(r / 7, g / 7, b / 7);
            }
        }
        const QString file = m_dir.filePath("shaken.jpg");
        QVERIFY(writeFile(file, jpegBytes(photo)));
        BCR reader(templates());
        const double sharpened = accuracy(reader.readCard(file.toStdString()), text);
        reader.setSharpening(false);
        const double plain = accuracy(reader.readCard(file.toStdString()), text);
        QVERIFY2(sharpened > plain + 0.25,
            qPrintable(QStringLiteral("%1 %2").arg(plain).arg(sharpened)));
    }

    // Subfolders without usable templates (empty, or files too short) are
    // no family set; the main set still reads.
    void unusableFamilyFoldersAreSkipped()
    {
        QTemporaryDir folder;
        const std::list<std::string> main = templates();
        for (const std::string& path : main)
            QVERIFY(QFile::copy(QFile::decodeName(path.c_str()),
                folder.filePath(QFileInfo(QFile::decodeName(path.c_str())).fileName())));
        QVERIFY(QDir(folder.path()).mkpath("empty"));
        QVERIFY(QDir(folder.path()).mkpath("short"));
        QVERIFY(writeFile(folder.filePath("short/f000.fdb"),
            QByteArray("\x01\x02\x03"
                       "abc")));
        BCR reader(TemplateStore::filesIn(folder.path()));
        QVERIFY(reader.familySets().empty());
        QVERIFY(accuracy(reader.readCard(m_card.toStdString()), cardText) > 0.85);
    }

    // Word gaps: pairs whose outlines interlock (A and T, r and a full
    // stop, V and a) still leave the space between two words, and kerned
    // pairs inside a word get none.
    void wordGaps_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        for (const char* family : { "DejaVu Sans", "Liberation Sans", "FreeSans",
                 "Liberation Serif", "DejaVu Sans Mono" })
            for (int size : { 30, 52 })
                QTest::addRow("%s %d", family, size) << QString::fromLatin1(family) << size;
    }
    void wordGaps()
    {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        const QStringList text { "VELDRA Technologies", "AVATAR TAXI WAY", "Dr. Anna Vogt" };
        const QString file = m_dir.filePath("gaps.jpg");
        QVERIFY(writeFile(file, jpegBytes(cardPhoto(text, 1600, 1000, pixelSize, family))));
        BCR reader(templates());
        const std::vector<std::string> lines = reader.readCard(file.toStdString());
        QCOMPARE(int(lines.size()), text.size());
        for (int i = 0; i < text.size(); ++i) {
            const QString read = QString::fromLatin1(lines[size_t(i)].c_str());
            QCOMPARE(read.count(QLatin1Char(' ')), text[i].count(QLatin1Char(' ')));
        }
    }

    // Monospaced type: a full stop or an @ alone in its cell leaves wide ink
    // gaps that are no word spaces, and the monospaced set reads the letters.
    void monospacedCard_data()
    {
        QTest::addColumn<QString>("family");
        for (const char* family : { "Liberation Mono", "DejaVu Sans Mono", "FreeMono" })
            QTest::addRow("%s", family) << QString::fromLatin1(family);
    }
    void monospacedCard()
    {
        QFETCH(QString, family);
        const QStringList text { "bjoern.luehrs@kraft.com", "www.kraft.com",
            "Tel. +49 (0)30 933 6169", "Projektmanager" };
        const QString file = m_dir.filePath("mono.jpg");
        QVERIFY(writeFile(file, jpegBytes(cardPhoto(text, 1600, 1000, 40, family))));
        BCR reader(templates());
        const std::vector<std::string> lines = reader.readCard(file.toStdString());
        QCOMPARE(int(lines.size()), text.size());
        for (int i = 0; i < text.size(); ++i) {
            const QString read = QString::fromLatin1(lines[size_t(i)].c_str());
            QCOMPARE(read.count(QLatin1Char(' ')), text[i].count(QLatin1Char(' ')));
        }
        // FreeMono's hairlines still cost a few letters.
        QVERIFY2(accuracy(lines, text) > 0.9, lines.front().c_str());
    }

    // Letter widths against the capital height, letter by letter.
    void relativeWidthOfLines()
    {
        // o, n and H in ordinary type at a capital height of 100 pixels
        // (the ink box is about a pixel narrower than the letter).
        const std::vector<int> normal { 67, 63, 84 };
        const double ordinary = BCR::relativeWidth(lineOf("onH", normal), 100.0f);
        QVERIFY(std::abs(ordinary - 1.0) < 0.03);
        // The same letters four fifths as wide are condensed type.
        const double narrow = BCR::relativeWidth(lineOf("onH", { 53, 50, 67 }), 100.0f);
        QVERIFY(std::abs(narrow - 0.8) < 0.03);
        QVERIFY(narrow < BCR::condensedWidth);
        QVERIFY(ordinary > BCR::condensedWidth);
        // Letters narrow in any design do not count, nor one in three wide
        // letters: the median decides.
        QCOMPARE(BCR::relativeWidth(lineOf("iltfronH", { 8, 8, 20, 20, 20, 67, 63, 84 }), 100.0f),
            ordinary);
        QVERIFY(
            std::abs(BCR::relativeWidth(lineOf("onHm", { 67, 63, 84, 200 }), 100.0f) - 1.0) < 0.03);
        // Too few letters that tell, unmatched ones, or no capital height:
        // no measure.
        QCOMPARE(BCR::relativeWidth(lineOf("on", { 67, 63 }), 100.0f), 0.0);
        std::vector<LineCharacter> unsure = lineOf("onH", normal);
        unsure[1].uncertain = true;
        QCOMPARE(BCR::relativeWidth(unsure, 100.0f), 0.0);
        QCOMPARE(BCR::relativeWidth(lineOf("onH", normal), 0.0f), 0.0);
        QCOMPARE(BCR::relativeWidth({}, 100.0f), 0.0);
    }

    // Condensed type is read with its own set; ordinary type is not taken
    // by it.
    void condensedSetReadsOnlyCondensedType_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("condensed");
        QTest::newRow("Roboto Condensed") << QStringLiteral("Roboto Condensed") << true;
        QTest::newRow("DejaVu Sans Condensed") << QStringLiteral("DejaVu Sans Condensed") << true;
        QTest::newRow("DejaVu Sans") << QStringLiteral("DejaVu Sans") << false;
        QTest::newRow("Liberation Sans") << QStringLiteral("Liberation Sans") << false;
    }
    void condensedSetReadsOnlyCondensedType()
    {
        QFETCH(QString, family);
        QFETCH(bool, condensed);
        const QStringList text { "Felix Hartmann", "Schillerstraße 84", "20095 Hamburg",
            "felix.hartmann@suedwind.de" };
        const QString file = m_dir.filePath("condensed.jpg");
        QVERIFY(writeFile(file, jpegBytes(cardPhoto(text, 1600, 1000, 40, family))));
        QTemporaryDir with;
        QTemporaryDir without;
        BCR all(templatesWith(with, { "condensed", "serif", "mono" }));
        BCR others(templatesWith(without, { "serif", "mono" }));
        QCOMPARE(int(all.familySets().size()), 3);
        const std::vector<std::string> lines = all.readCard(file.toStdString());
        const std::vector<std::string> otherLines = others.readCard(file.toStdString());
        if (condensed) {
            QVERIFY2(accuracy(lines, text) > 0.95, lines.empty() ? "nothing" : lines[0].c_str());
            // Roboto's narrow letters defeat the other sets; DejaVu's
            // condensed letters are read well by either.
            if (family.startsWith(QLatin1String("Roboto")))
                QVERIFY(accuracy(lines, text) > accuracy(otherLines, text));
            else
                QVERIFY(accuracy(lines, text) >= accuracy(otherLines, text));
        } else {
            QCOMPARE(lines, otherLines);
        }
    }

    // A serif squeezed to three quarters: its s and w are narrow enough to
    // pass for l and o with the designed condensed cuts alone.
    void squeezedSerifReadWithCondensedSet()
    {
        const QStringList text { "Susanne Wessel", "Schlossweg 27", "susanne.wessel@stadtwerke.de",
            "www.stadtwerke.de" };
        const QString file = m_dir.filePath("squeezed.jpg");
        QVERIFY(writeFile(
            file, jpegBytes(cardPhoto(text, 1600, 1000, 44, QStringLiteral("DejaVu Serif"), 75))));
        QTemporaryDir with;
        QTemporaryDir without;
        BCR all(templatesWith(with, { "condensed", "serif", "mono" }));
        BCR others(templatesWith(without, { "serif", "mono" }));
        const std::vector<std::string> lines = all.readCard(file.toStdString());
        const double share = accuracy(lines, text);
        QVERIFY2(share > 0.97, lines.empty() ? "nothing" : lines[2].c_str());
        QVERIFY(share > accuracy(others.readCard(file.toStdString()), text));
    }

    // Small type out of focus is enlarged and its blur undone; the letters
    // the sharpener leaves (rounder joins, thinner arms) are read against
    // templates of such letters better than against crisp ones.
    void sharpenedSetReadsBlurredSmallType()
    {
        const QStringList text { "Senior Consultant", "Kraft Elektro KG", "Lindenstraße 91",
            "04109 Leipzig", "felix.fischer@lindenhof.de" };
        QTemporaryDir with;
        QTemporaryDir without;
        BCR all(templatesWith(with, { "sharpened", "condensed", "serif", "mono" }));
        BCR others(templatesWith(without, { "condensed", "serif", "mono" }));
        QCOMPARE(int(all.familySets().size()), 4);
        double share = 0;
        double otherShare = 0;
        for (const char* family : { "DejaVu Sans", "Liberation Sans", "FreeSans" }) {
            const QString file = m_dir.filePath("defocused.jpg");
            QVERIFY(writeFile(file,
                jpegBytes(defocused(cardPhoto(text, 1000, 680, 24, QString::fromLatin1(family)), 1),
                    90)));
            const double one = accuracy(all.readCard(file.toStdString()), text);
            const double other = accuracy(others.readCard(file.toStdString()), text);
            // Each card is read about as well either way or better...
            QVERIFY2(one > other - 0.03, family);
            share += one;
            otherShare += other;
        }
        // ... and all of them better.
        QVERIFY2(share > otherShare + 0.03,
            qPrintable(QStringLiteral("%1 %2").arg(share).arg(otherShare)));
    }

    // Lines the reader does not sharpen (crisp small type, blurred type of
    // normal size) are never read with the sharpened set.
    void sharpenedSetKeepsOffOtherLines_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("radius");
        QTest::newRow("crisp small") << 24 << 0;
        QTest::newRow("blurred large") << 48 << 1;
    }
    void sharpenedSetKeepsOffOtherLines()
    {
        QFETCH(int, pixelSize);
        QFETCH(int, radius);
        const QStringList text { "Brigitte Wolff", "Uferstraße 17", "Tel. 0561 38 40 72" };
        const QImage photo
            = cardPhoto(text, 1000 * pixelSize / 24, 680 * pixelSize / 24, pixelSize);
        const QString file = m_dir.filePath("kept.jpg");
        QVERIFY(writeFile(file, jpegBytes(radius ? defocused(photo, radius) : photo, 90)));
        QTemporaryDir with;
        QTemporaryDir without;
        BCR all(templatesWith(with, { "sharpened" }));
        BCR plain(templatesWith(without, {}));
        QCOMPARE(int(all.familySets().size()), 1);
        // Wherever the set is let in, it wins.
        all.setFamilyMargin(-1.0);
        const std::vector<std::string> lines = all.readCard(file.toStdString());
        QCOMPARE(int(lines.size()), text.size());
        QCOMPARE(lines, plain.readCard(file.toStdString()));
    }

    void blankCardHasNoLines()
    {
        const QString file = m_dir.filePath("blank.jpg");
        QVERIFY(writeFile(file, jpegBytes(cardPhoto({}, 1600, 1000, 52))));
        BCR reader(templates());
        QVERIFY(reader.readCard(file.toStdString()).empty());
    }
};

QTEST_MAIN(TestBcr)
#include "tst_bcr.moc"
