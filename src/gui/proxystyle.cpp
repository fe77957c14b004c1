/*
 * Provides a proxy style that installs a bundled pixel font as the application font and changes a
 * few drawn elements. The constructor registers the font from the resources and records its family
 * in a function-local static, which pixelFontFamily returns later; if no family is found, the
 * record stays empty and the application font is left alone. Each drawPrimitive and drawControl
 * call first pushes the application font onto the widget and painter. It then skips tool-button
 * panels and focus frames and paints tree branch indicators itself as grey or orange triangles.
 */
#include "proxystyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace veldra {

namespace {

// Initialised empty on the first call; it holds a family name only after a ProxyStyle found one.
QString& registeredFamily()
{
    static QString family;
    return family;
}

// Widgets and painters get the application font; only a differing font is
// set, so a repaint never triggers another one.
void applyApplicationFont(const QWidget* widget, QPainter* painter)
{
    if (!widget)
        return;
    const QFont font = QApplication::font();
    if (widget->font() != font)
        const_cast<QWidget*>(widget)->setFont(font);
    if (painter)
        painter->setFont(font);
}

} // namespace

ProxyStyle::ProxyStyle(QStyle* style)
    : QProxyStyle(style)
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/fonts/visitor2.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return;
    // Only the first family in the font file is used, both as the recorded name and for the
    // 12-point application font.
    registeredFamily() = families.first();
    QApplication::setFont(QFont(families.first(), 12));
}

QString ProxyStyle::pixelFontFamily()
{
    return registeredFamily();
}

void ProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    applyApplicationFont(widget, painter);
    // Tool-button panels are not drawn at all.
    if (element == PE_PanelButtonTool)
        return;
    if (element == PE_IndicatorBranch) {
        // A grey arrow stays visible on the black and the white background,
        // where the platform's dark arrows vanish on black.
        if (!(option->state & State_Children))
            return;
        const QRect r = option->rect;
        // The arrow is at most 9 pixels and shrinks to the smaller side of the rect: a 20 x 6 rect
        // gives size 6 and h 3.
        const int size = std::min({ 9, r.width(), r.height() });
        const QPointF c = QRectF(r).center();
        const double h = size / 2.0;
        QPolygonF arrow;
        // Open: a downward triangle 2h wide and h + 1 high; closed: a right-pointing one h + 1
        // wide and 2h high.
        if (option->state & State_Open)
            arrow << QPointF(c.x() - h, c.y() - h / 2) << QPointF(c.x() + h, c.y() - h / 2)
                  << QPointF(c.x(), c.y() + h / 2 + 1);
        else
            arrow << QPointF(c.x() - h / 2, c.y() - h) << QPointF(c.x() - h / 2, c.y() + h)
                  << QPointF(c.x() + h / 2 + 1, c.y());
        // save and restore keep the pen, brush and antialiasing changes from leaking into later
        // drawing with this painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        const bool hovered = option->state & State_MouseOver;
        painter->setBrush(hovered ? QColor(255, 125, 0) : QColor(160, 160, 160));
        painter->drawPolygon(arrow);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ProxyStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    applyApplicationFont(widget, painter);
    // Focus frames are skipped entirely.
    if (element == CE_FocusFrame)
        return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace veldra
