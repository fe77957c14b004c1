/*
 * Draws and drives a horizontal slider whose groove is a picture, with handleSize pixels of room
 * at each side and triangles at the top and bottom edges pointing at the value. All state lives in
 * DesignSliderPrivate, and the setters clamp their input and then call updateGeometryConstraints
 * or update so that size and painting follow. handlePosition and valueAt are inverse linear maps
 * between the value and an x across the picture's width, and painting, presses and drags all go
 * through them. The value changes only through setValue, which clamps it to the range and emits
 * valueChanged only on a real change.
 */
#include "designslider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace veldra {

namespace {

// How far from the value line a press still grabs the handle.
constexpr int lineTolerance = 3;

} // namespace

class DesignSliderPrivate
{
public:
    QPixmap pixmap;
    // Half the base width and the full height of each triangle, and also the room left and right
    // of the picture.
    int handleSize = 5;
    int minimum = 0;
    int maximum = 99;
    int value = 0;
    // Gap between the triangle band and the picture, above and below it.
    int margin = 1;
    bool valueLine = true;
    QColor normalColor { 0x99, 0x99, 0x99 };
    QColor pressedColor { 0xff, 0x66, 0x00 };
    // Rebuilt by updateHandles before each paint and press, so it follows the current value and
    // size.
    QPolygon upperHandle;
    QPolygon lowerHandle;
    // Set by a left press and cleared by a left release; while it is set, moves drag the value and
    // the handles use pressedColor.
    bool pressed = false;
};

DesignSlider::DesignSlider(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<DesignSliderPrivate>())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Even with no picture the widget gets a size: with the default handle 5 and margin 1 the hint
    // is 10 by 12.
    updateGeometryConstraints();
}

DesignSlider::~DesignSlider() = default;

QPixmap DesignSlider::pixmap() const
{
    return d->pixmap;
}

void DesignSlider::setPixmap(const QPixmap& pixmap)
{
    d->pixmap = pixmap;
    updateGeometryConstraints();
}

int DesignSlider::handleSize() const
{
    return d->handleSize;
}

void DesignSlider::setHandleSize(int size)
{
    // Negative sizes become 0, and an unchanged size emits nothing.
    size = std::max(0, size);
    if (size == d->handleSize)
        return;
    d->handleSize = size;
    updateGeometryConstraints();
    Q_EMIT handleSizeChanged();
}

int DesignSlider::margin() const
{
    return d->margin;
}

void DesignSlider::setMargin(int margin)
{
    d->margin = std::max(0, margin);
    updateGeometryConstraints();
}

int DesignSlider::minimum() const
{
    return d->minimum;
}

void DesignSlider::setMinimum(int minimum)
{
    // Raising the minimum past the maximum drags the maximum up with it: a minimum of 50 with a
    // maximum of 20 gives 50..50.
    setRange(minimum, std::max(minimum, d->maximum));
}

int DesignSlider::maximum() const
{
    return d->maximum;
}

void DesignSlider::setMaximum(int maximum)
{
    // Lowering the maximum below the minimum pulls the minimum down to it in the same way.
    setRange(std::min(maximum, d->minimum), maximum);
}

void DesignSlider::setRange(int minimum, int maximum)
{
    d->minimum = minimum;
    d->maximum = std::max(minimum, maximum);
    // Emitted even when the range is the same as before.
    Q_EMIT rangeChanged(d->minimum, d->maximum);
    // Clamps the current value into the new range; valueChanged follows only if the value moved.
    setValue(d->value);
    update();
}

bool DesignSlider::valueLine() const
{
    return d->valueLine;
}

void DesignSlider::setValueLine(bool visible)
{
    d->valueLine = visible;
    update();
}

int DesignSlider::value() const
{
    return d->value;
}

bool DesignSlider::isHandlePressed() const
{
    return d->pressed;
}

void DesignSlider::setValue(int value)
{
    value = std::clamp(value, d->minimum, d->maximum);
    if (value == d->value)
        return;
    d->value = value;
    update();
    Q_EMIT valueChanged(value);
}

QRect DesignSlider::pictureRect() const
{
    const int h = d->handleSize;
    // An expanding slider stretches its picture over the width it gets.
    return QRect(h, h + d->margin, std::max(1, width() - 2 * h), d->pixmap.height());
}

int DesignSlider::handlePosition() const
{
    const QRect picture = pictureRect();
    // Example: range 0..99 on a picture 100 wide puts value 50 at left + lround(50*99/99) = left +
    // 50, and 99 on the last column. An empty range pins the handle to the left edge.
    const int span = d->maximum - d->minimum;
    if (span <= 0)
        return picture.left();
    return picture.left()
        + int(std::lround(double(d->value - d->minimum) * (picture.width() - 1) / span));
}

int DesignSlider::valueAt(int x) const
{
    const QRect picture = pictureRect();
    // Points beyond either end count as that end. Example: width 100, range 0..99, x 25 pixels in
    // gives lround(25*99/99) = 25.
    const int offset = std::clamp(x, picture.left(), picture.right()) - picture.left();
    if (picture.width() <= 1)
        return d->minimum;
    return d->minimum
        + int(std::lround(double(offset) * (d->maximum - d->minimum) / (picture.width() - 1)));
}

QSize DesignSlider::sizeHint() const
{
    return minimumSizeHint();
}

QSize DesignSlider::minimumSizeHint() const
{
    const int h = d->handleSize;
    // Example: handle 5, margin 1 and a 200 by 20 picture give 210 by 32.
    return QSize(d->pixmap.width() + 2 * h, d->pixmap.height() + 2 * (d->margin + h));
}

void DesignSlider::updateGeometryConstraints()
{
    const QSize hint = minimumSizeHint();
    setFixedHeight(hint.height());
    // An expanding slider needs only 2*h+1 pixels, enough for a one-pixel picture; a fixed one
    // keeps the picture's own width.
    const bool expanding = sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    setMinimumWidth(expanding ? 2 * d->handleSize + 1 : hint.width());
    updateGeometry();
    update();
}

void DesignSlider::setExpanding(bool expanding)
{
    setSizePolicy(expanding ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometryConstraints();
}

void DesignSlider::updateHandles()
{
    const int h = d->handleSize;
    const int x = handlePosition();
    const int bottom = height();
    // Each triangle's base lies on an edge of the widget, and its tip is h pixels inward, at x.
    d->upperHandle = QPolygon({ QPoint(x - h, 0), QPoint(x + h, 0), QPoint(x, h) });
    d->lowerHandle
        = QPolygon({ QPoint(x - h, bottom), QPoint(x + h, bottom), QPoint(x, bottom - h) });
}

void DesignSlider::paintEvent(QPaintEvent*)
{
    const int h = d->handleSize;
    const QRect picture = pictureRect();
    const int x = handlePosition();
    const int bottom = height();
    updateHandles();

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!d->pixmap.isNull())
        painter.drawPixmap(picture, d->pixmap);
    const QColor color = d->pressed ? d->pressedColor : d->normalColor;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(d->upperHandle);
    painter.drawPolygon(d->lowerHandle);
    if (d->valueLine) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        const int top = d->margin == 0 ? h : picture.top();
        const int end = d->margin == 0 ? bottom - h : picture.bottom() + 1;
        // Three pixels wide, centred on the handle's x.
        painter.fillRect(QRect(x - 1, top, 3, end - top), color);
    }
}

void DesignSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    updateHandles();
    // The handle's whole column grabs it, from the top triangle to the bottom
    // one: the triangles and the line alone are a few pixels, and at either
    // end half of them lies outside the picture. A press anywhere else puts
    // the handle there and the drag goes on from there.
    const int x = handlePosition();
    d->pressed = true;
    // Example: handle 5 with the handle at x 60: a press at 64 keeps the value, a press at 70
    // jumps to valueAt(70).
    if (std::abs(pos.x() - x) > std::max(d->handleSize, lineTolerance))
        setValue(valueAt(pos.x()));
    update();
}

void DesignSlider::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a press are ignored.
    if (d->pressed)
        setValue(valueAt(event->position().toPoint().x()));
}

void DesignSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release ends the drag.
    if (d->pressed && event->button() == Qt::LeftButton) {
        d->pressed = false;
        update();
    }
}

void DesignSlider::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 angle units per standard notch; smaller deltas round down to 0 and are passed
    // on unused.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) {
        event->ignore();
        return;
    }
    // A notch away from the user lowers the value, towards the user raises it.
    setValue(d->value - notches * QApplication::wheelScrollLines());
    event->accept();
}

} // namespace veldra
