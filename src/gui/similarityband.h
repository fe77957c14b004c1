#pragma once

#include <QWidget>

class QSpinBox;

namespace veldra {

// The band of colour distances a similarity search keeps: a minimum and a
// maximum ("none" for no upper bound). A maximum below the minimum is raised
// to it, so the band is never empty by mistake.
class SimilarityBand : public QWidget
{
    Q_OBJECT

public:
    explicit SimilarityBand(QWidget* parent = nullptr);

    int minimum() const;
    // -1 when there is no upper bound.
    int maximum() const;
    void setBand(int minimum, int maximum);

    QSpinBox* minimumBox() const { return m_minimum; }
    QSpinBox* maximumBox() const { return m_maximum; }

Q_SIGNALS:
    void bandChanged(int minimum, int maximum);

private:
    void changed();

    QSpinBox* m_minimum = nullptr;
    QSpinBox* m_maximum = nullptr;
};

} // namespace veldra
