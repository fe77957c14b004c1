/*
 * Provides two spin boxes for the band of distances a similarity search keeps: the minimum starts
 * at 0 and the maximum at -1, shown as "no maximum". Value changes of either box, and setBand, all
 * end in changed, which raises a maximum that fell below the minimum and then emits bandChanged
 * with both values. Both boxes stop at the largest possible distance.
 */
#include "similarityband.h"

#include "search/featurekernels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

namespace veldra {

namespace {

// The largest distance two pictures can have: every weight apart by 126.
constexpr int largestDistance = 126 * weightStride;

} // namespace

SimilarityBand::SimilarityBand(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SimilarityBand"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(new QLabel(tr("Similarity band"), this));
    m_minimum = new QSpinBox(this);
    m_minimum->setObjectName(QStringLiteral("m_bandMinimum"));
    m_minimum->setRange(0, largestDistance);
    m_minimum->setPrefix(tr("minimum "));
    m_maximum = new QSpinBox(this);
    m_maximum->setObjectName(QStringLiteral("m_bandMaximum"));
    // -1 is the lowest value of the range and the special value, so it reads "no maximum" instead
    // of a number.
    m_maximum->setRange(-1, largestDistance);
    m_maximum->setSpecialValueText(tr("no maximum"));
    m_maximum->setPrefix(tr("maximum "));
    // Set before the connections are made, so construction emits no bandChanged.
    m_maximum->setValue(-1);
    layout->addWidget(m_minimum);
    layout->addWidget(m_maximum);
    layout->addStretch(1);
    connect(m_minimum, &QSpinBox::valueChanged, this, &SimilarityBand::changed);
    connect(m_maximum, &QSpinBox::valueChanged, this, &SimilarityBand::changed);
}

int SimilarityBand::minimum() const
{
    return m_minimum->value();
}

int SimilarityBand::maximum() const
{
    return m_maximum->value();
}

void SimilarityBand::setBand(int minimum, int maximum)
{
    {
        // Blocking both boxes keeps each setValue from calling changed on its own; one bandChanged
        // follows once both values are in place.
        const QSignalBlocker blockMinimum(m_minimum);
        const QSignalBlocker blockMaximum(m_maximum);
        m_minimum->setValue(minimum);
        // Any negative maximum becomes -1; QSpinBox clamps other values to the ranges set above.
        m_maximum->setValue(maximum < 0 ? -1 : maximum);
    }
    changed();
}

void SimilarityBand::changed()
{
    // A maximum of -1 is never raised. Minimum 500 with maximum 300 sets the maximum to 500 and
    // emits (500, 500); minimum 500 with maximum -1 emits (500, -1).
    if (m_maximum->value() >= 0 && m_maximum->value() < m_minimum->value()) {
        // The blocker keeps the correction from re-entering changed, so each change emits one
        // signal.
        const QSignalBlocker block(m_maximum);
        m_maximum->setValue(m_minimum->value());
    }
    Q_EMIT bandChanged(minimum(), maximum());
}

} // namespace veldra
