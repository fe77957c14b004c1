/*
 * Builds the mood search page: three sliders for structure, temperature and the balance between
 * them, stacked above the result grid that setupFrame lays out. Every slider move runs
 * findSimilarMood, which relabels the balance slider and emits startSearch with the current
 * temperature, structure and balance. The answer comes back through finished, which fills the
 * grid, and a find-similar request from the grid is passed on unchanged as findSimilarImages.
 */
#include "moodsearchpage.h"

#include "browser/thumbnailmodel.h"
#include "browser/thumbnailwidget.h"
#include "designsliderextra.h"
#include "widgetbar.h"

#include <QPixmap>
#include <QVBoxLayout>

namespace veldra {

namespace {

// Each mood slider gets its object name and stretches to the width of the layout.
DesignSliderExtra* makeSlider(QWidget* parent, const char* name)
{
    auto* slider = new DesignSliderExtra(parent);
    slider->setObjectName(QLatin1String(name));
    slider->setExpanding(true);
    return slider;
}

// Label text for the balance ends, e.g. 30 gives "30 %".
QString percent(int value)
{
    return QStringLiteral("%1 %").arg(value);
}

} // namespace

MoodSearchPage::MoodSearchPage(QWidget* parent)
    : SearchPage(parent)
{
    setObjectName(QStringLiteral("MoodSearchPage"));
    m_designSlidersWidget = new QWidget(this);
    m_designSlidersWidget->setObjectName(QStringLiteral("m_designSlidersWidget"));
    auto* layout = new QVBoxLayout(m_designSlidersWidget);
    layout->setContentsMargins(24, 12, 24, 12);
    layout->setSpacing(14);

    m_imageMoodSlider = makeSlider(m_designSlidersWidget, "m_imageMoodSlider");
    m_imageMoodSlider->setPixmap(
        QPixmap(QStringLiteral(":/designslider/Resources/ease-unease.png")));
    // Structure runs from 0 to 100 and starts in the middle.
    m_imageMoodSlider->setRange(0, 100);
    m_imageMoodSlider->setValue(50);
    m_imageMoodSlider->setText(DesignSliderExtra::Title, tr("Structure"));
    m_imageMoodSlider->setText(DesignSliderExtra::LeftText, tr("Calm"));
    m_imageMoodSlider->setText(DesignSliderExtra::RightText, tr("Turbulent"));

    m_colorMoodSlider = makeSlider(m_designSlidersWidget, "m_colorMoodSlider");
    m_colorMoodSlider->setPixmap(QPixmap(QStringLiteral(":/designslider/Resources/cold-hot.png")));
    // Temperature is centred on zero, so cold values are negative and warm ones positive.
    m_colorMoodSlider->setRange(-100, 100);
    m_colorMoodSlider->setValue(0);
    m_colorMoodSlider->setText(DesignSliderExtra::Title, tr("Temperature"));
    m_colorMoodSlider->setText(DesignSliderExtra::LeftText, tr("Cold"));
    m_colorMoodSlider->setText(DesignSliderExtra::RightText, tr("Warm"));

    m_balanceMoodSlider = makeSlider(m_designSlidersWidget, "m_balanceMoodSlider");
    // The balance slider has no picture; a plain grey 100 by 2 strip serves as its groove.
    QPixmap groove(100, 2);
    groove.fill(QColor(150, 150, 150));
    m_balanceMoodSlider->setPixmap(groove);
    m_balanceMoodSlider->setHandleSize(9);
    m_balanceMoodSlider->setMargin(4);
    m_balanceMoodSlider->setValueLine(false);
    m_balanceMoodSlider->setRange(0, 100);
    m_balanceMoodSlider->setValue(50);
    m_balanceMoodSlider->setText(DesignSliderExtra::Title, tr("Structure"));
    m_balanceMoodSlider->setText(DesignSliderExtra::SecondTitle, tr("Temperature"));
    // These labels match the starting value of 50, which findSimilarMood would give as 50 and 50.
    m_balanceMoodSlider->setText(DesignSliderExtra::LeftText, percent(50));
    m_balanceMoodSlider->setText(DesignSliderExtra::RightText, percent(50));

    layout->addWidget(m_imageMoodSlider);
    layout->addWidget(m_colorMoodSlider);
    layout->addWidget(m_balanceMoodSlider);

    setupFrame(m_designSlidersWidget, "m_moodSearchBar", "m_moodResultBar", "m_moodResultView");
    searchBar()->setText(tr("Mood search"));
    resultBar()->setText(tr("Search result"));

    // The slots are connected only after every starting value is set, so building the page starts
    // no search.
    for (DesignSliderExtra* slider : { m_imageMoodSlider, m_colorMoodSlider, m_balanceMoodSlider })
        connect(slider, &DesignSliderExtra::valueChanged, this, &MoodSearchPage::findSimilarMood);
    connect(resultView(), &ThumbnailWidget::findSimilar, this, &MoodSearchPage::findSimilarImages);
}

DesignSliderExtra* MoodSearchPage::imageMoodSlider() const
{
    return m_imageMoodSlider;
}

DesignSliderExtra* MoodSearchPage::colorMoodSlider() const
{
    return m_colorMoodSlider;
}

DesignSliderExtra* MoodSearchPage::balanceMoodSlider() const
{
    return m_balanceMoodSlider;
}

QWidget* MoodSearchPage::designSlidersWidget() const
{
    return m_designSlidersWidget;
}

// Runs on any of the three sliders' moves and always sends all three current values together.
void MoodSearchPage::findSimilarMood()
{
    // The handle weights the side it moves to: toward "Temperature" (right)
    // the temperature counts more and the structure less.
    const int balance = 100 - m_balanceMoodSlider->value();
    // The handle value goes on the right, the structure share on the left; e.g. a handle at 70
    // gives balance 30, labels "30 %" and "70 %", and 30 is what is sent.
    m_balanceMoodSlider->setText(DesignSliderExtra::LeftText, percent(balance));
    m_balanceMoodSlider->setText(DesignSliderExtra::RightText, percent(100 - balance));
    // The order follows the signal: temperature from the colour slider first, then structure from
    // the image slider as the noise value, then the balance.
    Q_EMIT startSearch(m_colorMoodSlider->value(), m_imageMoodSlider->value(), balance);
}

// Fills the result grid with the files the search returns, in the order given.
void MoodSearchPage::finished(const QVector<QString>& result)
{
    showResult(tr("Mood search result"), result);
}

} // namespace veldra
