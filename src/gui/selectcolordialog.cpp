/*
 * Lets the user pick colours for the colour search. A click on the palette appends a swatch item
 * for that colour to an icon-mode list, a click on a swatch deletes it, and the clear button
 * empties the list. The list is the only store of the selection: each item keeps its QColor under
 * Qt::UserRole, and selectedColors rebuilds the vector from the items in row order. Each of the
 * three slots ends by emitting selectionChanged with the whole selection, so listeners never track
 * single changes.
 */
#include "selectcolordialog.h"

#include "palettewidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <qdrawutil.h>

namespace veldra {

namespace {

// A sunken button face filled with the colour.
QPixmap swatch(const QColor& color, const QPalette& palette)
{
    // A transparent 60 x 60 pixmap; qDrawWinButton with sunken set to true draws the bevel from
    // the palette and fills the inside with fill.
    QPixmap pixmap(SelectColorDialog::swatchSize, SelectColorDialog::swatchSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QBrush fill(color);
    qDrawWinButton(&painter, pixmap.rect(), palette, true, &fill);
    return pixmap;
}

} // namespace

SelectColorDialog::SelectColorDialog(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SelectColorDialog"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setHorizontalSpacing(16);

    m_colorTableLbl = new QLabel(tr("Color choice"), this);
    m_colorTableLbl->setObjectName(QStringLiteral("m_colorTableLbl"));
    m_selectedColorsLbl = new QLabel(tr("Selected colors (click one to remove it)"), this);
    m_selectedColorsLbl->setObjectName(QStringLiteral("m_selectedColorsLbl"));
    m_selectedColorsLbl->setWordWrap(true);
    m_colorView = new PaletteWidget(this);
    m_colorView->setObjectName(QStringLiteral("m_colorView"));

    m_selectedColorView = new QListWidget(this);
    m_selectedColorView->setObjectName(QStringLiteral("m_selectedColorView"));
    m_selectedColorView->setViewMode(QListView::IconMode);
    m_selectedColorView->setIconSize(QSize(swatchSize, swatchSize));
    m_selectedColorView->setFlow(QListView::LeftToRight);
    m_selectedColorView->setWrapping(true);
    m_selectedColorView->setResizeMode(QListView::Adjust);
    m_selectedColorView->setMovement(QListView::Static);
    m_selectedColorView->setSpacing(4);
    // A click removes a swatch: nothing stays selected, so no swatch is drawn
    // in the selection tint.
    m_selectedColorView->setSelectionMode(QAbstractItemView::NoSelection);
    m_selectedColorView->setFocusPolicy(Qt::NoFocus);
    m_selectedColorView->setToolTip(tr("Click a colour to remove it from the search"));
    m_selectedColorView->setAccessibleName(tr("Selected colors"));
    m_colorView->setAccessibleName(tr("Color choice"));
    m_colorView->setToolTip(tr("Click a colour to search for it"));
    // The palette's height as it is at this point in construction becomes the list's fixed height.
    m_selectedColorView->setFixedHeight(m_colorView->height());
    // At least two swatches wide: 2 * (60 + 12) = 144 pixels.
    m_selectedColorView->setMinimumWidth(2 * (swatchSize + 12));
    m_selectedColorView->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; border: 1px solid rgb(122, 122, "
                       "122); }"));

    m_clearColorsBtn = new QPushButton(tr("Clear selected colors"), this);
    m_clearColorsBtn->setObjectName(QStringLiteral("m_clearColorsBtn"));

    // The choice sits on a light panel whatever the window's background, so
    // its texts keep dark colours of their own.
    setStyleSheet(QStringLiteral(
        "QLabel { color: rgb(50, 50, 50); background: transparent; }"
        "QPushButton#m_clearColorsBtn { color: rgb(50, 50, 50); border: 1px solid rgb(122, 122, "
        "122); border-radius: 4px; padding: 3px 10px; background-color: qlineargradient(x1: 0, "
        "y1: 0, x2: 0, y2: 1, stop: 0 rgb(240, 240, 240), stop: 1 rgb(200, 200, 200)); }"
        "QPushButton#m_clearColorsBtn:hover { border-color: rgb(255, 125, 0); }"
        "QPushButton#m_clearColorsBtn:pressed { color: rgb(255, 255, 255); background-color: "
        "rgb(255, 125, 0); }"));

    // The clear button beside the heading, not in a row of its own: the
    // results below get the height.
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(m_selectedColorsLbl, 1);
    heading->addWidget(m_clearColorsBtn, 0, Qt::AlignRight);
    layout->addWidget(m_colorTableLbl, 0, 0, Qt::AlignBottom);
    layout->addLayout(heading, 0, 1);
    // With an alignment the palette keeps its own size in the grid cell instead of being
    // stretched.
    layout->addWidget(m_colorView, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_selectedColorView, 1, 1);
    // Row 0 holds the headings and row 1 the palette and the list; column 1 takes all spare width.
    layout->setColumnStretch(1, 1);

    connect(m_colorView, &PaletteWidget::clicked, this, &SelectColorDialog::colorClicked);
    connect(m_selectedColorView, &QListWidget::itemClicked, this,
        &SelectColorDialog::selectedColorClicked);
    connect(m_clearColorsBtn, &QPushButton::clicked, this, &SelectColorDialog::clearSelectedColor);
}

QVector<QColor> SelectColorDialog::selectedColors() const
{
    QVector<QColor> colors;
    for (int row = 0; row < m_selectedColorView->count(); ++row)
        colors << m_selectedColorView->item(row)->data(Qt::UserRole).value<QColor>();
    return colors;
}

void SelectColorDialog::colorClicked(const QColor& color)
{
    // Creating the item with the list as parent appends it at the end, so the newest colour comes
    // last in selectedColors. Nothing checks for a colour already in the list.
    auto* item = new QListWidgetItem(m_selectedColorView);
    // The bevel takes its colours from this widget's palette.
    item->setData(Qt::DecorationRole, swatch(color, palette()));
    item->setData(Qt::UserRole, color);
    item->setData(Qt::ToolTipRole, tr("%1: click to remove this colour").arg(color.name()));
    item->setData(Qt::AccessibleTextRole, color.name());
    Q_EMIT selectionChanged(selectedColors());
}

void SelectColorDialog::selectedColorClicked(QListWidgetItem* item)
{
    // Null items and items of another list are ignored, so only this list's items are deleted.
    if (!item || item->listWidget() != m_selectedColorView)
        return;
    // Deleting a QListWidgetItem takes it out of its list, so selectedColors below no longer
    // counts it.
    delete item;
    Q_EMIT selectionChanged(selectedColors());
}

void SelectColorDialog::clearSelectedColor()
{
    // clear deletes all items; the signal still fires on an already empty list, with an empty
    // vector.
    m_selectedColorView->clear();
    Q_EMIT selectionChanged(selectedColors());
}

} // namespace veldra
