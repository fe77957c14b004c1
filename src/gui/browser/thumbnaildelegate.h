#pragma once

#include <QStyledItemDelegate>

namespace veldra {

// Paints thumbnails with their selection frame, folder titles and the
// open-folder box of a folder header.
class ThumbnailDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Folder titles below this path are shown relative to it; the path
    // itself by its last name.
    void setRootPath(const QString& path) { m_rootPath = path; }
    QString rootPath() const { return m_rootPath; }
    // The title shown for a folder path.
    static QString folderTitle(const QString& folder, const QString& root);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QString m_rootPath;
};

} // namespace veldra
