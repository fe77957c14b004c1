/*
 * Wraps a ThumbnailView in a widget that adds a hidden grid-size slider below it and a context
 * menu, and keeps the grid size and scroll offset between sessions. The private object holds the
 * menu actions, the slider and a one-shot timer. The constructor forwards the view's signals to
 * the widget's own, so pages connect only to ThumbnailWidget. The grid size goes to QSettings and
 * the scroll offset to Config. restoreSettings sets the size first and starts the timer, so the
 * offset is applied a turn of the event loop later. The menu actions and removeSelected turn the
 * selection into file names and emit them; the widget itself removes nothing.
 */
#include "thumbnailwidget.h"

#include "thumbnaildelegate.h"
#include "thumbnailmodel.h"
#include "thumbnailview.h"
#include "thumbnailwidget_p.h"

#include "shell/config.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace veldra {

namespace {

// The grid size is kept in the per-user QSettings and the offset in Config under this widget's
// settings group, so each index keeps its own place.
const QString gridKey = QStringLiteral("ThumbnailWidgetGrid");
const QString offsetKey = QStringLiteral("ThumbnailWidgetVOffset");
// restoreSettings falls back to the view's current size, which is this value unless something has
// changed it since construction.
constexpr int defaultGridSize = 200;

} // namespace

// Parented to the widget, so Qt deletes it with the widget; the defaulted destructor never deletes
// d itself.
ThumbnailWidgetPrivate::ThumbnailWidgetPrivate(ThumbnailWidget* widget)
    : QObject(widget)
    , q(widget)
{ }

// Called from the constructor once view and actions exist, and again on every LanguageChange, so
// all four pointers must be set before the first call.
void ThumbnailWidgetPrivate::retranslate()
{
    view->setAccessibleName(ThumbnailWidget::tr("Thumbnails"));
    similarAction->setText(ThumbnailWidget::tr("Similar Files"));
    compareAction->setText(ThumbnailWidget::tr("Compare Files"));
    // contextMenuEvent overwrites this text with the singular or plural form before each popup.
    removeAction->setText(ThumbnailWidget::tr("Remove File from Index"));
}

// Runs from offsetTimer; QScrollBar clamps setValue into its current range, so the offset only
// lands where intended once the content is tall enough.
void ThumbnailWidgetPrivate::restoreOffset()
{
    // The place belongs to this index: another data directory has its own.
    view->verticalScrollBar()->setValue(
        Config::instance()->value(QLatin1String(settingsGroup), offsetKey, 0).toInt());
}

void ThumbnailWidgetPrivate::openCurrent(const QModelIndex& index)
{
    // Top-level indexes are folder entries with no valid parent; only thumbnails under a folder
    // open, and an empty source path opens nothing.
    if (!index.isValid() || !index.parent().isValid())
        return;
    const QString source = index.data(ThumbnailModel::SourcePathRole).toString();
    if (!source.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(source));
}

// One slot for the three menu actions, told apart by sender(); a direct call has no sender, so it
// matches none of them and does nothing.
void ThumbnailWidgetPrivate::actionTriggered()
{
    QItemSelectionModel* selection = view->selectionModel();
    if (!selection)
        return;
    QModelIndexList selected = selection->selectedIndexes();
    QObject* action = sender();
    // Similar search needs exactly one selected picture and compare exactly two; other counts emit
    // nothing. Compare sends display texts, similar search the source path.
    if (action == similarAction) {
        if (selected.size() == 1)
            Q_EMIT q->findSimilar(selected.first().data(ThumbnailModel::SourcePathRole).toString());
    } else if (action == compareAction) {
        if (selected.size() == 2)
            Q_EMIT q->compareFiles({ selected.at(0).data(Qt::DisplayRole).toString(),
                selected.at(1).data(Qt::DisplayRole).toString() });
    } else if (action == removeAction) {
        q->removeSelected();
    }
}

ThumbnailWidget::ThumbnailWidget(QWidget* parent)
    : QWidget(parent)
    , d(new ThumbnailWidgetPrivate(this))
{
    // View, slider and delegate are children of this widget and are deleted with it.
    d->view = new ThumbnailView(this);
    d->slider = new QSlider(Qt::Horizontal, this);
    auto* delegate = new ThumbnailDelegate(this);

    ThumbnailView* view = d->view;
    view->setObjectName(QStringLiteral("m_thumbnailView"));
    view->setMouseTracking(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDropIndicatorShown(true);
    view->setItemDelegate(delegate);
    view->setAutoScroll(false);
    // With NoContextMenu the view hands right clicks to its parent, so they arrive at this
    // widget's contextMenuEvent.
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->setFrameShape(QFrame::NoFrame);
    // Drags that leave the viewport reach this widget, where the view scrolls
    // for them.
    setAcceptDrops(true);

    // Between the smallest and the largest size, so the slider goes both ways.
    view->setGridSize(defaultGridSize);
    // Slider and view feed each other; QSlider emits valueChanged only when its value really
    // changes, so the loop stops once both agree.
    connect(d->slider, &QSlider::valueChanged, view, &ThumbnailView::setGridSize);
    connect(view, &ThumbnailView::gridChanged, d->slider, &QSlider::setValue);
    connect(view, &ThumbnailView::clicked, this, &ThumbnailWidget::clicked);
    connect(view, &ThumbnailView::findSimilar, this, &ThumbnailWidget::findSimilar);
    connect(view, &ThumbnailView::recognizeFaces, this, &ThumbnailWidget::recognizeFaces);
    // Forwarded as well, so pages see every size change whatever caused it.
    connect(view, &ThumbnailView::gridChanged, this, &ThumbnailWidget::gridChanged);

    connect(view, &QAbstractItemView::activated, d, &ThumbnailWidgetPrivate::openCurrent);
    // The offset comes back once the new content is laid out.
    d->offsetTimer = new QTimer(d);
    d->offsetTimer->setObjectName(QStringLiteral("restoreOffsetTimer"));
    // Single shot: a second restoreSettings before the timeout restarts the wait instead of
    // restoring twice.
    d->offsetTimer->setSingleShot(true);
    d->offsetTimer->setInterval(10);
    connect(d->offsetTimer, &QTimer::timeout, d, &ThumbnailWidgetPrivate::restoreOffset);

    d->menu = new QMenu(this);
    // The texts stay empty until retranslate at the end of the constructor.
    d->similarAction = d->menu->addAction(QString());
    d->compareAction = d->menu->addAction(QString());
    d->removeAction = d->menu->addAction(QString());
    for (QAction* action : { d->similarAction, d->compareAction, d->removeAction })
        connect(action, &QAction::triggered, d, &ThumbnailWidgetPrivate::actionTriggered);
    // The window's Delete key does the same (removeSelected); the menu only
    // shows the key.
    d->removeAction->setShortcut(QKeySequence::Delete);
    // WidgetShortcut makes the key work only while the menu itself has focus, so outside the open
    // menu the key never triggers this action.
    d->removeAction->setShortcutContext(Qt::WidgetShortcut);
    d->retranslate();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->setContentsMargins(0, 0, 20, 0);
    // The stretch pushes the slider to the right edge of its row.
    sliderRow->addStretch();
    sliderRow->addWidget(d->slider);
    layout->addLayout(sliderRow);
    {
        // Setting the range must not drag the grid to the slider's minimum.
        const QSignalBlocker block(d->slider);
        d->slider->setRange(view->minimumGridSize(), view->maximumGridSize());
        d->slider->setValue(view->gridSize());
    }
    // The hidden slider still follows gridChanged, so its value stays in step with the view.
    d->slider->hide();
}

// Defaulted: d is a QObject child of this widget and goes with the other children.
ThumbnailWidget::~ThumbnailWidget() = default;

void ThumbnailWidget::setModel(QAbstractItemModel* model)
{
    // Removes every connection from the old model to this widget, including moveItems to
    // moveFiles, so a replaced model no longer emits through here.
    if (QAbstractItemModel* old = d->view->model())
        disconnect(old, nullptr, this, nullptr);
    d->view->setModel(model);
    // Only a ThumbnailModel has moveItems; any other model, or none, gets no move forwarding.
    if (auto* thumbnails = qobject_cast<ThumbnailModel*>(model))
        connect(thumbnails, &ThumbnailModel::moveItems, this, &ThumbnailWidget::moveFiles);
}

void ThumbnailWidget::setHeadersVisible(bool visible)
{
    d->view->setHeadersVisible(visible);
}

void ThumbnailWidget::setRootPath(const QString& path)
{
    auto* delegate = qobject_cast<ThumbnailDelegate*>(d->view->itemDelegate());
    // Without a ThumbnailDelegate nothing changes, and an unchanged path skips the repaint.
    if (!delegate || delegate->rootPath() == path)
        return;
    delegate->setRootPath(path);
    d->view->viewport()->update();
}

ThumbnailView* ThumbnailWidget::view() const
{
    return d->view;
}

void ThumbnailWidget::restoreSettings()
{
    QSettings settings;
    // The current size is the default when the key is missing.
    d->view->setGridSize(settings.value(gridKey, d->view->gridSize()).toInt());
    d->offsetTimer->start();
}

void ThumbnailWidget::saveSettings()
{
    QSettings().setValue(gridKey, d->view->gridSize());
    Config::instance()->setValue(
        QLatin1String(settingsGroup), offsetKey, d->view->verticalScrollBar()->value());
}

void ThumbnailWidget::removeSelected()
{
    QItemSelectionModel* selection = d->view->selectionModel();
    if (!selection)
        return;
    // The rows stay until the receiver has asked and removed the pictures
    // from the index: answering No must change nothing.
    QModelIndexList selected = selection->selectedIndexes();
    // With nothing selected, the picture the keyboard is on.
    if (selected.isEmpty() && d->view->currentIndex().isValid())
        selected << d->view->currentIndex();
    // QModelIndex's operator< compares rows first: selected rows 4, 1 and 3 of one folder give
    // their names in the order 1, 3, 4, while row 1 of a later folder still sorts before row 3 of
    // an earlier one.
    std::sort(selected.begin(), selected.end());
    QStringList texts;
    for (const QModelIndex& index : std::as_const(selected)) {
        // Folder entries have no valid parent and contribute no name.
        if (index.parent().isValid())
            texts << index.data(Qt::DisplayRole).toString();
    }
    // Nothing is emitted when only folders, or nothing at all, were selected.
    if (!texts.isEmpty())
        Q_EMIT removeFiles(texts);
}

void ThumbnailWidget::setGridSize(int size)
{
    d->view->setGridSize(size);
}

void ThumbnailWidget::scrollToTop()
{
    d->view->scrollToTop();
}

void ThumbnailWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QItemSelectionModel* selection = d->view->selectionModel();
    // Every selected index counts here, folder entries included; with no selection model the count
    // is zero.
    const int n = selection ? int(selection->selectedIndexes().size()) : 0;
    // Set on every popup because retranslate resets it to the singular form.
    d->removeAction->setText(n == 1 ? tr("Remove File from Index") : tr("Remove Files from Index"));
    d->removeAction->setVisible(n >= 1);
    d->similarAction->setVisible(n == 1);
    d->compareAction->setVisible(n == 2);
    // With nothing selected every entry is hidden: no empty menu.
    if (n >= 1)
        d->menu->popup(event->globalPos());
}

void ThumbnailWidget::changeEvent(QEvent* event)
{
    // The menu texts follow the new language at once; the remove entry stays singular until the
    // next popup.
    if (event->type() == QEvent::LanguageChange)
        d->retranslate();
    QWidget::changeEvent(event);
}

} // namespace veldra
