#pragma once

#include <QAbstractItemModel>
#include <QAnimationDriver>
#include <QApplication>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace veldra::test {

// While it lives, every animation of the program moves only when the test
// advances this clock: a check in the middle of an animation sees the same
// moment on any machine. Timers other than animations keep the real clock.
class AnimationClock : public QAnimationDriver
{
public:
    AnimationClock() { install(); }
    ~AnimationClock() override { uninstall(); }

    qint64 elapsed() const override { return m_elapsed; }
    // Lets ms pass for the animations, a frame at a time, so chains run on.
    void advance(int ms)
    {
        for (int step = 0; step < ms; step += 16) {
            m_elapsed += std::min(16, ms - step);
            advanceAnimation();
            QCoreApplication::processEvents();
        }
    }

private:
    void advance() override { }

    qint64 m_elapsed = 0;
};

// Waits until the named single-shot timer below owner has fired.
inline bool timerFired(QObject* owner, const char* name)
{
    const QPointer<QTimer> timer = owner->findChild<QTimer*>(QLatin1String(name));
    return timer && QTest::qWaitFor([timer] { return !timer || !timer->isActive(); });
}

// Shows a widget and waits until it is on the screen.
inline bool exposed(QWidget* widget)
{
    widget->show();
    return QTest::qWaitForWindowExposed(widget);
}

// The widget and its children drawn onto a background.
inline QImage rendered(QWidget* widget, const QColor& background = Qt::transparent)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(background);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A wheel turn in the widget's middle; 120 is one notch away from the user.
inline void turnWheel(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers = {})
{
    const QPointF pos = QRectF(widget->rect()).center();
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
        modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Hands the next modal dialog of type T, once it is open, to answer.
template <typename T, typename F> void whenModal(F answer)
{
    QTimer::singleShot(0, [=] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
            answer(dialog);
        else
            whenModal<T>(answer);
    });
}

// The texts of the rows under parent; deep, each followed by those of its rows.
inline QStringList texts(
    const QAbstractItemModel* model, const QModelIndex& parent = {}, bool deep = false)
{
    QStringList result;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        result << model->index(row, 0, parent).data().toString();
        if (deep)
            result << texts(model, model->index(row, 0, parent));
    }
    return result;
}

// Picture files of chosen sizes and colours in a temporary directory.
class Pictures
{
public:
    // Writes name.png of the given size filled with colour; returns its path.
    QString add(const QString& name, int width, int height, const QColor& color = Qt::blue)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_dir.filePath(name + QStringLiteral(".png"));
        image.save(path);
        return path;
    }

    // Folders "/photos/fNN" of perFolder pictures; distinct names end in "?folder_row".
    QMap<QString, QStringList> grid(int folders, int perFolder, bool distinct = false)
    {
        const QString picture = add(QStringLiteral("square"), 100, 100);
        QMap<QString, QStringList> map;
        for (int f = 0; f < folders; ++f) {
            QStringList& names = map[QStringLiteral("/photos/f%1").arg(f, 2, 10, QLatin1Char('0'))];
            for (int i = 0; i < perFolder; ++i)
                names << picture + (distinct ? QStringLiteral("?%1_%2").arg(f).arg(i) : QString());
        }
        return map;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace veldra::test
