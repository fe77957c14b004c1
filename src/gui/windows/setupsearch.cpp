/*
 * Builds the Search preferences page: a three-step similarity slider with Less, Best and Identical
 * labels under it, a spin box for the number of results, and a detector combo box whose item data
 * is the detector's name. The constructor reads values once from three sources: the Lumerax
 * controller's SimilaritySetting, the native "SearchResults" key (default 30) and
 * chosenDetector(). It holds them in the m_*Value fields, and reset() pushes them into the
 * controls. save() writes the controls back through those same three routes and leaves the held
 * values alone.
 */
#include "setupsearch.h"

#include "detectorchoice.h"
#include "shell/lumerax.h"

#include <QComboBox>

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace veldra {

SetupSearch::SetupSearch(QWidget* parent)
    : QWidget(parent)
    , m_group(new QGroupBox)
    , m_similarityLabel(new QLabel)
    , m_similarity(new QSlider(Qt::Horizontal))
    , m_less(new QLabel)
    , m_best(new QLabel)
    , m_identical(new QLabel)
    , m_resultsLabel(new QLabel)
    , m_results(new QSpinBox)
    , m_detectorLabel(new QLabel)
    , m_detector(new QComboBox)
{
    m_similarity->setObjectName(QStringLiteral("m_similarity"));
    // Three positions, 0 to 2, one tick each; the three labels below are spread to line up with
    // them.
    m_similarity->setRange(0, 2);
    m_similarity->setPageStep(1);
    m_similarity->setTickPosition(QSlider::TicksBelow);
    m_similarity->setTickInterval(1);
    m_results->setObjectName(QStringLiteral("m_results"));
    m_results->setMinimum(1);
    // Results are limited to 1 to 100000; the spin box clamps a stored value outside that range.
    m_results->setMaximum(100000);
    m_resultsLabel->setBuddy(m_results);
    m_detector->setObjectName(QStringLiteral("m_detector"));
    // Item texts start empty and are filled by retranslate(); the data holds the detector's name,
    // which findData and save() use, so a translation never affects the lookup.
    m_detector->addItem(QString(), detectorName(Detector::Default));
    m_detector->addItem(QString(), detectorName(Detector::Classic));
    m_detectorLabel->setBuddy(m_detector);

    auto* scale = new QHBoxLayout;
    scale->addWidget(m_less);
    scale->addStretch(1);
    scale->addWidget(m_best);
    scale->addStretch(1);
    scale->addWidget(m_identical);
    auto* row = new QHBoxLayout;
    row->addWidget(m_resultsLabel);
    row->addWidget(m_results);
    row->addStretch(1);
    auto* detectorRow = new QHBoxLayout;
    detectorRow->addWidget(m_detectorLabel);
    detectorRow->addWidget(m_detector);
    detectorRow->addStretch(1);
    auto* groupLayout = new QVBoxLayout(m_group);
    groupLayout->addWidget(m_similarityLabel);
    groupLayout->addWidget(m_similarity);
    groupLayout->addLayout(scale);
    groupLayout->addSpacing(8);
    groupLayout->addLayout(row);
    groupLayout->addSpacing(8);
    groupLayout->addLayout(detectorRow);
    groupLayout->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_group);
    retranslate();

    // The slider clamps whatever the controller holds to 0 to 2.
    m_similarityValue = Lumerax::instance()->setting(SimilaritySetting).toInt();
    m_resultsValue = QSettings().value(QStringLiteral("SearchResults"), 30).toInt();
    // findData gives -1 when no item carries the chosen detector's name, and reset() then leaves
    // the combo box with no selection.
    m_detectorValue = m_detector->findData(detectorName(chosenDetector()));
    reset();
}

void SetupSearch::reset()
{
    m_similarity->setValue(m_similarityValue);
    m_results->setValue(m_resultsValue);
    // The stored index is a combo box position, so it depends on the addItem order above.
    m_detector->setCurrentIndex(m_detectorValue);
}

void SetupSearch::save()
{
    Lumerax::instance()->setSetting(SimilaritySetting, m_similarity->value());
    QSettings().setValue(QStringLiteral("SearchResults"), m_results->value());
    // When the current data names no known detector, for example with no selection, the Default
    // detector is stored.
    setChosenDetector(
        detectorFromName(m_detector->currentData().toString()).value_or(Detector::Default));
}

void SetupSearch::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SetupSearch::retranslate()
{
    m_group->setTitle(tr("Search Settings"));
    m_similarityLabel->setText(tr("Similarity"));
    m_less->setText(tr("Less"));
    m_best->setText(tr("Best"));
    m_identical->setText(tr("Identical"));
    m_resultsLabel->setText(tr("Maximum search results:"));
    m_results->setSuffix(tr(" images"));
    m_detectorLabel->setText(tr("Detector"));
    // Indexes 0 and 1 follow the addItem order: Default first, then Classic.
    m_detector->setItemText(0, tr("default"));
    m_detector->setItemText(1, tr("classic"));
    m_detector->setToolTip(tr("Faces and number plates: the default detector finds more; the "
                              "classic one gives the rectangles of earlier versions."));
}

} // namespace veldra
