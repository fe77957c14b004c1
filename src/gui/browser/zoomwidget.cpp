/*
 * Shows an enlarged, frameless copy of one thumbnail above the grid while the pointer rests on it.
 * ZoomWidgetPrivate places the overlay around the thumbnail inside the viewport. A sequential
 * animation then scales the picture from 1 up to the view's zoom factor and slides the button bar
 * up; played backward, it undoes both and closes the overlay. After the first forward run, a pool
 * thread loads the full-size picture once and swaps it in. Two timers close the overlay if the
 * pointer never entered it or has since left, and the mouse and wheel handlers pass events to the
 * view at the matching point.
 */
#include "zoomwidget.h"

#include "thumbnailmodel.h"
#include "thumbnailview.h"
#include "zoomwidget_p.h"

#include "guiresources.h"

#include "indexing/imageloader.h"
#include "shell/config.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtConcurrent>

#include <algorithm>

namespace veldra {

namespace {

// The full-size picture behind a thumbnail, fitted into a square of side
// pixels. Runs on a pool thread.
QImage sharperPicture(const QString& source, int side)
{
    // A picture that fails to load gives a null image; scaleFinished ignores it and the thumbnail
    // stays.
    const QImage image = loadImage(source);
    if (image.isNull())
        return QImage();
    // KeepAspectRatio fits the picture inside the square: a 4000x3000 source with side 600 becomes
    // 600x450.
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// ---------------------------------------------------------------------------
// ZoomWidgetPrivate

ZoomWidgetPrivate::ZoomWidgetPrivate(
    ZoomWidget* widget, ThumbnailView* view, const QModelIndex& index)
    : QObject(widget)
    , index(index)
    , view(view)
    , q(widget)
{
    const int colour = Config::instance()
                           ->value(QLatin1String(settingsGroup), QStringLiteral("BackgroundColor"),
                               defaultBackgroundColor)
                           .toInt();
    // The stored int is clamped to the Qt::GlobalColor values up to Qt::transparent, so an
    // out-of-range setting still names a valid colour.
    background = QColor(Qt::GlobalColor(std::clamp(colour, 0, int(Qt::transparent))));

    buttonBar = new QWidget(widget);
    QLinearGradient gradient(0, 0, 0, 1);
    // In ObjectBoundingMode the 0..1 coordinates span the bar's own height, whatever size
    // setGeometry later gives it.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(150, 150, 150, 200));
    gradient.setColorAt(1, QColor(90, 90, 90, 230));
    QPalette palette = buttonBar->palette();
    palette.setBrush(QPalette::Window, gradient);
    buttonBar->setPalette(palette);
    buttonBar->setAutoFillBackground(true);

    auto makeButton = [this](const QString& icon, const QString& tip) {
        auto* button = new QToolButton(buttonBar);
        button->setAutoRaise(true);
        const QPixmap pixmap(icon);
        button->setIcon(pixmap);
        // The icon size is the pixmap's own size, so the images are shown unscaled.
        button->setIconSize(pixmap.size());
        button->setToolTip(tip);
        return button;
    };
    similarButton = makeButton(
        QStringLiteral(":/resources/similarsearch.png"), ZoomWidget::tr("Search similar"));
    faceButton = makeButton(
        QStringLiteral(":/resources/facesearch.png"), ZoomWidget::tr("Recognize faces"));
    similarButton->setAccessibleName(ZoomWidget::tr("Search similar"));
    faceButton->setAccessibleName(ZoomWidget::tr("Recognize faces"));
    similarButton->setObjectName(QStringLiteral("m_similarButton"));
    faceButton->setObjectName(QStringLiteral("m_faceButton"));
    connect(similarButton, &QToolButton::clicked, this, &ZoomWidgetPrivate::findSimilar);
    connect(faceButton, &QToolButton::clicked, this, &ZoomWidgetPrivate::recognize);
    auto* layout = new QHBoxLayout(buttonBar);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addWidget(similarButton);
    layout->addWidget(faceButton);
    layout->addStretch();

    // Starts with the pixmap the model already has; scaleFinished may later replace it with the
    // sharper one.
    picture = index.data(Qt::DecorationRole).value<QPixmap>();

    contentAnimation = new QVariantAnimation(this);
    contentAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    contentAnimation->setDuration(300);
    connect(
        contentAnimation, &QVariantAnimation::valueChanged, this, &ZoomWidgetPrivate::scaleContent);
    buttonAnimation = new QVariantAnimation(this);
    buttonAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    buttonAnimation->setDuration(150);
    connect(
        buttonAnimation, &QVariantAnimation::valueChanged, this, &ZoomWidgetPrivate::scaleButtons);
    // Order matters: forward, the bar slides in only after the picture has grown; backward, the
    // bar slides out first and then the picture shrinks.
    animation = new QSequentialAnimationGroup(this);
    animation->addAnimation(contentAnimation);
    animation->addAnimation(buttonAnimation);
    connect(animation, &QSequentialAnimationGroup::finished, this,
        &ZoomWidgetPrivate::animationFinished);

    scaleWatcher = new QFutureWatcher<QImage>(this);
    // Called only now because it sets the animations' start and end values and places the button
    // bar, so both must already exist.
    setGeometry();
    // Queued, so the new geometry is read after the code that emitted gridChanged has returned.
    connect(view, &ThumbnailView::gridChanged, this, &ZoomWidgetPrivate::setGeometry,
        Qt::QueuedConnection);
    connect(
        scaleWatcher, &QFutureWatcher<QImage>::finished, this, &ZoomWidgetPrivate::scaleFinished);
    // An overlay the mouse only passed over closes again.
    auto* enterCheck = new QTimer(this);
    enterCheck->setObjectName(QStringLiteral("enterCheckTimer"));
    enterCheck->setSingleShot(true);
    connect(enterCheck, &QTimer::timeout, this, &ZoomWidgetPrivate::checkMouseOver);
    // The pointer has 100 ms to enter; checkMouseOver then closes the overlay unless enterEvent
    // has cleared closeIfNotEntered.
    enterCheck->start(100);
    auto* pointerCheck = new QTimer(this);
    pointerCheck->setObjectName(QStringLiteral("pointerCheckTimer"));
    connect(pointerCheck, &QTimer::timeout, this, &ZoomWidgetPrivate::checkPointer);
    // Repeats every 150 ms, and after the first entry shrinks the overlay once the pointer is
    // outside it or the view is gone or hidden.
    pointerCheck->start(150);
}

QRect ZoomWidgetPrivate::contentRect() const
{
    // QSize times double rounds each side: a 100x100 thumbnail at scale 1.25 gives 125x125.
    const QSize size = itemRect.size() * scale;
    // At scale 1 the picture lies exactly over its thumbnail; growing, it
    // moves to the overlay's centre, which a border may have pushed inward.
    const QPointF start = QPointF(itemRect.center() - zoomRect.topLeft());
    const QPointF end = QRectF(q->rect()).center();
    const double zoom = view ? view->zoomFactor() : 1.0;
    // t is how far the growth has gone: at zoom 1.5 and scale 1.25, t = 0.25 / 0.5 = 0.5, so the
    // centre lies halfway between the thumbnail's centre and the overlay's. With a zoom factor of
    // 1 or less, t is 1 and the picture is centred at once.
    const double t = zoom > 1.0 ? std::clamp((scale - 1.0) / (zoom - 1.0), 0.0, 1.0) : 1.0;
    const QPointF centre = start + (end - start) * t;
    return QRect(qRound(centre.x() - size.width() / 2.0), qRound(centre.y() - size.height() / 2.0),
        size.width(), size.height());
}

// Global coordinates, the same as itemRect and zoomRect; an empty rect when the view is null.
QRect ZoomWidgetPrivate::viewportArea() const
{
    if (!view)
        return {};
    QWidget* viewport = view->viewport();
    return QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
}

void ZoomWidgetPrivate::shrink()
{
    // At time 0 there is nothing to undo, so the overlay closes at once. Stopped part way or at
    // the end, the group plays backward to animationFinished's close; if it is already running, it
    // simply turns around.
    animation->setDirection(QAbstractAnimation::Backward);
    if (animation->state() != QAbstractAnimation::Running) {
        if (animation->currentTime() == 0)
            q->close();
        else
            animation->start();
    }
}

void ZoomWidgetPrivate::checkPointer()
{
    // Until the pointer has entered once, the enter check timer alone decides.
    if (closeIfNotEntered)
        return;
    if (!view || !view->isVisible() || !q->geometry().contains(QCursor::pos()))
        shrink();
}

void ZoomWidgetPrivate::passToView(QMouseEvent* event)
{
    if (!view || !index.isValid())
        return;
    // Undo the zoom: the same spot of the thumbnail in the view's viewport.
    const QRect content = contentRect();
    // The zoom undone: with content at (10,10) and scale 1.5, a click at (40,25) maps to offset
    // (20,10) from the thumbnail's top-left.
    const QPointF offset = QPointF(event->position().toPoint() - content.topLeft()) / scale;
    const QPointF local = QPointF(view->visualRect(index).topLeft()) + offset;
    // The grid takes the keys after a click on the overlay, as after one on
    // the grid.
    if (event->type() == QEvent::MouseButtonPress)
        view->setFocus(Qt::MouseFocusReason);
    // The copy keeps type, buttons and modifiers, so the view handles it as its own press or
    // release; sendEvent delivers it before this returns.
    QMouseEvent passed(event->type(), local, view->viewport()->mapToGlobal(local), event->button(),
        event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(view->viewport(), &passed);
}

void ZoomWidgetPrivate::setGeometry()
{
    if (!view || !index.isValid())
        return;
    const QRect visual = view->visualRect(index);
    itemRect = QRect(view->viewport()->mapToGlobal(visual.topLeft()), visual.size());
    const QSize zoomed = itemRect.size() * view->zoomFactor();
    zoomRect = QRect(QPoint(0, 0), zoomed);
    // A 100x100 thumbnail at zoom 1.5 gives a 150x150 overlay reaching 25 pixels past each side.
    zoomRect.moveCenter(itemRect.center());
    // Inside the grid: never over the folder tree, the status bar, or off
    // the window.
    const QRect area = viewportArea();
    // The overlay first shrinks to fit the viewport and is then shifted to lie wholly inside it;
    // since its width now fits, the clamp bounds are ordered. Example: left 20 with the area
    // starting at 50 moves to 50.
    zoomRect.setSize(zoomRect.size().boundedTo(area.size()));
    zoomRect.moveLeft(
        std::clamp(zoomRect.left(), area.left(), area.right() - zoomRect.width() + 1));
    zoomRect.moveTop(std::clamp(zoomRect.top(), area.top(), area.bottom() - zoomRect.height() + 1));
    q->QWidget::setGeometry(zoomRect);

    // The bar rests just below the bottom edge and slides up into view.
    const int barHeight = buttonBar->sizeHint().height();
    // At y equal to the overlay height the bar lies just outside it; an offset of its full height
    // lifts it to the bottom edge.
    barRect = QRect(0, zoomRect.height(), zoomRect.width(), barHeight);
    buttonBar->setGeometry(barRect.translated(0, -int(barOffset)));

    // The end values are reset on every call, so after a grid change the animations aim at the new
    // zoom factor and bar height.
    contentAnimation->setStartValue(1.0);
    contentAnimation->setEndValue(view->zoomFactor());
    buttonAnimation->setStartValue(0.0);
    buttonAnimation->setEndValue(double(barHeight));
}

void ZoomWidgetPrivate::scaleContent(const QVariant& value)
{
    scale = value.toDouble();
    // repaint draws at once, so each animation step is painted before the next value arrives.
    q->repaint();
}

void ZoomWidgetPrivate::scaleButtons(const QVariant& value)
{
    barOffset = value.toDouble();
    buttonBar->setGeometry(barRect.translated(0, -qRound(barOffset)));
}

void ZoomWidgetPrivate::animationFinished()
{
    if (animation->direction() == QAbstractAnimation::Backward) {
        q->close();
        return;
    }
    // Loads at most once: scaled is set when a result arrives, and a load already running is not
    // started again.
    if (scaled || scaleWatcher->isRunning() || !view)
        return;
    // Once per overlay, and only after it has grown: passing over many
    // thumbnails does not load their full-size pictures.
    if (!index.isValid()) {
        // An invalid index still runs an empty computation, so scaleFinished sets scaled and no
        // load follows later.
        scaleWatcher->setFuture(QtConcurrent::run([] { return QImage(); }));
        return;
    }
    const QString source = index.data(ThumbnailModel::SourcePathRole).toString();
    // In device pixels, so a dense screen gets a picture as sharp as itself.
    const int side = int(view->maximumGridSize() * view->zoomFactor() * q->devicePixelRatioF());
    scaleWatcher->setFuture(
        QtConcurrent::run([source, side] { return sharperPicture(source, side); }));
}

void ZoomWidgetPrivate::scaleFinished()
{
    // Set even for a failed load, so no second attempt starts; a null result keeps the thumbnail.
    scaled = true;
    const QImage image = scaleWatcher->result();
    if (image.isNull())
        return;
    picture = QPixmap::fromImage(image);
    picture.setDevicePixelRatio(q->devicePixelRatioF());
    q->update();
}

void ZoomWidgetPrivate::findSimilar()
{
    Q_EMIT q->findSimilar(index.data(ThumbnailModel::SourcePathRole).toString());
    // WA_DeleteOnClose makes this close delete the overlay as well.
    q->close();
}

void ZoomWidgetPrivate::recognize()
{
    Q_EMIT q->recognizeFaces(index.data(ThumbnailModel::SourcePathRole).toString());
    q->close();
}

void ZoomWidgetPrivate::checkMouseOver()
{
    // enterEvent clears the flag, so an overlay the pointer reached in time stays open.
    if (closeIfNotEntered)
        q->close();
}

// ---------------------------------------------------------------------------
// ZoomWidget

ZoomWidget::ZoomWidget(ThumbnailView* view, const QModelIndex& index)
    : QWidget(nullptr, Qt::Tool | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
    , d(nullptr)
{
    // A top-level tool window without a parent, which is why its geometry is computed in global
    // coordinates.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose);
    // The overlay never becomes the active window; its buttons explain
    // themselves all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setMouseTracking(true);
    setAccessibleName(tr("Enlarged thumbnail"));
    initGuiResources();
    d = new ZoomWidgetPrivate(this, view, index);
}

ZoomWidget::~ZoomWidget()
{
    // A computation still running finishes on its own; nobody waits for it.
    d->scaleWatcher->disconnect(d);
}

QModelIndex ZoomWidget::index() const
{
    return d->index;
}

double ZoomWidget::scale() const
{
    return d->scale;
}

bool ZoomWidget::isSharpened() const
{
    // Read only once scaled is set, when the future has already finished.
    return d->scaled && !d->scaleWatcher->result().isNull();
}

void ZoomWidget::scrollContent()
{
    if (!d->view || !d->index.isValid())
        return;
    // A thumbnail scrolled out of the grid takes its overlay with it.
    if (!d->view->viewport()->rect().intersects(d->view->visualRect(d->index))) {
        close();
        return;
    }
    // Still visible: the overlay follows its thumbnail to the new place.
    d->setGeometry();
    update();
}

void ZoomWidget::enterEvent(QEnterEvent* event)
{
    d->closeIfNotEntered = false;
    QAbstractAnimation* group = d->animation;
    // Stopped at the forward end means fully grown; starting again would replay the growth from
    // scale 1, so a grown overlay stays as it is. A running backward group just turns around.
    const bool grown = group->state() == QAbstractAnimation::Stopped
        && group->direction() == QAbstractAnimation::Forward && group->currentTime() > 0;
    group->setDirection(QAbstractAnimation::Forward);
    if (group->state() != QAbstractAnimation::Running && !grown)
        group->start();
    QWidget::enterEvent(event);
}

void ZoomWidget::leaveEvent(QEvent* event)
{
    d->shrink();
    QWidget::leaveEvent(event);
}

void ZoomWidget::wheelEvent(QWheelEvent* event)
{
    // The overlay sits on the grid; the wheel scrolls the grid.
    if (!d->view) {
        event->ignore();
        return;
    }
    QWidget* viewport = d->view->viewport();
    const QPointF local = viewport->mapFromGlobal(event->globalPosition());
    QWheelEvent passed(local, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
        event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source());
    QCoreApplication::sendEvent(viewport, &passed);
    // The overlay reports whatever the viewport did with the copy.
    event->setAccepted(passed.isAccepted());
}

void ZoomWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect content = d->contentRect();
    // Only the content rect is filled; the rest stays see-through under WA_TranslucentBackground.
    painter.fillRect(content, d->background);
    if (!d->picture.isNull())
        painter.drawPixmap(content, d->picture);
}

void ZoomWidget::mousePressEvent(QMouseEvent* event)
{
    d->pressed = true;
    // Kept to measure the drag distance in mouseMoveEvent.
    d->pressPos = event->position().toPoint();
    d->passToView(event);
}

void ZoomWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!d->pressed)
        return;
    // The distance must exceed the threshold: moving 10 pixels across with a drag distance of 10
    // does not yet start a drag.
    if ((event->position().toPoint() - d->pressPos).manhattanLength()
        > QApplication::startDragDistance()) {
        d->pressed = false;
        QCoreApplication::sendPostedEvents();
        Q_EMIT startDrag();
        close();
    }
}

void ZoomWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Stays pressed while the left button is still held after another button is released.
    if (!(event->buttons() & Qt::LeftButton))
        d->pressed = false;
    // The view was given the press; it gets the end of the click as well, so
    // a click inside a selection narrows it as a click in the view does.
    d->passToView(event);
}

} // namespace veldra
