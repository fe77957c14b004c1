#pragma once

#include <QModelIndex>
#include <QStringList>
#include <QWidget>

class QAbstractItemModel;

namespace veldra {

class ThumbnailView;
class ThumbnailWidgetPrivate;

// The thumbnail grid as the pages use it: the view set up for this
// application, its context menu, and its saved grid size and position.
class ThumbnailWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ThumbnailWidget(QWidget* parent = nullptr);
    ~ThumbnailWidget() override;

    void setModel(QAbstractItemModel* model);
    void setHeadersVisible(bool visible);
    // Folder headers show their paths relative to this one.
    void setRootPath(const QString& path);
    ThumbnailView* view() const;

    // Grid size at once, scroll offset 10 ms later, once the new content is
    // laid out.
    void restoreSettings();
    void saveSettings();

public Q_SLOTS:
    void setGridSize(int size);
    void scrollToTop();
    // Asks (removeFiles) to take the selected pictures out of the index.
    void removeSelected();

Q_SIGNALS:
    void compareFiles(const QStringList& images);
    void removeFiles(const QStringList& thumbnails);
    void moveFiles(const QString& destination, int index, const QStringList& files);
    void clicked(const QModelIndex& index);
    // Both carry the source picture of a thumbnail.
    void findSimilar(const QString& source);
    void recognizeFaces(const QString& source);
    void gridChanged(int size);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class ThumbnailWidgetPrivate;
    ThumbnailWidgetPrivate* d;
};

} // namespace veldra
