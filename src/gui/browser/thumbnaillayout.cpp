/*
 * Turns folder thumbnail counts and grid sizes into rectangles in content coordinates, and turns
 * points back into sections, cells and drop positions. setGrid fixes the column count and extra
 * spacing, and setSections stacks the section tops using them, so setGrid and setHeaderHeight must
 * come before setSections; changing them later leaves the tops stale until setSections runs again.
 * Queries index m_sections directly, so a section passed in must exist, except in rowsIn, which
 * checks.
 */
#include "thumbnaillayout.h"

#include <algorithm>

namespace veldra {

namespace {

// Integer division rounding toward negative infinity, for points left of or
// above the grid.
int floorDiv(int a, int b)
{
    // For example floorDiv(-1, 165) is -((1 + 164) / 165) = -1, where plain division gives 0 and
    // would put a point just above the grid in its first line. b is taken to be positive.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

void ThumbnailLayout::setGrid(int width, int gridSize)
{
    m_width = width;
    m_gridSize = gridSize;
    // Example: width 1000, grid 150, spacing 15 gives 985 / 165 = 5 columns and extra spacing
    // (1000 - 825 - 15) / 4 = 40, so the last cell ends at 985 and a 15-pixel margin is left on
    // the right.
    m_columns = std::max(1, (width - m_spacing) / (gridSize + m_spacing));
    m_extraSpacing = m_columns > 1
        ? (width - m_columns * (gridSize + m_spacing) - m_spacing) / (m_columns - 1)
        : 0;
}

void ThumbnailLayout::setSections(const QVector<int>& counts)
{
    m_sections.resize(counts.size());
    int y = 0;
    for (int i = 0; i < counts.size(); ++i) {
        // Each top is the sum of the heights before it, and sectionHeight reads m_columns, so the
        // tops hold for the grid set at this moment.
        m_sections[i] = { counts.at(i), y };
        y += sectionHeight(counts.at(i));
    }
}

int ThumbnailLayout::rowsOf(int count) const
{
    // Zero thumbnails give zero rows; m_columns is at least 1, so there is no division by zero.
    return (count + m_columns - 1) / m_columns;
}

int ThumbnailLayout::sectionHeight(int count) const
{
    const int rows = rowsOf(count);
    // Example: 7 thumbnails in 5 columns make 2 rows: 80 + 2 * 150 + 3 * 15 = 425.
    return m_headerHeight + m_gridSize * rows + m_spacing * (rows + 1);
}

int ThumbnailLayout::contentHeight() const
{
    if (m_sections.isEmpty())
        return 0;
    return m_sections.last().top + sectionHeight(m_sections.last().count);
}

int ThumbnailLayout::sectionAt(int y) const
{
    // upper_bound finds the first section starting below y; the one before it is the answer. A y
    // past the end of the content still gives the last section.
    auto it = std::upper_bound(m_sections.cbegin(), m_sections.cend(), y,
        [](int value, const Section& section) { return value < section.top; });
    return int(it - m_sections.cbegin()) - 1;
}

QRect ThumbnailLayout::headerRect(int section) const
{
    return QRect(0, top(section), m_width, m_headerHeight);
}

QRect ThumbnailLayout::cellRect(int section, int row) const
{
    const int line = row / m_columns;
    const int col = row % m_columns;
    // The horizontal pitch includes the extra spacing and the first cell starts one spacing from
    // the left; vertical steps use no extra spacing.
    const int left = (m_gridSize + m_extraSpacing) * col + m_spacing * (col + 1);
    const int y = top(section) + m_headerHeight + m_spacing * (line + 1) + m_gridSize * line;
    return QRect(left, y, m_gridSize, m_gridSize);
}

QRect ThumbnailLayout::gridRect(int section) const
{
    const int rows = rowsOf(count(section));
    return QRect(
        0, top(section) + m_headerHeight, m_width, rows * (m_gridSize + m_spacing) + m_spacing);
}

QVector<int> ThumbnailLayout::rowsIn(int section, const QRect& rect) const
{
    QVector<int> result;
    if (section < 0 || section >= m_sections.size() || count(section) == 0)
        return result;
    const int total = count(section);
    const int gridTop = top(section) + m_headerHeight + m_spacing;
    const int pitch = m_gridSize + m_spacing;
    const int lines = rowsOf(total);
    // Clamping keeps the lines inside the grid; rect parts outside it are then excluded by the
    // intersects test, not by the clamp.
    const int firstLine = std::clamp(floorDiv(rect.top() - gridTop, pitch), 0, lines - 1);
    const int lastLine = std::clamp(floorDiv(rect.bottom() - gridTop, pitch), 0, lines - 1);
    for (int line = firstLine; line <= lastLine; ++line) {
        const int end = std::min(total, (line + 1) * m_columns);
        for (int row = line * m_columns; row < end; ++row) {
            if (cellRect(section, row).intersects(rect))
                result << row;
        }
    }
    return result;
}

ThumbnailLayout::Hit ThumbnailLayout::hitTest(const QPoint& point) const
{
    Hit hit;
    const int section = sectionAt(point.y());
    if (section < 0)
        return hit;
    const int y = point.y() - top(section);
    // The pixel row at exactly the header height still counts as header.
    if (y <= m_headerHeight) {
        hit.section = section;
        hit.header = true;
        return hit;
    }
    const int line = floorDiv(y - m_headerHeight, m_gridSize + m_spacing);
    // Gaps fall into the column to their left here; the contains test below rejects them. Example:
    // x = 10 gives column 0, whose cell starts at 15, so no hit.
    const int col = floorDiv(point.x(), m_gridSize + m_spacing + m_extraSpacing);
    if (line < 0 || col < 0 || col >= m_columns)
        return hit;
    const int row = m_columns * line + col;
    if (row >= count(section) || !cellRect(section, row).contains(point))
        return hit;
    hit.section = section;
    hit.row = row;
    return hit;
}

ThumbnailLayout::DropTarget ThumbnailLayout::dropTarget(const QPoint& point) const
{
    DropTarget target;
    const int section = sectionAt(point.y());
    // Points on a header, up to and including its bottom edge, take no drop.
    if (section < 0 || point.y() <= top(section) + m_headerHeight)
        return target;
    target.section = section;
    const int total = count(section);
    // An empty folder inserts at row 0, with the indicator just left of where its first cell would
    // be.
    if (total == 0) {
        const QRect cell = cellRect(section, 0);
        target.row = 0;
        target.indicator = QRect(cell.left() - m_spacing / 2 - 1, cell.top(), 3, m_gridSize);
        return target;
    }
    const int lastLine = rowsOf(total) - 1;
    const int line = std::clamp(
        floorDiv(point.y() - m_headerHeight - top(section), m_gridSize + m_spacing), 0, lastLine);
    const int col = std::clamp(
        floorDiv(point.x(), m_gridSize + m_spacing + m_extraSpacing), 0, m_columns - 1);
    // Capping at the last thumbnail means a point in the empty end of the last line inserts after
    // that thumbnail.
    const int reference = std::min(line * m_columns + col, total - 1);
    const QRect cell = cellRect(section, reference);
    const bool after = point.x() > cell.center().x();
    target.row = reference + (after ? 1 : 0);
    // A line in the middle of the gap before the insertion column.
    const int gap = reference % m_columns == 0 && !after ? m_spacing : m_spacing + m_extraSpacing;
    const int x
        = after ? cell.right() + 1 + (m_spacing + m_extraSpacing) / 2 : cell.left() - gap / 2;
    // A 3-pixel line centred on x, as tall as a cell.
    target.indicator = QRect(x - 1, cell.top(), 3, m_gridSize);
    return target;
}

} // namespace veldra
