#pragma once

#include <QPoint>
#include <QRect>
#include <QVector>

namespace veldra {

// Where the thumbnail view puts things, in content coordinates (y grows down
// the whole content, 0 at the top of the first section): one section per
// folder, a header band above a grid of square cells. Knows numbers only, no
// widgets and no model.
class ThumbnailLayout
{
public:
    // What a point of the content falls on. A header has row -1; a point in no
    // cell (a gap, beyond the last thumbnail, above everything) has section -1.
    struct Hit
    {
        int section = -1;
        int row = -1;
        bool header = false;
    };

    // Where a drop at a content point inserts: the section, the row in its
    // folder and the indicator line. Section -1 when the point takes no drop.
    struct DropTarget
    {
        int section = -1;
        int row = -1;
        QRect indicator;
    };

    // As many columns of cells as fit the width, at least one; the room left
    // over is shared between the gaps.
    void setGrid(int width, int gridSize);
    void setHeaderHeight(int height) { m_headerHeight = height; }
    // One section per count, stacked from y = 0 with the current sizes.
    void setSections(const QVector<int>& counts);
    void clear() { m_sections.clear(); }

    int width() const { return m_width; }
    int gridSize() const { return m_gridSize; }
    int spacing() const { return m_spacing; }
    int headerHeight() const { return m_headerHeight; }
    int columns() const { return m_columns; }
    int extraSpacing() const { return m_extraSpacing; }

    int sectionCount() const { return int(m_sections.size()); }
    bool isEmpty() const { return m_sections.isEmpty(); }
    int count(int section) const { return m_sections.at(section).count; }
    int top(int section) const { return m_sections.at(section).top; }
    int rowsOf(int count) const;
    int sectionHeight(int count) const;
    int contentHeight() const;
    // The last section whose top is at or above y; -1 above the first one.
    int sectionAt(int y) const;

    QRect headerRect(int section) const;
    // The cell of a thumbnail row, also for rows past the folder's count.
    QRect cellRect(int section, int row) const;
    // The thumbnail area below a header, across the full width.
    QRect gridRect(int section) const;
    // Rows of a section whose cells meet rect, in order.
    QVector<int> rowsIn(int section, const QRect& rect) const;

    Hit hitTest(const QPoint& point) const;
    DropTarget dropTarget(const QPoint& point) const;

private:
    struct Section
    {
        int count = 0;
        int top = 0;
    };

    QVector<Section> m_sections;
    int m_width = 0;
    int m_gridSize = 150;
    int m_spacing = 15;
    int m_headerHeight = 80;
    int m_columns = 1;
    int m_extraSpacing = 0;
};

} // namespace veldra
