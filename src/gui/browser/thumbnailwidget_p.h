/*
 * Holds ThumbnailWidget's parts: the menu with its three actions, the view, the hidden slider and
 * the offset timer, all created by the widget's constructor, plus the slots that open a picture,
 * restore the offset and serve the menu; q points back to the widget.
 */
#pragma once

#include <QModelIndex>
#include <QObject>

class QAction;
class QMenu;
class QSlider;
class QTimer;

namespace veldra {

class ThumbnailView;
class ThumbnailWidget;

class ThumbnailWidgetPrivate : public QObject
{
    Q_OBJECT

public:
    explicit ThumbnailWidgetPrivate(ThumbnailWidget* widget);

    QMenu* menu = nullptr;
    QAction* similarAction = nullptr;
    QAction* compareAction = nullptr;
    QAction* removeAction = nullptr;
    ThumbnailView* view = nullptr;
    QSlider* slider = nullptr;
    QTimer* offsetTimer = nullptr;
    ThumbnailWidget* q = nullptr;

    void retranslate();

public Q_SLOTS:
    void restoreOffset();
    void actionTriggered();
    // Enter or a double click: the picture in the desktop's viewer.
    void openCurrent(const QModelIndex& index);
};

} // namespace veldra
