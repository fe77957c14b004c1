/*
 * Builds the bar of page buttons plus the home, help and settings buttons, and keeps the page
 * buttons in one exclusive QButtonGroup with a hidden dummy. setupUi creates and lays out every
 * widget, the constructor hides the unused ones and groups and wires the checkable buttons, and
 * retranslateUi sets the texts. Every click in the group calls updateButtons(), which gives each
 * page button in the pages list its active or inactive icon. updateButtons(QColor) restyles the
 * bar so the checked button's text takes the given colour, and clicking home clicks the dummy,
 * which unchecks whichever page button was checked.
 */
#include "toolbar.h"

#include "stylesheets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

namespace veldra {

namespace {

// One page button and the two icons updateButtons() switches it between; the button itself belongs
// to the toolbar's widget tree, not to this entry.
struct PageIcons
{
    QToolButton* button;
    QIcon inactive;
    QIcon active;
};

// Prefixes name with the resource directory that holds the page icons.
QString iconPath(const char* name)
{
    return QStringLiteral(":/icons/resources/icons/") + QLatin1String(name);
}

} // namespace

class ToolBarPrivate
{
public:
    QHBoxLayout* m_layout = nullptr;
    QToolButton* m_btnHome = nullptr;
    QToolButton* m_btnBack = nullptr;
    QToolButton* m_btnForward = nullptr;
    QWidget* m_spareWidget = nullptr;
    QToolButton* m_btnDummy = nullptr;
    QToolButton* m_btnSearchColor = nullptr;
    QToolButton* m_btnSearchMood = nullptr;
    QToolButton* m_btnDuplicates = nullptr;
    QToolButton* m_btnRecognizeFaces = nullptr;
    QToolButton* m_btnRecognizeLicense = nullptr;
    QToolButton* m_btnRecognizeCharacter = nullptr;
    QToolButton* m_btnHelp = nullptr;
    QToolButton* m_btnSettings = nullptr;
    QButtonGroup* group = nullptr;
    // Filled once by setupUi in layout order; the constructor's grouping, the layout and
    // updateButtons() all walk it, so a page button left out of it gets no group membership, no
    // place in the row and no icon switching.
    QList<PageIcons> pages;

    void setupUi(ToolBar* q);
    void retranslateUi();
};

// Each button is parented to parent and named so the style sheet in updateButtons(QColor) can
// select it by id; an empty icon leaves it without one, which the page buttons get later from
// updateButtons().
static QToolButton* makeButton(QWidget* parent, const char* name, const QString& icon = QString())
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    if (!icon.isEmpty())
        button->setIcon(QIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void ToolBarPrivate::setupUi(ToolBar* q)
{
    q->setObjectName(QStringLiteral("ToolBar"));
    m_layout = new QHBoxLayout(q);
    m_layout->setContentsMargins(12, 0, 12, 0);
    m_layout->setSpacing(6);

    m_btnHome = makeButton(q, "m_btnHome", QStringLiteral(":/icons/home.png"));
    m_btnBack = makeButton(q, "m_btnBack", QStringLiteral(":/icons/back.png"));
    m_btnForward = makeButton(q, "m_btnForward", QStringLiteral(":/icons/forward.png"));
    m_spareWidget = new QWidget(q);
    m_spareWidget->setObjectName(QStringLiteral("m_spareWidget"));
    m_btnDummy = makeButton(q, "m_btnDummy");
    // Checkable so it can hold the group's checked state when no page button should look selected.
    m_btnDummy->setCheckable(true);
    m_btnSearchColor = makeButton(q, "m_btnSearchColor");
    m_btnSearchMood = makeButton(q, "m_btnSearchMood");
    m_btnDuplicates = makeButton(q, "m_btnDuplicates");
    m_btnRecognizeFaces = makeButton(q, "m_btnRecognizeFaces");
    m_btnRecognizeLicense = makeButton(q, "m_btnRecognizeLicense");
    m_btnRecognizeCharacter = makeButton(q, "m_btnRecognizeCharacter");
    m_btnHelp = makeButton(q, "m_btnHelp", QStringLiteral(":/icons/help.png"));
    m_btnSettings = makeButton(q, "m_btnSettings", QStringLiteral(":/icons/settings.png"));

    // Each entry pairs a page button with its inactive icon first and its active icon second; this
    // order is also the order of the buttons in the row.
    pages = {
        { m_btnSearchColor, QIcon(iconPath("icon-color-inaktiv.png")),
            QIcon(iconPath("icon-color.png")) },
        { m_btnSearchMood, QIcon(iconPath("icon-mood-inactiv.png")),
            QIcon(iconPath("icon-mood.png")) },
        { m_btnDuplicates, QIcon(iconPath("icon-color-inaktiv.png")),
            QIcon(iconPath("icon-color.png")) },
        { m_btnRecognizeFaces, QIcon(iconPath("icon-faces-inaktiv.png")),
            QIcon(iconPath("icon-faces.png")) },
        { m_btnRecognizeLicense, QIcon(iconPath("icon-nummernschild-inaktiv.png")),
            QIcon(iconPath("icon-nummernschild.png")) },
        { m_btnRecognizeCharacter, QIcon(iconPath("icon-ocr-inaktiv.png")),
            QIcon(iconPath("icon-ocr.png")) },
    };
    for (const PageIcons& page : pages) {
        page.button->setCheckable(true);
        page.button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }

    m_layout->addWidget(m_btnHome);
    m_layout->addWidget(m_btnBack);
    m_layout->addWidget(m_btnForward);
    m_layout->addWidget(m_spareWidget);
    m_layout->addSpacing(12);
    m_layout->addWidget(m_btnDummy);
    for (const PageIcons& page : pages)
        m_layout->addWidget(page.button);
    // The stretch takes the spare width, so help and settings sit at the right end.
    m_layout->addStretch(1);
    m_layout->addWidget(m_btnHelp);
    m_layout->addWidget(m_btnSettings);
}

void ToolBarPrivate::retranslateUi()
{
    m_btnSearchColor->setText(ToolBar::tr("Color"));
    m_btnSearchMood->setText(ToolBar::tr("Mood"));
    m_btnDuplicates->setText(ToolBar::tr("Duplicates"));
    m_btnRecognizeFaces->setText(ToolBar::tr("Faces"));
    m_btnRecognizeLicense->setText(ToolBar::tr("Number plates"));
    m_btnRecognizeCharacter->setText(ToolBar::tr("Character"));
    m_btnHome->setToolTip(ToolBar::tr("Index"));
    m_btnBack->setToolTip(ToolBar::tr("Back"));
    m_btnForward->setToolTip(ToolBar::tr("Forward"));
    m_btnHelp->setToolTip(ToolBar::tr("About"));
    m_btnSettings->setToolTip(ToolBar::tr("Preferences"));
}

ToolBar::ToolBar(QWidget* parent)
    : QFrame(parent)
    , d(std::make_unique<ToolBarPrivate>())
{
    // setupUi must run first, since everything below dereferences the widgets it creates; the
    // hidden widgets still exist and keep their getters valid.
    d->setupUi(this);
    d->m_spareWidget->hide();
    // Nothing in the application navigates back and forth, and the dummy
    // only stands for "no page button".
    d->m_btnBack->hide();
    d->m_btnForward->hide();
    d->m_btnDummy->hide();

    d->group = new QButtonGroup(this);
    // Exclusive: checking any member unchecks the one checked before, so with the dummy in the
    // group at most one button is checked at any time.
    d->group->setExclusive(true);
    d->group->addButton(d->m_btnDummy);
    for (const PageIcons& page : d->pages)
        d->group->addButton(page.button);
    // idClicked is emitted for clicks and click() calls but not for setChecked, so code that
    // checks a page button with setChecked must call updateButtons() itself for the icons to
    // follow.
    connect(d->group, &QButtonGroup::idClicked, this, qOverload<>(&ToolBar::updateButtons));
    // Home selects "no page": clicking the dummy checks it, the group unchecks the page button,
    // and idClicked refreshes the icons.
    connect(d->m_btnHome, &QToolButton::clicked, d->m_btnDummy, &QToolButton::click);
    d->retranslateUi();
    // Nothing is checked yet, so every page button starts with its inactive icon; the next call
    // gives checked text white until a caller passes the real colour.
    updateButtons();
    updateButtons(QColor(Qt::white));
}

ToolBar::~ToolBar() = default;

QToolButton* ToolBar::homeButton() const
{
    return d->m_btnHome;
}

QToolButton* ToolBar::helpButton() const
{
    return d->m_btnHelp;
}

QToolButton* ToolBar::settingsButton() const
{
    return d->m_btnSettings;
}

QToolButton* ToolBar::dummyButton() const
{
    return d->m_btnDummy;
}

QToolButton* ToolBar::searchColorButton() const
{
    return d->m_btnSearchColor;
}

QToolButton* ToolBar::duplicatesButton() const
{
    return d->m_btnDuplicates;
}

QToolButton* ToolBar::searchMoodButton() const
{
    return d->m_btnSearchMood;
}

QToolButton* ToolBar::recognizeFacesButton() const
{
    return d->m_btnRecognizeFaces;
}

QToolButton* ToolBar::recognizeLicenseButton() const
{
    return d->m_btnRecognizeLicense;
}

QToolButton* ToolBar::recognizeCharacterButton() const
{
    return d->m_btnRecognizeCharacter;
}

void ToolBar::updateButtons()
{
    // Runs over every page button, not just the one clicked, because the group has just unchecked
    // another one whose icon must go back to inactive.
    for (const PageIcons& page : d->pages)
        page.button->setIcon(page.button->isChecked() ? page.active : page.inactive);
}

void ToolBar::updateButtons(const QColor& color)
{
    // Replaces the toolbar's whole style sheet on each call. Example: color rgb(255, 128, 0)
    // yields "QToolButton:checked { color: rgb(255, 128, 0); }", while unchecked buttons keep grey
    // text at 150, 150, 150.
    setStyleSheet(QLatin1String(transparentFrameSheet)
        + QStringLiteral("#m_btnBack,#m_btnDummy,#m_btnForward,#m_btnHelp,#m_btnHome,"
                         "#m_btnRecognizeCharacter,#m_btnRecognizeFaces,#m_btnRecognizeLicense,"
                         "#m_btnSearchColor,#m_btnSearchMood,#m_btnDuplicates,#m_btnSettings "
                         "{\tborder: 0px solid "
                         "transparent;\tbackground-color: transparent;}"
                         "QToolButton { color: rgb(150, 150, 150); }"
                         "QToolButton:checked { color: rgb(%1, %2, %3); }")
              .arg(color.red())
              .arg(color.green())
              .arg(color.blue()));
}

} // namespace veldra
