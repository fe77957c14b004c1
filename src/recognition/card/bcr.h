#pragma once

#include "cardimage.h"
#include "cardrect.h"
#include "recognisertables.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace veldra {

class CharClassifier;
class TemplateStore;
struct CardGlyph;
struct LineCharacter;

// One line read off a card: its text (Latin-1), its box in the straightened
// card's pixels and how well the templates agreed with its characters
// (0 to 1).
struct CardLine
{
    std::string text;
    CardRect box;
    double confidence = 0;
};

// The business-card recogniser: reads the text lines of a photographed card.
// Not re-entrant: one readCard() at a time per object.
class BCR
{
public:
    // templatePaths: the "*.fdb" character template files, one feature each.
    explicit BCR(const std::list<std::string>& templatePaths);
    ~BCR();
    BCR(const BCR&) = delete;
    BCR& operator=(const BCR&) = delete;

    // The card's text lines in reading order, Latin-1; empty when the file
    // cannot be read as a JPEG or holds no text line.
    std::vector<std::string> readCard(const std::string& path);
    // The lines of the last readCard() with their boxes and confidences.
    const std::vector<CardLine>& lineDetails() const { return m_details; }

    const TemplateStore& templates() const { return *m_templates; }
    // Further template sets for other type families (serif, monospaced),
    // read from the subfolders of the templates' folder. Each line is read
    // with the set whose references agree best with it.
    const std::vector<std::unique_ptr<TemplateStore>>& familySets() const { return m_familySets; }
    const RecogniserTables& tables() const { return m_tables; }
    // Chooses the look-alike rules that run (see ConfusionRules::apply), to
    // measure what each brings.
    void setConfusionRuleGroups(uint32_t groups) { m_ruleGroups = groups; }
    // How much better (mean vote per template) a family set must agree with
    // a line than the main set to be taken; a large value keeps the main set.
    void setFamilyMargin(double margin) { m_familyMargin = margin; }
    // How far small type's second reading moves the ink threshold towards
    // the ink (see CardLineReader::setInkBias); 0 reads it once.
    void setSmallTypeInkBias(double bias) { m_smallTypeInkBias = bias; }
    // Whether blurred small type is also read with its blur undone.
    void setSharpening(bool sharpen) { m_sharpening = sharpen; }
    // Whether cards photographed from the side are rectified first.
    void setRectifying(bool rectify) { m_rectify = rectify; }

    static constexpr int coarseSide = 250;
    static constexpr int fineSide = 1000;
    static constexpr int tolerance = 25;
    // The narrowest digit against the capital height (a 1 in its cell of a
    // proportional font): two touching digits are at least twice as wide.
    static constexpr float digitWidth = 0.55f;

    // The typical width of a line's letters against the same letters in
    // type of normal width (median over the letters whose width tells, at a
    // given capital height); 0 when fewer than three such letters.
    static double relativeWidth(const std::vector<LineCharacter>& line, float capHeight);
    // Lines narrower than this (see relativeWidth) are condensed type.
    static constexpr double condensedWidth = 0.9;
    // How much better the condensed set must agree with a line of another
    // width than the main set to be taken.
    static constexpr double wideCondensedMargin = 0.25;

private:
    // Classifies the glyphs of a line; score is the mean winning vote.
    // score is the mean winning vote per template.
    std::vector<LineCharacter> recognise(const std::vector<CardGlyph>& glyphs,
        CharClassifier& classifier, const TemplateStore& set, double& score) const;

    std::list<std::string> m_templatePaths;
    std::unique_ptr<TemplateStore> m_templates;
    std::vector<std::unique_ptr<TemplateStore>> m_familySets;
    // Per family set: whether it is the monospaced one ("mono").
    std::vector<bool> m_monospacedSets;
    // Per family set: whether it is the condensed one ("condensed").
    std::vector<bool> m_condensedSets;
    // Per family set: whether it was trained on sharpened small type
    // ("sharpened"); it reads only lines the reader sharpened.
    std::vector<bool> m_sharpenedSets;
    RecogniserTables m_tables;
    int m_referenceCount = RecogniserTables::referenceCount;
    std::vector<std::string> m_lines;
    std::vector<CardLine> m_details;
    CardImage m_image;
    CardImage m_card;
    CardImage m_fine;
    uint32_t m_ruleGroups = 0xFFFFFFFFu;
    double m_familyMargin = 0.02;
    double m_smallTypeInkBias = 0.55;
    bool m_rectify = true;
    bool m_sharpening = true;
};

} // namespace veldra
