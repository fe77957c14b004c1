/*
 * Wraps a DesignSlider in two rows: the title row holds Title at the left and SecondTitle at the
 * right, and the slider row holds LeftText, the slider and RightText. Most setters forward to the
 * slider, and its valueChanged and rangeChanged are re-emitted as this widget's own signals. The
 * private object re-runs setMargins when the handle size, the range or an end text changes, so the
 * title row stays lined up with the picture.
 */
#include "designsliderextra.h"

#include "designslider.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace veldra {

class DesignSliderExtraPrivate : public QObject
{
    Q_OBJECT

public:
    DesignSlider* slider = nullptr;
    // Indexed by the Label values 0 to 3.
    QLabel* labels[4] = {};
    QHBoxLayout* titleLayout = nullptr;

public Q_SLOTS:
    // The titles line up with the ends of the picture, and both end texts
    // get the same width so the picture stays centred.
    void setMargins()
    {
        const int handle = slider->handleSize();
        // Example: end texts 30 and 50 pixels wide make both labels at least 50 wide, and with
        // handle 5 the title row is inset 55 on each side.
        const int ends = std::max(labels[DesignSliderExtra::LeftText]->sizeHint().width(),
            labels[DesignSliderExtra::RightText]->sizeHint().width());
        for (int index : { DesignSliderExtra::LeftText, DesignSliderExtra::RightText })
            labels[index]->setMinimumWidth(ends);
        titleLayout->setContentsMargins(ends + handle, 0, ends + handle, 0);
    }
};

DesignSliderExtra::DesignSliderExtra(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<DesignSliderExtraPrivate>())
{
    d->slider = new DesignSlider(this);
    d->slider->setObjectName(QStringLiteral("m_slider"));
    // One label for each Label value, in enum order.
    for (int i = 0; i < 4; ++i) {
        d->labels[i] = new QLabel(this);
        d->labels[i]->setObjectName(QStringLiteral("m_label%1").arg(i));
    }
    // The second title and the left text hug the slider side, and the right text starts right
    // after it.
    d->labels[SecondTitle]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    d->labels[LeftText]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    d->labels[RightText]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    d->titleLayout = new QHBoxLayout();
    d->titleLayout->addWidget(d->labels[Title]);
    d->titleLayout->addStretch(1);
    d->titleLayout->addWidget(d->labels[SecondTitle]);
    layout->addLayout(d->titleLayout);
    auto* sliderLayout = new QHBoxLayout();
    sliderLayout->setSpacing(6);
    sliderLayout->addWidget(d->labels[LeftText]);
    sliderLayout->addWidget(d->slider);
    sliderLayout->addWidget(d->labels[RightText]);
    layout->addLayout(sliderLayout);

    connect(d->slider, &DesignSlider::valueChanged, this, &DesignSliderExtra::valueChanged);
    connect(d->slider, &DesignSlider::rangeChanged, this, &DesignSliderExtra::rangeChanged);
    // The receiver is the private object, so these connections end when it is destroyed.
    connect(d->slider, &DesignSlider::handleSizeChanged, d.get(),
        &DesignSliderExtraPrivate::setMargins);
    connect(d->slider, &DesignSlider::rangeChanged, d.get(), &DesignSliderExtraPrivate::setMargins);
    // Run once so the margins match the starting handle size before any signal arrives.
    d->setMargins();
}

DesignSliderExtra::~DesignSliderExtra() = default;

DesignSlider* DesignSliderExtra::slider() const
{
    return d->slider;
}

void DesignSliderExtra::setPixmap(const QPixmap& pixmap)
{
    d->slider->setPixmap(pixmap);
}

void DesignSliderExtra::setRange(int minimum, int maximum)
{
    d->slider->setRange(minimum, maximum);
}

void DesignSliderExtra::setMinimum(int minimum)
{
    d->slider->setMinimum(minimum);
}

void DesignSliderExtra::setMaximum(int maximum)
{
    d->slider->setMaximum(maximum);
}

int DesignSliderExtra::minimum() const
{
    return d->slider->minimum();
}

int DesignSliderExtra::maximum() const
{
    return d->slider->maximum();
}

int DesignSliderExtra::value() const
{
    return d->slider->value();
}

void DesignSliderExtra::setValue(int value)
{
    d->slider->setValue(value);
}

void DesignSliderExtra::setHandleSize(int size)
{
    d->slider->setHandleSize(size);
}

void DesignSliderExtra::setMargin(int margin)
{
    d->slider->setMargin(margin);
}

void DesignSliderExtra::setValueLine(bool visible)
{
    d->slider->setValueLine(visible);
}

void DesignSliderExtra::setText(int index, const QString& text)
{
    // Out-of-range indices are ignored here, and text returns an empty string for them.
    if (index < 0 || index > RightText)
        return;
    d->labels[index]->setText(text);
    // Only the end texts feed the widths that setMargins uses.
    if (index == LeftText || index == RightText)
        d->setMargins();
}

QString DesignSliderExtra::text(int index) const
{
    return index >= 0 && index <= RightText ? d->labels[index]->text() : QString();
}

void DesignSliderExtra::setExpanding(bool expanding)
{
    // When it is not expanding, the outer widget is Preferred while the slider stays Fixed at its
    // picture's width.
    const QSizePolicy::Policy policy = expanding ? QSizePolicy::Expanding : QSizePolicy::Preferred;
    setSizePolicy(policy, QSizePolicy::Fixed);
    d->slider->setExpanding(expanding);
}

} // namespace veldra

#include "designsliderextra.moc"
