/*
 * Shows a two-level model as folder sections, each a header band over a grid of thumbnails, and
 * handles scrolling, selection, hover zoom and drag-and-drop for it. doItemsLayout reads the model
 * into sections and a flat list of indexes in which every folder is followed by its thumbnails,
 * and hands the per-folder counts to ThumbnailLayout, which answers geometry questions in content
 * coordinates. The view subtracts the vertical offset to reach the viewport, and item rectangles
 * are cached until a relayout, a data change or a resize clears them. All animated scrolling
 * drives one animation on the scroll bar's value, set up through scrollUp and scrollDistance by
 * the wheel, the scroll bar's buttons, edge scrolling and scrollTo. Selection is kept inside the
 * current section. A drop asks for confirmation, lets the model insert the rows and sets dropDone,
 * after which startDrag removes the originals.
 */
#include "thumbnailview.h"

#include "thumbnailheaderdrawer.h"
#include "thumbnailmodel.h"
#include "thumbnailview_p.h"
#include "zoomwidget.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QRubberBand>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

namespace veldra {

namespace {

// Kilobytes: several screens of 250-pixel thumbnails.
constexpr int minimumPictureCache = 64 * 1024;

} // namespace

// ---------------------------------------------------------------------------
// ThumbnailViewPrivate

ThumbnailViewPrivate::ThumbnailViewPrivate(ThumbnailView* view, QWidget* parent)
    : QObject(view)
    , rubberBand(new QRubberBand(QRubberBand::Rectangle, view->viewport()))
    , parentWidget(parent)
    , topTimer(new QTimer(this))
    , q(view)
{
    // New content starts at the top once it is laid out.
    topTimer->setObjectName(QStringLiteral("scrollToTopTimer"));
    // Single-shot with a 10 ms delay: reset() starts it right after scheduling the delayed layout,
    // and that layout puts the remembered position back, so the wait lets the zero-delay layout
    // pass run first and the jump to the top comes after it.
    topTimer->setSingleShot(true);
    topTimer->setInterval(10);
    connect(topTimer, &QTimer::timeout, view, &QAbstractItemView::scrollToTop);
}

// Keeps the current grid size and hands the viewport width to the layout, which derives the column
// count and extra spacing from it; called at construction and on every resize.
void ThumbnailViewPrivate::updateColumns()
{
    layout.setGrid(q->viewport()->width(), layout.gridSize());
}

// Maps a folder or thumbnail index to its section, which is the folder's row under the root. The
// row is checked against the cached sections, so an index from a stale layout or a deeper level
// gives -1 instead of another folder's section.
int ThumbnailViewPrivate::sectionOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    const QModelIndex folder = index.parent().isValid() ? index.parent() : index;
    const int section = folder.row();
    if (section < 0 || section >= sections.size()
        || sections.at(section).folder != folder.sibling(folder.row(), 0))
        return -1;
    return section;
}

// Position in the flat items list, where each folder is followed by its thumbnails: the folder
// sits at firstItem, its row r at firstItem + 1 + r. With folders of 3 and 2 thumbnails, the
// second folder's header is at 4 and its row 1 at 6. Rows the layout has not counted yet give -1.
int ThumbnailViewPrivate::itemPosition(const QModelIndex& index) const
{
    const int section = sectionOf(index);
    if (section < 0 || sections.at(section).firstItem < 0)
        return -1;
    const int position = index.parent().isValid() ? sections.at(section).firstItem + 1 + index.row()
                                                  : sections.at(section).firstItem;
    if (position >= items.size()
        || (index.parent().isValid() && index.row() >= layout.count(section)))
        return -1;
    return position;
}

// Rectangle in content coordinates, before the vertical offset is taken off. Folders get the
// layout's header rectangle; a thumbnail gets its delegate's size hint fitted into its cell.
QRect ThumbnailViewPrivate::itemRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    const int section = sectionOf(index);
    if (section < 0)
        return {};
    if (!index.parent().isValid())
        return layout.headerRect(section);

    const QRect cell = layout.cellRect(section, index.row());
    QStyleOptionViewItem option;
    q->initViewItemOption(&option);
    option.rect = cell;
    QAbstractItemDelegate* delegate = q->itemDelegateForIndex(index);
    const QSize hint = delegate ? delegate->sizeHint(option, index) : QSize();
    // Small pictures are enlarged, so every thumbnail fills its cell in one
    // direction and is centred in the other.
    const QSize size = hint.isEmpty() ? cell.size() : hint.scaled(cell.size(), Qt::KeepAspectRatio);
    // Example: a 400×200 hint in a 250×250 cell scales to 250×125 and is placed 62 pixels below
    // the cell's top, flush with its sides. An empty hint fills the whole cell.
    return QRect(cell.left() + (cell.width() - size.width()) / 2,
        cell.top() + (cell.height() - size.height()) / 2, size.width(), size.height());
}

// Cached form of the index overload: a null rectangle marks an entry not computed yet, so each
// cleared entry is recomputed on its next use, which asks the delegate for a size hint again. The
// cache is written from a const method. Positions outside items give a null rectangle.
QRect ThumbnailViewPrivate::itemRect(int position) const
{
    if (position < 0 || position >= items.size())
        return {};
    QRect& cached = itemRects[position];
    if (cached.isNull())
        cached = itemRect(items.at(position));
    return cached;
}

// The open-folder box is stored as two corners relative to a section's top; here both are moved to
// that section's place in the viewport. Only the vertical coordinate follows scrolling, as the
// horizontal offset is always 0.
QRect ThumbnailViewPrivate::openFolderBox(int section) const
{
    if (section < 0 || section >= sections.size())
        return {};
    const int top = layout.top(section) - q->verticalOffset();
    return QRect(QPoint(openFolderBoxTopLeft.x(), top + openFolderBoxTopLeft.y()),
        QPoint(openFolderBoxBottomRight.x(), top + openFolderBoxBottomRight.y()));
}

// Flat positions of the thumbnails in section whose lines the layout finds in rect, given in
// content coordinates. These are candidates by line only; callers still test each picture's own
// rectangle. A section without a first item yields nothing.
QVector<int> ThumbnailViewPrivate::itemsIn(int section, const QRect& rect) const
{
    QVector<int> result;
    if (section < 0 || section >= sections.size() || sections.at(section).firstItem < 0)
        return result;
    const int first = sections.at(section).firstItem + 1;
    for (int row : layout.rowsIn(section, rect))
        result << first + row;
    return result;
}

// Records which section is at the top of the viewport and how far into it the view is scrolled, so
// doItemsLayout can return there after a relayout. Example: offset 1200 in a section whose top is
// 1000 gives sectionScrollOffset 200. A negative section from the layout counts as the first. The
// folder's index is kept too, since inserted or removed folders may give the section another row.
void ThumbnailViewPrivate::rememberPosition()
{
    if (sections.isEmpty())
        return;
    anchorSection = std::max(0, layout.sectionAt(q->verticalOffset()));
    sectionScrollOffset = q->verticalOffset() - layout.top(anchorSection);
    if (anchorSection < sections.size())
        anchorFolder = sections.at(anchorSection).folder;
}

// Drops everything derived from the model. The zoom overlay is closed first because it shows an
// index from this layout. The position must be remembered before the sections and layout are
// cleared, as rememberPosition reads them.
void ThumbnailViewPrivate::clearLayout(bool remember)
{
    Q_EMIT closeZoom();
    if (remember)
        rememberPosition();
    sections.clear();
    layout.clear();
    items.clear();
    itemRects.clear();
}

// Ends any running animated scroll and the repeat timer of a held scroll-bar button.
void ThumbnailViewPrivate::stopScrolling()
{
    scrollTimer->stop();
    scrollAnimation->stop();
}

// Sets the animation's target from scrollUp and scrollDistance. While an animation runs, the
// distance is added to the old end rather than to the current value, so repeated wheel notches or
// timer ticks add up: end 500 plus 250 gives 750, clamped to the scroll bar maximum. When the
// clamped end equals the old one, the running animation is left alone.
void ThumbnailViewPrivate::startScrollAnimation()
{
    QScrollBar* bar = q->verticalScrollBar();
    const int maximum = bar->maximum();
    if (scrollAnimation->state() == QAbstractAnimation::Running) {
        const int oldEnd = scrollAnimation->endValue().toInt();
        const int newEnd
            = std::clamp(scrollUp ? oldEnd - scrollDistance : oldEnd + scrollDistance, 0, maximum);
        if (newEnd == oldEnd)
            return;
        scrollAnimation->stop();
        scrollAnimation->setStartValue(bar->value());
        scrollAnimation->setEndValue(newEnd);
        // Repeats from the held scroll-bar button's timer keep a steady pace; other extensions
        // slow down towards the end. sender() is the timer only when this runs through its timeout
        // signal.
        scrollAnimation->setEasingCurve(
            sender() == scrollTimer ? QEasingCurve::Linear : QEasingCurve::OutQuad);
    } else {
        // A new animation starts at the current offset.
        const int offset = q->verticalOffset();
        scrollAnimation->setStartValue(offset);
        scrollAnimation->setEndValue(
            std::clamp(scrollUp ? offset - scrollDistance : offset + scrollDistance, 0, maximum));
    }
    scrollAnimation->start();
}

// Scrolls to target, clamped to the scroll range. A move of at most maxAnimatedDistance is
// animated with an easing that overshoots and settles; a longer one jumps at once and repaints.
// Marking the scroll as by code makes wheelEvent leave the animation running.
void ThumbnailViewPrivate::animateTo(int target)
{
    QScrollBar* bar = q->verticalScrollBar();
    target = std::clamp(target, 0, bar->maximum());
    const int current = bar->value();
    stopScrolling();
    if (std::abs(target - current) <= maxAnimatedDistance) {
        wheelScrolling = ScrollByCode;
        scrollUp = target <= current;
        scrollDistance = std::abs(target - current);
        scrollAnimation->setEasingCurve(QEasingCurve::OutBack);
        scrollAnimation->setDuration(scrollDuration);
        startScrollAnimation();
    } else {
        bar->setValue(target);
        q->viewport()->update();
    }
}

// Runs when the animation ends: checkHover does nothing while scrolling, so the item under the
// pointer is looked up now, and a visible rubber band selects what has moved under it.
void ThumbnailViewPrivate::scrollFinished()
{
    wheelScrolling = ScrollByCode;
    checkHover();
    if (rubberBand->isVisible())
        q->setSelection(rubberBand->geometry(), QItemSelectionModel::ClearAndSelect);
}

// Tracks the index under mousePos. Entering a thumbnail opens a new zoom overlay for it, wired to
// the private signals: closeZoom closes it, scrollContents moves it with the content, and its drag
// request runs through startDrag. Nothing happens while an animation runs.
void ThumbnailViewPrivate::checkHover()
{
    if (scrollAnimation->state() == QAbstractAnimation::Running)
        return;
    const QModelIndex index = q->indexAt(mousePos);
    const QModelIndex previous = hoverIndex;
    if (index != hoverIndex) {
        hoverIndex = index;
        if (index.isValid() && index.parent().isValid()) {
            // paintEvent compares the offset with this value to tell the overlay the content has
            // scrolled.
            hoverOffset = q->verticalOffset();
            if (zoomEnabled && q->isVisible()) {
                auto* zoom = new ZoomWidget(q, hoverIndex);
                connect(
                    this, &ThumbnailViewPrivate::scrollContents, zoom, &ZoomWidget::scrollContent);
                connect(this, &ThumbnailViewPrivate::closeZoom, zoom, &ZoomWidget::close);
                // Queued, so the drag starts only after the overlay's own event handling has
                // returned.
                connect(zoom, &ZoomWidget::startDrag, this, &ThumbnailViewPrivate::startDrag,
                    Qt::QueuedConnection);
                connect(zoom, &ZoomWidget::findSimilar, q, &ThumbnailView::findSimilar);
                connect(zoom, &ZoomWidget::recognizeFaces, q, &ThumbnailView::recognizeFaces);
                zoom->show();
            }
        }
    }
    if (index.isValid() && index.parent().isValid())
        q->viewport()->setCursor(Qt::PointingHandCursor);
    else
        q->viewport()->unsetCursor();
    // The open-folder box lights up under the mouse and goes dark after it.
    for (const QModelIndex& header : { index, previous }) {
        // Only folders are repainted, for the open-folder box in their header.
        if (header.isValid() && !header.parent().isValid())
            q->viewport()->update(q->visualRect(header));
    }
}

// Drag started from the zoom overlay: the same steps mouseMoveEvent takes once the pointer has
// moved far enough.
void ThumbnailViewPrivate::startDrag()
{
    q->startDrag(q->model()->supportedDragActions());
    q->setState(QAbstractItemView::NoState);
    q->stopAutoScroll();
}

// A section's thumbnail grid in viewport coordinates; the rubber band is clipped to it.
QRect ThumbnailViewPrivate::sectionGridInViewport(int section) const
{
    if (section < 0 || section >= sections.size())
        return {};
    return layout.gridRect(section).translated(0, -q->verticalOffset());
}

// pressPos is kept in content coordinates, so it moves with scrolling: with pressPos (100, 1300)
// and offset 1000 the band starts at (100, 300). Clipping to the current section's grid keeps the
// band, and so the selection, inside one folder.
QRect ThumbnailViewPrivate::rubberBandRect() const
{
    const QPoint press = pressPos - QPoint(q->horizontalOffset(), q->verticalOffset());
    return QRect(press, mousePos).normalized() & sectionGridInViewport(currentSection);
}

// Scrolls distance pixels linearly at 10 ms per pixel, a steady 100 pixels per second whatever the
// distance. Zero or a negative distance, as when the view is already at the end, starts nothing.
void ThumbnailViewPrivate::startEdgeScroll(bool up, int distance)
{
    if (distance <= 0)
        return;
    wheelScrolling = ScrollByCode;
    scrollUp = up;
    scrollDistance = distance;
    scrollAnimation->setEasingCurve(QEasingCurve::Linear);
    scrollAnimation->setDuration(10 * distance);
    startScrollAnimation();
}

// Drop target for a viewport point, found by the layout in content coordinates. Points outside the
// viewport and sections whose folder index is no longer valid give a default-constructed target;
// callers treat a negative section as no target.
ThumbnailLayout::DropTarget ThumbnailViewPrivate::dropTarget(const QPoint& position) const
{
    if (!q->viewport()->rect().contains(position))
        return {};
    const ThumbnailLayout::DropTarget target
        = layout.dropTarget(position + QPoint(0, q->verticalOffset()));
    if (target.section < 0 || !sections.at(target.section).folder.isValid())
        return {};
    return target;
}

// Presses on the arrows or page areas are taken over and animated instead of stepping the bar;
// other parts, such as the handle, pass through.
bool ThumbnailViewPrivate::filterScrollBar(QEvent* event)
{
    auto* bar = static_cast<ThumbnailViewScrollBar*>(q->verticalScrollBar());
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QStyle::SubControl control = bar->hitTest(mouse->position().toPoint());
        scrollAnimation->setDuration(scrollDuration);
        switch (control) {
        case QStyle::SC_ScrollBarAddLine:
        case QStyle::SC_ScrollBarSubLine:
            // One arrow press scrolls as many grid lines as the wheel does per notch: 3 lines of
            // 200 pixels give 600.
            scrollDistance = QApplication::wheelScrollLines() * layout.gridSize();
            break;
        case QStyle::SC_ScrollBarAddPage:
        case QStyle::SC_ScrollBarSubPage:
            // A page press goes two viewport heights.
            scrollDistance = 2 * q->viewport()->height();
            break;
        default:
            return false;
        }
        scrollUp = control == QStyle::SC_ScrollBarSubLine || control == QStyle::SC_ScrollBarSubPage;
        scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
        wheelScrolling = ScrollByScrollBar;
        startScrollAnimation();
        // The repeating timer keeps adding scrollDistance to the target while the button is held,
        // first after half the animation's duration.
        scrollTimer->start(scrollDuration / 2);
        // Consumed, so the scroll bar does not step on its own as well.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease
        && scrollAnimation->state() == QAbstractAnimation::Running) {
        // Let go: the content runs on a little, overshoots and settles.
        scrollTimer->stop();
        // The run-on is half a step from where the content is now, clamped to the range.
        const int current = bar->value();
        const int end
            = std::clamp(scrollUp ? current - scrollDistance / 2 : current + scrollDistance / 2, 0,
                bar->maximum());
        scrollAnimation->stop();
        scrollAnimation->setStartValue(current);
        scrollAnimation->setEndValue(end);
        scrollAnimation->setEasingCurve(QEasingCurve::OutBack);
        scrollAnimation->start();
    }
    return false;
}

// Drag events on the parent widget, outside this view. Entering is accepted so the parent keeps
// receiving move events; a leave or drop there stops edge scrolling, and a drop is refused.
bool ThumbnailViewPrivate::filterParent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
        static_cast<QDragEnterEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::DragLeave:
        stopScrolling();
        event->ignore();
        return true;
    case QEvent::Drop: {
        // A drop beside the view does nothing.
        stopScrolling();
        auto* drop = static_cast<QDropEvent*>(event);
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
    }
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        const QPoint position
            = q->viewport()->mapFrom(parentWidget.data(), move->position().toPoint());
        const QRect viewportRect = q->viewport()->rect();
        // Over the viewport the view's own drag handling takes over.
        if (viewportRect.contains(position))
            return false;
        // Only a pointer straight above or below the viewport scrolls, and moving out sideways
        // stops a running scroll. Below scrolls to the end, above to the start, both at the
        // edge-scroll speed.
        const bool withinWidth = position.x() >= 0 && position.x() < viewportRect.width();
        if (scrollAnimation->state() == QAbstractAnimation::Running) {
            if (!withinWidth)
                stopScrolling();
        } else if (withinWidth) {
            if (position.y() >= viewportRect.height())
                startEdgeScroll(false, q->verticalScrollBar()->maximum() - q->verticalOffset());
            else if (position.y() < 0)
                startEdgeScroll(true, q->verticalOffset());
        }
        // Ignored, so the cursor shows that no drop is possible beside the view.
        move->ignore();
        return true;
    }
    default:
        return false;
    }
}

// Which part of the scroll bar lies under a point, asked from the style with the bar's current
// options.
QStyle::SubControl ThumbnailViewScrollBar::hitTest(const QPoint& position) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, position, this);
}

// ---------------------------------------------------------------------------
// ThumbnailView

ThumbnailView::ThumbnailView(QWidget* parent)
    : QAbstractItemView(parent)
    , d(new ThumbnailViewPrivate(this, parent))
{
    // The scroll bar is replaced by this subclass, to which filterScrollBar casts the vertical bar
    // back.
    auto* bar = new ThumbnailViewScrollBar(Qt::Vertical, this);
    setVerticalScrollBar(bar);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->rubberBand->hide();

    // All animated scrolling drives the scroll bar's value property, which verticalOffset reads
    // back.
    d->scrollAnimation = new QPropertyAnimation(bar, "value", d);
    d->scrollAnimation->setDuration(d->scrollDuration);
    connect(d->scrollAnimation, &QPropertyAnimation::finished, d,
        &ThumbnailViewPrivate::scrollFinished);
    // Not single-shot: it keeps calling startScrollAnimation while a scroll-bar button is held,
    // until the release stops it.
    d->scrollTimer = new QTimer(d);
    connect(d->scrollTimer, &QTimer::timeout, d, &ThumbnailViewPrivate::startScrollAnimation);

    // The view filters its own scroll bar and its parent widget; eventFilter sends each to its
    // handler.
    bar->installEventFilter(this);
    if (d->parentWidget)
        d->parentWidget->installEventFilter(this);

    // The toolkit's default cache (10 MB) holds fewer pictures than one large
    // window shows, so every repaint would read them from disk again.
    if (QPixmapCache::cacheLimit() < minimumPictureCache)
        QPixmapCache::setCacheLimit(minimumPictureCache);

    // An empty model is set so model() is not null before a real one arrives.
    d->updateColumns();
    setModel(new EmptyModel(this));
}

ThumbnailView::~ThumbnailView()
{
    // The overlay and the animations must not reach back into a view that is
    // going away.
    Q_EMIT d->closeZoom();
    d->stopScrolling();
}

// Names for the move question: at most the first five file names, each indented by two spaces,
// then one plural line for the rest. Eight files give five names and "and 3 more".
QString ThumbnailView::fileList(const QStringList& files)
{
    constexpr int shown = 5;
    QStringList lines;
    for (const QString& file : files.mid(0, shown))
        lines << QStringLiteral("  ") + QFileInfo(file).fileName();
    if (files.size() > shown)
        lines << QStringLiteral("  ") + tr("and %n more", "", int(files.size()) - shown);
    return lines.join(QLatin1Char('\n'));
}

int ThumbnailView::gridSize() const
{
    return d->layout.gridSize();
}

int ThumbnailView::minimumGridSize() const
{
    return d->minGridSize;
}

int ThumbnailView::maximumGridSize() const
{
    return d->maxGridSize;
}

double ThumbnailView::zoomFactor() const
{
    return d->zoomFactor;
}

int ThumbnailView::columns() const
{
    return d->layout.columns();
}

int ThumbnailView::extraSpacing() const
{
    return d->layout.extraSpacing();
}

int ThumbnailView::headerHeight() const
{
    return d->layout.headerHeight();
}

bool ThumbnailView::headersVisible() const
{
    return d->headersVisible;
}

// Headers are 80 pixels high when shown and take no space when hidden.
void ThumbnailView::setHeadersVisible(bool visible)
{
    d->headersVisible = visible;
    d->layout.setHeaderHeight(visible ? 80 : 0);
    // Every section top and item rectangle depends on the header height.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void ThumbnailView::setZoomEnabled(bool enabled)
{
    d->zoomEnabled = enabled;
    if (!enabled)
        Q_EMIT d->closeZoom();
}

// Slots 0 and 1 colour the header and grid bands of other folders, 2 and 3 those of the current
// folder; paintEvent picks them by currentSection.
void ThumbnailView::setSectionColors(const QColor& header, const QColor& thumbnails,
    const QColor& currentHeader, const QColor& currentThumbnails)
{
    d->sectionColors[0] = header;
    d->sectionColors[1] = thumbnails;
    d->sectionColors[2] = currentHeader;
    d->sectionColors[3] = currentThumbnails;
    viewport()->update();
}

// Only folder indexes have a box; thumbnails and invalid indexes give a null rectangle.
QRect ThumbnailView::openFolderBox(const QModelIndex& folder) const
{
    if (!folder.isValid() || folder.parent().isValid())
        return {};
    return d->openFolderBox(d->sectionOf(folder));
}

// The size is clamped to the allowed range before the layout takes it; the relayout is deferred
// while the new size is announced at once.
void ThumbnailView::setGridSize(int size)
{
    if (size == d->layout.gridSize())
        return;
    d->layout.setGrid(viewport()->width(), std::clamp(size, d->minGridSize, d->maxGridSize));
    scheduleDelayedItemsLayout();
    Q_EMIT gridChanged(d->layout.gridSize());
}

// Cached indexes of the old model are dropped before the base class switches models, so nothing
// paints or hovers with them.
void ThumbnailView::setModel(QAbstractItemModel* model)
{
    Q_EMIT d->closeZoom();
    d->sections.clear();
    d->layout.clear();
    d->items.clear();
    d->itemRects.clear();
    d->hoverIndex = QModelIndex();
    QAbstractItemView::setModel(model);
}

// Cached rectangle moved from content to viewport coordinates; unknown indexes give a null
// rectangle.
QRect ThumbnailView::visualRect(const QModelIndex& index) const
{
    const QRect rect = d->itemRect(d->itemPosition(index));
    return rect.isNull() ? rect : rect.translated(0, -verticalOffset());
}

// Computes a target offset for the hint and scrolls there through animateTo, so short moves are
// animated.
void ThumbnailView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // A grid size changed just before: the target is where the new layout
    // puts it.
    executeDelayedItemsLayout();
    const QRect r = d->itemRect(d->itemPosition(index));
    if (r.isNull())
        return;
    const int current = verticalOffset();
    const int height = viewport()->height();
    int target = current;
    switch (hint) {
    case EnsureVisible:
        // EnsureVisible moves only as far as needed. Below the view it scrolls by the overhang but
        // no further than the item's top, so a tall item shows its top: with offset 0, height 600,
        // top 550 and bottom 800, the target is min(201, 550) = 201.
        if (r.top() < current)
            target = r.top();
        else if (r.bottom() > current + height - 1)
            target = current + std::min(r.bottom() - (current + height - 1), r.top() - current);
        break;
    case PositionAtTop:
        target = r.top();
        break;
    case PositionAtBottom:
        // Aligns the item's bottom with the viewport's last pixel row.
        target = r.bottom() - viewport()->rect().bottom();
        break;
    case PositionAtCenter:
        target = (r.top() + r.bottom()) / 2 - height / 2;
        break;
    }
    d->animateTo(target);
}

// The layout hit test gives a section and either its header or a row. A row counts only if the
// point lies in the picture's centred rectangle, not just its cell, so the margin beside a narrow
// picture hits nothing.
QModelIndex ThumbnailView::indexAt(const QPoint& point) const
{
    const ThumbnailLayout::Hit hit = d->layout.hitTest(point + QPoint(0, verticalOffset()));
    if (hit.section < 0 || hit.section >= d->sections.size())
        return {};
    const QModelIndex folder = d->sections.at(hit.section).folder;
    if (hit.header)
        return folder;
    const QModelIndex candidate = model()->index(hit.row, 0, folder);
    return visualRect(candidate).contains(point) ? candidate : QModelIndex();
}

// After a model reset the position is remembered, the layout is rebuilt later, and topTimer then
// takes the view to the top.
void ThumbnailView::reset()
{
    d->clearLayout();
    d->stopScrolling();
    d->hoverIndex = QModelIndex();
    QAbstractItemView::reset();
    scheduleDelayedItemsLayout();
    d->topTimer->start();
}

// Rebuilds the sections from the model: each folder's firstItem leaves one slot for the folder
// itself before its thumbnails. Counts 3, 0 and 2 give firstItem 0, 4 and 5, and eight flat
// positions.
void ThumbnailView::doItemsLayout()
{
    // Taken before the sections are cleared, as it reads them.
    d->rememberPosition();
    d->sections.clear();
    d->itemRects.clear();
    d->hoverIndex = QModelIndex();

    QAbstractItemModel* m = model();
    const QModelIndex root = rootIndex();
    const int folders = m ? m->rowCount(root) : 0;
    d->sections.resize(folders);
    QVector<int> counts(folders);
    int counter = 0;
    for (int i = 0; i < folders; ++i) {
        FolderSection& section = d->sections[i];
        section.folder = m->index(i, 0, root);
        counts[i] = m->rowCount(section.folder);
        section.firstItem = counter;
        counter += counts[i] + 1;
    }
    d->layout.setSections(counts);

    // The flat list is built only after something cleared it, such as a reset, a new model or
    // inserted or removed rows; a relayout for a new grid size or width keeps it.
    if (d->items.isEmpty()) {
        d->items.reserve(counter);
        for (int i = 0; i < folders; ++i) {
            const QModelIndex folder = d->sections.at(i).folder;
            d->items.append(folder);
            for (int row = 0; row < counts.at(i); ++row)
                d->items.append(m->index(row, 0, folder));
        }
    }
    // Every rectangle starts null and is computed on first use.
    d->itemRects.resize(d->items.size());

    // The base call updates the geometries, so the scroll range fits the new content before the
    // remembered offset is put back.
    QAbstractItemView::doItemsLayout();
    // Rows inserted or removed before the anchor move its folder; the
    // persistent index knows where it went.
    if (d->anchorFolder.isValid() && d->anchorFolder.model() == m)
        d->anchorSection = d->anchorFolder.row();
    // The anchor's top plus the remembered distance into it, capped at the new maximum, so the
    // same pictures stay at the top after a relayout.
    if (d->anchorSection >= 0 && d->anchorSection < d->sections.size()) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(
            std::min(d->layout.top(d->anchorSection) + d->sectionScrollOffset, bar->maximum()));
    }
    d->checkHover();
}

// Only ranges under one parent have their cached rectangles cleared; the base class is told in
// every case.
void ThumbnailView::dataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A changed picture may have another shape: its rectangle is recomputed.
    if (topLeft.isValid() && bottomRight.isValid() && topLeft.parent() == bottomRight.parent()) {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            const int position = d->itemPosition(topLeft.sibling(row, 0));
            if (position >= 0)
                d->itemRects[position] = QRect();
        }
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void ThumbnailView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // The model has changed already: the old layout no longer matches it, and
    // the anchor remembered at the last scroll stands.
    d->clearLayout(false);
    scheduleDelayedItemsLayout();
    QAbstractItemView::rowsInserted(parent, start, end);
}

// The base class is told first, then the position is remembered while the rows being removed are
// still in the model and the layout.
void ThumbnailView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    d->clearLayout();
    scheduleDelayedItemsLayout();
}

// The scroll range is the content height less one viewport: 3000 pixels of content in an 800-pixel
// viewport scroll from 0 to 2200. One step is one grid size; the horizontal range is set to
// nothing.
void ThumbnailView::updateGeometries()
{
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, d->layout.contentHeight() - height));
    bar->setPageStep(height);
    bar->setSingleStep(d->layout.gridSize());
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

// Every scroll updates the anchor, so a later relayout returns to what was scrolled to. Only the
// vertical shift is applied to the viewport's pixels.
void ThumbnailView::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    // The press point moves with the content; the band follows it.
    if (state() == DragSelectingState)
        d->rubberBand->setGeometry(d->rubberBandRect());
    d->rememberPosition();
    viewport()->scroll(0, dy);
}

// Keyboard movement over thumbnails in reading order across folders, skipping empty ones: firstIn
// finds the first thumbnail from a section onward, lastIn the last one from a section backward.
QModelIndex ThumbnailView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    executeDelayedItemsLayout();
    QAbstractItemModel* m = model();
    const int folders = int(d->sections.size());
    auto firstIn = [&](int section) {
        for (int s = section; s < folders; ++s) {
            if (m->rowCount(d->sections.at(s).folder) > 0)
                return m->index(0, 0, d->sections.at(s).folder);
        }
        return QModelIndex();
    };
    auto lastIn = [&](int section) {
        for (int s = section; s >= 0; --s) {
            const int rows = m->rowCount(d->sections.at(s).folder);
            if (rows > 0)
                return m->index(rows - 1, 0, d->sections.at(s).folder);
        }
        return QModelIndex();
    };
    const QModelIndex current = currentIndex();
    // Keys move among thumbnails only; folders are no stop.
    if (!current.isValid() || !current.parent().isValid()) {
        // From a folder, or with no current item, the target is the first thumbnail of that folder
        // or of the next non-empty one.
        const int section = current.isValid() ? d->sectionOf(current) : 0;
        return firstIn(std::max(0, section));
    }
    const int section = d->sectionOf(current);
    const int rows = m->rowCount(current.parent());
    const int columns = std::max(1, d->layout.columns());
    // Lines per page come from the viewport height: 900 pixels with a 250 grid give 3, so a page
    // moves 3 × columns thumbnails.
    const int lines = std::max(1, viewport()->height() / std::max(1, d->layout.gridSize()));
    int row = current.row();
    switch (cursorAction) {
    case MoveLeft:
    case MovePrevious:
        // At a folder's first thumbnail, Left goes to the previous non-empty folder's last one, or
        // stays.
        if (row == 0) {
            const QModelIndex previous = section > 0 ? lastIn(section - 1) : QModelIndex();
            return previous.isValid() ? previous : current;
        }
        return current.sibling(row - 1, 0);
    case MoveRight:
    case MoveNext:
        // Past the last thumbnail, Right continues in the next non-empty folder, or stays.
        if (row + 1 >= rows) {
            const QModelIndex next = firstIn(section + 1);
            return next.isValid() ? next : current;
        }
        return current.sibling(row + 1, 0);
    case MoveUp:
    case MovePageUp:
        row -= cursorAction == MoveUp ? columns : columns * lines;
        if (row < 0) {
            if (cursorAction == MoveUp && current.row() >= columns)
                return current.sibling(0, 0);
            // Above the first line a step goes to the previous folder's last thumbnail, or to this
            // folder's first if there is none.
            const QModelIndex previous = section > 0 ? lastIn(section - 1) : QModelIndex();
            return previous.isValid() ? previous : current.sibling(0, 0);
        }
        return current.sibling(row, 0);
    case MoveDown:
    case MovePageDown:
        row += cursorAction == MoveDown ? columns : columns * lines;
        if (row >= rows) {
            // Into the last line first when the column has no picture there.
            const int lastLine = (rows - 1) / columns;
            if (cursorAction == MoveDown && current.row() / columns < lastLine)
                return current.sibling(rows - 1, 0);
            // From the last line the step leaves for the next non-empty folder's first thumbnail,
            // or lands on this folder's last one.
            const QModelIndex next = firstIn(section + 1);
            return next.isValid() ? next : current.sibling(rows - 1, 0);
        }
        return current.sibling(row, 0);
    // Home and End go to the first and last thumbnail of the whole view.
    case MoveHome: {
        const QModelIndex first = firstIn(0);
        return first.isValid() ? first : current;
    }
    case MoveEnd: {
        const QModelIndex last = lastIn(folders - 1);
        return last.isValid() ? last : current;
    }
    }
    return current;
}

void ThumbnailView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::SelectAll) {
        // A selection never spans folders: all of the current one.
        QModelIndex current = currentIndex();
        if (!current.isValid() || !current.parent().isValid())
            current = moveCursor(MoveNext, Qt::NoModifier);
        if (current.isValid() && current.parent().isValid()) {
            const QModelIndex folder = current.parent();
            // The folder selected in full becomes the current section, so painting and later
            // clicks treat it as the one holding the selection.
            d->currentSection = d->sectionOf(folder);
            const int rows = model()->rowCount(folder);
            selectionModel()->select(
                QItemSelection(model()->index(0, 0, folder), model()->index(rows - 1, 0, folder)),
                QItemSelectionModel::ClearAndSelect);
            viewport()->update();
        }
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QAbstractItemView::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    // Only a key that moved the current item into another folder resets the selection to that
    // item; the zoom overlay is closed after any move.
    if (after != before && after.isValid()) {
        // Keys move the folder with them: the selection stays in one folder.
        const int section = d->sectionOf(after);
        if (section != d->currentSection) {
            d->currentSection = section;
            selectionModel()->select(after, QItemSelectionModel::ClearAndSelect);
        }
        Q_EMIT d->closeZoom();
        viewport()->update();
    }
}

// Repainted because the orange frame around the current thumbnail is drawn only while the view has
// focus.
void ThumbnailView::focusInEvent(QFocusEvent* event)
{
    QAbstractItemView::focusInEvent(event);
    viewport()->update();
}

void ThumbnailView::focusOutEvent(QFocusEvent* event)
{
    QAbstractItemView::focusOutEvent(event);
    viewport()->update();
}

int ThumbnailView::horizontalOffset() const
{
    return 0;
}

// The scroll bar's value is the offset, also while it is animated.
int ThumbnailView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool ThumbnailView::isIndexHidden(const QModelIndex& index) const
{
    Q_UNUSED(index);
    return false;
}

// A one-pixel rectangle is a click and selects the item under it.
void ThumbnailView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return;
    QItemSelection result;
    const QRect normal = rect.normalized();
    if (normal.width() == 1 && normal.height() == 1) {
        const QModelIndex index = indexAt(normal.topLeft());
        if (index.isValid())
            result.select(index, index);
    } else if (state() == DragSelectingState) {
        // Only the sections the rectangle meets, and in them only the lines it
        // meets, are looked at.
        const QRect content = normal.translated(0, verticalOffset());
        // Sections from the one at the band's top to the one at its bottom are looked at; within
        // them, items whose picture rectangle, not just cell, meets the band and that the model
        // lets be selected.
        const int first = std::max(0, d->layout.sectionAt(content.top()));
        const int last = d->layout.sectionAt(content.bottom());
        for (int section = first; section <= last; ++section) {
            for (int position : d->itemsIn(section, content)) {
                const QModelIndex index = d->items.at(position);
                if (d->itemRect(position).intersects(content)
                    && (model()->flags(index) & Qt::ItemIsSelectable))
                    result.select(index, index);
            }
        }
    } else {
        // The corners as given: from the anchor of the range to the point
        // clicked, in whichever direction.
        const QModelIndex from = indexAt(rect.topLeft());
        const QModelIndex to = indexAt(rect.bottomRight());
        auto isThumbnail = [this](const QModelIndex& index) {
            return index.isValid() && index.parent().isValid()
                && (model()->flags(index) & Qt::ItemIsEnabled);
        };
        // Both corners must be enabled thumbnails; everything between them in the flat list is
        // then taken, with entries the model does not make selectable left out. A position of -1
        // ends the loop at once.
        if (isThumbnail(from) && isThumbnail(to)) {
            int begin = d->itemPosition(from);
            int end = d->itemPosition(to);
            if (begin > end)
                std::swap(begin, end);
            for (int position = begin; position <= end && position >= 0; ++position) {
                const QModelIndex index = d->items.at(position);
                if (model()->flags(index) & Qt::ItemIsSelectable)
                    result.select(index, index);
            }
        }
    }
    selection->select(result, command);
}

// Region to repaint for a selection. Ranges without a valid parent are rows under the root, that
// is, folders.
QRegion ThumbnailView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int offset = verticalOffset();
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const int position
                = d->itemPosition(range.parent().isValid() ? model()->index(row, 0, range.parent())
                                                           : model()->index(row, 0, rootIndex()));
            if (position < 0)
                continue;
            // A rectangle not computed yet belongs to a picture never painted:
            // its cell covers it without loading the picture.
            QRect rect = d->itemRects.at(position);
            if (rect.isNull()) {
                const QModelIndex index = d->items.at(position);
                rect = index.parent().isValid()
                    ? d->layout.cellRect(d->sectionOf(index), index.row())
                    : d->itemRect(position);
            }
            region += rect.translated(0, -offset);
        }
    }
    return region;
}

void ThumbnailView::paintEvent(QPaintEvent* event)
{
    // Rows that changed since the last layout are not painted half-known.
    executeDelayedItemsLayout();
    QPainter painter(viewport());
    const QRect paintRect = event->rect().normalized();
    const int offset = verticalOffset();

    if (d->sections.isEmpty())
        return;

    // The section at the top of the viewport is reported when it changes, before first is set to
    // the first section the paint rectangle meets.
    int first = std::max(0, d->layout.sectionAt(offset));
    if (first != d->firstVisibleSection) {
        d->firstVisibleSection = first;
        Q_EMIT firstVisibleItemChanged(d->sections.at(first).folder);
    }
    first = std::max(0, d->layout.sectionAt(paintRect.top() + offset));
    const int last = std::max(0, d->layout.sectionAt(paintRect.bottom() + offset));

    // Section bands.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const ThumbnailHeaderDrawer drawer(this, &painter, option);
    // Bands are drawn under the items, in the current-folder colours for currentSection; empty
    // folders and folders whose index has gone invalid get none.
    for (int i = first; i <= last; ++i) {
        const int count = d->layout.count(i);
        if (!d->sections.at(i).folder.isValid() || count < 1)
            continue;
        const bool current = i == d->currentSection;
        drawer.paintBand(
            d->layout.headerRect(i).translated(0, -offset), d->sectionColors[current ? 2 : 0]);
        drawer.paintBand(
            d->layout.gridRect(i).translated(0, -offset), d->sectionColors[current ? 3 : 1]);
    }

    // Items: headers and the thumbnails whose cells meet the paint rectangle.
    const QRect content = paintRect.translated(0, offset);
    QItemSelectionModel* selection = selectionModel();
    const QModelIndexList selected = selection ? selection->selectedIndexes() : QModelIndexList();
    for (int i = first; i <= last; ++i) {
        const FolderSection& section = d->sections.at(i);
        // A header is drawn only when headers are shown and its rectangle meets the area to paint.
        // Only the first selected index's parent is checked, as the selection stays within one
        // folder.
        if (d->headersVisible && d->itemRect(section.firstItem).intersects(content)) {
            const QModelIndex folder = d->items.at(section.firstItem);
            // The selection count belongs to the current folder only.
            const int selectedHere = i == d->currentSection && !selected.isEmpty()
                    && selected.first().parent() == folder
                ? int(selected.size())
                : -1;
            drawer.paintHeader(folder, visualRect(folder), d->openFolderBox(i), d->mousePos,
                d->layout.count(i), selectedHere);
        }
        // Candidates by line come from the layout, then each exact picture rectangle is tested; a
        // rectangle computed here fills the cache.
        for (int position : d->itemsIn(i, content)) {
            const QRect rect = d->itemRect(position);
            if (!rect.intersects(content))
                continue;
            const QModelIndex index = d->items.at(position);
            QStyleOptionViewItem item = option;
            item.rect = rect.translated(0, -offset);
            if (selection && selection->isSelected(index))
                item.state |= QStyle::State_Selected;
            if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
                delegate->paint(&painter, item, index);
        }
    }

    // The keyboard's place: an orange frame around the current thumbnail.
    const QModelIndex current = currentIndex();
    // The frame sits 3 pixels outside the picture and is drawn with a 3-pixel pen.
    if (hasFocus() && current.isValid() && current.parent().isValid()) {
        const QRect rect = visualRect(current);
        if (rect.intersects(paintRect)) {
            painter.save();
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor(255, 125, 0), 3));
            painter.drawRect(rect.adjusted(-3, -3, 2, 2));
            painter.restore();
        }
    }

    // The overlay is moved only when the offset has changed since the hover began or since the
    // last paint.
    if (offset != d->hoverOffset) {
        Q_EMIT d->scrollContents();
        d->hoverOffset = offset;
    }

    // The drop indicator is kept in content coordinates and shown only during a drag in this view.
    if (state() == DraggingState && showDropIndicator() && !d->dropIndicatorRect.isNull()) {
        QStyleOption indicator;
        indicator.initFrom(this);
        indicator.rect = d->dropIndicatorRect.translated(0, -offset);
        style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &indicator, &painter, this);
    }
}

// A new width may change the column count or spacing; then every position moves, and the layout is
// redone at once, before the base class handles the resize.
void ThumbnailView::resizeEvent(QResizeEvent* event)
{
    if (event->size() == event->oldSize())
        return;
    const int columns = d->layout.columns();
    const int extraSpacing = d->layout.extraSpacing();
    d->updateColumns();
    if (d->layout.columns() != columns || d->layout.extraSpacing() != extraSpacing) {
        scheduleDelayedItemsLayout();
        executeDelayedItemsLayout();
    } else {
        // Header bands span the viewport's width.
        for (const FolderSection& section : std::as_const(d->sections)) {
            // Otherwise only the header rectangles are dropped from the cache; thumbnail cells
            // keep their places.
            if (section.firstItem >= 0 && section.firstItem < d->itemRects.size())
                d->itemRects[section.firstItem] = QRect();
        }
    }
    QAbstractItemView::resizeEvent(event);
}

// A hidden view closes its zoom overlay.
void ThumbnailView::hideEvent(QHideEvent* event)
{
    Q_EMIT d->closeZoom();
    QAbstractItemView::hideEvent(event);
}

// The scroll bar and the parent widget each have their own filter; events they do not consume go
// to the base class.
bool ThumbnailView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == verticalScrollBar() && d->filterScrollBar(event))
        return true;
    if (watched == d->parentWidget && d->filterParent(event))
        return true;
    return QAbstractItemView::eventFilter(watched, event);
}

// Clicking a thumbnail in a folder other than the current one replaces the selection, whatever
// modifiers are held.
QItemSelectionModel::SelectionFlags ThumbnailView::selectionCommand(
    const QModelIndex& index, const QEvent* event) const
{
    // A selection never spans two folders.
    if (index.isValid() && index.parent().isValid() && index.parent().row() != d->currentSection)
        return QItemSelectionModel::ClearAndSelect;
    return QAbstractItemView::selectionCommand(index, event);
}

// Drags the selected, drag-enabled thumbnails. Their names joined by '|' go into the text, which
// dropEvent splits again. Persistent indexes keep track of the originals while the drop inserts
// rows.
void ThumbnailView::startDrag(Qt::DropActions supportedActions)
{
    QModelIndexList indexes;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (model()->flags(index) & Qt::ItemIsDragEnabled)
            indexes << index;
    }
    if (indexes.isEmpty())
        return;
    QMimeData* data = model()->mimeData(indexes);
    if (!data)
        return;
    QStringList names;
    QList<QPersistentModelIndex> dragged;
    QRect area;
    for (const QModelIndex& index : std::as_const(indexes)) {
        names << index.data(Qt::DisplayRole).toString();
        dragged << QPersistentModelIndex(index);
        area |= visualRect(index);
    }
    data->setText(names.join(QLatin1Char('|')));

    // Only what can be seen goes into the picture: a large selection would
    // otherwise ask for an image taller than the whole folder.
    area &= viewport()->rect();
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (!area.isEmpty()) {
        // The picture shows the dragged thumbnails at half opacity, unselected, placed as on
        // screen; the hot spot is the press point within it.
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setOpacity(0.5);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        for (const QModelIndex& index : std::as_const(indexes)) {
            const QRect rect = visualRect(index);
            if (!rect.intersects(area))
                continue;
            option.rect = rect.translated(-area.topLeft());
            option.state &= ~QStyle::State_Selected;
            if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
                delegate->paint(&painter, option, index);
        }
        painter.end();
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot(d->pressPos - QPoint(0, verticalOffset()) - area.topLeft());
    }

    const Qt::DropAction action = drag->exec(supportedActions);
    // Only a drop that this view carried out moves the rows: another
    // application taking the text must not make thumbnails vanish.
    if (action == Qt::IgnoreAction || !d->dropDone)
        return;
    // Removal runs from the highest row down; the persistent indexes have followed the rows the
    // drop inserted, so they still name the originals.
    d->dropDone = false;
    std::sort(dragged.begin(), dragged.end(),
        [](const QPersistentModelIndex& a, const QPersistentModelIndex& b) {
            return a.row() > b.row();
        });
    for (const QPersistentModelIndex& index : std::as_const(dragged)) {
        if (index.isValid())
            model()->removeRow(index.row(), index.parent());
    }
}

// The press point is stored in content coordinates. Pressing in another section makes it current
// and clears the selection, keeping selections to one folder.
void ThumbnailView::mousePressEvent(QMouseEvent* event)
{
    executeDelayedItemsLayout();
    if (d->sections.isEmpty())
        return;
    d->stopScrolling();
    const QPoint position = event->position().toPoint();
    d->pressPos = position + QPoint(horizontalOffset(), verticalOffset());
    const int section = std::max(0, d->layout.sectionAt(d->pressPos.y()));
    if (section != d->currentSection) {
        d->currentSection = section;
        selectionModel()->clear();
    }
    const QModelIndex index = indexAt(position);
    // A right press on a selected thumbnail leaves the selection and state untouched.
    if (event->button() == Qt::RightButton && index.isValid() && index.parent().isValid()
        && selectionModel()->isSelected(index))
        return;

    QAbstractItemView::mousePressEvent(event);
    // clicked is emitted with the current folder, not with the item pressed.
    Q_EMIT clicked(d->sections.at(d->currentSection).folder);
    // A press on a header selects nothing.
    if (index.isValid() && !index.parent().isValid())
        selectionModel()->clear();
    // A press on anything the model does not enable starts a rubber band of zero size at the
    // pointer.
    if (!(model()->flags(index) & Qt::ItemIsEnabled)) {
        d->mousePos = position;
        d->rubberBand->setGeometry(QRect(position, QSize()));
        d->rubberBand->show();
    }
    viewport()->update();
}

void ThumbnailView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    d->mousePos = position;

    // In dragging state, the drag starts once the pointer has moved more than the start distance
    // from the press point.
    if (state() == DraggingState) {
        const QPoint press = d->pressPos - QPoint(horizontalOffset(), verticalOffset());
        if ((position - press).manhattanLength() > QApplication::startDragDistance()) {
            startDrag(model()->supportedDragActions());
            setState(NoState);
            stopAutoScroll();
        }
        return;
    }

    // Rubber band selection: the band follows the pointer, clipped to the current folder's grid.
    if (d->rubberBand->isVisible()) {
        const QModelIndex item = indexAt(position);
        if (item.isValid())
            Q_EMIT entered(item);
        setState(DragSelectingState);
        const QRect band = d->rubberBandRect();
        d->rubberBand->setGeometry(band);
        const QRect area = viewport()->rect();
        // Above or below the viewport, within its width, and with the band at that edge, the view
        // scrolls towards the edge of the current folder's grid; pending events are delivered and
        // the selection updated first.
        const bool aboveOrBelow = position.x() >= 0 && position.x() < area.width()
            && (position.y() < 0 || position.y() >= area.height());
        if (!aboveOrBelow) {
            if (d->scrollAnimation->state() == QAbstractAnimation::Running)
                d->stopScrolling();
        } else if (d->scrollAnimation->state() != QAbstractAnimation::Running) {
            QCoreApplication::sendPostedEvents();
            setSelection(band, selectionCommand(item, event));
            const int sectionIndex = std::clamp(d->currentSection, 0, int(d->sections.size()) - 1);
            const int offset = verticalOffset();
            if (position.y() < 0 && band.top() <= 0) {
                // Up stops where the grid begins: section top 1000, header 80 and offset 1500 give
                // 420 pixels, ending at 1080.
                d->startEdgeScroll(
                    true, offset - d->layout.headerHeight() - d->layout.top(sectionIndex));
            } else if (position.y() >= area.height() && band.bottom() >= area.height() - 1) {
                // Down stops where the next folder's top meets the viewport bottom, or at the end:
                // next top 3000, height 800 and offset 1500 give 700.
                const int end = sectionIndex + 1 < d->sections.size()
                    ? d->layout.top(sectionIndex + 1) - area.height() - offset
                    : verticalScrollBar()->maximum() - offset;
                d->startEdgeScroll(false, end);
            }
        }
        return;
    }

    QAbstractItemView::mouseMoveEvent(event);
    d->checkHover();
}

// The state from before the base handler is put back for the checks below, then cleared. A
// finished band selects what it covers.
void ThumbnailView::mouseReleaseEvent(QMouseEvent* event)
{
    if (d->sections.isEmpty())
        return;
    d->stopScrolling();
    const QPoint position = event->position().toPoint();
    d->mousePos = position;
    d->checkHover();
    const QModelIndex index = indexAt(position);
    if (event->button() == Qt::RightButton && index.isValid() && index.parent().isValid()
        && selectionModel()->isSelected(index))
        return;

    const State before = state();
    QAbstractItemView::mouseReleaseEvent(event);
    setState(before);
    if (before == DragSelectingState)
        setSelection(d->rubberBand->geometry(), QItemSelectionModel::ClearAndSelect);
    setState(NoState);
    d->rubberBand->hide();

    // A left click on a header opens the folder, its display text taken as a local path, when it
    // hit the open-folder box and nothing was dragged; otherwise, unless a band was drawn, the
    // header scrolls to the top.
    if (event->button() == Qt::LeftButton && index.isValid() && !index.parent().isValid()) {
        const int section = d->sectionOf(index);
        if (d->openFolderBox(section).contains(d->mousePos) && before == NoState) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(index.data(Qt::DisplayRole).toString()));
        } else if (before != DragSelectingState) {
            scrollTo(index, PositionAtTop);
        }
    }
    viewport()->update();
}

// Wheel scrolling moves one grid size per notch, adding up with a running wheel animation; a
// scroll by code or by the scroll bar is not interrupted. Nothing scrolls while a rubber band is
// drawn.
void ThumbnailView::wheelEvent(QWheelEvent* event)
{
    if (d->rubberBand->isVisible()) {
        event->ignore();
        return;
    }
    const int delta = event->angleDelta().y();
    // Ctrl with the wheel changes the grid size by the wheel's line count in pixels: wheel up with
    // 3 lines makes a 200 grid 197.
    if (event->modifiers() & Qt::ControlModifier) {
        d->stopScrolling();
        int lines = QApplication::wheelScrollLines();
        if (delta > 0)
            lines = -lines;
        if (delta != 0)
            setGridSize(d->layout.gridSize() + lines);
        event->accept();
        return;
    }
    if (delta == 0) {
        event->ignore();
        return;
    }
    const bool running = d->scrollAnimation->state() == QAbstractAnimation::Running;
    if (running && d->wheelScrolling != ScrollByWheel) {
        d->checkHover();
        return;
    }
    // The overlay would stand over a picture that moves away; the one under
    // the pointer opens again when the scrolling ends.
    Q_EMIT d->closeZoom();
    d->hoverIndex = QModelIndex();
    d->scrollUp = delta > 0;
    // The curve is set only for a fresh scroll; startScrollAnimation sets its own when it extends
    // a running one.
    if (!running)
        d->scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    d->scrollDistance = d->layout.gridSize();
    d->scrollAnimation->setDuration(500);
    d->wheelScrolling = ScrollByWheel;
    d->startScrollAnimation();
    d->checkHover();
    event->accept();
}

// The pointer position is taken from the cursor, since no mouse move has arrived yet.
void ThumbnailView::enterEvent(QEnterEvent* event)
{
    d->mousePos = viewport()->mapFromGlobal(QCursor::pos());
    d->checkHover();
    QAbstractItemView::enterEvent(event);
}

void ThumbnailView::leaveEvent(QEvent* event)
{
    d->mousePos = QPoint(0, 0);
    d->checkHover();
    QAbstractItemView::leaveEvent(event);
}

// A drag coming back over the viewport ends edge scrolling started from the parent.
void ThumbnailView::dragEnterEvent(QDragEnterEvent* event)
{
    d->stopScrolling();
    QAbstractItemView::dragEnterEvent(event);
}

// Only drags from this view, carrying one of the model's types and an allowed action, are
// accepted. The old and new indicator rectangles are repainted with a 2-pixel margin.
void ThumbnailView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint position = event->position().toPoint();
    d->mousePos = position;
    if (event->source() != this) {
        event->ignore();
        return;
    }
    const QMimeData* data = event->mimeData();
    bool known = false;
    const QStringList types = model()->mimeTypes();
    for (const QString& type : types)
        known = known || data->hasFormat(type);
    if (!known || !(event->dropAction() & model()->supportedDropActions())) {
        event->ignore();
        return;
    }
    const QRect old = d->dropIndicatorRect;
    const ThumbnailLayout::DropTarget target = d->dropTarget(position);
    d->dropIndicatorRect = target.indicator;
    const int offset = verticalOffset();
    viewport()->update(old.translated(0, -offset).adjusted(-2, -2, 2, 2));
    viewport()->update(d->dropIndicatorRect.translated(0, -offset).adjusted(-2, -2, 2, 2));
    // Headers take no drops: the cursor says so before the button is let go.
    if (target.section < 0)
        event->ignore();
    else
        event->accept();
}

// Moves dropped thumbnails into a folder after the user confirms. finish clears the indicator and
// drag state on every path; refuse also reports the drop as ignored, so startDrag removes nothing.
void ThumbnailView::dropEvent(QDropEvent* event)
{
    const QPoint position = event->position().toPoint();
    const ThumbnailLayout::DropTarget target = d->dropTarget(position);
    auto finish = [this] {
        d->dropIndicatorRect = QRect();
        stopAutoScroll();
        setState(NoState);
        viewport()->update();
    };
    auto refuse = [&] {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        finish();
    };
    if (target.section < 0 || event->source() != this) {
        refuse();
        return;
    }
    const QStringList names = event->mimeData()->text().split(QLatin1Char('|'), Qt::SkipEmptyParts);
    const QModelIndex folder = d->sections.at(target.section).folder;
    if (!names.isEmpty()) {
        // The question names what moves and where to.
        QStringList files;
        const QModelIndexList dragged = selectionModel()->selectedIndexes();
        for (const QModelIndex& index : dragged) {
            // The question lists each selected picture's source path, or its display name when the
            // model gives none; the dropped names serve if nothing is selected.
            const QString source = index.data(ThumbnailModel::SourcePathRole).toString();
            files << (source.isEmpty() ? index.data(Qt::DisplayRole).toString() : source);
        }
        if (files.isEmpty())
            files = names;
        const QString question = tr("Move %n picture(s) to the folder %1?", "", int(files.size()))
                                     .arg(folder.data(Qt::DisplayRole).toString())
            + QStringLiteral("\n") + fileList(files);
        if (QMessageBox::question(
                this, tr("Move"), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes) {
            refuse();
            return;
        }
    }
    // The model inserts the dropped rows at target.row in the destination folder.
    if (!model()->dropMimeData(event->mimeData(), Qt::MoveAction, target.row, 0, folder)) {
        refuse();
        return;
    }
    // The inserted rows are as many as the drag-enabled selected items, the same filter startDrag
    // used, and they become the new selection in the destination folder.
    int count = 0;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (model()->flags(index) & Qt::ItemIsDragEnabled)
            ++count;
    }
    d->currentSection = folder.row();
    QItemSelection inserted;
    if (count > 0)
        inserted.select(model()->index(target.row, 0, folder),
            model()->index(target.row + count - 1, 0, folder));
    selectionModel()->select(inserted, QItemSelectionModel::ClearAndSelect);
    // Tells startDrag, still inside exec, that this view carried out the drop and the originals
    // may be removed.
    d->dropDone = true;
    event->setDropAction(Qt::MoveAction);
    event->accept();
    finish();
}

} // namespace veldra
