#pragma once

#include "searchpage.h"

#include <QVector>

namespace veldra {

class DesignSliderExtra;

// Finds pictures by colour temperature and structure (noise), weighted by a
// balance slider; every slider move searches again.
class MoodSearchPage : public SearchPage
{
    Q_OBJECT

public:
    explicit MoodSearchPage(QWidget* parent = nullptr);

    DesignSliderExtra* imageMoodSlider() const;
    DesignSliderExtra* colorMoodSlider() const;
    DesignSliderExtra* balanceMoodSlider() const;
    QWidget* designSlidersWidget() const;

Q_SIGNALS:
    void findSimilarImages(const QString& source);
    void startSearch(int temperature, int noise, int balance);

public Q_SLOTS:
    void findSimilarMood();
    void finished(const QVector<QString>& result);

private:
    QWidget* m_designSlidersWidget = nullptr;
    DesignSliderExtra* m_imageMoodSlider = nullptr;
    DesignSliderExtra* m_colorMoodSlider = nullptr;
    DesignSliderExtra* m_balanceMoodSlider = nullptr;
};

} // namespace veldra
