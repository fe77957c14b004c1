#pragma once

#include <QFrame>
#include <QMap>
#include <QModelIndex>
#include <QStringList>

class QLabel;
class QStackedWidget;

namespace veldra {

class FirstStartPanel;
class ThumbnailModel;
class ThumbnailWidget;
class WidgetBar;

// Every indexed picture, grouped by folder; thumbnails dragged to another
// place or folder are reported by moveItems with the folder they come from.
class IndexPage : public QFrame
{
    Q_OBJECT

public:
    // Fills itself from the whole index of the controller.
    explicit IndexPage(QWidget* parent = nullptr);

    // New content (folder path -> thumbnails); the saved grid size and
    // scroll offset come back.
    // With an error (the index could not be read) the page says so in place
    // of the grid.
    void setThumbnails(
        const QMap<QString, QStringList>& thumbnails, const QString& error = QString());
    // The message shown in place of the grid; empty while there is none.
    QString errorText() const;
    // Scrolls the first folder at or below path to the top.
    void scrollToFolder(const QString& path);

    ThumbnailWidget* thumbnailWidget() const { return m_thumbnailView; }
    ThumbnailModel* model() const { return m_model; }
    // Shown in place of the grid while the index is empty.
    FirstStartPanel* firstStartPanel() const { return m_firstStart; }

Q_SIGNALS:
    void clicked(const QModelIndex& index);
    void recognizeFaces(const QString& source);
    void findSimilarImages(const QString& source);
    void moveItems(const QString& sourceFolder, const QString& destination, int index,
        const QStringList& thumbnails);
    void addImagesRequested();
    void tourRequested();

private:
    void showFirstStartWhenEmpty();
    void forwardMove(const QString& destination, int row, const QStringList& thumbnails);

    WidgetBar* m_indexBar = nullptr;
    ThumbnailWidget* m_thumbnailView = nullptr;
    ThumbnailModel* m_model = nullptr;
    FirstStartPanel* m_firstStart = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace veldra
