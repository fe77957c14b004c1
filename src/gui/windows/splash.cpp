/*
 * Shows a frameless, top-most splash window that paints its pixmap at its own size, centred on the
 * primary screen. It is see-through where the pixmap is transparent, and a press followed by a
 * release on it closes and deletes it.
 */
#include "splash.h"

#include "guiresources.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace veldra {

Splash::Splash(QWidget* parent)
    : QWidget(parent,
        Qt::SplashScreen | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint
            | Qt::WindowStaysOnTopHint)
{
    initGuiResources();
    setAttribute(Qt::WA_DeleteOnClose);
    // Together with paintEvent drawing only the pixmap, this lets the pixmap's transparent areas
    // show what is behind.
    setAttribute(Qt::WA_TranslucentBackground);
    setPixmap(QPixmap(QStringLiteral(":/splash")));
}

void Splash::setPixmap(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    // The size ignores the device pixel ratio: an 800 x 600 pixmap at ratio 2 gives a 400 x 300
    // window.
    const QSize size = pixmap.deviceIndependentSize().toSize();
    resize(size);
    // With no primary screen the window keeps its position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size);
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
    repaint();
}

void Splash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pixmap);
}

void Splash::mousePressEvent(QMouseEvent*)
{
    m_pressed = true;
}

void Splash::mouseReleaseEvent(QMouseEvent*)
{
    // A release without a press on this window, such as a drag that ends here, does not close it.
    if (m_pressed)
        close();
}

} // namespace veldra
