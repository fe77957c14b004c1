/*
 * Builds the side panel: tab buttons in an exclusive group choose a page of a stacked widget, and
 * an orange label above shows that page's description. The folder page holds a tree over the
 * folder model, and the options page holds a column of tool buttons for the searches and a
 * check-index button at the bottom. The widgets sit in a TabWidgetPrivate held by unique_ptr;
 * setupUi builds them, and the constructor adds the model, the group, the connections and the
 * texts. A tab id serves as group id, stack index and index into descriptions, so those orders
 * must match. Folder clicks and context-menu choices leave as signals, while moveItems asks the
 * application controller to move thumbnails and adjusts the folder counts by what was moved.
 */
#include "tabwidget.h"

#include "foldermodel.h"
#include "line.h"
#include "shell/lumerax.h"
#include "stylesheets.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace veldra {

// The widget pointers are owned through their Qt parents; the struct keeps them so TabWidget's
// methods can reach them.
class TabWidgetPrivate
{
public:
    QVBoxLayout* m_layout = nullptr;
    QPushButton* m_folderBtn = nullptr;
    QPushButton* m_optionsBtn = nullptr;
    QPushButton* m_projectsBtn = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QStackedWidget* m_tabStackedWidget = nullptr;
    QWidget* m_pageFolder = nullptr;
    QTreeView* m_folderView = nullptr;
    QWidget* m_pageOption = nullptr;
    QToolButton* m_colorSearchBtn = nullptr;
    QToolButton* m_moodSearchBtn = nullptr;
    QToolButton* m_faceSearchBtn = nullptr;
    QToolButton* m_duplicatesBtn = nullptr;
    QToolButton* m_checkIndexBtn = nullptr;
    QWidget* m_pageProjects = nullptr;
    QButtonGroup* group = nullptr;
    FolderModel* model = nullptr;
    // Indexed by tab id: folder, options, projects.
    QStringList descriptions;

    void setupUi(TabWidget* q);
};

namespace {

// Flat, checkable and never focused: the exclusive group keeps one checked, and keyboard focus
// never lands on a tab.
QPushButton* tabButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A 32 x 32 icon with the text beside it; Expanding width lets each button span the options
// column.
QToolButton* optionButton(QWidget* parent, const char* name, const QString& icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// Appends two rules to transparentFrameSheet: one clears the option buttons' borders and
// backgrounds, one colours every QToolButton's text. White gives "color: rgb(255, 255, 255)".
QString optionPageSheet(const QColor& color)
{
    return QLatin1String(transparentFrameSheet)
        + QStringLiteral("#m_colorSearchBtn, #m_faceSearchBtn, #m_moodSearchBtn, #m_checkIndexBtn, "
                         "#m_duplicatesBtn "
                         "{  border: 0px "
                         "solid transparent;  background-color: transparent;}QToolButton { color: "
                         "rgb(%1, %2, %3); }")
              .arg(color.red())
              .arg(color.green())
              .arg(color.blue());
}

} // namespace

void TabWidgetPrivate::setupUi(TabWidget* q)
{
    q->setObjectName(QStringLiteral("TabWidget"));
    m_layout = new QVBoxLayout(q);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto* tabs = new QHBoxLayout();
    tabs->setContentsMargins(4, 0, 0, 0);
    tabs->setSpacing(2);
    m_folderBtn = tabButton(q, "m_folderBtn");
    m_optionsBtn = tabButton(q, "m_optionsBtn");
    m_projectsBtn = tabButton(q, "m_projectsBtn");
    // All three tabs share one sheet: grey with light text when unchecked, orange with white when
    // checked, rounded at the top.
    for (QPushButton* button : { m_folderBtn, m_optionsBtn, m_projectsBtn }) {
        button->setStyleSheet(QStringLiteral(
            "QPushButton:flat {\n\tborder: 2px solid rgb(122, 122, 122);\n\tborder-top-style: "
            "none;\n\tborder-left-style: none;\n\tpadding: 2px;\n\tpadding-left: 8px;\n"
            "\tpadding-right: 8px;\n\tborder-top-left-radius: 5px;\n\tborder-top-right-radius: "
            "5px;\n\tbackground-color: rgb(90, 90, 90);\n\tcolor: rgb(222, 222, 222);\n}"
            "QPushButton:flat:checked {\n\tbackground-color: rgb(255, 125, 0);\n\tcolor: rgb(255, "
            "255, 255);\n}"));
        tabs->addWidget(button);
    }
    tabs->addStretch(1);
    m_layout->addLayout(tabs);

    m_descriptionLabel = new QLabel(q);
    m_descriptionLabel->setObjectName(QStringLiteral("m_descriptionLabel"));
    m_descriptionLabel->setStyleSheet(
        QStringLiteral("QLabel#m_descriptionLabel {\n\tbackground-color: rgb(255, 125, 0);\n"
                       "\tcolor: rgb(255, 255, 255);\n\tpadding: 3px 6px;\n}"));
    m_layout->addWidget(m_descriptionLabel);

    m_tabStackedWidget = new QStackedWidget(q);
    m_tabStackedWidget->setObjectName(QStringLiteral("m_tabStackedWidget"));

    // Created without a parent; adding it to the stacked widget reparents it.
    m_pageFolder = new QWidget();
    m_pageFolder->setObjectName(QStringLiteral("m_pageFolder"));
    auto* folderLayout = new QVBoxLayout(m_pageFolder);
    folderLayout->setContentsMargins(0, 4, 0, 0);
    m_folderView = new QTreeView(m_pageFolder);
    m_folderView->setObjectName(QStringLiteral("m_folderView"));
    m_folderView->setHeaderHidden(true);
    // Folders cannot be renamed in place.
    m_folderView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_folderView->setFrameShape(QFrame::NoFrame);
    m_folderView->setStyleSheet(
        QStringLiteral("QTreeView { background: transparent; }"
                       "QTreeView::item:selected { background-color: rgb(255, 125, 0); color: "
                       "rgb(255, 255, 255); }"));
    folderLayout->addWidget(m_folderView);
    m_tabStackedWidget->addWidget(m_pageFolder);

    m_pageOption = new QWidget();
    m_pageOption->setObjectName(QStringLiteral("m_pageOption"));
    auto* optionLayout = new QVBoxLayout(m_pageOption);
    optionLayout->setContentsMargins(4, 8, 4, 0);
    optionLayout->setSpacing(4);
    m_colorSearchBtn = optionButton(
        m_pageOption, "m_colorSearchBtn", QStringLiteral(":/icons/resources/icons/icon-color.png"));
    m_moodSearchBtn = optionButton(
        m_pageOption, "m_moodSearchBtn", QStringLiteral(":/icons/resources/icons/icon-mood.png"));
    m_faceSearchBtn = optionButton(
        m_pageOption, "m_faceSearchBtn", QStringLiteral(":/icons/resources/icons/icon-faces.png"));
    m_duplicatesBtn = optionButton(
        m_pageOption, "m_duplicatesBtn", QStringLiteral(":/icons/resources/icons/icon-color.png"));
    // A Line follows each button, the last one included.
    for (QToolButton* button :
        { m_colorSearchBtn, m_moodSearchBtn, m_faceSearchBtn, m_duplicatesBtn }) {
        optionLayout->addWidget(button);
        optionLayout->addWidget(new Line(m_pageOption));
    }
    // The stretch pushes the check-index button to the bottom of the page.
    optionLayout->addStretch(1);
    m_checkIndexBtn
        = optionButton(m_pageOption, "m_checkIndexBtn", QStringLiteral(":/icons/settings.png"));
    optionLayout->addWidget(m_checkIndexBtn);
    m_tabStackedWidget->addWidget(m_pageOption);

    // Room for projects, which nothing offers yet.
    m_pageProjects = new QWidget(q);
    m_pageProjects->setObjectName(QStringLiteral("m_pageProjects"));

    // Only the folder and options pages are in the stack, so setCurrentTab accepts only their two
    // indexes.
    m_layout->addWidget(m_tabStackedWidget, 1);
}

TabWidget::TabWidget(QWidget* parent)
    : QFrame(parent)
    , d(std::make_unique<TabWidgetPrivate>())
{
    // setupUi must run first: every d member used below is null until it has.
    d->setupUi(this);
    // The projects tab and its page are hidden, and the projects button never joins the group.
    d->m_projectsBtn->hide();
    d->m_pageProjects->hide();

    d->model = new FolderModel(this);
    d->m_folderView->setModel(d->model);

    // Exclusive, so checking one tab button unchecks the other; the ids are the tab constants.
    d->group = new QButtonGroup(this);
    d->group->setExclusive(true);
    d->group->addButton(d->m_folderBtn, FolderTab);
    d->group->addButton(d->m_optionsBtn, OptionsTab);
    // idClicked passes the clicked button's id straight to setCurrentTab.
    connect(d->group, &QButtonGroup::idClicked, this, &TabWidget::setCurrentTab);
    // Every change of the shown tab page is reported once, as tabChanged().
    connect(d->m_tabStackedWidget, &QStackedWidget::currentChanged, this, &TabWidget::tabChanged);
    // Forwarded unchanged; connectPages scrolls the index page to the clicked folder's path.
    connect(d->m_folderView, &QTreeView::clicked, this, &TabWidget::folderClicked);
    // CustomContextMenu makes the view emit customContextMenuRequested with a viewport position
    // instead of showing a menu of its own.
    d->m_folderView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        d->m_folderView, &QTreeView::customContextMenuRequested, this, [this](const QPoint& at) {
            // The menu opens on empty space too; there folder is invalid and only the whole-index
            // entry is enabled.
            const QModelIndex folder = d->m_folderView->indexAt(at);
            QMenu menu(this);
            QAction* here = menu.addAction(tr("Search in this folder only"));
            here->setEnabled(folder.isValid());
            QAction* everywhere = menu.addAction(tr("Search the whole index"));
            // exec blocks until the menu closes and returns null when it is dismissed, in which
            // case nothing is emitted.
            QAction* chosen = menu.exec(d->m_folderView->viewport()->mapToGlobal(at));
            // A folder choice sends the item's PathRole path; "whole index" sends an empty string,
            // which connectPages stores as the scope's folder.
            if (chosen == here)
                Q_EMIT searchScopeChosen(folder.data(FolderModel::PathRole).toString());
            else if (chosen == everywhere)
                Q_EMIT searchScopeChosen(QString());
        });

    d->m_folderView->setAccessibleName(tr("Folders"));
    d->m_folderBtn->setText(tr("Folder"));
    d->m_optionsBtn->setText(tr("Options"));
    d->m_projectsBtn->setText(tr("Projects"));
    d->m_colorSearchBtn->setText(tr("Color search"));
    d->m_moodSearchBtn->setText(tr("Mood search"));
    d->m_faceSearchBtn->setText(tr("Face search"));
    d->m_duplicatesBtn->setText(tr("Duplicates"));
    d->m_checkIndexBtn->setText(tr("Check index..."));
    // The order must follow the tab ids, since the description is looked up by id.
    d->descriptions
        = QStringList { tr("Indexed folders"), tr("Search through results again"), tr("Projects") };

    // The first state is set by hand (checked button, stack index, description) because
    // setCurrentTab returns early when the stack already shows the requested id.
    d->m_folderBtn->setChecked(true);
    d->m_tabStackedWidget->setCurrentIndex(FolderTab);
    d->m_descriptionLabel->setText(d->descriptions.at(FolderTab));
    // Option texts and folder names stay white until updateColor is called with another colour.
    updateColor(QColor(Qt::white));
}

TabWidget::~TabWidget() = default;

void TabWidget::setCurrentTab(int id)
{
    // Ids outside the stack and the tab already shown are ignored, so a click on the checked tab
    // does nothing.
    if (id < 0 || id >= d->m_tabStackedWidget->count()
        || id == d->m_tabStackedWidget->currentIndex())
        return;
    // Checking the button here keeps the tab buttons in step when the tab is changed from code
    // rather than by a click.
    d->group->button(id)->setChecked(true);
    d->m_descriptionLabel->setText(d->descriptions.value(id));
    // The index changes last, so the description is already updated when currentChanged emits
    // tabChanged.
    d->m_tabStackedWidget->setCurrentIndex(id);
}

bool TabWidget::isFolderTabActive() const
{
    // Reads the button, not the stack; the two agree as long as tab changes go through
    // setCurrentTab.
    return d->m_folderBtn->isChecked();
}

void TabWidget::setFolders(const QMap<QString, QStringList>& folders)
{
    d->model->setFolders(folders);
    // Every level is expanded after each new set of folders, so all folders show at once.
    d->m_folderView->expandAll();
}

void TabWidget::selectFolder(const QString& path)
{
    QStandardItem* item = d->model->findFolder(path);
    // An unknown path leaves the current selection as it is.
    if (!item)
        return;
    const QModelIndex index = item->index();
    d->m_folderView->setCurrentIndex(index);
    // Scrolls the tree so the selected folder is in view.
    d->m_folderView->scrollTo(index);
}

void TabWidget::moveItems(const QString& sourceFolder, const QString& destination, int index,
    const QStringList& thumbnails)
{
    // An empty list returns before the controller is called, so no counts change.
    if (thumbnails.isEmpty())
        return;
    // The counts follow what really moved: a file that could not be moved
    // stays counted where it is.
    Lumerax* controller = Lumerax::instance();
    QList<MoveFailure> failures;
    const QStringList moved = controller->moveImages(destination, index, thumbnails, &failures);
    // The change is moved.size(), not thumbnails.size(): if 3 of 5 thumbnails come back in moved,
    // the counts change by 3.
    d->model->updateCounts(sourceFolder, destination, int(moved.size()));
    if (failures.isEmpty())
        return;
    QStringList lines;
    for (const MoveFailure& failure : std::as_const(failures)) {
        // A failure names a thumbnail; its line shows the source picture's file name when the
        // controller returns one, otherwise the thumbnail's name.
        const QString thumbnail = QFileInfo(failure.thumbnail).fileName();
        const QString source = controller->sourceImagePath(thumbnail);
        lines << tr("%1: %2").arg(
            source.isEmpty() ? thumbnail : QFileInfo(source).fileName(), failure.reason);
    }
    // One signal carries every failure, one "name: reason" line each.
    Q_EMIT moveFailed(lines);
}

void TabWidget::updateColor(const QColor& color)
{
    // The colour reaches the option buttons through the style sheet and the folder names through
    // the tree's Text palette role.
    d->m_pageOption->setStyleSheet(optionPageSheet(color));
    QPalette palette = d->m_folderView->palette();
    palette.setColor(QPalette::Text, color);
    d->m_folderView->setPalette(palette);
}

QPushButton* TabWidget::folderButton() const
{
    return d->m_folderBtn;
}

QPushButton* TabWidget::optionsButton() const
{
    return d->m_optionsBtn;
}

QToolButton* TabWidget::colorSearchButton() const
{
    return d->m_colorSearchBtn;
}

QToolButton* TabWidget::duplicatesButton() const
{
    return d->m_duplicatesBtn;
}

QToolButton* TabWidget::moodSearchButton() const
{
    return d->m_moodSearchBtn;
}

QToolButton* TabWidget::checkIndexButton() const
{
    return d->m_checkIndexBtn;
}

QToolButton* TabWidget::faceSearchButton() const
{
    return d->m_faceSearchBtn;
}

QTreeView* TabWidget::folderView() const
{
    return d->m_folderView;
}

FolderModel* TabWidget::folderModel() const
{
    return d->model;
}

QLabel* TabWidget::descriptionLabel() const
{
    return d->m_descriptionLabel;
}

} // namespace veldra
