#pragma once

#include "cardglyph.h"
#include "linesharpener.h"

#include <cstdint>
#include <vector>

namespace veldra {

// Cuts one text line of a card into character images and markers: polarity,
// ink enhancement, edge columns, then connected ink parts grouped into
// characters with their accents, normalised onto 48 x 48 canvases.
class CardLineReader
{
public:
    // box: the line in card-image coordinates. The cut-out gets some rows of
    // margin so that accents and descenders are not clipped.
    std::vector<CardGlyph> read(const CardImage& card, const CardRect& box);
    // line: a grey line image whose text occupies rows coreTop to coreBottom.
    std::vector<CardGlyph> readLine(const CardImage& line, int coreTop, int coreBottom);

    // The glyphs of the last line read, normalised for another capital
    // height (to try a second reading of the line's size).
    std::vector<CardGlyph> glyphs(float capital) const;
    // A stretch of the last line's pieces (the parts it was cut into, in
    // reading order), first to last, restricted to the columns left to
    // right: one piece, several joined, or part of a piece.
    struct Span
    {
        int first = 0;
        int last = 0;
        int left = 0;
        int right = 0;
    };
    int pieceCount() const { return int(m_groups.size()); }
    // Ink box of a piece; whether it carries an accent or dot above it.
    CardRect pieceBox(int piece) const { return m_groups[size_t(piece)].box; }
    bool pieceMarked(int piece) const { return !m_groups[size_t(piece)].marks.empty(); }
    // Columns inside a piece where it could be cut: the thinnest places of
    // its ink, thinnest first, at most count of them.
    std::vector<int> cutColumns(int piece, float capital, int count) const;
    // The glyph of a span, normalised for the capital height.
    CardGlyph glyphOf(const Span& span, float capital) const;
    // The glyphs of spans in reading order, with blank markers at word gaps.
    std::vector<CardGlyph> glyphs(const std::vector<Span>& spans, float capital) const;

    // The other plausible capital height of the last line: small letters
    // taken for capitals or the reverse; 0 when there is none.
    float alternativeCapHeight() const { return m_alternativeCapHeight; }

    // With markers off every character becomes a canvas, full stops and
    // commas included (for training the templates).
    void setMarkersEnabled(bool enabled) { m_markers = enabled; }
    // Moves the ink threshold this share of the way from the one found
    // towards the ink level: blurred small letters whose halos merge at the
    // threshold found come apart at a darker one.
    void setInkBias(double bias) { m_inkBias = bias; }
    // Undo the measured blur of small type (a line that is enlarged) before
    // cutting it.
    void setSharpening(bool sharpen) { m_sharpening = sharpen; }
    // The blur measured on the last line, and whether it was undone.
    const LineBlur& blur() const { return m_blur; }
    bool sharpened() const { return m_sharpened; }
    // The last line was enlarged before cutting (small type).
    bool enlarged() const { return m_enlarged; }

    // Figures of the last line read, for diagnostics and tests.
    int threshold() const { return m_threshold; }
    int margin() const { return m_margin; }
    bool inverted() const { return m_inverted; }
    float baseline() const { return m_baseline; }
    float capHeight() const { return m_capHeight; }

    static constexpr int canvasSide = 48;
    // Lines whose core is lower than this many rows are enlarged first.
    static constexpr int minimumCore = 36;
    // Deconvolution rounds for a blurred line.
    static constexpr int sharpeningIterations = 20;
    static constexpr uint32_t canvasBackground = 0xFF737373u;
    // Canvas rows of the baseline and of the top of a capital letter.
    static constexpr int baselineRow = 34;
    static constexpr int capitalRows = 26;

    static CardImage blankMarker() { return CardImage(1, 1, 0xFFFFFFFFu); }
    static CardImage apostropheMarker() { return CardImage(3, 2, 0xFF000000u); }
    static CardImage commaMarker() { return CardImage(3, 1, 0xFF000000u); }
    static CardImage fullStopMarker() { return CardImage(2, 1, 0xFF000000u); }

private:
    struct Component
    {
        CardRect box;
        int area = 0;
        int label = 0;
    };
    struct Group
    {
        std::vector<int> body;
        std::vector<int> marks;
        CardRect box;
        // Columns of the body that belong to this character, when touching
        // characters were cut apart.
        int clipLeft = -1;
        int clipRight = -1;
    };

    void enlarge(int factor);
    void enhance();
    std::vector<CardRect> inkColumns(int w, int h) const;
    void label(const std::vector<CardRect>& columns, int coreTop, int coreBottom);
    std::vector<Group> groupComponents(int coreHeight) const;
    void measureLine(const std::vector<Group>& groups);
    std::vector<Group> splitWide(const std::vector<Group>& groups) const;
    CardGlyph glyphOf(const Group& group, float capital) const;
    // Ink pixels of the group in each of its columns.
    std::vector<int> inkProfile(const Group& group) const;
    // The column with the least ink between 30 and 70 % of the width, the
    // one nearest the middle among equals; -1 when there is none.
    static int thinnestColumn(const std::vector<int>& ink);
    void cut(const Group& group, int at, Group& left, Group& right) const;
    // Shrinks a group's box to the rows (and columns) its ink reaches.
    void fitRows(Group& group, bool columns) const;
    unsigned char markOf(const Group& group) const;
    CardImage canvas(const Group& group, float capital, bool shape) const;
    bool belongsTo(const Group& group, int label) const;

    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_grey;
    std::vector<int> m_labels;
    std::vector<Component> m_components;
    int m_threshold = 0;
    int m_margin = 5;
    int m_paper = 255;
    int m_inkLevel = 0;
    bool m_inverted = false;
    bool m_markers = true;
    bool m_enlarged = false;
    // Enlargement of the last line (1 when read as it came).
    int m_scale = 1;
    double m_inkBias = 0;
    bool m_sharpening = false;
    bool m_sharpened = false;
    bool m_sharpenedWorked = false;
    LineBlur m_blur;
    std::vector<uint8_t> m_unsharpened;
    std::vector<uint8_t> m_sharpenedGrey;
    float m_baseline = 0;
    float m_capHeight = 0;
    float m_alternativeCapHeight = 0;
    std::vector<Group> m_groups;
};

} // namespace veldra
