// Evaluation kit of the business-card reader: "generate" writes synthetic
// card photos with their text, "set" writes the fixed evaluation set and a
// training set apart from it, "score" reads them and reports character and
// exact-line accuracy per variant, optionally beside Tesseract's on the same
// photos in the same run.

#include "cardgenerator.h"
#include "cardscorer.h"

#include "recognition/card/bcr.h"
#include "recognition/card/cardlayout.h"
#include "recognition/card/cardlinereader.h"
#include "recognition/card/cardlocator.h"
#include "recognition/card/skewcorrector.h"
#include "recognition/card/templatestore.h"

#include <QPainter>

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QTextStream>

using namespace veldra;
using namespace veldra::tools;

namespace {

int generate(const QString& folder, int count, quint32 seed, int width, const QStringList& fonts,
    QTextStream& out)
{
    // Fails before writing anything if the folder, or any missing parent folder, cannot be
    // created.
    if (!QDir().mkpath(folder))
        return 1;
    // One generator is seeded once and serves every card in turn, so its state carries on from
    // card to card instead of restarting for each variant.
    CardGenerator generator(seed);
    // An empty list leaves each variant's own families from variantFonts in force.
    if (!fonts.isEmpty())
        generator.setFonts(fonts);
    for (int variant = 0; variant < CardGenerator::VariantCount; ++variant)
        for (int i = 0; i < count; ++i) {
            // The index is zero-padded to at least two digits, so i = 3 gives "03" and i = 123
            // gives "123". The score command takes the variant from the text before the first '_',
            // so this name pattern is what groups its rows.
            const QString base = QDir(folder).filePath(QStringLiteral("%1_%2")
                                                           .arg(CardGenerator::variantName(variant))
                                                           .arg(i, 2, 10, QLatin1Char('0')));
            // Stops at the first card that cannot be written, so cards already written stay in the
            // folder.
            if (!generator.write(base, variant, width)) {
                out << "cannot write " << base << Qt::endl;
                return 1;
            }
        }
    // Reached only when every card was written; count 10 over the 18 variants reports 180.
    out << "wrote " << count * CardGenerator::VariantCount << " cards to " << folder << Qt::endl;
    return 0;
}

// The evaluation set is made with this seed and never trained on; the
// training set uses another seed, so no card text or rendering is shared.
constexpr quint32 evaluationSeed = 20261213;
// Differs from evaluationSeed so the two sets come from different random sequences.
constexpr quint32 trainingSeed = 7;

// Writes FOLDER/eval, then FOLDER/train with the same count and width, using each variant's
// default fonts. The training set is not written if the evaluation set failed.
int generateSet(const QString& folder, int count, int width, QTextStream& out)
{
    const int result = generate(QDir(folder).filePath(QStringLiteral("eval")), count,
        evaluationSeed, width, QStringList(), out);
    if (result != 0)
        return result;
    return generate(QDir(folder).filePath(QStringLiteral("train")), count, trainingSeed, width,
        QStringList(), out);
}

// Runs the anchor on one photo; empty when it is missing or fails.
QStringList tesseractLines(const QString& image, double& seconds)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    // "-" sends the recognised text to standard output, which is read below. The languages and
    // page segmentation mode match the --tesseract help text.
    process.start(QStringLiteral("tesseract"),
        { image, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("eng+deu"),
            QStringLiteral("--psm"), QStringLiteral("3") });
    // Waits up to 120 s and then kills the process. If tesseract cannot be started, the wait
    // returns false at once, nothing is read and the list comes back empty.
    if (!process.waitForFinished(120000))
        process.kill();
    // The time covers start-up, recognition and any wait up to the timeout.
    seconds = timer.nsecsElapsed() / 1e9;
    QStringList lines;
    // Blank lines are dropped and the rest trimmed, so empty lines in the output do not count as
    // lines against the truth.
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// Sums per-card scores and times; row divides each by cards, so the report shows means per card.
struct Totals
{
    double characters = 0;
    double lines = 0;
    double seconds = 0;
    int cards = 0;
    void add(const CardScore& s, double time)
    {
        characters += s.characters;
        lines += s.lines;
        seconds += time;
        ++cards;
    }
};

// Reads every JPEG in the folder that has a matching .txt truth file and sums the scores per
// variant. It can run up to three readers: the main one, a copy without sharpening (--unsharpened)
// and Tesseract (--tesseract). It then prints one row per variant and an "all" row.
int score(const QString& folder, const QString& templates, uint32_t rules, double familyMargin,
    bool verbose, bool anchor, bool unsharpened, QTextStream& out)
{
    BCR reader(TemplateStore::filesIn(templates));
    // The same reader without the sharpening of blurred small type, beside.
    BCR plainReader(TemplateStore::filesIn(templates));
    // plainReader gets the same settings as reader except for sharpening, so its columns isolate
    // that one step.
    plainReader.setConfusionRuleGroups(rules);
    // A negative margin means none was given, and the readers keep their own default.
    if (familyMargin >= 0)
        plainReader.setFamilyMargin(familyMargin);
    plainReader.setSharpening(false);
    reader.setConfusionRuleGroups(rules);
    if (familyMargin >= 0)
        reader.setFamilyMargin(familyMargin);
    // Set in the environment, switches rectifying off for both readers. CARDEVAL_NO_SHARPEN below
    // affects only the main reader, which then matches plainReader.
    if (qEnvironmentVariableIsSet("CARDEVAL_NO_RECTIFY")) {
        reader.setRectifying(false);
        plainReader.setRectifying(false);
    }
    if (qEnvironmentVariableIsSet("CARDEVAL_NO_SHARPEN"))
        reader.setSharpening(false);
    // Counts as unset when the variable is empty; a value that is not a number parses as 0.
    if (!qEnvironmentVariableIsEmpty("CARDEVAL_INK_BIAS")) {
        reader.setSmallTypeInkBias(qEnvironmentVariable("CARDEVAL_INK_BIAS").toDouble());
        plainReader.setSmallTypeInkBias(qEnvironmentVariable("CARDEVAL_INK_BIAS").toDouble());
    }

    QMap<QString, Totals> totals;
    QMap<QString, Totals> anchorTotals;
    QMap<QString, Totals> plainTotals;
    const QDir dir(folder);
    // Sorted by name, so cards are read and printed in a fixed order.
    for (const QString& name :
        dir.entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name)) {
        // chopped(4) strips ".jpg". A photo without its text file is skipped and counted nowhere.
        QFile truthFile(dir.filePath(name.chopped(4) + QStringLiteral(".txt")));
        if (!truthFile.open(QIODevice::ReadOnly))
            continue;
        // Trimming first keeps a trailing newline from adding an empty truth line.
        const QStringList truth
            = QString::fromUtf8(truthFile.readAll()).trimmed().split(QLatin1Char('\n'));
        QElapsedTimer timer;
        // Only readCard is timed, not the loading of the truth or the scoring.
        timer.start();
        const std::vector<std::string> lines = reader.readCard(dir.filePath(name).toStdString());
        const double seconds = timer.nsecsElapsed() / 1e9;
        QStringList recognised;
        for (const std::string& line : lines)
            recognised << QString::fromLatin1(line.data(), qsizetype(line.size()));
        const CardScore s = scoreCard(recognised, truth);
        // "Clean_03.jpg" gives "Clean". A name with no '_' yields the whole file name as its
        // variant.
        const QString variant = name.section(QLatin1Char('_'), 0, 0);
        totals[variant].add(s, seconds);
        if (unsharpened) {
            // Restarted so the plain reader's time excludes the main reader's.
            timer.restart();
            QStringList plain;
            for (const std::string& line : plainReader.readCard(dir.filePath(name).toStdString()))
                plain << QString::fromLatin1(line.data(), qsizetype(line.size()));
            plainTotals[variant].add(scoreCard(plain, truth), timer.nsecsElapsed() / 1e9);
        }
        // Stays empty without --tesseract, so verbose output then prints no anchor lines.
        QStringList anchorLines;
        if (anchor) {
            double anchorSeconds = 0;
            anchorLines = tesseractLines(dir.filePath(name), anchorSeconds);
            anchorTotals[variant].add(scoreCard(anchorLines, truth), anchorSeconds);
        }
        if (verbose) {
            out << "== " << name
                << QStringLiteral("  chars %1  lines %2  %3 s")
                       .arg(s.characters, 0, 'f', 3)
                       .arg(s.lines, 0, 'f', 3)
                       .arg(seconds, 0, 'f', 2)
                << Qt::endl;
            // Prints truth and recognised lines side by side, with the truth padded to 40
            // characters and the shorter side padded with empty lines.
            for (int i = 0; i < std::max(truth.size(), recognised.size()); ++i)
                out << "   " << (i < truth.size() ? truth[i] : QString()).leftJustified(40) << " | "
                    << (i < recognised.size() ? recognised[i] : QString()) << Qt::endl;
            for (const QString& line : anchorLines)
                out << "   anchor: " << line << Qt::endl;
        }
    }
    // Prints one row as means per card, scaled to percent. Three cards scoring 1.0, 0.9 and 0.8
    // sum to 2.7, and 100 × 2.7 / 3 prints 90.0. The optional columns are printed only when their
    // flag is set and they have cards.
    auto row = [&out, anchor, unsharpened](
                   const QString& name, const Totals& t, const Totals& a, const Totals& p) {
        out << QStringLiteral("%1 %2 ").arg(name, -12).arg(t.cards, 6);
        if (unsharpened && p.cards)
            out << QStringLiteral("%1 %2 %3 ")
                       .arg(100 * p.characters / p.cards, 7, 'f', 1)
                       .arg(100 * p.lines / p.cards, 7, 'f', 1)
                       .arg(p.seconds / p.cards, 8, 'f', 3);
        out << QStringLiteral("%1 %2 %3")
                   .arg(100 * t.characters / t.cards, 7, 'f', 1)
                   .arg(100 * t.lines / t.cards, 7, 'f', 1)
                   .arg(t.seconds / t.cards, 8, 'f', 3);
        if (anchor && a.cards)
            out << QStringLiteral(" %1 %2 %3")
                       .arg(100 * a.characters / a.cards, 7, 'f', 1)
                       .arg(100 * a.lines / a.cards, 7, 'f', 1)
                       .arg(a.seconds / a.cards, 8, 'f', 3);
        out << Qt::endl;
    };
    // The header repeats the column order and widths that row uses.
    out << QStringLiteral("%1 %2 ")
               .arg(QStringLiteral("variant"), -12)
               .arg(QStringLiteral("cards"), 6);
    if (unsharpened)
        out << QStringLiteral("%1 %2 %3 ")
                   .arg(QStringLiteral("u.chars"), 7)
                   .arg(QStringLiteral("u.lines"), 7)
                   .arg(QStringLiteral("u.s/card"), 8);
    out << QStringLiteral("%1 %2 %3")
               .arg(QStringLiteral("chars"), 7)
               .arg(QStringLiteral("lines"), 7)
               .arg(QStringLiteral("s/card"), 8);
    if (anchor)
        out << QStringLiteral(" %1 %2 %3")
                   .arg(QStringLiteral("t.chars"), 7)
                   .arg(QStringLiteral("t.lines"), 7)
                   .arg(QStringLiteral("t.s/card"), 8);
    out << Qt::endl;
    Totals all;
    Totals anchorAll;
    Totals plainAll;
    // QMap iterates keys in sorted order, so variants print alphabetically.
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        // value() gives a zero Totals for variants the optional readers never scored.
        const Totals a = anchorTotals.value(it.key());
        const Totals p = plainTotals.value(it.key());
        row(it.key(), it.value(), a, p);
        // The "all" row sums cards, not variant means, so variants with more cards weigh more.
        plainAll.characters += p.characters;
        plainAll.lines += p.lines;
        plainAll.seconds += p.seconds;
        plainAll.cards += p.cards;
        const Totals& t = it.value();
        all.characters += t.characters;
        all.lines += t.lines;
        all.seconds += t.seconds;
        all.cards += t.cards;
        anchorAll.characters += a.characters;
        anchorAll.lines += a.lines;
        anchorAll.seconds += a.seconds;
        anchorAll.cards += a.cards;
    }
    // No "all" row when no card was scored; the command still returns 0.
    if (all.cards)
        row(QStringLiteral("all"), all, anchorAll, plainAll);
    return 0;
}

// Draws the located card and the line boxes on the fine copy.
int debugCard(const QString& image, const QString& output, QTextStream& out)
{
    // Returns 1 when the photo cannot be loaded.
    CardImage photo(image.toStdString());
    if (photo.isEmpty())
        return 1;
    photo.convertToGrey();
    CardLocator locator;
    const CardImage card = locator.locate(photo);
    out << "photo " << photo.width() << "x" << photo.height() << " card " << card.width() << "x"
        << card.height() << " crossings " << locator.crossings().size() << " rect "
        << locator.left() << "," << locator.top() << "," << locator.right() << ","
        << locator.bottom() << Qt::endl;
    // Scales the located card so its long side is 1000 pixels; the boxes below are in this copy's
    // coordinates.
    const CardImage fine
        = card.width() > card.height() ? card.scaledToWidth(1000) : card.scaledToHeight(1000);
    out << "fine threshold " << fine.binarisationThreshold() << " skew "
        << SkewCorrector::estimate(fine) << Qt::endl;
    CardLayout layout(card, fine);
    layout.findLines();
    // Every line's canvases side by side, with the reader's figures.
    CardLineReader reader;
    reader.setSharpening(!qEnvironmentVariableIsSet("CARDEVAL_NO_SHARPEN"));
    const float scale = layout.scale();
    int index = 0;
    for (const CardRect& box : layout.boxes()) {
        // Maps a box from the fine copy onto the card. Right and bottom are inclusive, so one is
        // added before scaling and taken off after. With scale 2, a box spanning 10..19 becomes
        // 20..39.
        const CardRect inCard { int(box.left * scale), int(box.top * scale),
            int((box.right + 1) * scale) - 1, int((box.bottom + 1) * scale) - 1 };
        const std::vector<CardGlyph> glyphs = reader.read(card, inCard);
        out << "line " << index << " threshold " << reader.threshold() << " margin "
            << reader.margin() << " baseline " << reader.baseline() << " capital "
            << reader.capHeight() << " glyphs " << glyphs.size() << Qt::endl;
        // One 50-pixel cell per glyph, with the glyph image in the top half and its shape in the
        // bottom half. The strip is at least one cell wide when no glyph was found. Markers leave
        // their cell blue.
        QImage strip(int(std::max<size_t>(1, glyphs.size())) * 50, 100, QImage::Format_RGB32);
        strip.fill(Qt::blue);
        QPainter stripPainter(&strip);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            if (!glyphs[i].isMarker()) {
                stripPainter.drawImage(int(i) * 50, 0, glyphs[i].image.toQImage());
                stripPainter.drawImage(int(i) * 50, 50, glyphs[i].shape.toQImage());
            }
        }
        stripPainter.end();
        // Writes OUTPUT.line0.png, OUTPUT.line1.png and so on, one per box in layout order.
        strip.save(output + QStringLiteral(".line%1.png").arg(index++));
    }
    QImage picture = fine.binarised().toQImage();
    QPainter painter(&picture);
    painter.setPen(Qt::red);
    for (const CardRect& b : layout.boxes()) {
        // With a one-pixel pen, QPainter's rectangle outline covers width + 1 pixels, so one is
        // taken off to outline exactly the box's pixels.
        painter.drawRect(b.left, b.top, b.width() - 1, b.height() - 1);
        out << "box " << b.left << "," << b.top << " " << b.width() << "x" << b.height()
            << Qt::endl;
    }
    painter.end();
    // Returns 1 when the annotated picture cannot be saved.
    return picture.save(output) ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before the QGuiApplication is made so that painting and fonts work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("generate FOLDER: writes synthetic card photos (JPEG) with their text.\n"
                       "set FOLDER: writes the fixed evaluation set (FOLDER/eval) and a "
                       "training set (FOLDER/train).\n"
                       "score FOLDER: reads them and reports the accuracy per variant."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("generate or score"));
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("Card folder."));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Cards per variant."),
        QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."),
        QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption width(QStringLiteral("width"),
        QStringLiteral("Long side of the photos."), QStringLiteral("PIXELS"),
        QStringLiteral("3000"));
    const QCommandLineOption templates(QStringLiteral("templates"),
        QStringLiteral("Template folder (default: bpv beside this program's bin folder)."),
        QStringLiteral("FOLDER"));
    const QCommandLineOption noRules(
        QStringLiteral("no-rules"), QStringLiteral("Skip the look-alike rules."));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"), QStringLiteral("Print every card."));
    const QCommandLineOption fontList(QStringLiteral("fonts"),
        QStringLiteral("Comma-separated font families of the cards."), QStringLiteral("LIST"));
    const QCommandLineOption ruleMask(QStringLiteral("rules"),
        QStringLiteral("Hexadecimal mask of the look-alike rules to run."), QStringLiteral("MASK"));
    const QCommandLineOption tesseract(QStringLiteral("tesseract"),
        QStringLiteral("Score Tesseract (eng+deu, --psm 3) on the same photos beside."));
    const QCommandLineOption familyMargin(QStringLiteral("family-margin"),
        QStringLiteral("How much better a family template set must agree with a line to be "
                       "taken (mean vote per template; large: main set only)."),
        QStringLiteral("MARGIN"));
    const QCommandLineOption unsharpened(QStringLiteral("unsharpened"),
        QStringLiteral("Score the reader without the sharpening of blurred small type beside "
                       "(columns u.*)."));
    parser.addOptions({ count, seed, width, templates, noRules, verbose, fontList, ruleMask,
        tesseract, familyMargin, unsharpened });
    parser.process(app);
    QTextStream out(stdout);
    const QStringList args = parser.positionalArguments();
    // Every command takes exactly a command and a folder; anything else prints the help and
    // returns 2.
    if (args.size() != 2) {
        out << parser.helpText();
        return 2;
    }
    if (args[0] == QLatin1String("generate"))
        return generate(args[1], parser.value(count).toInt(), parser.value(seed).toUInt(),
            parser.value(width).toInt(),
            parser.isSet(fontList) ? parser.value(fontList).split(QLatin1Char(',')) : QStringList(),
            out);
    if (args[0] == QLatin1String("set"))
        return generateSet(args[1], parser.isSet(count) ? parser.value(count).toInt() : 4,
            parser.value(width).toInt(), out);
    if (args[0] == QLatin1String("debug") && args.size() == 2)
        return debugCard(args[1], args[1] + QStringLiteral(".boxes.png"), out);
    if (args[0] == QLatin1String("score")) {
        QString folder = parser.value(templates);
        if (folder.isEmpty())
            folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/bpv");
        // Starts with every rule group on. --rules is read after --no-rules and so wins; "5" sets
        // bits 0 and 2, and text that is not hexadecimal parses as 0.
        uint32_t rules = 0xFFFFFFFFu;
        if (parser.isSet(noRules))
            rules = 0;
        if (parser.isSet(ruleMask))
            rules = parser.value(ruleMask).toUInt(nullptr, 16);
        const double margin
            = parser.isSet(familyMargin) ? parser.value(familyMargin).toDouble() : -1.0;
        return score(args[1], folder, rules, margin, parser.isSet(verbose), parser.isSet(tesseract),
            parser.isSet(unsharpened), out);
    }
    out << parser.helpText();
    return 2;
}
