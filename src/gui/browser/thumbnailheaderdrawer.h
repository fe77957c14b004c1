#pragma once

#include <QModelIndex>
#include <QStyleOptionViewItem>

class QAbstractItemView;
class QColor;
class QPainter;

namespace veldra {

// Paints the parts of a thumbnail section that are not thumbnails: the
// coloured bands behind header and grid, and the header's content (the
// folder through the delegate, the open-folder box lit under the mouse, the
// picture count). One per paint event.
class ThumbnailHeaderDrawer
{
public:
    ThumbnailHeaderDrawer(
        const QAbstractItemView* view, QPainter* painter, const QStyleOptionViewItem& option);

    // Fills rect (viewport coordinates) as an alternate row of that colour.
    void paintBand(const QRect& rect, const QColor& color) const;
    // The header of folder at rect with its open-folder box at box; selected
    // is the number of selected thumbnails to mention, or -1 for none.
    void paintHeader(const QModelIndex& folder, const QRect& rect, const QRect& box,
        const QPoint& mouse, int total, int selected) const;

private:
    const QAbstractItemView* m_view = nullptr;
    QPainter* m_painter = nullptr;
    QStyleOptionViewItem m_option;
};

} // namespace veldra
