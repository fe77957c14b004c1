#include "thumbnaildelegate.h"

#include <QPainter>
#include <QPixmap>

namespace veldra {

void ThumbnailDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QRect& r = option.rect;
    if (!index.parent().isValid() && index.column() == 1) {
        // The open-folder box; "selected" means the mouse is on it.
        painter->save();
        painter->setPen(QPen(selected ? Qt::green : Qt::darkGreen, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
        painter->restore();
        return;
    }
    if (!index.parent().isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The view already gave the rectangle the picture's shape; it is drawn
    // into it without a scaled copy, smoothly, so that on a dense screen
    // (device pixel ratio 2) the cell's device pixels are filtered rather
    // than doubled.
    const QPixmap pixmap = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!pixmap.isNull()) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(r, pixmap);
        painter->restore();
    }
    if (selected) {
        painter->save();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::red, 1));
        painter->drawRect(r.left(), r.top(), r.width() - 1, r.height() - 1);
        painter->setPen(QPen(Qt::white, 1));
        painter->drawRect(r.left() + 1, r.top() + 1, r.width() - 3, r.height() - 3);
        painter->restore();
    }
}

QString ThumbnailDelegate::folderTitle(const QString& folder, const QString& root)
{
    if (root.isEmpty() || root == QLatin1String("/"))
        return folder;
    if (folder == root) {
        const QString name = root.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        return name.isEmpty() ? folder : name;
    }
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return folder.startsWith(prefix) ? folder.mid(prefix.size()) : folder;
}

void ThumbnailDelegate::initStyleOption(
    QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.parent().isValid() && index.column() == 0)
        option->text = folderTitle(option->text, m_rootPath);
}

QSize ThumbnailDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(option);
    if (!index.parent().isValid())
        return QSize();
    return index.data(Qt::SizeHintRole).toSize();
}

} // namespace veldra
