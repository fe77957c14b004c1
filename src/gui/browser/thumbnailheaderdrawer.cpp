/*
 * Paints the non-thumbnail parts of a section through the view's style and item delegates, all
 * with the one painter and base style option captured at construction. Each call copies that
 * option and changes only its rect, state or palette, so the stored option stays as given and the
 * calls can come in any order within one paint event.
 */
#include "thumbnailheaderdrawer.h"

#include "thumbnailview.h"

#include <QAbstractItemDelegate>
#include <QPainter>
#include <QStyle>

namespace veldra {

ThumbnailHeaderDrawer::ThumbnailHeaderDrawer(
    const QAbstractItemView* view, QPainter* painter, const QStyleOptionViewItem& option)
    : m_view(view)
    , m_painter(painter)
    , m_option(option)
{ }

void ThumbnailHeaderDrawer::paintBand(const QRect& rect, const QColor& color) const
{
    // A copy, so the Alternate flag and colour set here do not reach later calls; with Alternate
    // set, the style fills the row with the AlternateBase colour, which is the one passed in.
    QStyleOptionViewItem band = m_option;
    band.features |= QStyleOptionViewItem::Alternate;
    band.rect = rect;
    band.palette.setColor(QPalette::AlternateBase, color);
    m_view->style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &band, m_painter, m_view);
}

void ThumbnailHeaderDrawer::paintHeader(const QModelIndex& folder, const QRect& rect,
    const QRect& box, const QPoint& mouse, int total, int selected) const
{
    QStyleOptionViewItem header = m_option;
    header.rect = rect;
    // The folder title comes from whatever delegate the view holds for the folder index; with
    // none, the header gets no title.
    if (QAbstractItemDelegate* delegate = m_view->itemDelegateForIndex(folder))
        delegate->paint(m_painter, header, folder);

    const int top = rect.top();
    QStyleOptionViewItem boxOption = m_option;
    boxOption.rect = box;
    // State_Selected on the box's option stands for the mouse being over it, and only then is the
    // hint text drawn, at a fixed x of 45.
    if (box.contains(mouse)) {
        boxOption.state |= QStyle::State_Selected;
        m_painter->drawText(QPoint(45, top + 25), ThumbnailView::tr("Open Folder"));
    }
    // Column 1 of the folder row is its open-folder box.
    const QModelIndex boxIndex = folder.sibling(folder.row(), 1);
    if (QAbstractItemDelegate* delegate = m_view->itemDelegateForIndex(boxIndex))
        delegate->paint(m_painter, boxOption, boxIndex);

    QString text = ThumbnailView::tr("%n picture(s)", "", total);
    // Zero selected still adds "0 selected"; only a negative count leaves the part out.
    if (selected >= 0)
        text += QStringLiteral(", ") + ThumbnailView::tr("%n selected", "", selected);
    m_painter->drawText(QPoint(325, top + 25), text);
}

} // namespace veldra
