#include "bcr.h"

#include "cardlayout.h"
#include "cardlinereader.h"
#include "cardlocator.h"
#include "cardrectifier.h"
#include "charclassifier.h"
#include "confusionrules.h"
#include "lightingcorrector.h"
#include "linesegmenter.h"
#include "linetext.h"
#include "skewcorrector.h"
#include "templatestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace veldra {

namespace {

char32_t markCharacter(unsigned char mark)
{
    switch (mark) {
    case 'v':
        return U'\u02C7';
    case 0xB4:
        return U'\u00B4';
    default:
        return char32_t(mark);
    }
}

} // namespace

double BCR::relativeWidth(const std::vector<LineCharacter>& line, float capHeight)
{
    // Ink widths against the capital height in ordinary sans-serif and serif
    // type. Letters that are narrow in every design (i, l, f, t, r) and
    // those a look-alike rule may have renamed tell little.
    static constexpr struct
    {
        char c;
        float width;
    } normal[] = { { 'a', 0.64f }, { 'b', 0.68f }, { 'c', 0.59f }, { 'd', 0.66f }, { 'e', 0.65f },
        { 'g', 0.67f }, { 'h', 0.64f }, { 'k', 0.68f }, { 'm', 1.06f }, { 'n', 0.64f },
        { 'o', 0.68f }, { 'p', 0.66f }, { 's', 0.56f }, { 'u', 0.64f }, { 'v', 0.86f },
        { 'w', 1.02f }, { 'x', 0.68f }, { 'y', 0.77f }, { 'z', 0.60f }, { 'A', 0.96f },
        { 'B', 0.75f }, { 'D', 0.88f }, { 'G', 0.92f }, { 'H', 0.85f }, { 'K', 0.86f },
        { 'M', 1.06f }, { 'N', 0.87f }, { 'P', 0.74f }, { 'R', 0.85f }, { '0', 0.68f },
        { '2', 0.67f }, { '3', 0.67f }, { '4', 0.74f }, { '5', 0.65f }, { '6', 0.67f },
        { '7', 0.68f }, { '8', 0.67f }, { '9', 0.67f }, { '\xE4', 0.64f }, { '\xF6', 0.71f },
        { '\xFC', 0.68f }, { '\xDF', 0.69f } };
    if (capHeight <= 0)
        return 0;
    std::vector<double> ratios;
    for (const LineCharacter& c : line) {
        if (c.uncertain || c.text.size() != 1)
            continue;
        for (const auto& n : normal)
            if (n.c == c.text[0]) {
                // The threshold trims about a pixel off the ink's edges.
                ratios.push_back((c.box.width() + 1) / (capHeight * n.width));
                break;
            }
    }
    if (ratios.size() < 3)
        return 0;
    const auto middle = ratios.begin() + long(ratios.size() / 2);
    std::nth_element(ratios.begin(), middle, ratios.end());
    return *middle;
}

std::vector<LineCharacter> BCR::recognise(const std::vector<CardGlyph>& glyphs,
    CharClassifier& classifier, const TemplateStore& set, double& score) const
{
    const std::vector<CharTemplate>& templates = set.templates();
    // The look-alike rules were written for the sans-serif glyphs of the
    // main set; a family's own templates tell its letters apart, and the
    // rules would turn its serifs into other letters (r into E, i into T).
    // Only those that hold in every family run on a family's reading.
    classifier.setRuleGroups(
        &set == m_templates.get() ? m_ruleGroups : m_ruleGroups & ConfusionRules::familyGroups);
    std::vector<LineCharacter> characters;
    long votes = 0;
    int classified = 0;
    for (const CardGlyph& glyph : glyphs) {
        LineCharacter character;
        character.box = glyph.box;
        character.top = glyph.top;
        character.depth = glyph.depth;
        const int w = glyph.image.width();
        const int h = glyph.image.height();
        if (w == 1 && h == 1) {
            character.text = " ";
        } else if (w == 3 && h == 2) {
            character.text = "'";
        } else if (w == 3 && h == 1) {
            character.text = ",";
        } else if (w == 2 && h == 1) {
            character.text = ".";
        } else {
            const int cls = classifier.classifyCharacter(glyph.image, glyph.shape, templates);
            character.text = m_tables.labels()[size_t(cls)];
            if (!classifier.votes().empty()) {
                const int best
                    = *std::max_element(classifier.votes().begin(), classifier.votes().end());
                votes += best;
                character.uncertain = best <= 0;
                character.agreement
                    = templates.empty() ? 0.0 : double(best) / double(templates.size());
            }
            ++classified;
        }
        // Blur may join an i's dot to its stem; the neck between them is
        // still lighter than both.
        if (!glyph.mark && m_ruleGroups && !glyph.shape.isEmpty() && character.text.size() == 1
            && std::strchr("lI1|", character.text[0]) != nullptr
            && ConfusionRules(glyph.shape).dottedStem())
            character.text = "i";
        if (glyph.mark && character.text.size() == 1) {
            const auto base = static_cast<unsigned char>(character.text[0]);
            char32_t composed = m_tables.compose(base, markCharacter(glyph.mark));
            // A dotted stem the vote or the rules read as a digit one, a
            // bracket or a T (a slab-serif i) is an i as well.
            if (!composed && glyph.mark == '.' && std::strchr("1|!()T", base) != nullptr)
                composed = U'i';
            // Letters outside Latin-1 keep their base.
            if (composed && composed <= 0xFF)
                character.text = std::string(1, char(composed));
        }
        characters.push_back(character);
    }
    score = classified && !templates.empty() ? double(votes) / classified / double(templates.size())
                                             : 0.0;
    return characters;
}

BCR::BCR(const std::list<std::string>& templatePaths)
    : m_templatePaths(templatePaths)
    , m_templates(std::make_unique<TemplateStore>(templatePaths))
{
    if (templatePaths.empty())
        return;
    const QDir folder = QFileInfo(QFile::decodeName(templatePaths.front().c_str())).dir();
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        auto set = std::make_unique<TemplateStore>(TemplateStore::filesIn(folder.filePath(name)));
        if (!set->templates().empty()) {
            m_familySets.push_back(std::move(set));
            m_monospacedSets.push_back(name == QLatin1String("mono"));
            m_condensedSets.push_back(name == QLatin1String("condensed"));
            m_sharpenedSets.push_back(name == QLatin1String("sharpened"));
        }
    }
}

BCR::~BCR() = default;

std::vector<std::string> BCR::readCard(const std::string& path)
{
    m_lines.clear();
    m_details.clear();
    // A fresh image each time: loading a path already loaded reads nothing,
    // and the file may have changed since.
    m_image = CardImage();
    m_image.loadGrey(path);
    if (m_image.width() == 0 || m_image.height() == 0) {
        qWarning("BCR: Error loading Image: Image is empty!");
        return {};
    }

    // A card photographed from the side is mapped onto a rectangle first;
    // an upright one is cut out by its straight edges.
    CardRectifier rectifier;
    if (!m_rectify || !rectifier.rectify(m_image, m_card)) {
        CardLocator locator;
        m_card = locator.locate(m_image);
    }
    m_image = CardImage();
    m_fine = m_card.width() > m_card.height() ? m_card.scaledToWidth(fineSide)
                                              : m_card.scaledToHeight(fineSide);
    if (m_fine.isEmpty())
        return {};
    // Uneven light (a shadow across the card) would defeat the global
    // thresholds of the layout; the paper is evened out first.
    if (LightingCorrector::flatten(m_card)) {
        m_fine = m_card.width() > m_card.height() ? m_card.scaledToWidth(fineSide)
                                                  : m_card.scaledToHeight(fineSide);
    }
    // A card photographed askew is turned straight first: the layout looks
    // for text lines along the pixel rows.
    const double skew = SkewCorrector::estimate(m_fine);
    if (std::abs(skew) >= 0.3) {
        m_card = SkewCorrector::rotate(m_card, skew);
        m_fine = m_card.width() > m_card.height() ? m_card.scaledToWidth(fineSide)
                                                  : m_card.scaledToHeight(fineSide);
    }

    CardLayout layout(m_card, m_fine);
    layout.findLines();
    const float scale = layout.scale();

    CharClassifier classifier(tolerance, RecogniserTables::classCount, m_referenceCount);
    classifier.setRuleGroups(m_ruleGroups);
    CardLineReader reader;
    m_lines.resize(layout.boxes().size());
    size_t lineIndex = 0;
    for (const CardRect& box : layout.boxes()) {
        const CardRect inCard { int(box.left * scale), int(box.top * scale),
            int((box.right + 1) * scale) - 1, int((box.bottom + 1) * scale) - 1 };
        std::vector<LineCharacter> characters;
        double score = -1;
        bool chosenNoise = true;
        float capital = 0;
        // Small type is read a second time at a darker threshold, where the
        // blurred letters come apart; the reading the templates agree with
        // better wins. Blurred or shaken small type has its blur undone
        // first.
        reader.setSharpening(m_sharpening);
        for (int pass = 0; pass < 2; ++pass) {
            const double bias = pass % 2 ? m_smallTypeInkBias : 0.0;
            if (pass % 2 && (bias <= 0 || !reader.enlarged()))
                continue;
            reader.setInkBias(bias);
            std::vector<CardGlyph> glyphs = reader.read(m_card, inCard);
            if (pass > 0 && glyphs.empty())
                continue;
            const TemplateStore* lineSet = m_templates.get();
            double lineScore = 0;
            std::vector<LineCharacter> read = recognise(glyphs, classifier, *lineSet, lineScore);
            // Monospaced glyphs agree fairly with any type; their set reads
            // only lines whose characters sit in cells of one width (the
            // boxes tell, whichever set named the characters).
            const bool monospaced = LineText(read).pitch() > 0;
            // So do condensed ones; their set reads lines whose letters are
            // narrow for what they are, and others (bold condensed type is
            // wider) only when it agrees far better than the main set.
            const double width = relativeWidth(read, reader.capHeight());
            const bool condensed = width > 0 && width < condensedWidth;
            // The line's type family: the set whose references agree best.
            for (size_t f = 0; f < m_familySets.size(); ++f) {
                if (m_monospacedSets[f] && !monospaced)
                    continue;
                // Templates of glyphs as the sharpener leaves them read only
                // sharpened lines, and only at the threshold found: the
                // darker one thins and breaks the glyphs beyond what they
                // learned, and their pieces would agree with them better
                // than the letters.
                if (m_sharpenedSets[f] && (!reader.sharpened() || bias > 0))
                    continue;
                const double margin = m_condensedSets[f] && !condensed
                    ? std::max(m_familyMargin, wideCondensedMargin)
                    : m_familyMargin;
                const TemplateStore* family = m_familySets[f].get();
                double familyScore = 0;
                std::vector<LineCharacter> other
                    = recognise(glyphs, classifier, *family, familyScore);
                if (familyScore > lineScore + margin) {
                    read = std::move(other);
                    lineScore = familyScore;
                    lineSet = family;
                }
            }
            float lineCapital = reader.capHeight();
            // Is the line's size right? A line of small letters alone can
            // pass for capitals and the reverse.
            if (reader.alternativeCapHeight() > 0 && !read.empty()) {
                double otherScore = 0;
                std::vector<CardGlyph> otherGlyphs = reader.glyphs(reader.alternativeCapHeight());
                std::vector<LineCharacter> other
                    = recognise(otherGlyphs, classifier, *lineSet, otherScore);
                if (otherScore > lineScore) {
                    read = std::move(other);
                    glyphs = std::move(otherGlyphs);
                    lineCapital = reader.alternativeCapHeight();
                    lineScore = otherScore;
                }
            }
            // The cut is mended where the classifier disagrees with it:
            // letters whose halos still touch or that the threshold broke
            // into strokes in a sharpened line, a tight pair (two digits)
            // no template agrees with in any line.
            {
                const LineSegmenter::Judge judge = [&](const CardGlyph& glyph) {
                    double agreement = 0;
                    const std::vector<LineCharacter> one
                        = recognise({ glyph }, classifier, *lineSet, agreement);
                    return LineSegmenter::Reading { one.front().text, agreement,
                        one.front().uncertain };
                };
                bool changed = false;
                glyphs = LineSegmenter(reader, lineCapital)
                             .mend(std::move(glyphs), read, judge, &changed);
                if (changed)
                    read = recognise(glyphs, classifier, *lineSet, lineScore);
            }
            // Ink broken into strokes and specks can agree with the templates
            // better, per piece, than the letters themselves: a reading that
            // is noise never wins over one that is not.
            const bool noise = LineText(read).isNoise();
            if (score < 0 || (chosenNoise && !noise)
                || (noise == chosenNoise && lineScore > score)) {
                characters = std::move(read);
                score = lineScore;
                capital = lineCapital;
                chosenNoise = noise;
            }
        }
        reader.setInkBias(0);
        LineText text(std::move(characters));
        text.fitDigitCells(capital);
        text.insertWordSpaces(capital);
        text.correctContext();
        // A line that reads as noise (a logo, a rule, a smudge) is no line;
        // in the rest a character no template agreed with is left out
        // rather than guessed.
        if (text.isNoise()) {
            ++lineIndex;
            continue;
        }
        text.dropUnmatched();
        std::string line = text.text();
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        while (!line.empty() && line.front() == ' ')
            line.erase(line.begin());
        m_lines[lineIndex++] = line;
        if (!line.empty()) {
            m_details.push_back({ line, inCard, std::clamp(score, 0.0, 1.0) });
        }
    }
    // Lines that produced no character at all are not lines.
    std::vector<std::string> result;
    for (const std::string& line : m_lines)
        if (!line.empty())
            result.push_back(line);
    m_lines = result;
    return m_lines;
}

} // namespace veldra
