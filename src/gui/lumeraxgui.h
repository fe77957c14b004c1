#pragma once

#include <QColor>
#include <QMainWindow>
#include <QModelIndex>
#include <QStringList>
#include <QUrl>

#include <memory>

class QTimer;

namespace veldra {

struct LumeraxGUIForm;
class ThumbnailView;

// The application's only window: frameless, with its own title bar, the tool
// bar that switches pages, the folder tabs, the stack of pages, the grid-size
// slider with the background buttons, and a status bar showing indexing
// progress. Wires the pages to the controller and the search manager.
class LumeraxGUI : public QMainWindow
{
    Q_OBJECT

public:
    // Opens the index database and shows the window.
    explicit LumeraxGUI(QWidget* parent = nullptr);
    ~LumeraxGUI() override;

    // The file-dialog filter of every image format the toolkit reads.
    static QString imageFileFilter(const QList<QByteArray>& formats);
    // Gives central the white or black background with text of the other
    // colour, which it returns for the bars that draw their own text.
    static QColor paintBackground(QWidget* central, bool white);
    // The application's scroll bar style on every scroll bar in window.
    static void styleScrollBars(QWidget* window);

public Q_SLOTS:
    void slotOpenUrl(const QUrl& url);
    void slotRealOpenUrl();

private Q_SLOTS:
    void showIndex();
    void showColorSearch();
    void showMoodSearch();
    void showFaceSearch();
    void showLicensePlateOcr();
    void showBusinessCardOcr();
    void indexStarted();
    void indexFinished();
    void searchFinished();
    void changeBackgroundColor(int index);
    void tabChanged();
    void showSetup();
    void showAbout();
    void showIndexCheck();
    void showMoveFailures(const QStringList& failures);
    void addToIndex();
    // Copies the sample pictures beside the data directory and indexes them.
    void takeTour();
    // Asks before taking the pictures out of the index; the files stay.
    void removeFromIndex(const QStringList& thumbnails);
    void connectSlider();
    void fileIndexed(const QString& file, int result);
    // Brings the grid and the folder tree up to the index without a reset:
    // the scroll position stays.
    void refreshIndex();
    void showFailedFiles();
    void findSimilarToCurrent();
    void zoomGrid(int steps);
    void toggleFullScreen();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectBars();
    void connectWindowPages();
    void setupSliderRow();
    void setupStatusBar();
    void restoreWindowState();
    void showPage(QWidget* page);
    void makeCurrent(QWidget* page);
    void synchronizeToolBar();
    void applyTabRule();
    void reloadIndex();
    void setupShortcuts();
    // The grid of the page on show, if it has one.
    ThumbnailView* currentView() const;

    std::unique_ptr<LumeraxGUIForm> ui;
    int lastPageIndex = -1;
    QUrl pendingUrl;

    // The indexing run (a batch and those queued behind it) as it goes.
    struct IndexRun
    {
        int added = 0;
        int known = 0;
        bool stopped = false;
        QStringList failed;
    } run;
    QTimer* refreshTimer = nullptr;
};

} // namespace veldra
