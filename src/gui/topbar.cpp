/*
 * Draws the title bar of a frameless window and drives the window handed to setWindow. The three
 * frame buttons go through a QSignalMapper to frameButtonClicked, which minimises the window,
 * toggles between maximised and normal, or closes it. An event filter on that window keeps the
 * maximise button's icon and tooltip in step with its state, and left-button drags on the bar move
 * the window. Under the bar, m_mirror shows an image rebuilt on each resize: the bar's gradient
 * and an upside-down logo, faded out by an alpha mask. Until a window is set, the frame buttons
 * and dragging do nothing.
 */
#include "topbar.h"

#include "stylesheets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSignalMapper>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace veldra {

namespace {

// Ids handed through the mapper; they must match the setMapping calls in the constructor and the
// cases in frameButtonClicked.
enum FrameButton { MinimizeButton = 0, MaximizeButton = 1, CloseButton = 2 };

// With the outer layout's zero margins and spacing, the whole widget is barHeight plus
// mirrorHeight tall, 44 + 18 = 62 pixels.
constexpr int barHeight = 44;
constexpr int mirrorHeight = 18;

// The bar's three-stop gradient, left to right over whatever it fills.
QLinearGradient barGradient()
{
    // In ObjectBoundingMode, 0 to 1 spans the width of whatever rectangle is filled, so the same
    // stops fit the mirror image at any width; they repeat the stops in m_barFrame's style sheet
    // so the reflection matches the bar.
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0.15, QColor(140, 23, 19));
    gradient.setColorAt(0.5, QColor(238, 125, 17));
    gradient.setColorAt(0.75, QColor(255, 211, 0));
    return gradient;
}

// The bar's own style sheet; eventFilter applies it again on every window state change.
QString frameSheet()
{
    return QLatin1String(transparentFrameSheet)
        + QLatin1String("#m_closeBtn, #m_maxBtn, #m_minBtn, #m_addToIndex {\tborder: 0px solid "
                        "transparent;\tbackground-color: transparent;}");
}

} // namespace

// Holds the widgets and the drag and window state, and is a QObject so it can parent the mapper,
// which is then deleted along with it.
class TopBarPrivate : public QObject
{
    Q_OBJECT

public:
    explicit TopBarPrivate(TopBar* bar)
        : q(bar)
        , mapper(new QSignalMapper(this))
    { }

    TopBar* q;
    // Loaded from resources at construction; if the mask cannot be loaded it is null, and
    // updateMirror falls back to a drawn fade.
    QImage mirrorMask { QStringLiteral(":/topbar/Resources/verlauf.png") };
    QIcon maximizeIcon { QStringLiteral(":/topbar/Resources/maximieren.png") };
    QIcon restoreIcon { QStringLiteral(":/topbar/Resources/kleiner.png") };
    QPixmap logo { QStringLiteral(":/images/lumerax-demo.png") };
    // Offset of the press from the window's top-left corner, while pressed.
    std::optional<QPoint> pressPos;
    // QPointer turns null once the window is destroyed, which is why every use of it checks it
    // first.
    QPointer<QWidget> window;
    QSignalMapper* mapper;

    QVBoxLayout* m_basicLayout = nullptr;
    QFrame* m_barFrame = nullptr;
    QHBoxLayout* m_barLayout = nullptr;
    QLabel* m_logoLabel = nullptr;
    QToolButton* m_addToIndex = nullptr;
    QHBoxLayout* m_frameButtonsLayout = nullptr;
    QToolButton* m_minBtn = nullptr;
    QToolButton* m_maxBtn = nullptr;
    QToolButton* m_closeBtn = nullptr;
    QLabel* m_mirror = nullptr;

    void setupUi();
    QToolButton* frameButton(const QString& name, const QString& icon, const QString& toolTip);
};

QToolButton* TopBarPrivate::frameButton(
    const QString& name, const QString& icon, const QString& toolTip)
{
    // Parented to m_barFrame, so setupUi must create the frame before calling this.
    auto* button = new QToolButton(m_barFrame);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(toolTip);
    return button;
}

void TopBarPrivate::setupUi()
{
    q->setObjectName(QStringLiteral("TopBar"));
    m_basicLayout = new QVBoxLayout(q);
    m_basicLayout->setObjectName(QStringLiteral("m_basicLayout"));
    m_basicLayout->setContentsMargins(0, 0, 0, 0);
    m_basicLayout->setSpacing(0);

    m_barFrame = new QFrame(q);
    m_barFrame->setObjectName(QStringLiteral("m_barFrame"));
    m_barFrame->setFixedHeight(barHeight);
    // Paints the bar's gradient and rounds its top corners; barGradient repeats these stops for
    // the reflection.
    m_barFrame->setStyleSheet(QStringLiteral(
        "QFrame#m_barFrame{\n\tbackground-color: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0,stop: "
        "0.15 rgb(140, 23, 19), stop: 0.5 rgb(238, 125, 17), stop: 0.75 rgb(255, 211, 0));\n"
        "\tborder-top-left-radius: 6px;\n\tborder-top-right-radius: 6px;\n}"));
    m_barLayout = new QHBoxLayout(m_barFrame);
    m_barLayout->setObjectName(QStringLiteral("m_barLayout"));
    m_barLayout->setContentsMargins(20, 2, 8, 2);
    m_barLayout->setSpacing(12);

    m_logoLabel = new QLabel(m_barFrame);
    m_logoLabel->setObjectName(QStringLiteral("m_logoLabel"));
    m_logoLabel->setPixmap(logo);
    m_barLayout->addWidget(m_logoLabel);

    m_addToIndex = new QToolButton(m_barFrame);
    m_addToIndex->setObjectName(QStringLiteral("m_addToIndex"));
    m_addToIndex->setText(TopBar::tr("Add images"));
    m_addToIndex->setAutoRaise(true);
    m_addToIndex->setCursor(Qt::PointingHandCursor);
    m_addToIndex->setStyleSheet(QStringLiteral("QToolButton { color: rgb(255, 255, 255); }"
                                               "QToolButton:hover { color: rgb(60, 60, 60); }"));
    m_barLayout->addWidget(m_addToIndex);
    // The stretch pushes the frame buttons to the right end of the bar.
    m_barLayout->addStretch(1);

    m_frameButtonsLayout = new QHBoxLayout();
    m_frameButtonsLayout->setObjectName(QStringLiteral("m_frameButtonsLayout"));
    m_frameButtonsLayout->setSpacing(2);
    m_minBtn = frameButton(QStringLiteral("m_minBtn"),
        QStringLiteral(":/topbar/Resources/minimieren.png"), TopBar::tr("Minimize"));
    m_maxBtn = frameButton(QStringLiteral("m_maxBtn"),
        QStringLiteral(":/topbar/Resources/maximieren.png"), TopBar::tr("Maximize"));
    m_closeBtn = frameButton(QStringLiteral("m_closeBtn"),
        QStringLiteral(":/topbar/Resources/schliessen.png"), TopBar::tr("Close"));
    m_frameButtonsLayout->addWidget(m_minBtn);
    m_frameButtonsLayout->addWidget(m_maxBtn);
    m_frameButtonsLayout->addWidget(m_closeBtn);
    m_barLayout->addLayout(m_frameButtonsLayout);
    m_basicLayout->addWidget(m_barFrame);

    m_mirror = new QLabel(q);
    m_mirror->setObjectName(QStringLiteral("m_mirror"));
    m_mirror->setFixedHeight(mirrorHeight);
    // The pixmap is shown at its own size; updateMirror builds it at the label's current size, so
    // it fills the label exactly.
    m_mirror->setScaledContents(false);
    // The reflection is drawn at the window's width: it must not keep the
    // window from getting narrower.
    m_mirror->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_basicLayout->addWidget(m_mirror);

    q->setStyleSheet(frameSheet());
}

TopBar::TopBar(QWidget* parent)
    : QFrame(parent)
    , d(std::make_unique<TopBarPrivate>(this))
{
    d->setupUi();
    // setupUi must run first, since the mappings need the buttons; each click then goes to map(),
    // which emits mappedInt with that button's id.
    d->mapper->setMapping(d->m_minBtn, MinimizeButton);
    d->mapper->setMapping(d->m_maxBtn, MaximizeButton);
    d->mapper->setMapping(d->m_closeBtn, CloseButton);
    for (QToolButton* button : { d->m_minBtn, d->m_maxBtn, d->m_closeBtn })
        connect(button, &QToolButton::clicked, d->mapper, qOverload<>(&QSignalMapper::map));
    connect(d->mapper, &QSignalMapper::mappedInt, this, &TopBar::frameButtonClicked);
}

TopBar::~TopBar()
{
    // Keeps a still-living window from calling into the destroyed bar; when the window is already
    // gone, the QPointer is null and nothing is done.
    if (d->window)
        d->window->removeEventFilter(this);
}

void TopBar::setWindow(QWidget* window)
{
    // The old window's filter comes off first, so only the current window reports state changes; a
    // null window leaves the maximise button showing "Maximize".
    if (d->window)
        d->window->removeEventFilter(this);
    d->window = window;
    if (window)
        window->installEventFilter(this);
    updateMaximizeButton();
}

QWidget* TopBar::window() const
{
    return d->window;
}

QToolButton* TopBar::addButton() const
{
    return d->m_addToIndex;
}

QToolButton* TopBar::minimizeButton() const
{
    return d->m_minBtn;
}

QToolButton* TopBar::maximizeButton() const
{
    return d->m_maxBtn;
}

QToolButton* TopBar::closeButton() const
{
    return d->m_closeBtn;
}

QLabel* TopBar::mirror() const
{
    return d->m_mirror;
}

void TopBar::updateMaximizeButton()
{
    // Without a window this counts as not maximised.
    const bool maximized = d->window && d->window->isMaximized();
    d->m_maxBtn->setIcon(maximized ? d->restoreIcon : d->maximizeIcon);
    d->m_maxBtn->setToolTip(maximized ? tr("Restore") : tr("Maximize"));
}

bool TopBar::eventFilter(QObject* watched, QEvent* event)
{
    // The event is then handed to the base implementation in every case, so the window still sees
    // its own state changes.
    if (watched == d->window && event->type() == QEvent::WindowStateChange) {
        updateMaximizeButton();
        setStyleSheet(frameSheet());
    }
    return QFrame::eventFilter(watched, event);
}

void TopBar::mousePressEvent(QMouseEvent* event)
{
    // Stores the press's offset from the window's top-left corner. Example: window at (100, 50)
    // and press at global (130, 60) give (30, 10); dragging to (230, 160) then moves the window to
    // (200, 150).
    if (d->window && event->button() == Qt::LeftButton)
        d->pressPos = event->globalPosition().toPoint() - d->window->pos();
    QFrame::mousePressEvent(event);
}

void TopBar::mouseMoveEvent(QMouseEvent* event)
{
    // Moves only while a press is stored and the window is not maximised.
    if (d->window && d->pressPos && !d->window->isMaximized())
        d->window->move(event->globalPosition().toPoint() - *d->pressPos);
    QFrame::mouseMoveEvent(event);
}

void TopBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Every release ends the drag, whichever button was released.
    d->pressPos.reset();
    QFrame::mouseReleaseEvent(event);
}

void TopBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click also delivers a press; dragging must not follow it.
    d->pressPos.reset();
    // Goes through the button's click, so a double click toggles maximised state exactly as the
    // button does.
    if (event->button() == Qt::LeftButton)
        d->m_maxBtn->click();
}

void TopBar::resizeEvent(QResizeEvent* event)
{
    // The base handles the resize first, then the reflection is redrawn for the new size.
    QFrame::resizeEvent(event);
    updateMirror();
}

void TopBar::updateMirror()
{
    const QSize size = d->m_mirror->size();
    // A zero width or height returns before any image is allocated.
    if (size.isEmpty())
        return;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(image.rect(), barGradient());
    // The logo rotated by 180 degrees lands at x = 20, the same left margin the logo label has in
    // m_barLayout, so the reflection sits under it.
    painter.drawPixmap(20, 0, d->logo.transformed(QTransform().rotate(180)));
    // Only the mask's alpha counts; without it the reflection fades to
    // nothing by half its height.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    if (!d->mirrorMask.isNull()) {
        painter.drawImage(image.rect(),
            d->mirrorMask.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        // Fallback mask: opaque at the top, fully transparent from half the height down; at a
        // height of 18 the image is gone from y = 9.
        QLinearGradient fade(0, 0, 0, size.height() / 2.0);
        fade.setColorAt(0, QColor(0, 0, 0, 255));
        fade.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(image.rect(), fade);
    }
    painter.end();
    d->m_mirror->setPixmap(QPixmap::fromImage(image));
}

void TopBar::frameButtonClicked(int button)
{
    // Without a window every button does nothing; unknown ids fall through to default.
    if (!d->window)
        return;
    switch (button) {
    case MinimizeButton:
        d->window->showMinimized();
        break;
    case MaximizeButton:
        if (d->window->isMaximized())
            d->window->showNormal();
        else
            d->window->showMaximized();
        break;
    case CloseButton:
        d->window->close();
        break;
    default:
        break;
    }
}

} // namespace veldra

#include "topbar.moc"
