/*
 * Builds the welcome panel shown while the index is empty: a title, two explanatory texts and two
 * buttons whose clicks are passed on as addImagesRequested and tourRequested. Everything sits in a
 * centred column inside a scroll area. One style sheet picks the widgets by their object names.
 * The texts are set in retranslate, once at construction and again on each language change.
 */
#include "firststartpanel.h"

#include "stylesheets.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace veldra {

namespace {

QString panelStyleSheet()
{
    // The selectors match the object names set in the constructor (m_title, m_addImages, m_column,
    // m_content); "veldra--FirstStartPanel" is how Qt style sheets write a namespaced class name.
    // %1 is filled with the pixel font family for the title and the buttons.
    return QStringLiteral(
        "veldra--FirstStartPanel, QScrollArea, QWidget#m_content { background-color: rgb(34, 34, "
        "34); }"
        "QWidget#m_column { background: transparent; }"
        "QLabel { color: rgb(210, 210, 210); background: transparent; }"
        "QLabel#m_title { color: rgb(255, 125, 0); font: 20pt \"%1\"; }"
        "QPushButton { font: 14pt \"%1\"; color: rgb(255, 255, 255);"
        "  border: 1px solid rgb(122, 122, 122); border-radius: 6px; padding: 10px 28px;"
        "  background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
        "    stop: 0 rgb(150, 150, 150), stop: 1 rgb(90, 90, 90)); }"
        "QPushButton#m_addImages { border-color: rgb(255, 176, 0);"
        "  background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
        "    stop: 0 rgb(255, 176, 0), stop: 1 rgb(255, 125, 0)); }"
        "QPushButton:hover, QPushButton:focus { border: 2px solid rgb(255, 255, 255); }")
        .arg(QLatin1String(pixelFontFamily));
}

// Word-wrapped and top-centred, so long hints flow within the column's width instead of widening
// it.
QLabel* wrappedLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

FirstStartPanel::FirstStartPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("m_firstStartPanel"));
    setStyleSheet(panelStyleSheet());

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("m_title"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_hint = wrappedLabel(this);
    m_addImages = new QPushButton(this);
    m_addImages->setObjectName(QStringLiteral("m_addImages"));
    m_addImages->setCursor(Qt::PointingHandCursor);
    // Marked default and painted by the m_addImages rule, it stands out from the tour button as
    // the first thing to do.
    m_addImages->setDefault(true);
    m_tourHint = wrappedLabel(this);
    m_tour = new QPushButton(this);
    m_tour->setObjectName(QStringLiteral("m_tour"));
    m_tour->setCursor(Qt::PointingHandCursor);

    // A column of readable width in the middle; on a low window it scrolls
    // instead of holding the window up.
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("m_column"));
    // Caps the text width at 560 pixels; the grid's empty side columns take up the rest of the
    // width.
    column->setMaximumWidth(560);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(m_title);
    layout->addWidget(m_hint);
    layout->addSpacing(6);
    layout->addWidget(m_addImages, 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    layout->addWidget(m_tourHint);
    layout->addWidget(m_tour, 0, Qt::AlignHCenter);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("m_content"));
    auto* centre = new QGridLayout(content);
    centre->setContentsMargins(24, 12, 24, 12);
    centre->addWidget(column, 1, 1);
    // Rows 0 and 2 and columns 0 and 2 are empty stretches. The 2:3 rows set the column a little
    // above the middle, and the 1:1 columns centre it. Example: 500 spare pixels of height go 200
    // above and 300 below.
    centre->setRowStretch(0, 2);
    centre->setRowStretch(2, 3);
    centre->setColumnStretch(0, 1);
    centre->setColumnStretch(2, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the content is at least as large as the viewport and the grid can centre the
    // column; when the column needs more height than the window has, a scroll bar appears.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(m_addImages, &QPushButton::clicked, this, &FirstStartPanel::addImagesRequested);
    connect(m_tour, &QPushButton::clicked, this, &FirstStartPanel::tourRequested);
    retranslate();
}

void FirstStartPanel::retranslate()
{
    m_title->setText(tr("Your index is empty"));
    m_hint->setText(tr("Add pictures from your disk: each one gets a thumbnail and its colours "
                       "and mood measured, so you can browse them folder by folder and find "
                       "them by similarity, colour and mood."));
    m_addImages->setText(tr("Add images"));
    // Accessible names follow the language just as the visible texts do.
    m_addImages->setAccessibleName(tr("Add images"));
    m_tourHint->setText(tr("Or take a tour: the sample pictures that come with Lumerax (people, "
                           "cars and business cards) are copied and indexed, so every page can "
                           "be tried at once."));
    m_tour->setText(tr("Take the Tour"));
    m_tour->setAccessibleName(tr("Take the Tour"));
}

void FirstStartPanel::changeEvent(QEvent* event)
{
    // Qt sends LanguageChange when translators are installed or removed; only then are the texts
    // set again.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

} // namespace veldra
