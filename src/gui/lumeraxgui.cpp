/*
 * Builds and drives the main window. LumeraxGUIForm creates the widget tree, and the LumeraxGUI
 * constructor wires the bars, pages, slider row, status bar and shortcuts to it and to the Lumerax
 * controller. One stacked widget holds every page; showPage, showIndex, searchFinished and
 * tabChanged switch it. Each switch is followed by synchronizeToolBar, and mostly applyTabRule, so
 * the tool bar and the folder tab agree with the page. Indexing runs report through indexStarted,
 * fileIndexed and indexFinished, which keep their counts in run and refresh the grid in batches on
 * refreshTimer.
 */
#include "lumeraxgui.h"

#include "base/datafiles.h"
#include "browser/thumbnailmodel.h"
#include "browser/thumbnailview.h"
#include "browser/thumbnailwidget.h"
#include "colorsearchpage.h"
#include "designslider.h"
#include "duplicatespage.h"
#include "foldermodel.h"
#include "guiresources.h"
#include "indexcheckdialog.h"
#include "indexing/indexer.h"
#include "indexpage.h"
#include "library/library.h"
#include "moodsearchpage.h"
#include "pages/businesscardpage.h"
#include "pages/facesearchpage.h"
#include "pages/licenseplatepage.h"
#include "pagewiring.h"
#include "search/searchmanager.h"
#include "shell/config.h"
#include "shell/lumerax.h"
#include "shell/startup.h"
#include "similarsearchpage.h"
#include "tabwidget.h"
#include "toolbar.h"
#include "topbar.h"
#include "windows/about.h"
#include "windows/setup.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace veldra {

// The widget tree of the window, in the order it is built.
struct LumeraxGUIForm
{
    QWidget* m_centralWidget = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    TopBar* m_topBar = nullptr;
    ToolBar* m_toolBar = nullptr;
    QSplitter* m_splitter = nullptr;
    TabWidget* m_tabWidget = nullptr;
    QStackedWidget* m_basicStackedWidget = nullptr;
    ColorSearchPage* m_colorSearchPage = nullptr;
    LicensePlatePage* m_licensePlatePage = nullptr;
    MoodSearchPage* m_moodSearchPage = nullptr;
    DuplicatesPage* m_duplicatesPage = nullptr;
    IndexPage* m_indexPage = nullptr;
    FaceSearchPage* m_faceSearchPage = nullptr;
    SimilarSearchPage* m_similarSearchPage = nullptr;
    BusinessCardPage* m_businessCardPage = nullptr;
    QWidget* m_thumbSliderWidget = nullptr;
    DesignSlider* m_sizeSlider = nullptr;
    QToolButton* m_btnBlackBackground = nullptr;
    QToolButton* m_btnWhiteBackground = nullptr;
    QStatusBar* statusbar = nullptr;
    // Created by setupStatusBar, not by setup; they are null until then, which retranslate checks
    // for.
    QWidget* progressHolder = nullptr;
    QProgressBar* progressBar = nullptr;
    QToolButton* cancelIndexing = nullptr;
    QToolButton* failedFiles = nullptr;
    // Created in connectWindowPages, not in setup.
    SearchManager* searchManager = nullptr;

    void setup(QMainWindow* window);
    void retranslate();
};

// Builds parent first; every widget gets an object name, so findChild and the saved state can
// reach it by name.
void LumeraxGUIForm::setup(QMainWindow* window)
{
    window->setObjectName(QStringLiteral("LumeraxGUI"));
    m_centralWidget = new QWidget(window);
    m_centralWidget->setObjectName(QStringLiteral("m_centralWidget"));
    m_centralWidget->setAutoFillBackground(true);
    verticalLayout_2 = new QVBoxLayout(m_centralWidget);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->setSpacing(0);

    m_topBar = new TopBar(m_centralWidget);
    m_topBar->setObjectName(QStringLiteral("m_topBar"));
    m_toolBar = new ToolBar(m_centralWidget);
    m_toolBar->setObjectName(QStringLiteral("m_toolBar"));
    m_splitter = new QSplitter(Qt::Horizontal, m_centralWidget);
    m_splitter->setObjectName(QStringLiteral("m_splitter"));
    m_splitter->setChildrenCollapsible(false);
    m_tabWidget = new TabWidget(m_splitter);
    m_tabWidget->setObjectName(QStringLiteral("m_tabWidget"));
    m_basicStackedWidget = new QStackedWidget(m_splitter);
    m_basicStackedWidget->setObjectName(QStringLiteral("m_basicStackedWidget"));

    // The pages are made without a parent; adding them to the stacked widget gives them one. The
    // first page added, colour search, is the stack's first current page.
    m_colorSearchPage = new ColorSearchPage;
    m_colorSearchPage->setObjectName(QStringLiteral("m_colorSearchPage"));
    m_licensePlatePage = new LicensePlatePage;
    m_licensePlatePage->setObjectName(QStringLiteral("m_licensePlatePage"));
    m_moodSearchPage = new MoodSearchPage;
    m_moodSearchPage->setObjectName(QStringLiteral("m_moodSearchPage"));
    m_indexPage = new IndexPage;
    m_indexPage->setObjectName(QStringLiteral("m_indexPage"));
    m_faceSearchPage = new FaceSearchPage;
    m_faceSearchPage->setObjectName(QStringLiteral("m_faceSearchPage"));
    m_similarSearchPage = new SimilarSearchPage;
    m_similarSearchPage->setObjectName(QStringLiteral("m_similarSearchPage"));
    m_businessCardPage = new BusinessCardPage;
    m_businessCardPage->setObjectName(QStringLiteral("m_businessCardPage"));
    for (QWidget* page :
        { static_cast<QWidget*>(m_colorSearchPage), static_cast<QWidget*>(m_licensePlatePage),
            static_cast<QWidget*>(m_moodSearchPage), static_cast<QWidget*>(m_indexPage),
            static_cast<QWidget*>(m_faceSearchPage), static_cast<QWidget*>(m_similarSearchPage),
            static_cast<QWidget*>(m_businessCardPage) })
        m_basicStackedWidget->addWidget(page);
    // Added after the seven pages above, so its stack index comes after theirs.
    m_duplicatesPage = new DuplicatesPage;
    m_duplicatesPage->setObjectName(QStringLiteral("m_duplicatesPage"));
    m_basicStackedWidget->addWidget(m_duplicatesPage);
    m_splitter->addWidget(m_tabWidget);
    m_splitter->addWidget(m_basicStackedWidget);

    m_thumbSliderWidget = new QWidget(m_centralWidget);
    m_thumbSliderWidget->setObjectName(QStringLiteral("m_thumbSliderWidget"));
    auto* sliderLayout = new QHBoxLayout(m_thumbSliderWidget);
    sliderLayout->setContentsMargins(8, 4, 12, 4);
    sliderLayout->setSpacing(6);
    sliderLayout->addStretch(1);
    m_sizeSlider = new DesignSlider(m_thumbSliderWidget);
    m_sizeSlider->setObjectName(QStringLiteral("m_sizeSlider"));
    sliderLayout->addWidget(m_sizeSlider);
    // %1 takes each swatch's colour as r,g,b.
    const QString sheet = QStringLiteral(
        "QToolButton {\n     border: 1px solid rgb( 122,122,122 );\n     background-color: rgb( "
        "%1 );\n }");
    m_btnBlackBackground = new QToolButton(m_thumbSliderWidget);
    m_btnBlackBackground->setObjectName(QStringLiteral("m_btnBlackBackground"));
    m_btnBlackBackground->setStyleSheet(sheet.arg(QStringLiteral("0,0,0")));
    m_btnWhiteBackground = new QToolButton(m_thumbSliderWidget);
    m_btnWhiteBackground->setObjectName(QStringLiteral("m_btnWhiteBackground"));
    m_btnWhiteBackground->setStyleSheet(sheet.arg(QStringLiteral("255,255,255")));
    // The two swatches; setupSliderRow puts them in one exclusive group.
    for (QToolButton* button : { m_btnBlackBackground, m_btnWhiteBackground }) {
        button->setCheckable(true);
        button->setFixedSize(16, 16);
        button->setCursor(Qt::PointingHandCursor);
        sliderLayout->addWidget(button);
    }

    verticalLayout_2->addWidget(m_topBar);
    verticalLayout_2->addWidget(m_toolBar);
    verticalLayout_2->addWidget(m_splitter, 1);
    verticalLayout_2->addWidget(m_thumbSliderWidget);
    window->setCentralWidget(m_centralWidget);

    window->setMenuBar(new QMenuBar(window));
    window->menuBar()->setObjectName(QStringLiteral("menubar"));
    window->menuBar()->hide();
    statusbar = new QStatusBar(window);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    window->setStatusBar(statusbar);
    // Sets the texts of what exists so far. The status bar buttons are skipped here and get their
    // texts when setupStatusBar calls this again.
    retranslate();
}

void LumeraxGUIForm::retranslate()
{
    m_btnBlackBackground->setToolTip(LumeraxGUI::tr("Set background to black"));
    m_btnWhiteBackground->setToolTip(LumeraxGUI::tr("Set background to white"));
    m_sizeSlider->setAccessibleName(LumeraxGUI::tr("Thumbnail size"));
    m_sizeSlider->setToolTip(LumeraxGUI::tr("Thumbnail size (Ctrl++ and Ctrl+-)"));
    if (cancelIndexing) {
        cancelIndexing->setText(LumeraxGUI::tr("Stop"));
        cancelIndexing->setToolTip(
            LumeraxGUI::tr("Stop indexing; the pictures indexed so far stay in the index"));
    }
    if (failedFiles) {
        failedFiles->setText(LumeraxGUI::tr("Show failed files"));
        failedFiles->setToolTip(LumeraxGUI::tr("The files of the last run that were not indexed"));
    }
}

LumeraxGUI::LumeraxGUI(QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<LumeraxGUIForm>())
{
    initGuiResources();
    Lumerax* controller = Lumerax::instance();
    // The controller becomes a child of the window; closeEvent schedules its deletion.
    controller->setParent(this);
    // Started before the widgets are built: the index page constructor lists the index, and
    // connectWindowPages uses the library's database.
    startLibrary();

    ui->setup(this);
    setWindowTitle(QCoreApplication::applicationName());
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The page stack, not the tab widget, takes any extra width.
    ui->m_splitter->setStretchFactor(1, 1);
    ui->m_topBar->setWindow(this);

    connectBars();
    connectWindowPages();
    setupSliderRow();
    setupStatusBar();

    // Fills the index page and the folder tree, and gives the grid the tree's root path.
    reloadIndex();
    connect(ui->m_basicStackedWidget, &QStackedWidget::currentChanged, this,
        &LumeraxGUI::connectSlider);
    // The page tabChanged goes back to when the folder tab is left; it stays colour search until
    // another page is shown.
    lastPageIndex = ui->m_basicStackedWidget->indexOf(ui->m_colorSearchPage);
    // The stack starts on colour search, so this switches to the index page and checks the folder
    // tab.
    showIndex();
    // Also covers the case where the stack did not change, since then currentChanged never fires.
    connectSlider();

    connect(controller, &Lumerax::indexStarted, this, &LumeraxGUI::indexStarted);
    connect(controller, &Lumerax::indexFinished, this, &LumeraxGUI::indexFinished);
    connect(controller, &Lumerax::fileFinished, this, &LumeraxGUI::fileIndexed);
    // New pictures reach the grid in batches, not one reload per file.
    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    refreshTimer->setSingleShot(true);
    // Fires 700 ms after the first new picture. fileIndexed does not restart a running timer, so a
    // steady stream refreshes about every 700 ms, not once per file.
    refreshTimer->setInterval(700);
    connect(refreshTimer, &QTimer::timeout, this, &LumeraxGUI::refreshIndex);
    setupShortcuts();

    // Done before show, so the window first appears at its saved place and size.
    restoreWindowState();
    // Only the scroll bars that exist by now get the sheet.
    styleScrollBars(this);
    show();
    // The keys work on the grid from the start.
    ui->m_indexPage->thumbnailWidget()->view()->setFocus();
}

void LumeraxGUI::connectBars()
{
    // The top bar's add button and the index page's first-start panel both lead to addToIndex.
    connect(ui->m_topBar->addButton(), &QToolButton::clicked, this, &LumeraxGUI::addToIndex);
    connect(ui->m_indexPage, &IndexPage::addImagesRequested, this, &LumeraxGUI::addToIndex);
    connect(ui->m_indexPage, &IndexPage::tourRequested, this, &LumeraxGUI::takeTour);
    ToolBar* toolBar = ui->m_toolBar;
    connect(toolBar->homeButton(), &QToolButton::clicked, this, &LumeraxGUI::showIndex);
    connect(
        toolBar->searchColorButton(), &QToolButton::clicked, this, &LumeraxGUI::showColorSearch);
    connect(toolBar->searchMoodButton(), &QToolButton::clicked, this, &LumeraxGUI::showMoodSearch);
    connect(
        toolBar->recognizeFacesButton(), &QToolButton::clicked, this, &LumeraxGUI::showFaceSearch);
    connect(toolBar->recognizeLicenseButton(), &QToolButton::clicked, this,
        &LumeraxGUI::showLicensePlateOcr);
    connect(toolBar->recognizeCharacterButton(), &QToolButton::clicked, this,
        &LumeraxGUI::showBusinessCardOcr);
    connect(toolBar->helpButton(), &QToolButton::clicked, this, &LumeraxGUI::showAbout);
    connect(toolBar->settingsButton(), &QToolButton::clicked, this, &LumeraxGUI::showSetup);

    TabWidget* tabs = ui->m_tabWidget;
    connect(tabs, &TabWidget::tabChanged, this, &LumeraxGUI::tabChanged);
    connect(tabs->colorSearchButton(), &QToolButton::clicked, this, &LumeraxGUI::showColorSearch);
    connect(tabs->moodSearchButton(), &QToolButton::clicked, this, &LumeraxGUI::showMoodSearch);
    connect(tabs->faceSearchButton(), &QToolButton::clicked, this, &LumeraxGUI::showFaceSearch);
    // The duplicates page has a button in both bars, and both go through showPage.
    const auto showDuplicates = [this] { showPage(ui->m_duplicatesPage); };
    connect(tabs->duplicatesButton(), &QToolButton::clicked, this, showDuplicates);
    connect(toolBar->duplicatesButton(), &QToolButton::clicked, this, showDuplicates);
    connect(tabs->checkIndexButton(), &QToolButton::clicked, this, &LumeraxGUI::showIndexCheck);
    connect(tabs, &TabWidget::moveFailed, this, &LumeraxGUI::showMoveFailures);
}

void LumeraxGUI::connectWindowPages()
{
    // One search manager on the library's database serves every page that connectPages wires.
    ui->searchManager = new SearchManager(Lumerax::instance()->library().database(), this);
    connectPages({ ui->m_tabWidget, ui->m_indexPage, ui->m_similarSearchPage, ui->m_colorSearchPage,
                     ui->m_moodSearchPage, ui->m_faceSearchPage },
        ui->searchManager);
    // Any page that finishes a search comes to the front; searchFinished finds the page by
    // sender().
    connect(
        ui->m_colorSearchPage, &ColorSearchPage::searchFinished, this, &LumeraxGUI::searchFinished);
    connect(
        ui->m_moodSearchPage, &MoodSearchPage::searchFinished, this, &LumeraxGUI::searchFinished);
    connect(ui->m_similarSearchPage, &SimilarSearchPage::searchFinished, this,
        &LumeraxGUI::searchFinished);
    connect(
        ui->m_faceSearchPage, &FaceSearchPage::searchFinished, this, &LumeraxGUI::searchFinished);
    // Removing from any of these grids goes through removeFromIndex, which asks first.
    for (ThumbnailWidget* grid :
        { ui->m_indexPage->thumbnailWidget(), ui->m_similarSearchPage->resultView(),
            ui->m_colorSearchPage->resultView(), ui->m_moodSearchPage->resultView() })
        connect(grid, &ThumbnailWidget::removeFiles, this, &LumeraxGUI::removeFromIndex);
}

void LumeraxGUI::setupSliderRow()
{
    auto* backgrounds = new QButtonGroup(this);
    backgrounds->setExclusive(true);
    // Ids 2 and 3 are what is stored as BackgroundColor; changeBackgroundColor takes 3 as white
    // and any other id as black.
    backgrounds->addButton(ui->m_btnBlackBackground, 2);
    backgrounds->addButton(ui->m_btnWhiteBackground, 3);
    connect(backgrounds, &QButtonGroup::idClicked, this, &LumeraxGUI::changeBackgroundColor);
    const int background = Config::instance()
                               ->value(QLatin1String(settingsGroup),
                                   QStringLiteral("BackgroundColor"), defaultBackgroundColor)
                               .toInt();
    // The click goes through idClicked, so the colour is painted and stored at start. A stored id
    // with no button falls back to black.
    if (QAbstractButton* button = backgrounds->button(background))
        button->click();
    else
        ui->m_btnBlackBackground->click();
    ui->m_sizeSlider->setMargin(4);
    ui->m_sizeSlider->setHandleSize(9);
    QPixmap groove(100, 2);
    groove.fill(QColor(150, 150, 150));
    ui->m_sizeSlider->setPixmap(groove);
    // Every one of these grids moves the slider when its size changes, whether or not its page is
    // current.
    for (ThumbnailWidget* view :
        { ui->m_colorSearchPage->resultView(), ui->m_moodSearchPage->resultView(),
            ui->m_indexPage->thumbnailWidget(), ui->m_similarSearchPage->resultView() })
        connect(view, &ThumbnailWidget::gridChanged, ui->m_sizeSlider, &DesignSlider::setValue);
}

void LumeraxGUI::setupStatusBar()
{
    Lumerax* controller = Lumerax::instance();
    QStatusBar* status = ui->statusbar;
    // ObjectMode spreads 0..1 over the bar's own height, top to bottom.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor(150, 150, 150));
    gradient.setColorAt(1, QColor(122, 122, 122));
    QPalette statusPalette = status->palette();
    statusPalette.setBrush(QPalette::Window, gradient);
    status->setPalette(statusPalette);
    status->setAutoFillBackground(true);
    status->setSizeGripEnabled(true);
    ui->progressHolder = new QWidget(status);
    ui->progressHolder->setObjectName(QStringLiteral("progressHolder"));
    ui->progressHolder->setMaximumHeight(12);
    auto* progressLayout = new QHBoxLayout(ui->progressHolder);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    ui->progressBar = new QProgressBar(ui->progressHolder);
    ui->progressBar->setObjectName(QStringLiteral("progressBar"));
    ui->progressBar->setMinimumWidth(200);
    // The bar is too low for its text; the count is the status message.
    ui->progressBar->setTextVisible(false);
    progressLayout->addWidget(ui->progressBar);
    status->addPermanentWidget(ui->progressHolder);
    // A long run can be stopped; what is indexed by then stays.
    ui->cancelIndexing = new QToolButton(status);
    ui->cancelIndexing->setObjectName(QStringLiteral("cancelIndexing"));
    ui->cancelIndexing->setAutoRaise(true);
    status->addPermanentWidget(ui->cancelIndexing);
    ui->failedFiles = new QToolButton(status);
    ui->failedFiles->setObjectName(QStringLiteral("failedFiles"));
    ui->failedFiles->setAutoRaise(true);
    status->addPermanentWidget(ui->failedFiles);
    connect(ui->failedFiles, &QToolButton::clicked, this, &LumeraxGUI::showFailedFiles);
    // The progress row and both buttons stay hidden until indexStarted and indexFinished show
    // them.
    ui->progressHolder->hide();
    ui->cancelIndexing->hide();
    ui->failedFiles->hide();
    // The buttons now exist, so their texts can be set.
    ui->retranslate();
    connect(controller, &Lumerax::progressRangeChanged, ui->progressBar, &QProgressBar::setRange);
    connect(controller, &Lumerax::progressValueChanged, ui->progressBar, &QProgressBar::setValue);
    connect(controller, &Lumerax::progressValueChanged, this, [this](int done) {
        // The count is written only while the progress row shows; outside a run the status line
        // keeps the summary from indexFinished.
        if (ui->progressHolder->isVisible())
            ui->statusbar->showMessage(
                tr("Indexing pictures: %1 of %2").arg(done).arg(ui->progressBar->maximum()));
    });
    connect(ui->cancelIndexing, &QToolButton::clicked, this, [this] {
        // Marked before cancelling, so the summary of this run says it was stopped.
        run.stopped = true;
        Lumerax::instance()->cancelIndexing();
    });
}

void LumeraxGUI::restoreWindowState()
{
    Config* config = Config::instance();
    const QString group = QLatin1String(settingsGroup);
    ui->m_splitter->restoreState(config->value(group, QStringLiteral("Splitter")).toByteArray());
    // The wheel lines saved in the Preferences apply from the start, unless
    // the settings file names its own.
    const QVariant nativeWheelLines
        = QSettings().value(QStringLiteral("WheelLines"), QApplication::wheelScrollLines());
    // The window group's WheelLines wins, then the application-wide WheelLines, then Qt's current
    // value.
    QApplication::setWheelScrollLines(
        config->value(group, QStringLiteral("WheelLines"), nativeWheelLines).toInt());
    // No usable saved geometry: size and centre the window by hand, and split the two panes.
    if (!restoreGeometry(config->value(group, QStringLiteral("Geometry")).toByteArray())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // Example: with 1920 x 1040 available, 90% is 1728 x 936, so 1200 x 800 stays; with
            // 1280 x 720 available the window becomes 1152 x 648.
            const QRect available = screen->availableGeometry();
            // 1200 x 800 where the screen has room, else most of the screen;
            // never below what the layout needs, or the centre would move
            // when the window is shown.
            resize(
                QSize(1200, 800).boundedTo(available.size() * 0.9).expandedTo(minimumSizeHint()));
            QRect frame = geometry();
            frame.moveCenter(available.center());
            move(frame.topLeft());
        }
        // The tree gets 260 pixels and the pages the rest, but at least 400; a 1200-wide window
        // gives 260 and 940.
        ui->m_splitter->setSizes({ 260, std::max(400, width() - 260) });
    }
}

void LumeraxGUI::styleScrollBars(QWidget* window)
{
    // If the resource cannot be opened, the scroll bars keep their look.
    QFile css(QStringLiteral(":/css/resources/scrollbar/scrollbar.css"));
    if (!css.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QString sheet = QString::fromUtf8(css.readAll());
    const QList<QScrollBar*> bars = window->findChildren<QScrollBar*>();
    for (QScrollBar* bar : bars)
        bar->setStyleSheet(sheet);
}

LumeraxGUI::~LumeraxGUI() = default;

// Builds the file dialog filter: first one entry with every format's pattern, then one named entry
// per format. Example: png, jpg and jpeg give "All Supported Types (*.png *.jpg *.jpeg);;Portable
// Network Graphics (*.png);;Joint Photographic Experts Group (*.jpeg *.jpg)". With no formats, the
// first entry has empty parentheses and nothing follows it.
QString LumeraxGUI::imageFileFilter(const QList<QByteArray>& formats)
{
    QStringList patterns;
    for (const QByteArray& format : formats)
        patterns << QStringLiteral("*.%1").arg(QString::fromLatin1(format));
    QString filter = tr("All Supported Types") + QStringLiteral(" (")
        + patterns.join(QLatin1Char(' ')) + QStringLiteral(");;");

    QStringList entries;
    for (const QByteArray& bytes : formats) {
        const QString format = QString::fromLatin1(bytes);
        QString entry;
        if (format == QLatin1String("bmp"))
            entry = tr("Windows Bitmap") + QStringLiteral(" (*.bmp)");
        else if (format == QLatin1String("gif"))
            entry = tr("Graphic Interchange Format") + QStringLiteral(" (*.gif)");
        else if (format == QLatin1String("svg"))
            entry = tr("Scaleable Vector Graphics") + QStringLiteral(" (*.svg)");
        else if (format == QLatin1String("jpeg") || format == QLatin1String("jpg"))
            entry = tr("Joint Photographic Experts Group") + QStringLiteral(" (*.jpeg *.jpg)");
        else if (format == QLatin1String("mng"))
            entry = tr("Multiple-image Network Graphics") + QStringLiteral(" (*.mng)");
        else if (format == QLatin1String("png"))
            entry = tr("Portable Network Graphics") + QStringLiteral(" (*.png)");
        else if (format == QLatin1String("pbm") || format == QLatin1String("ppm"))
            entry = tr("Portable Bitmap") + QStringLiteral(" (*.pbm *.ppm)");
        else if (format == QLatin1String("pgm"))
            entry = tr("Portable Graymap") + QStringLiteral(" (*.pgm)");
        else if (format == QLatin1String("xbm") || format == QLatin1String("xpm"))
            entry = tr("X11 Bitmap") + QStringLiteral(" (*.xbm *.xpm)");
        else if (format == QLatin1String("ico"))
            entry = tr("Icon Image File Format") + QStringLiteral(" (*.ico)");
        else if (format == QLatin1String("jp2") || format == QLatin1String("j2k"))
            entry = tr("JPEG 2000") + QStringLiteral(" (*.jp2 *.j2k)");
        else if (format == QLatin1String("tif") || format == QLatin1String("tiff"))
            entry = tr("Tagged Image File Format") + QStringLiteral(" (*.tif *.tiff)");
        else
            entry = tr("Unknown Format") + QStringLiteral(" (*.%1)").arg(format);
        // Paired formats such as jpeg and jpg build the same entry, which is kept once.
        if (!entries.contains(entry))
            entries << entry;
    }
    return filter + entries.join(QStringLiteral(";;"));
}

void LumeraxGUI::slotOpenUrl(const QUrl& url)
{
    if (url.isEmpty())
        return;
    // Only the latest url is kept; each pending timer opens whatever is stored when it fires.
    pendingUrl = url;
    // Later, so the About window that handed the link over is gone and no
    // longer catches web links itself.
    QTimer::singleShot(20, this, &LumeraxGUI::slotRealOpenUrl);
}

void LumeraxGUI::slotRealOpenUrl()
{
    // Empty or invalid urls are dropped without a message.
    if (!pendingUrl.isEmpty() && pendingUrl.isValid())
        QDesktopServices::openUrl(pendingUrl);
}

// lastPageIndex never names the index page, so tabChanged always has a page other than the index
// to go back to.
void LumeraxGUI::makeCurrent(QWidget* page)
{
    ui->m_basicStackedWidget->setCurrentWidget(page);
    if (page != ui->m_indexPage)
        lastPageIndex = ui->m_basicStackedWidget->indexOf(page);
}

void LumeraxGUI::showPage(QWidget* page)
{
    // A null page or the current one changes nothing, and the bars are left alone too.
    if (!page || ui->m_basicStackedWidget->currentWidget() == page)
        return;
    makeCurrent(page);
    synchronizeToolBar();
    applyTabRule();
}

void LumeraxGUI::showIndex()
{
    // Unlike showPage, this leaves lastPageIndex alone, so leaving the folder tab later returns to
    // the last page shown.
    if (ui->m_basicStackedWidget->currentWidget() == ui->m_indexPage)
        return;
    ui->m_tabWidget->folderButton()->click();
    ui->m_basicStackedWidget->setCurrentWidget(ui->m_indexPage);
    synchronizeToolBar();
    applyTabRule();
}

void LumeraxGUI::showColorSearch()
{
    showPage(ui->m_colorSearchPage);
}

void LumeraxGUI::showMoodSearch()
{
    showPage(ui->m_moodSearchPage);
}

void LumeraxGUI::showFaceSearch()
{
    showPage(ui->m_faceSearchPage);
}

void LumeraxGUI::showLicensePlateOcr()
{
    showPage(ui->m_licensePlatePage);
}

void LumeraxGUI::showBusinessCardOcr()
{
    showPage(ui->m_businessCardPage);
}

void LumeraxGUI::searchFinished()
{
    // sender() is null when this is called directly, and a widget that is not in the stack is
    // ignored.
    auto* page = qobject_cast<QWidget*>(sender());
    if (!page || ui->m_basicStackedWidget->indexOf(page) < 0)
        return;
    makeCurrent(page);
    synchronizeToolBar();
    applyTabRule();
}

void LumeraxGUI::tabChanged()
{
    // Other tabs bring back the page shown before the index; a negative lastPageIndex leaves the
    // stack as it is.
    if (ui->m_tabWidget->isFolderTabActive())
        ui->m_basicStackedWidget->setCurrentWidget(ui->m_indexPage);
    else if (lastPageIndex >= 0)
        ui->m_basicStackedWidget->setCurrentIndex(lastPageIndex);
    synchronizeToolBar();
}

void LumeraxGUI::synchronizeToolBar()
{
    QWidget* page = ui->m_basicStackedWidget->currentWidget();
    ToolBar* toolBar = ui->m_toolBar;
    // The index page, and any page not listed below, checks the dummy button instead of a real
    // one.
    QToolButton* button = toolBar->dummyButton();
    if (page == ui->m_colorSearchPage)
        button = toolBar->searchColorButton();
    else if (page == ui->m_moodSearchPage)
        button = toolBar->searchMoodButton();
    else if (page == ui->m_duplicatesPage)
        button = toolBar->duplicatesButton();
    else if (page == ui->m_faceSearchPage)
        button = toolBar->recognizeFacesButton();
    else if (page == ui->m_licensePlatePage)
        button = toolBar->recognizeLicenseButton();
    else if (page && page == ui->m_businessCardPage)
        button = toolBar->recognizeCharacterButton();
    // Checked without a click: a click would ask for the page again.
    button->setChecked(true);
    toolBar->updateButtons();
}

void LumeraxGUI::applyTabRule()
{
    TabWidget* tabs = ui->m_tabWidget;
    // The index page goes with the folder tab. On any other page a checked folder tab gives way to
    // the options tab, so folders are never shown beside a search page.
    if (ui->m_basicStackedWidget->currentWidget() == ui->m_indexPage)
        tabs->folderButton()->click();
    else if (tabs->folderButton()->isChecked())
        tabs->optionsButton()->click();
}

void LumeraxGUI::connectSlider()
{
    QWidget* page = ui->m_basicStackedWidget->currentWidget();
    // Takes the first ThumbnailView anywhere below the page; a page without one hides the slider
    // row.
    ThumbnailView* view = page ? page->findChild<ThumbnailView*>() : nullptr;
    if (!view) {
        ui->m_thumbSliderWidget->hide();
        return;
    }
    // Drops the link to the previous page's view; without it, moving the slider would resize every
    // grid it was ever connected to.
    disconnect(ui->m_sizeSlider, &DesignSlider::valueChanged, nullptr, nullptr);
    // The range is set before the value, so the value is not clamped to the old page's range.
    ui->m_sizeSlider->setMaximum(view->maximumGridSize());
    ui->m_sizeSlider->setMinimum(view->minimumGridSize());
    ui->m_sizeSlider->setValue(view->gridSize());
    connect(ui->m_sizeSlider, &DesignSlider::valueChanged, view, &ThumbnailView::setGridSize);
    ui->m_thumbSliderWidget->show();
}

// Called for each batch; a new run, with cleared counts, starts only when no progress row is
// showing.
void LumeraxGUI::indexStarted()
{
    // A batch queued behind the last one continues the same run.
    if (!ui->progressHolder->isVisible()) {
        // Resets the counts, the failed list and the stopped mark.
        run = IndexRun();
        ui->failedFiles->hide();
    }
    ui->progressHolder->show();
    ui->cancelIndexing->show();
}

void LumeraxGUI::fileIndexed(const QString& file, int result)
{
    switch (result) {
    // Only newly indexed pictures start the refresh timer; known and failed files add nothing to
    // the grid.
    case Indexed:
        ++run.added;
        if (!refreshTimer->isActive())
            refreshTimer->start();
        break;
    case AlreadyIndexed:
        ++run.known;
        break;
    case Unreadable:
    // Both kinds of failure land in the list that showFailedFiles shows.
    case StoreFailed:
        run.failed << file;
        break;
    default:
        break;
    }
}

void LumeraxGUI::indexFinished()
{
    // A queued batch starts at once and shows the bar again.
    if (!Lumerax::instance()->isIndexing()) {
        ui->progressHolder->hide();
        ui->cancelIndexing->hide();
        // Example: 12 added, 2 failed, 3 known and stopped give "12 added, 2 failed, 3 already
        // indexed, stopped".
        QString summary = tr("%n added", "", run.added) + QStringLiteral(", ")
            + tr("%n failed", "", int(run.failed.size()));
        if (run.known > 0)
            summary += QStringLiteral(", ") + tr("%n already indexed", "", run.known);
        if (run.stopped)
            summary += QStringLiteral(", ") + tr("stopped");
        ui->statusbar->showMessage(summary);
        // The failed list stays available after the run, until the next run starts.
        ui->failedFiles->setVisible(!run.failed.isEmpty());
    }
    // Pictures still waiting on the timer are shown now instead of 700 ms later.
    refreshTimer->stop();
    refreshIndex();
}

void LumeraxGUI::showFailedFiles()
{
    if (run.failed.isEmpty())
        return;
    // Modal; the paths are in the detailed text, one per line.
    QMessageBox box(QMessageBox::Information, tr("Failed files"),
        tr("%n file(s) could not be indexed: they are no picture the program can read, or the "
           "index refused them.",
            "", int(run.failed.size())),
        QMessageBox::Ok, this);
    box.setDetailedText(run.failed.join(QLatin1Char('\n')));
    box.exec();
}

void LumeraxGUI::showMoveFailures(const QStringList& failures)
{
    // The grid already shows the drop; it goes back to where the files are,
    // keeping its place.
    refreshIndex();
    // Opened without blocking, and deleted when closed.
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Move"),
        tr("%n picture(s) could not be moved and stay where they were.", "", int(failures.size())),
        QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDetailedText(failures.join(QLatin1Char('\n')));
    box->open();
}

void LumeraxGUI::showIndexCheck()
{
    // The dialog checks the index in its constructor, so that wait comes before it opens. It
    // deletes itself when closed.
    auto* dialog = new IndexCheckDialog(Lumerax::instance()->library(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // After a repair, the whole index page and folder tree are read again.
    connect(dialog, &IndexCheckDialog::indexChanged, this, &LumeraxGUI::reloadIndex);
    dialog->open();
}

void LumeraxGUI::reloadIndex()
{
    QString error;
    // With a read error, the index page shows the message in place of the grid.
    const QMap<QString, QStringList> all = Lumerax::instance()->listAll(&error);
    ui->m_indexPage->setThumbnails(all, error);
    ui->m_tabWidget->setFolders(all);
    ui->m_indexPage->thumbnailWidget()->setRootPath(ui->m_tabWidget->folderModel()->rootPath());
}

void LumeraxGUI::refreshIndex()
{
    // No error is asked for here, and unlike reloadIndex the grid is updated in place.
    const QMap<QString, QStringList> all = Lumerax::instance()->listAll();
    ui->m_indexPage->model()->updateThumbnails(all);
    ui->m_tabWidget->setFolders(all);
    ui->m_indexPage->thumbnailWidget()->setRootPath(ui->m_tabWidget->folderModel()->rootPath());
}

ThumbnailView* LumeraxGUI::currentView() const
{
    QWidget* page = ui->m_basicStackedWidget->currentWidget();
    return page ? page->findChild<ThumbnailView*>() : nullptr;
}

void LumeraxGUI::setupShortcuts()
{
    // Each action belongs to the window, so its keys work whichever child has focus. Empty
    // sequences, such as a standard key a platform lacks, and repeats are dropped. Example: where
    // the standard Quit key is Ctrl+Q, the list holds Ctrl+Q once.
    auto add = [this](const QList<QKeySequence>& keys, const QString& name, auto slot) {
        auto* action = new QAction(name, this);
        action->setObjectName(name);
        // A sequence twice would make the shortcut ambiguous, and dead.
        QList<QKeySequence> unique;
        for (const QKeySequence& key : keys) {
            if (!key.isEmpty() && !unique.contains(key))
                unique << key;
        }
        action->setShortcuts(unique);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    add({ QKeySequence::Open }, QStringLiteral("addImagesAction"), &LumeraxGUI::addToIndex);
    // Delete acts on the grid of the current page, if the page has one.
    add({ QKeySequence::Delete }, QStringLiteral("removeAction"), [this] {
        QWidget* page = ui->m_basicStackedWidget->currentWidget();
        if (auto* grid = page ? page->findChild<ThumbnailWidget*>() : nullptr)
            grid->removeSelected();
    });
    add({ QKeySequence::Find }, QStringLiteral("findSimilarAction"),
        &LumeraxGUI::findSimilarToCurrent);
    add({ QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q) }, QStringLiteral("quitAction"),
        &QWidget::close);
    add({ QKeySequence::FullScreen, QKeySequence(Qt::Key_F11) }, QStringLiteral("fullScreenAction"),
        &LumeraxGUI::toggleFullScreen);
    // Ctrl+= as well as Ctrl++, since on many keyboards the plus sign needs Shift.
    add({ QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Plus),
            QKeySequence(Qt::CTRL | Qt::Key_Equal) },
        QStringLiteral("zoomInAction"), [this] { zoomGrid(1); });
    add({ QKeySequence::ZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus) },
        QStringLiteral("zoomOutAction"), [this] { zoomGrid(-1); });
}

void LumeraxGUI::findSimilarToCurrent()
{
    ThumbnailView* view = currentView();
    if (!view || !view->selectionModel())
        return;
    // The current index, or else a single selected item. Either must have a parent, because
    // top-level rows are folders and only their children are pictures.
    QModelIndex index = view->currentIndex();
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    if ((!index.isValid() || !index.parent().isValid()) && selected.size() == 1)
        index = selected.first();
    if (!index.isValid() || !index.parent().isValid())
        return;
    const QString source = index.data(ThumbnailModel::SourcePathRole).toString();
    if (!source.isEmpty())
        ui->m_similarSearchPage->findSimilarImages(source);
}

void LumeraxGUI::zoomGrid(int steps)
{
    if (ThumbnailView* view = currentView())
        view->setGridSize(view->gridSize() + 25 * steps);
}

void LumeraxGUI::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

// Returns the text colour, so the bars can paint their buttons to match.
QColor LumeraxGUI::paintBackground(QWidget* central, bool white)
{
    const QColor background = white ? QColor(Qt::white) : QColor(Qt::black);
    const QColor text = white ? QColor(Qt::black) : QColor(Qt::white);
    QPalette palette = central->palette();
    palette.setColor(central->backgroundRole(), background);
    palette.setColor(central->foregroundRole(), text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    // The thumbnail grids and the result lists paint on the base colour.
    palette.setColor(QPalette::Base, background);
    central->setPalette(palette);
    return text;
}

void LumeraxGUI::changeBackgroundColor(int index)
{
    // Called on every swatch click, including the one setupSliderRow makes at start; the id is
    // stored as given.
    Config::instance()->setValue(
        QLatin1String(settingsGroup), QStringLiteral("BackgroundColor"), index);
    // Id 3 is the white swatch; any other id paints black.
    const bool white = index == 3;
    const QColor text = paintBackground(ui->m_centralWidget, white);
    ui->m_toolBar->updateButtons(text);
    ui->m_tabWidget->updateColor(text);
    (white ? ui->m_btnWhiteBackground : ui->m_btnBlackBackground)->setChecked(true);
}

void LumeraxGUI::showSetup()
{
    // Runs modal, parented to the window.
    auto* setup = new Setup(this);
    setup->exec();
}

void LumeraxGUI::showAbout()
{
    auto* about = new About(this);
    connect(about, &About::openUrl, this, &LumeraxGUI::slotOpenUrl);
    // Centred over the window: a popup has no window manager to place it.
    about->adjustSize();
    QRect frame = about->geometry();
    frame.moveCenter(geometry().center());
    about->move(frame.topLeft());
    about->show();
}

void LumeraxGUI::addToIndex()
{
    Config* config = Config::instance();
    const QString group = QLatin1String(settingsGroup);
    const QString applicationDir = QCoreApplication::applicationDirPath();
    const QString samples = bundledDataPath(QStringLiteral("Images"));
    // The folder pictures were last added from, or the bundled samples until one is stored.
    const QString startFolder
        = config->value(group, QStringLiteral("IndexPath"), samples).toString();
    const QStringList files = QFileDialog::getOpenFileNames(this,
        tr("Open Images - %1").arg(QString::fromLatin1(companyName)), startFolder,
        imageFileFilter(QImageReader::supportedImageFormats()));
    if (files.isEmpty())
        return;
    const QString folder = QFileInfo(files.first()).absolutePath();
    // Folders under the application's directory are not remembered; the comparison ignores case.
    if (!folder.startsWith(applicationDir, Qt::CaseInsensitive))
        config->setValue(group, QStringLiteral("IndexPath"), folder);
    // Starts the run; progress comes back through indexStarted, fileFinished and indexFinished.
    Lumerax::instance()->analyze(files);
}

void LumeraxGUI::takeTour()
{
    // Copied, not indexed in place: pictures can be moved between folders,
    // and the installed ones must stay as they are.
    const QString copy = samplePicturesCopyPath(Lumerax::instance()->library().dataPath());
    // On failure nothing is indexed, and the status bar names the target folder.
    if (!copySamplePictures(bundledDataPath(QStringLiteral("Images")), copy)) {
        ui->statusbar->showMessage(tr("The sample pictures could not be copied to %1.").arg(copy));
        return;
    }
    indexPaths({ copy });
}

void LumeraxGUI::removeFromIndex(const QStringList& thumbnails)
{
    // An empty list asks nothing.
    if (thumbnails.isEmpty())
        return;
    QStringList sources;
    for (const QString& thumbnail : thumbnails) {
        // The question lists each picture's source path where the index knows it, and otherwise
        // the thumbnail path.
        const QString source
            = Lumerax::instance()->sourceImagePath(QFileInfo(thumbnail).fileName());
        sources << (source.isEmpty() ? thumbnail : source);
    }
    // No is the default button, so Enter keeps the pictures.
    const auto answer = QMessageBox::question(this, tr("Remove from Index"),
        tr("Remove %n picture(s) from the index?", "", int(thumbnails.size()))
            + QStringLiteral("\n") + ThumbnailView::fileList(sources) + QStringLiteral("\n")
            + tr("The files themselves are not deleted."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Only what the index let go leaves the grids; everything else, and the
    // scroll position, stays as it was.
    const QStringList removed = Lumerax::instance()->removeImages(thumbnails);
    for (ThumbnailModel* model : { ui->m_indexPage->model(), ui->m_similarSearchPage->model(),
             ui->m_colorSearchPage->model(), ui->m_moodSearchPage->model() })
        model->removeThumbnails(removed);
    // The folder tree and its counts follow the changed index.
    refreshIndex();
}

void LumeraxGUI::closeEvent(QCloseEvent* event)
{
    Lumerax* controller = Lumerax::instance();
    // Closing does not wait for the rest of a long run.
    controller->cancelIndexing();
    // Deleted once control returns to the event loop, not in the middle of the close.
    controller->deleteLater();
    Config* config = Config::instance();
    const QString group = QLatin1String(settingsGroup);
    config->setValue(group, QStringLiteral("Geometry"), saveGeometry());
    config->setValue(group, QStringLiteral("Splitter"), ui->m_splitter->saveState());
    // The grid saves its size and scroll offset, which setThumbnails restores next time.
    ui->m_indexPage->thumbnailWidget()->saveSettings();
    QMainWindow::closeEvent(event);
}

} // namespace veldra
