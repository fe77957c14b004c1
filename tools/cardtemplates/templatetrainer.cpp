/*
 * Renders each character class in the chosen fonts between context letters, degrades the drawing
 * like a photograph, cuts it with CardLineReader, and keeps a labelled canvas only when the
 * reader's pieces match what was drawn. train then scores every candidate window by how well its
 * mean grey separates the classes, greedily picks weakly correlated windows, and builds prototypes
 * per class by k-means over those windows. accuracy and report run CharClassifier over the
 * collected samples, and write stores one template file per chosen window. collect must run before
 * train, and train before accuracy, report or write, since they read m_samples and m_features.
 * collect resets the shared noise state, so a repeated run gives the same samples.
 */
#include "templatetrainer.h"

#include "recognition/card/cardlinereader.h"
#include "recognition/card/charclassifier.h"
#include "recognition/card/recognisertables.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veldra::tools {

namespace {

// One rendering job: the class it trains, the UTF-16 text to draw and an optional letter spacing.
struct Source
{
    // Class index stored in each sample; classOf returns the same indices.
    int cls;
    // Null-terminated; entries of exactly one character also serve classOf as its lookup table.
    const char16_t* text;
    // Letter spacing in twenty-fourths of the pixel size, applied only when non-zero: -2 tightens
    // by 2 px at 24 px and by about 4.3 px at 52 px.
    int spacing = 0;
};

// What is rendered for each class. Capitals that look like their small
// letter share its class; "0" is also the capital O. The dotless bodies of
// i and j train the classes they are composed from (l and J with a dot).
const std::vector<Source>& sources()
{
    // Built once. Several entries per class add samples to that class (c and C both feed class 4).
    // For a single character classOf takes the first entry that matches, and its switch is checked
    // before this list.
    static const std::vector<Source> list = {
        { 0, u"a" },
        { 1, u"A" },
        { 2, u"b" },
        { 3, u"B" },
        { 4, u"c" },
        { 4, u"C" },
        { 5, u"d" },
        { 6, u"D" },
        { 7, u"e" },
        { 8, u"E" },
        { 9, u"f" },
        { 10, u"F" },
        { 11, u"g" },
        { 12, u"G" },
        { 13, u"h" },
        { 14, u"H" },
        { 15, u"I" },
        { 16, u"J" },
        { 16, u"j" },
        { 17, u"k" },
        { 18, u"K" },
        { 19, u"l" },
        { 19, u"i" },
        { 20, u"L" },
        { 21, u"m" },
        { 22, u"M" },
        { 23, u"n" },
        { 24, u"N" },
        { 25, u"o" },
        { 26, u"p" },
        { 27, u"P" },
        { 28, u"q" },
        { 29, u"Q" },
        { 30, u"r" },
        { 31, u"R" },
        { 32, u"s" },
        { 32, u"S" },
        { 33, u"t" },
        { 34, u"T" },
        { 35, u"u" },
        { 35, u"U" },
        { 36, u"v" },
        { 36, u"V" },
        { 37, u"w" },
        { 37, u"W" },
        { 38, u"x" },
        { 38, u"X" },
        { 39, u"y" },
        { 40, u"Y" },
        { 41, u"z" },
        { 41, u"Z" },
        { 42, u"\u00DF" },
        { 43, u"1" },
        { 44, u"2" },
        { 45, u"3" },
        { 46, u"4" },
        { 47, u"5" },
        { 48, u"6" },
        { 49, u"7" },
        { 50, u"8" },
        { 51, u"9" },
        { 52, u"0" },
        { 52, u"O" },
        { 53, u"+" },
        { 54, u"-" },
        { 55, u"." },
        { 56, u":" },
        { 57, u"@" },
        { 58, u"/" },
        { 59, u"\\" },
        { 60, u"&" },
        { 61, u"(" },
        { 62, u")" },
        { 63, u"[" },
        { 64, u"]" },
        { 65, u"rt", -2 },
        { 66, u"ft", -2 },
        { 67, u"tz", -2 },
        { 68, u"rf", -2 },
        { 69, u"ty", -2 },
        { 70, u"tt", -2 },
        { 71, u"ff", -2 },
        { 72, u"zy", -2 },
        { 73, u"\u00E7" },
        { 74, u"\u00C6" },
        { 75, u"\u00E6" },
        { 76, u"\u00C7" },
        { 77, u"\u00D8" },
        { 78, u"fi", -2 },
        // At their own spacing many fonts draw these pairs as one ligature
        // glyph, which letter spacing (as above) turns off.
        { 66, u"ft" },
        { 70, u"tt" },
        { 71, u"ff" },
        { 78, u"fi" },
    };
    return list;
}

// Square region of the character canvas whose mean grey becomes one feature.
struct Window
{
    // Left edge.
    int x;
    // Top edge.
    int y;
    // Side length in pixels.
    int side;
};

// Sides 1, 3, 5 and 7 on a grid of step 2, kept while x + side and y + side stay below 48: 24×24,
// 23×23, 22×22 and 21×21 positions, 2030 windows in all.
std::vector<Window> candidateWindows()
{
    std::vector<Window> windows;
    for (int side : { 1, 3, 5, 7 })
        for (int y = 0; y + side < 48; y += 2)
            for (int x = 0; x + side < 48; x += 2)
                windows.push_back({ x, y, side });
    return windows;
}

// "Family" or "Family:NN": NN is a stretch in percent, for narrow type that
// layout programs squeeze out of a font of normal width.
QFont fontFor(const QString& name, bool bold, int pixelSize)
{
    // Only the part before the colon names the family: "DejaVu Serif:75" gives family "DejaVu
    // Serif" and stretch 75. Without a colon the second section is empty, toInt yields 0 and no
    // stretch is set.
    QFont font(name.section(QLatin1Char(':'), 0, 0));
    const int stretch = name.section(QLatin1Char(':'), 1, 1).toInt();
    if (stretch > 0)
        font.setStretch(stretch);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // Unhinted outlines are not snapped to the pixel grid, so one glyph keeps its proportions
    // across the three pixel sizes.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Whether the pieces sit where their characters were drawn (centres in
// drawing coordinates, in order): a merge and a split in one line keep the
// count of pieces but shift their labels.
bool piecesInPlace(const std::vector<const CardGlyph*>& pieces, const std::vector<double>& centres,
    double tolerance)
{
    // With fewer than two pieces the first-to-last scale is undefined, so such lines fail the
    // check.
    if (pieces.size() != centres.size() || pieces.size() < 2)
        return false;
    auto centre = [](const CardGlyph* glyph) { return 0.5 * (glyph->box.left + glyph->box.right); };
    const double first = centre(pieces.front());
    const double last = centre(pieces.back());
    // Pieces whose first and last centres coincide or run backwards give no usable positive scale.
    if (last <= first)
        return false;
    // Maps piece centres linearly onto drawing coordinates, with first and last pinned, so any
    // resize between drawing and reading cancels out. Drawn centres 10, 30, 50 and piece centres
    // 20, 60, 100 give scale 0.5; the middle piece maps to 10 + 0.5·40 = 30 and passes.
    const double scale = (centres.back() - centres.front()) / (last - first);
    for (size_t i = 0; i < pieces.size(); ++i)
        if (std::abs(centres.front() + scale * (centre(pieces[i]) - first) - centres[i])
            > tolerance)
            return false;
    return true;
}

} // namespace

// Maps a character of a text line to its class. Punctuation becomes markerClass, so '.' and ':'
// count as markers in text lines even though sources gives them classes 55 and 56. Umlauts and
// accented e fall to the class of their base letter (Ö to 52, the 0/O class). Any other character
// is looked up among the single-character sources, and unknown is returned when none matches.
int TemplateTrainer::classOf(QChar c)
{
    switch (c.unicode()) {
    case u'.':
    case u',':
    case u'\'':
    case u':':
    case u';':
        return markerClass;
    case u'i':
        return 19;
    case u'j':
        return 16;
    case u'\u00E4':
        return 0;
    case u'\u00C4':
        return 1;
    case u'\u00F6':
        return 25;
    case u'\u00D6':
        return 52;
    case u'\u00FC':
    case u'\u00DC':
        return 35;
    case u'\u00E9':
    case u'\u00E8':
        return 7;
    default:
        break;
    }
    for (const Source& source : sources())
        if (source.text[1] == 0 && source.text[0] == c.unicode())
            return source.cls;
    return unknown;
}

// Variant 0 keeps the crisp grey line. Variant 3 smooths pixelSize/10 times: 2 passes at 22 px, 3
// at 34 px, 5 at 52 px. Variants 1 and 2 smooth once and add noise, and variant 2 also lowers the
// contrast.
CardImage TemplateTrainer::photograph(
    const QImage& image, int variant, int pixelSize, CardRect& box)
{
    CardImage line = CardImage::fromQImage(image);
    line.convertToGrey();
    if (variant == 3) {
        // Out of focus: blur that grows with the letters.
        for (int pass = 0; pass < pixelSize / 10; ++pass)
            line = line.smoothed();
    } else if (variant >= 1) {
        // A soft, noisy, low-contrast photograph of the same line.
        CardImage soft = line.smoothed();
        for (int x = 0; x < soft.width(); ++x)
            for (int y = 0; y < soft.height(); ++y) {
                // Linear congruential step on the member state, so each line gets different noise,
                // and the sequence repeats because collect resets the state.
                m_noiseState = m_noiseState * 1103515245u + 12345u;
                // (state >> 16) % 25 lies in 0..24; subtracting 12 gives noise from -12 to +12
                // grey levels.
                const int noise = int((m_noiseState >> 16) % 25) - 12;
                const int g = soft.grey(x, y);
                // Squeezes the grey range into 50..200: black 0 becomes 50, white 255 becomes 200.
                const int v = variant == 2 ? 50 + g * 150 / 255 : g;
                soft.setPixel(x, y, CardImage::greyPixel(std::clamp(v + noise, 0, 255)));
            }
        line = soft;
    }
    // The ink box is taken after degrading, then widened by 2 px on each side only horizontally,
    // clamped to the image.
    box = line.inkBox();
    if (!box.isEmpty()) {
        box.left = std::max(0, box.left - 2);
        box.right = std::min(line.width() - 1, box.right + 2);
    }
    return line;
}

// The line as a small photograph takes it: printed ink on paper, blurred by
// a Gaussian (out of focus) or along the rows (a shaken camera), a little
// sensor noise and JPEG's blocks. The box is the crisp ink's, as the layout
// finds it on the card before the blur is undone.
CardImage TemplateTrainer::blurredPhotograph(const QImage& image, int variant, CardRect& box)
{
    // Variants 0 to 2 use a Gaussian of these sigmas; variants 3 to 5 a box kernel of these
    // lengths along the rows, indexed by variant - 3.
    static constexpr double sigmas[] = { 1.4, 1.9, 2.4 };
    static constexpr int lengths[] = { 5, 7, 9 };
    // Same generator and state as photograph, returning a value in 0..n-1.
    auto next = [this](int n) {
        m_noiseState = m_noiseState * 1103515245u + 12345u;
        return int((m_noiseState >> 16) % uint32_t(n));
    };
    CardImage crisp = CardImage::fromQImage(image);
    crisp.convertToGrey();
    const int w = crisp.width();
    const int h = crisp.height();
    box = crisp.inkBox();
    // Lines without ink return unchanged; callers drop them because the box is empty.
    if (box.isEmpty())
        return crisp;

    // Paper grey 236 to 255 and ink grey 0 to 49, drawn once per line.
    const int paper = 236 + next(20);
    const int ink = next(50);
    std::vector<float> grey(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[size_t(y) * size_t(w) + size_t(x)]
                = float(ink + (paper - ink) * crisp.grey(x, y) / 255.0);
    std::vector<float> kernel;
    if (variant < 3) {
        const double sigma = sigmas[variant];
        // Radius ceil(3σ): σ 1.4 gives 5 (kernel of 11 taps), 1.9 gives 6 (13), 2.4 gives 8 (17).
        const int radius = int(std::ceil(3 * sigma));
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            kernel.push_back(float(std::exp(-i * i / (2 * sigma * sigma))));
            sum += kernel.back();
        }
        // Normalised to sum 1 so flat paper keeps its grey after blurring.
        for (float& k : kernel)
            k = float(k / sum);
    } else {
        kernel.assign(size_t(lengths[variant - 3]), 1.0f / float(lengths[variant - 3]));
    }
    // Every kernel has odd length, 2r+1 or 5, 7, 9, so half its size centres it: a length of 7
    // gives radius 3.
    const int radius = int(kernel.size() / 2);
    auto convolve = [&](bool rows) {
        std::vector<float> out(grey.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int i = -radius; i <= radius; ++i) {
                    // Edges repeat the border pixel rather than pulling in black or white.
                    const int sx = rows ? std::clamp(x + i, 0, w - 1) : x;
                    const int sy = rows ? y : std::clamp(y + i, 0, h - 1);
                    sum += kernel[size_t(i + radius)] * grey[size_t(sy) * size_t(w) + size_t(sx)];
                }
                out[size_t(y) * size_t(w) + size_t(x)] = sum;
            }
        grey = std::move(out);
    };
    convolve(true);
    // The Gaussian is separable, so rows then columns give the 2D blur; the box kernel runs along
    // rows only, as a horizontal shake.
    if (variant < 3)
        convolve(false);

    QImage photo(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* row = photo.scanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = uchar(std::clamp(
                int(std::lround(grey[size_t(y) * size_t(w) + size_t(x)])) + next(7) - 3, 0, 255));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG at quality 88 to 93 is written to memory and decoded again, so the line carries the
    // codec's block artifacts.
    photo.save(&buffer, "JPG", 88 + next(6));
    QImage decoded;
    decoded.loadFromData(jpeg, "JPG");
    CardImage line = CardImage::fromQImage(decoded.convertToFormat(QImage::Format_RGB32));
    line.convertToGrey();
    return line;
}

// A whole line of text cut by the reader as in recognition; kept when its
// characters and the reader's pieces pair up one to one.
void TemplateTrainer::addTextLine(
    const QString& text, const QString& family, bool bold, int pixelSize, int variant)
{
    std::vector<int> expected;
    // Spaces are skipped because they yield no piece; a single character classOf does not know
    // discards the whole line.
    for (const QChar c : text) {
        if (c == QLatin1Char(' '))
            continue;
        const int cls = classOf(c);
        if (cls == unknown)
            return;
        expected.push_back(cls);
    }
    const QFont font = fontFor(family, bold, pixelSize);
    const QFontMetrics metrics(font);
    const int margin = pixelSize;
    // The canvas is the text's advance plus a margin of one pixel size on each side, and four
    // pixel sizes tall; the baseline sits 1.3 pixel sizes below the top margin.
    const int width = metrics.horizontalAdvance(text) + 2 * margin;
    const int height = pixelSize * 2 + 2 * margin;
    // Variant 2 of the non-blurred set is drawn at twice the size and scaled back with smooth
    // filtering, so the final image has the 1× size and the drawing coordinates still hold.
    const int scale = variant == 2 && !m_blurred ? 2 : 1;
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        painter.setPen(Qt::black);
        painter.setFont(font);
        painter.drawText(margin, margin + pixelSize * 13 / 10, text);
    }
    if (scale == 2)
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    CardRect box;
    // The blurred set uses the JPEG-style photograph, the others the smoothing and noise one.
    const CardImage line = m_blurred ? blurredPhotograph(image, variant, box)
                                     : photograph(image, variant, pixelSize, box);
    if (box.isEmpty())
        return;
    CardLineReader reader;
    reader.setSharpening(m_blurred);
    const std::vector<CardGlyph> glyphs = reader.read(line, box);
    // Only lines the reader sharpens meet the blurred set.
    if (m_blurred && !reader.sharpened())
        return;
    std::vector<const CardGlyph*> pieces;
    // Pieces with a 1×1 image are not counted, so they take no label.
    for (const CardGlyph& glyph : glyphs)
        if (!(glyph.image.width() == 1 && glyph.image.height() == 1))
            pieces.push_back(&glyph);
    // Labels are given by position, so a count mismatch drops the whole line rather than risk
    // shifted labels.
    if (pieces.size() != expected.size())
        return;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Marker pieces must sit exactly where the text has punctuation.
        const bool marker = pieces[i]->isMarker();
        if (marker != (expected[i] == markerClass))
            return;
    }
    if (m_blurred) {
        std::vector<double> centres;
        // Each non-space character's centre is the advance of the text before it plus half its own
        // advance, in drawing coordinates including the margin.
        for (int k = 0; k < text.size(); ++k)
            if (text[k] != QLatin1Char(' '))
                centres.push_back(margin + metrics.horizontalAdvance(text.left(k))
                    + metrics.horizontalAdvance(text[k]) / 2.0);
        // Tolerance of 0.15 pixel sizes: 4.5 px at 30 px type.
        if (!piecesInPlace(pieces, centres, 0.15 * pixelSize))
            return;
    }
    // Markers were only checked; they add no samples.
    for (size_t i = 0; i < pieces.size(); ++i)
        if (expected[i] != markerClass)
            m_samples.push_back({ expected[i], variant, pieces[i]->image });
}

// Draws "Hx " before and " xH" after the text in the plain font, with only the text in the spaced
// font, so the reader cuts the target among real neighbours. Exactly five non-marker pieces must
// come back: H, x, the target, x, H. Two-letter sources such as "rt" therefore yield a sample only
// when the reader keeps them as one piece.
void TemplateTrainer::addLine(const QString& text, const QString& family, bool bold, int pixelSize,
    int variant, int cls, int spacing)
{
    const QFont font = fontFor(family, bold, pixelSize);
    QFont target = font;
    // Without spacing the target font equals the plain one.
    if (spacing)
        target.setLetterSpacing(QFont::AbsoluteSpacing, spacing * pixelSize / 24.0);
    // Context strings are measured with the plain font, the target with the spaced one, matching
    // how each is drawn below.
    const QFontMetrics metrics(font);
    const QFontMetrics targetMetrics(target);
    const QString before = QStringLiteral("Hx ");
    const QString after = QStringLiteral(" xH");
    const int margin = pixelSize;
    const int width = metrics.horizontalAdvance(before) + targetMetrics.horizontalAdvance(text)
        + metrics.horizontalAdvance(after) + 2 * margin;
    const int height = pixelSize * 2 + 2 * margin;
    const int scale = variant == 2 && !m_blurred ? 2 : 1;
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        painter.setPen(Qt::black);
        // Integer baseline: at 22 px it is 22 + 28 = 50 on a canvas 88 px tall.
        const int baseline = margin + pixelSize * 13 / 10;
        int x = margin;
        painter.setFont(font);
        painter.drawText(x, baseline, before);
        x += metrics.horizontalAdvance(before);
        painter.setFont(target);
        painter.drawText(x, baseline, text);
        x += targetMetrics.horizontalAdvance(text);
        painter.setFont(font);
        painter.drawText(x, baseline, after);
    }
    if (scale == 2)
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    CardRect box;
    const CardImage line = m_blurred ? blurredPhotograph(image, variant, box)
                                     : photograph(image, variant, pixelSize, box);
    if (box.isEmpty())
        return;

    CardLineReader reader;
    reader.setMarkersEnabled(false);
    reader.setSharpening(m_blurred);
    std::vector<CardGlyph> glyphs = reader.read(line, box);
    if (m_blurred && !reader.sharpened())
        return;
    std::vector<const CardGlyph*> characters;
    // Pieces flagged as markers are left out of the count of five.
    for (const CardGlyph& glyph : glyphs)
        if (!glyph.isMarker())
            characters.push_back(&glyph);
    if (characters.size() != 5)
        return;
    if (m_blurred) {
        const double start = margin + metrics.horizontalAdvance(before);
        const double end = start + targetMetrics.horizontalAdvance(text);
        // Centres of H and x come from the plain font's advances; the target counts as one piece
        // at the midpoint of its drawn span; the trailing x and H are measured from the end of the
        // target.
        const std::vector<double> centres { margin
                + metrics.horizontalAdvance(QStringLiteral("H")) / 2.0,
            margin + metrics.horizontalAdvance(QStringLiteral("H"))
                + metrics.horizontalAdvance(QStringLiteral("x")) / 2.0,
            (start + end) / 2,
            end + metrics.horizontalAdvance(QStringLiteral(" "))
                + metrics.horizontalAdvance(QStringLiteral("x")) / 2.0,
            end + metrics.horizontalAdvance(QStringLiteral(" x"))
                + metrics.horizontalAdvance(QStringLiteral("H")) / 2.0 };
        if (!piecesInPlace(characters, centres, 0.15 * pixelSize))
            return;
    }
    // The middle of the five pieces is the target, labelled with the source's class.
    m_samples.push_back({ cls, variant, characters[2]->image });
}

// Lines like those on cards, from words of their own (the evaluation kit
// draws from other lists).
QStringList TemplateTrainer::corpus()
{
    static const QStringList words = { "Brigitte", "Wolfgang", "Hannelore", "Dietrich", "Ursula",
        "Bernhard", "Schmitz", "Wolff", "Meier", "Pfeiffer", "Gößl", "Kästner", "Mühlenkamp",
        "Ingenieurin", "Buchhaltung", "Verkauf", "Beratung", "Direktor", "Assistenz", "Technik",
        "Quellweg", "Uferstraße", "Zeppelinplatz", "Jahnallee", "Potsdam", "Kiel", "Augsburg",
        "Göttingen", "Lübeck", "Oberursel", "Telefon", "Mobil", "Fax", "E-Mail", "Internet",
        "Holzbau", "Druckerei", "Praxis", "Dr. med.", "Zahnarzt", "Quartier", "Kanzlei", "Vertrieb",
        "Export", "Yacht", "Xaver", "Juwelier", "Wäscherei", "Öko", "Übersee" };
    QStringList lines;
    uint32_t state = 987654321u;
    auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        // Linear congruential step; the bits above the lowest eight are reduced to 0..n-1.
        return (state >> 8) % n;
    };
    for (int i = 0; i < 24; ++i) {
        QString line;
        const int kind = i % 4;
        if (kind == 0) {
            line = words[int(next(uint32_t(words.size())))] + QLatin1Char(' ')
                + words[int(next(uint32_t(words.size())))];
        } else if (kind == 1) {
            line = QStringLiteral("%1 %2 %3")
                       .arg(words[int(next(uint32_t(words.size())))])
                       .arg(1 + next(199))
                       .arg(10000 + next(89999));
        } else if (kind == 2) {
            line = QStringLiteral("+49 (0)%1 %2-%3")
                       .arg(20 + next(900))
                       .arg(100 + next(899))
                       .arg(1000 + next(8999));
        } else {
            line = words[int(next(uint32_t(words.size())))].toLower() + QLatin1Char('@')
                + words[int(next(uint32_t(words.size())))].toLower() + QStringLiteral(".de");
        }
        lines << line;
    }
    return lines;
}

int TemplateTrainer::collect()
{
    // Clearing the samples and resetting the noise state makes a repeated collect give the same
    // samples; changing the order of the loops below changes which noise each line gets.
    m_samples.clear();
    m_noiseState = 12345;
    // The blurred set uses its own sizes and variant count and always adds text lines; the other
    // sets add them only when m_lines is set.
    if (m_blurred) {
        // Type of 6 to 8 point on a card photographed from afar: lines the
        // reader enlarges, and so sharpens when they are blurred.
        for (const QString& family : m_fonts)
            for (bool bold : { false, true })
                for (int pixelSize : { 24, 30, 36 })
                    for (int variant = 0; variant < blurVariants; ++variant) {
                        for (const Source& source : sources())
                            addLine(QString::fromUtf16(source.text), family, bold, pixelSize,
                                variant, source.cls, source.spacing);
                        for (const QString& text : corpus())
                            addTextLine(text, family, bold, pixelSize, variant);
                    }
        return int(m_samples.size());
    }
    for (const QString& family : m_fonts)
        for (bool bold : { false, true })
            for (int pixelSize : { 22, 34, 52 })
                for (int variant = 0; variant < m_variants; ++variant) {
                    for (const Source& source : sources())
                        addLine(QString::fromUtf16(source.text), family, bold, pixelSize, variant,
                            source.cls, source.spacing);
                    if (m_lines)
                        for (const QString& text : corpus())
                            addTextLine(text, family, bold, pixelSize, variant);
                }
    return int(m_samples.size());
}

void TemplateTrainer::train()
{
    constexpr int classes = RecogniserTables::classCount;
    constexpr int prototypes = RecogniserTables::prototypes;
    const std::vector<Window> windows = candidateWindows();
    const size_t n = m_samples.size();
    const size_t m = windows.size();

    // Row-major table, one row per sample and one column per window, holding the window's mean
    // grey from the canvas's integral image.
    std::vector<float> values(n * m);
    for (size_t i = 0; i < n; ++i) {
        const CharIntegral integral(m_samples[i].canvas);
        for (size_t j = 0; j < m; ++j) {
            const Window& w = windows[j];
            values[i * m + j] = float(integral.mean(w.x, w.y, w.x + w.side, w.y + w.side));
        }
    }

    // Fisher score of every window: spread of the class means over the
    // spread within the classes.
    std::vector<double> classMeans(size_t(classes) * m, 0.0);
    // Classes without samples keep zero counts and are skipped in the scores and correlations
    // below.
    std::vector<int> counts(size_t(classes), 0);
    for (size_t i = 0; i < n; ++i) {
        ++counts[size_t(m_samples[i].cls)];
        for (size_t j = 0; j < m; ++j)
            classMeans[size_t(m_samples[i].cls) * m + j] += values[i * m + j];
    }
    for (int c = 0; c < classes; ++c)
        for (size_t j = 0; j < m; ++j)
            if (counts[size_t(c)])
                classMeans[size_t(c) * m + j] /= counts[size_t(c)];
    std::vector<double> score(m, 0.0);
    for (size_t j = 0; j < m; ++j) {
        double mean = 0;
        int present = 0;
        for (int c = 0; c < classes; ++c)
            if (counts[size_t(c)]) {
                mean += classMeans[size_t(c) * m + j];
                ++present;
            }
        // The average is over present classes only, so absent classes do not pull it towards zero.
        mean /= std::max(1, present);
        double between = 0;
        for (int c = 0; c < classes; ++c)
            if (counts[size_t(c)]) {
                const double d = classMeans[size_t(c) * m + j] - mean;
                between += d * d;
            }
        double within = 0;
        for (size_t i = 0; i < n; ++i) {
            const double d = values[i * m + j] - classMeans[size_t(m_samples[i].cls) * m + j];
            within += d * d;
        }
        // Within-class spread is the mean squared deviation of every sample from its own class
        // mean.
        within /= double(std::max<size_t>(1, n));
        // Adding 25, a spread of 5 grey levels, keeps a window that is nearly constant on every
        // sample, such as a blank corner, from dividing by almost zero and scoring high.
        score[j] = between / std::max(1, present) / (within + 25.0);
    }
    std::vector<size_t> order(m);
    for (size_t j = 0; j < m; ++j)
        order[j] = j;
    // A stable sort keeps equal scores in window order, so the choice is repeatable.
    std::stable_sort(
        order.begin(), order.end(), [&](size_t a, size_t b) { return score[a] > score[b]; });

    // Greedy choice, skipping windows whose class means follow an already
    // chosen window's too closely.
    std::vector<size_t> chosen;
    // Pearson correlation of two windows' class means over the present classes; the variance
    // product is floored at 1e-9 so a constant window gives no division by zero.
    auto correlation = [&](size_t a, size_t b) {
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        int k = 0;
        for (int c = 0; c < classes; ++c) {
            if (!counts[size_t(c)])
                continue;
            const double va = classMeans[size_t(c) * m + a];
            const double vb = classMeans[size_t(c) * m + b];
            sa += va;
            sb += vb;
            saa += va * va;
            sbb += vb * vb;
            sab += va * vb;
            ++k;
        }
        const double cov = sab / k - sa / k * sb / k;
        const double da = saa / k - sa / k * sa / k;
        const double db = sbb / k - sb / k * sb / k;
        return cov / std::sqrt(std::max(1e-9, da * db));
    };
    // Passes loosen the redundancy limit until m_featureCount windows are chosen. The last limit,
    // 1.01, lies above any correlation, so that pass fills up in score order; the find check stops
    // a window from being chosen twice across passes.
    for (double limit : { 0.9, 0.95, 0.98, 1.01 }) {
        for (size_t j : order) {
            if (int(chosen.size()) >= m_featureCount)
                break;
            if (std::find(chosen.begin(), chosen.end(), j) != chosen.end())
                continue;
            bool redundant = false;
            for (size_t c : chosen)
                if (correlation(j, c) > limit) {
                    redundant = true;
                    break;
                }
            if (!redundant)
                chosen.push_back(j);
        }
    }
    const size_t f = chosen.size();

    // Seven prototypes per class: k-means over the chosen windows, started
    // from the sample nearest the class mean and then the farthest ones.
    m_features.assign(f, CharTemplate());
    // Each chosen window becomes one template holding its position and a value table of
    // referenceCount entries prefilled with 115; entries of classes without samples keep that
    // value.
    for (size_t k = 0; k < f; ++k) {
        const Window& w = windows[chosen[k]];
        m_features[k].x = uint8_t(w.x);
        m_features[k].y = uint8_t(w.y);
        m_features[k].side = int8_t(w.side);
        m_features[k].values.assign(RecogniserTables::referenceCount, 115);
        m_features[k].count = RecogniserTables::referenceCount;
    }
    for (int c = 0; c < classes; ++c) {
        std::vector<size_t> members;
        for (size_t i = 0; i < n; ++i)
            if (m_samples[i].cls == c)
                members.push_back(i);
        if (members.empty())
            continue;
        auto distance = [&](size_t i, const std::vector<double>& centre) {
            double sum = 0;
            for (size_t k = 0; k < f; ++k) {
                const double d = values[i * m + chosen[k]] - centre[k];
                sum += d * d;
            }
            return sum;
        };
        std::vector<double> mean(f, 0.0);
        for (size_t i : members)
            for (size_t k = 0; k < f; ++k)
                mean[k] += values[i * m + chosen[k]] / double(members.size());
        std::vector<std::vector<double>> centres;
        auto centreOf = [&](size_t i) {
            std::vector<double> centre(f);
            for (size_t k = 0; k < f; ++k)
                centre[k] = values[i * m + chosen[k]];
            return centre;
        };
        // The first seed is the member nearest the class mean, the earliest one on ties.
        size_t first = members.front();
        for (size_t i : members)
            if (distance(i, mean) < distance(first, mean))
                first = i;
        centres.push_back(centreOf(first));
        // Farthest-point seeding: each further centre is the member whose nearest existing centre
        // is farthest. A class with one sample gets that sample seven times, since its distance 0
        // beats the start value -1.
        while (int(centres.size()) < prototypes) {
            size_t farthest = members.front();
            double best = -1;
            for (size_t i : members) {
                double nearest = std::numeric_limits<double>::max();
                for (const auto& centre : centres)
                    nearest = std::min(nearest, distance(i, centre));
                if (nearest > best) {
                    best = nearest;
                    farthest = i;
                }
            }
            centres.push_back(centreOf(farthest));
        }
        // Twelve fixed rounds of assigning each member to its nearest centre (lowest index on
        // ties) and moving centres to their members' means; a centre without members keeps its
        // place.
        for (int iteration = 0; iteration < 12; ++iteration) {
            std::vector<std::vector<double>> sums(size_t(prototypes), std::vector<double>(f, 0.0));
            std::vector<int> sizes(size_t(prototypes), 0);
            for (size_t i : members) {
                int best = 0;
                double bestDistance = std::numeric_limits<double>::max();
                for (int p = 0; p < prototypes; ++p) {
                    const double d = distance(i, centres[size_t(p)]);
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = p;
                    }
                }
                ++sizes[size_t(best)];
                for (size_t k = 0; k < f; ++k)
                    sums[size_t(best)][k] += values[i * m + chosen[k]];
            }
            for (int p = 0; p < prototypes; ++p)
                if (sizes[size_t(p)])
                    for (size_t k = 0; k < f; ++k)
                        centres[size_t(p)][k] = sums[size_t(p)][k] / sizes[size_t(p)];
        }
        // Replaces each centre by the member nearest it, so every prototype holds a real sample's
        // values.
        if (m_medoids) {
            for (int p = 0; p < prototypes; ++p) {
                size_t nearest = members.front();
                for (size_t i : members)
                    if (distance(i, centres[size_t(p)]) < distance(nearest, centres[size_t(p)]))
                        nearest = i;
                centres[size_t(p)] = centreOf(nearest);
            }
        }
        // Rounded and clamped to 0..255 and stored at p·classes + c, so all prototypes of a class
        // interleave with the other classes in one window's table.
        for (int p = 0; p < prototypes; ++p)
            for (size_t k = 0; k < f; ++k)
                m_features[k].values[size_t(p * classes + c)]
                    = uint16_t(std::clamp(int(std::lround(centres[size_t(p)][k])), 0, 255));
    }
}

double TemplateTrainer::accuracy(int variant) const
{
    return accuracy(variant, m_features);
}

// Evaluates any template set on this trainer's samples, as main does for a folder under
// comparison. A negative variant counts every sample; a variant without samples gives 0 rather
// than dividing by zero.
double TemplateTrainer::accuracy(int variant, const std::vector<CharTemplate>& features) const
{
    CharClassifier classifier(25, RecogniserTables::classCount, RecogniserTables::referenceCount);
    classifier.setRuleGroups(0);
    int right = 0;
    int total = 0;
    for (const Sample& sample : m_samples) {
        if (variant >= 0 && sample.variant != variant)
            continue;
        const int cls = classifier.vote(sample.canvas, features);
        right += cls == sample.cls;
        ++total;
    }
    return total ? double(right) / total : 0.0;
}

// One line per class: its label right-aligned to three characters, right/total, then each class it
// was taken for in at least one twentieth of its samples. With 40 samples a confusion is listed
// from 2 cases on.
QString TemplateTrainer::report() const
{
    CharClassifier classifier(25, RecogniserTables::classCount, RecogniserTables::referenceCount);
    classifier.setRuleGroups(0);
    const RecogniserTables tables;
    std::vector<int> total(RecogniserTables::classCount, 0);
    std::vector<int> right(RecogniserTables::classCount, 0);
    std::vector<std::vector<int>> confused(
        RecogniserTables::classCount, std::vector<int>(RecogniserTables::classCount, 0));
    for (const Sample& sample : m_samples) {
        const int cls = classifier.vote(sample.canvas, m_features);
        ++total[size_t(sample.cls)];
        if (cls == sample.cls)
            ++right[size_t(sample.cls)];
        else
            ++confused[size_t(sample.cls)][size_t(cls)];
    }
    QString text;
    for (int c = 0; c < RecogniserTables::classCount; ++c) {
        text += QStringLiteral("%1 %2/%3")
                    .arg(QString::fromLatin1(tables.labels()[size_t(c)].c_str()), 3)
                    .arg(right[size_t(c)])
                    .arg(total[size_t(c)]);
        for (int o = 0; o < RecogniserTables::classCount; ++o)
            if (confused[size_t(c)][size_t(o)] * 20 >= total[size_t(c)]
                && confused[size_t(c)][size_t(o)] > 0)
                text += QStringLiteral(" %1:%2")
                            .arg(QString::fromLatin1(tables.labels()[size_t(o)].c_str()))
                            .arg(confused[size_t(c)][size_t(o)]);
        text += QLatin1Char('\n');
    }
    return text;
}

// Creates the folder when it is missing and removes its existing .fdb files first, so no file from
// a run with more features remains. Files are named f000.fdb, f001.fdb and so on in feature order;
// the first failed write returns false and leaves the files already written.
bool TemplateTrainer::write(const QString& folder) const
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return false;
    for (const QString& old : dir.entryList({ QStringLiteral("*.fdb") }, QDir::Files))
        dir.remove(old);
    for (size_t k = 0; k < m_features.size(); ++k) {
        const QString name = QStringLiteral("f%1.fdb").arg(int(k), 3, 10, QLatin1Char('0'));
        if (!TemplateStore::write(dir.filePath(name).toStdString(), m_features[k]))
            return false;
    }
    return true;
}

} // namespace veldra::tools
