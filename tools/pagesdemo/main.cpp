/*
 * Shows the top bar, tool bar, folder tabs and four pages (index, similar, colour and mood) in one
 * frameless window over the indexed library, wired like the application but with recognition
 * disabled. Buttons and tab changes go through requestPage, and each page's searchFinished goes to
 * showPage, which keeps the stack, the tool bar's checked button and the active tab in step. The
 * grid slider is reattached to the thumbnail view of whichever page is current. main starts the
 * library before building the window, then applies the background, first page, size and an
 * optional similar-image search from the command line.
 */
#include "browser/thumbnailview.h"
#include "browser/thumbnailwidget.h"
#include "colorsearchpage.h"
#include "designslider.h"
#include "indexpage.h"
#include "library/library.h"
#include "lumeraxgui.h"
#include "moodsearchpage.h"
#include "pagewiring.h"
#include "proxystyle.h"
#include "search/searchmanager.h"
#include "shell/config.h"
#include "shell/lumerax.h"
#include "shell/startup.h"
#include "similarsearchpage.h"
#include "tabwidget.h"
#include "toolbar.h"
#include "topbar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCommandLineParser>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

using namespace veldra;

namespace {

// The values double as stack indices, so the pages must be added to the stack in this order.
enum Page { IndexPageId, SimilarPageId, ColorPageId, MoodPageId };

// A frameless window holding the bars, the tab widget and the four pages,
// connected the way the application connects them.
class DemoWindow : public QWidget
{
public:
    DemoWindow()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setWindowTitle(QStringLiteral("Lumerax pages"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        central = new QWidget(this);
        central->setObjectName(QStringLiteral("m_centralWidget"));
        central->setAutoFillBackground(true);
        auto* centralLayout = new QVBoxLayout(central);
        centralLayout->setContentsMargins(0, 0, 0, 0);
        centralLayout->setSpacing(0);
        layout->addWidget(central);

        topBar = new TopBar(central);
        topBar->setObjectName(QStringLiteral("m_topBar"));
        topBar->setWindow(this);
        toolBar = new ToolBar(central);
        toolBar->setObjectName(QStringLiteral("m_toolBar"));
        centralLayout->addWidget(topBar);
        centralLayout->addWidget(toolBar);

        auto* splitter = new QSplitter(central);
        splitter->setObjectName(QStringLiteral("m_splitter"));
        tabs = new TabWidget(splitter);
        tabs->setObjectName(QStringLiteral("m_tabWidget"));
        stack = new QStackedWidget(splitter);
        stack->setObjectName(QStringLiteral("m_basicStackedWidget"));
        indexPage = new IndexPage(stack);
        indexPage->setObjectName(QStringLiteral("m_indexPage"));
        similarPage = new SimilarSearchPage(stack);
        similarPage->setObjectName(QStringLiteral("m_similarSearchPage"));
        colorPage = new ColorSearchPage(stack);
        colorPage->setObjectName(QStringLiteral("m_colorSearchPage"));
        moodPage = new MoodSearchPage(stack);
        moodPage->setObjectName(QStringLiteral("m_moodSearchPage"));
        // The order matches Page, because showPage passes its argument straight to
        // setCurrentIndex.
        for (QWidget* page : { static_cast<QWidget*>(indexPage), static_cast<QWidget*>(similarPage),
                 static_cast<QWidget*>(colorPage), static_cast<QWidget*>(moodPage) })
            stack->addWidget(page);
        splitter->addWidget(tabs);
        splitter->addWidget(stack);
        // The stack takes any extra width; the tabs start at 260 of 1260 pixels.
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({ 260, 1000 });
        centralLayout->addWidget(splitter, 1);

        // The grid slider and the two background buttons under the pages.
        auto* sliderRow = new QWidget(central);
        sliderRow->setObjectName(QStringLiteral("m_thumbSliderWidget"));
        auto* sliderLayout = new QHBoxLayout(sliderRow);
        sliderLayout->setContentsMargins(8, 4, 12, 4);
        sliderLayout->addStretch(1);
        sizeSlider = new DesignSlider(sliderRow);
        sizeSlider->setObjectName(QStringLiteral("m_sizeSlider"));
        QPixmap groove(100, 2);
        groove.fill(QColor(150, 150, 150));
        sizeSlider->setPixmap(groove);
        sizeSlider->setHandleSize(9);
        sizeSlider->setMargin(4);
        sliderLayout->addWidget(sizeSlider);
        auto* backgrounds = new QButtonGroup(this);
        const char* sheet = "QToolButton {\n     border: 1px solid rgb( 122,122,122 );\n     "
                            "background-color: rgb( %1 );\n }";
        // Id 2 is black and id 3 is white, the same ids changeBackgroundColor and main use.
        for (int id : { 2, 3 }) {
            auto* button = new QToolButton(sliderRow);
            button->setObjectName(id == 2 ? QStringLiteral("m_btnBlackBackground")
                                          : QStringLiteral("m_btnWhiteBackground"));
            button->setCheckable(true);
            button->setFixedSize(16, 16);
            button->setToolTip(id == 2 ? QStringLiteral("Set background to black")
                                       : QStringLiteral("Set background to white"));
            button->setStyleSheet(
                QString::fromLatin1(sheet).arg(id == 2 ? "0,0,0" : "255,255,255"));
            backgrounds->addButton(button, id);
            sliderLayout->addWidget(button);
        }
        centralLayout->addWidget(sliderRow);
        connect(backgrounds, &QButtonGroup::idClicked, this, &DemoWindow::changeBackgroundColor);
        // The buttons are kept so that a background set from code also checks the matching button.
        blackButton = backgrounds->button(2);
        whiteButton = backgrounds->button(3);

        // The connections must exist before showPage runs, since its button clicks reach the
        // connected slots.
        connectEverything();
        const QMap<QString, QStringList> all = Lumerax::instance()->listAll();
        tabs->setFolders(all);
        connect(stack, &QStackedWidget::currentChanged, this, &DemoWindow::connectSlider);
        showPage(IndexPageId);
        // The stack already shows index 0 after the first page is added, so showPage(IndexPageId)
        // emits no currentChanged; the slider is therefore attached by hand once.
        connectSlider();
    }

    void changeBackgroundColor(int id)
    {
        // Any id other than 3 means black. paintBackground returns the text colour, which the bars
        // then use.
        const bool white = id == 3;
        const QColor text = LumeraxGUI::paintBackground(central, white);
        toolBar->updateButtons(text);
        tabs->updateColor(text);
        (white ? whiteButton : blackButton)->setChecked(true);
    }

    // From a button: a page already shown stays as it is.
    void requestPage(int page)
    {
        // This guard also ends the loop that showPage starts. For example, showPage(ColorPageId)
        // clicks the colour button, whose clicked signal calls requestPage(ColorPageId), which
        // finds the page already shown.
        if (stack->currentIndex() != page)
            showPage(page);
    }

    void showPage(int page)
    {
        // Remembered first: the tab rule below may ask for the last page.
        if (page != IndexPageId)
            lastPage = page;
        stack->setCurrentIndex(page);
        // The colour and mood pages click their own buttons; the index and similar pages click the
        // tool bar's dummy button.
        QToolButton* button = page == ColorPageId ? toolBar->searchColorButton()
            : page == MoodPageId                  ? toolBar->searchMoodButton()
                                                  : toolBar->dummyButton();
        button->click();
        // The index page selects the folder tab, while the other pages leave it for the options
        // tab only when it is active.
        if (page == IndexPageId)
            tabs->folderButton()->click();
        else if (tabs->isFolderTabActive())
            tabs->optionsButton()->click();
    }

private:
    void connectEverything()
    {
        connect(toolBar->homeButton(), &QToolButton::clicked, this,
            [this] { requestPage(IndexPageId); });
        connect(toolBar->searchColorButton(), &QToolButton::clicked, this,
            [this] { requestPage(ColorPageId); });
        connect(toolBar->searchMoodButton(), &QToolButton::clicked, this,
            [this] { requestPage(MoodPageId); });
        // The face, licence and character buttons stay visible but disabled.
        for (QToolButton* unavailable : { toolBar->recognizeFacesButton(),
                 toolBar->recognizeLicenseButton(), toolBar->recognizeCharacterButton() })
            unavailable->setEnabled(false);
        connect(tabs->colorSearchButton(), &QToolButton::clicked, this,
            [this] { requestPage(ColorPageId); });
        connect(tabs->moodSearchButton(), &QToolButton::clicked, this,
            [this] { requestPage(MoodPageId); });
        tabs->faceSearchButton()->setEnabled(false);
        // The folder tab leads to the index page; any other tab returns to the last search page
        // shown.
        connect(tabs, &TabWidget::tabChanged, this,
            [this] { requestPage(tabs->isFolderTabActive() ? int(IndexPageId) : lastPage); });
        // Without a face page: the demo shows no recognition.
        connectPages({ tabs, indexPage, similarPage, colorPage, moodPage },
            new SearchManager(Lumerax::instance()->library().database(), this));
        // showPage is used here, not requestPage, so the buttons and tabs are updated even when
        // the page is already current.
        connect(similarPage, &SimilarSearchPage::searchFinished, this,
            [this] { showPage(SimilarPageId); });
        connect(
            colorPage, &ColorSearchPage::searchFinished, this, [this] { showPage(ColorPageId); });
        connect(moodPage, &MoodSearchPage::searchFinished, this, [this] { showPage(MoodPageId); });

        connect(topBar->addButton(), &QToolButton::clicked, this, [this] {
            // The dialog opens in the user's pictures folder; cancelling returns no files, and
            // nothing happens.
            const QStringList files = QFileDialog::getOpenFileNames(this,
                QStringLiteral("Open Images - %1").arg(QString::fromLatin1(companyName)),
                QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
            if (!files.isEmpty())
                Lumerax::instance()->analyze(files);
        });
        // After indexing, the thumbnails and folder tabs are both reloaded from the same listing.
        connect(Lumerax::instance(), &Lumerax::indexFinished, this, [this] {
            const QMap<QString, QStringList> all = Lumerax::instance()->listAll();
            indexPage->setThumbnails(all);
            tabs->setFolders(all);
        });
    }

    // The grid slider drives the thumbnail view of the page shown.
    void connectSlider()
    {
        // findChild searches the page recursively; a page without a ThumbnailView leaves the
        // slider connected to nothing.
        ThumbnailView* view = stack->currentWidget()->findChild<ThumbnailView*>();
        // Every earlier connection is dropped first, so the slider drives only one view at a time.
        disconnect(sizeSlider, &DesignSlider::valueChanged, nullptr, nullptr);
        if (!view)
            return;
        // The range is set before the value, so the value is clamped into the new view's range.
        sizeSlider->setMaximum(view->maximumGridSize());
        sizeSlider->setMinimum(view->minimumGridSize());
        sizeSlider->setValue(view->gridSize());
        connect(sizeSlider, &DesignSlider::valueChanged, view, &ThumbnailView::setGridSize);
    }

    QWidget* central = nullptr;
    TopBar* topBar = nullptr;
    ToolBar* toolBar = nullptr;
    TabWidget* tabs = nullptr;
    QStackedWidget* stack = nullptr;
    IndexPage* indexPage = nullptr;
    SimilarSearchPage* similarPage = nullptr;
    ColorSearchPage* colorPage = nullptr;
    MoodSearchPage* moodPage = nullptr;
    DesignSlider* sizeSlider = nullptr;
    QAbstractButton* blackButton = nullptr;
    QAbstractButton* whiteButton = nullptr;
    // The colour page is the default, so picking a search tab before any search shows the colour
    // page.
    int lastPage = ColorPageId;

public:
    // main uses this to start a --similar search.
    SimilarSearchPage* similar() const { return similarPage; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setApplicationIdentity();
    QApplication::setStyle(new ProxyStyle);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows the bars and the index and search pages on the index of the data directory "
        "(LUMERAX_DATA_DIR; fill it with lumerax-cli index FOLDER)."));
    parser.addHelpOption();
    const QCommandLineOption white(QStringLiteral("white"), QStringLiteral("White background."));
    const QCommandLineOption page(QStringLiteral("page"),
        QStringLiteral("Page to show first: index, similar, color or mood."),
        QStringLiteral("page"), QStringLiteral("index"));
    const QCommandLineOption size(
        QStringLiteral("size"), QStringLiteral("Window size WxH."), QStringLiteral("size"));
    const QCommandLineOption sample(QStringLiteral("similar"),
        QStringLiteral("Search pictures like this indexed thumbnail at start."),
        QStringLiteral("thumbnail"));
    parser.addOptions({ white, page, size, sample });
    parser.process(app);

    // The window constructor reads the library listing and database, so the library has to be
    // started first.
    Library& library = startLibrary();

    DemoWindow window;
    // The ids 3 and 2 are the white and black buttons' ids.
    window.changeBackgroundColor(parser.isSet(white) ? 3 : 2);
    const QStringList pages { "index", "similar", "color", "mood" };
    // An unknown name gives indexOf = -1, which is raised to 0, the index page; "mood" gives 3.
    window.showPage(std::max<int>(0, int(pages.indexOf(parser.value(page)))));

    // The window defaults to 60% of the available screen. "1280x800" splits into two parts and
    // replaces it; a single number leaves the default, and a part that is not a number becomes 0.
    QSize windowSize = QGuiApplication::primaryScreen()->availableSize() * 0.6;
    const QStringList wh = parser.value(size).split(QLatin1Char('x'));
    if (wh.size() == 2)
        windowSize = QSize(wh[0].toInt(), wh[1].toInt());
    window.resize(windowSize);
    // Subtracting the window's own centre puts it in the middle of the available area.
    window.move(
        QGuiApplication::primaryScreen()->availableGeometry().center() - window.rect().center());

    LumeraxGUI::styleScrollBars(&window);
    window.show();
    // Only the file name of the argument is used, and the library resolves it to the source
    // picture's path.
    if (parser.isSet(sample))
        window.similar()->findSimilarImages(
            library.sourceImagePath(QFileInfo(parser.value(sample)).fileName()));
    return app.exec();
}
