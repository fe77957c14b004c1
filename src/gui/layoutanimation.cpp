/*
 * Animates showing or hiding one widget of a layout. toggleWidget records every widget's current
 * rectangle, lets the layout place them with the new visibility and reads the end rectangles back.
 * It then switches the layout off and moves all the widgets between the two sets with one parallel
 * group of geometry animations. When the group ends, animationFinished settles the widget's
 * visibility, restores the parent's minimum size and hands placement back to the layout. A toggle
 * during a run only reverses the group and flips where the run ends.
 */
#include "layoutanimation.h"

#include <QAbstractAnimation>
#include <QEasingCurve>
#include <QLayout>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace veldra {

class LayoutAnimationPrivate
{
public:
    // Guarded pointers: the layout or the folding widget may be deleted during a run, and each use
    // checks them first.
    QPointer<QLayout> layout;
    QParallelAnimationGroup* group = nullptr;
    QPointer<QWidget> widget; // the widget being folded in or out
    bool hiding = false; // where the current run ends
    // The parent's own minimum size, kept while a run pins the minimum to the current size, and
    // put back when the run ends.
    QSize parentMinimum;
    int duration = 500;

    // The widgets of the layout's items, in layout order. Spacers and nested layouts are skipped,
    // and a deleted layout gives an empty list.
    QList<QWidget*> widgets() const
    {
        QList<QWidget*> list;
        for (int i = 0; layout && i < layout->count(); ++i) {
            if (QWidget* w = layout->itemAt(i)->widget())
                list << w;
        }
        return list;
    }
};

LayoutAnimation::LayoutAnimation(QLayout* layout, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<LayoutAnimationPrivate>())
{
    d->layout = layout;
    d->group = new QParallelAnimationGroup(this);
    connect(
        d->group, &QParallelAnimationGroup::finished, this, &LayoutAnimation::animationFinished);
}

LayoutAnimation::~LayoutAnimation() = default;

bool LayoutAnimation::isRunning() const
{
    return d->group->state() == QAbstractAnimation::Running;
}

int LayoutAnimation::duration() const
{
    return d->duration;
}

void LayoutAnimation::toggleWidget(QWidget* widget)
{
    if (!widget || !d->layout)
        return;
    if (isRunning()) {
        d->group->setDirection(d->group->direction() == QAbstractAnimation::Forward
                ? QAbstractAnimation::Backward
                : QAbstractAnimation::Forward);
        // Reversing mid-run plays the group back from where it is, so the visibility applied at
        // the end must flip with it.
        d->hiding = !d->hiding;
        return;
    }
    QWidget* parent = d->layout->parentWidget();
    if (!parent || !parent->isVisible() || d->layout->indexOf(widget) < 0) {
        // Nothing to watch: change the visibility at once.
        widget->setVisible(widget->isHidden());
        return;
    }

    d->widget = widget;
    // A shown widget is going to be hidden, a hidden one shown.
    d->hiding = widget->isVisible();
    const QList<QWidget*> widgets = d->widgets();

    QList<QRect> starts;
    for (QWidget* w : widgets)
        starts << w->geometry();

    // Let the layout place everything with the new visibility, and read the
    // end rectangles back.
    widget->setVisible(!d->hiding);
    d->layout->invalidate();
    d->layout->activate();
    QList<QRect> ends;
    for (QWidget* w : widgets)
        ends << w->geometry();

    // The layout holds the widget, as checked above, and widgets() lists each widget item, so
    // index is a valid position.
    const int index = widgets.indexOf(widget);
    if (d->hiding) {
        // The folding widget shrinks to nothing at its top edge.
        ends[index] = QRect(starts[index].topLeft(), QSize(starts[index].width(), 0));
        // Shown again so it can be seen shrinking; animationFinished hides it once the run is
        // over.
        widget->setVisible(true);
    } else {
        // The appearing widget grows from zero height at the top edge of its final place.
        starts[index] = QRect(ends[index].topLeft(), QSize(ends[index].width(), 0));
    }

    d->parentMinimum = parent->minimumSize();
    // Pinned to at least the current size, so the parent does not shrink while the layout is off.
    parent->setMinimumSize(parent->size().expandedTo(d->parentMinimum));
    // With the layout off it does not place the widgets itself, which would undo the geometry the
    // animations set.
    d->layout->setEnabled(false);

    d->group->clear();
    d->group->setDirection(QAbstractAnimation::Forward);
    for (int i = 0; i < widgets.size(); ++i) {
        widgets[i]->setGeometry(starts[i]);
        auto* animation = new QPropertyAnimation(widgets[i], "geometry", d->group);
        animation->setStartValue(starts[i]);
        animation->setEndValue(ends[i]);
        // OutBack overshoots the end a little before it settles.
        animation->setEasingCurve(QEasingCurve::OutBack);
        animation->setDuration(d->duration);
        d->group->addAnimation(animation);
    }
    d->group->start();
}

void LayoutAnimation::animationFinished()
{
    // After a reversed run, hiding was flipped as well, so this is the visibility the run actually
    // ended on.
    if (d->widget)
        d->widget->setVisible(!d->hiding);
    if (QWidget* parent = d->layout ? d->layout->parentWidget() : nullptr)
        parent->setMinimumSize(d->parentMinimum);
    if (d->layout) {
        d->layout->setEnabled(true);
        d->layout->invalidate();
        d->layout->activate();
    }
    // The animations were created as children of the group, and clearing the group deletes them,
    // ready for the next run.
    d->group->clear();
}

} // namespace veldra
