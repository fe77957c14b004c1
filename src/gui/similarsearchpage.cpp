/*
 * Builds the similarity search page: the sample panel with the similarity band below it form the
 * input of the shared search frame. findSimilarImages shows the source as the sample and emits
 * startSearch with its path, and finished puts the returned paths into the result view under one
 * heading. A "find similar" on a result re-enters findSimilarImages, so searches can chain from
 * result to result.
 */
#include "similarsearchpage.h"

#include "browser/thumbnailmodel.h"
#include "browser/thumbnailwidget.h"
#include "sampleimagewidget.h"
#include "similarityband.h"
#include "widgetbar.h"

#include <QVBoxLayout>

namespace veldra {

SimilarSearchPage::SimilarSearchPage(QWidget* parent)
    : SearchPage(parent)
{
    setObjectName(QStringLiteral("SimilarSearchPage"));
    m_sampleImageWidget = new SampleImageWidget(this);
    m_sampleImageWidget->setObjectName(QStringLiteral("m_sampleImageWidget"));
    // The sample with the band of distances kept under it.
    auto* input = new QWidget(this);
    auto* inputLayout = new QVBoxLayout(input);
    inputLayout->setContentsMargins(0, 0, 0, 0);
    inputLayout->setSpacing(0);
    inputLayout->addWidget(m_sampleImageWidget);
    // The band sits inside input, so it folds away together with the sample when the search bar is
    // clicked.
    m_band = new SimilarityBand(input);
    inputLayout->addWidget(m_band);
    // setupFrame comes after the input is complete and before searchBar and resultBar are used,
    // since those are null until it runs.
    setupFrame(input, "m_similarSearchBar", "m_similarResultBar", "m_similarImageView");
    searchBar()->setText(tr("Similarity search"));
    resultBar()->setText(tr("Search result"));

    // Similar pictures of a result: that result becomes the new sample.
    connect(
        resultView(), &ThumbnailWidget::findSimilar, this, &SimilarSearchPage::findSimilarImages);
}

void SimilarSearchPage::findSimilarImages(const QString& source)
{
    // The sample is shown before the search starts, whether or not the picture loads.
    m_sampleImageWidget->showImage(source);
    Q_EMIT startSearch(source);
}

void SimilarSearchPage::finished(const QVector<QString>& result)
{
    showResult(tr("Similarity search result"), result);
}

} // namespace veldra
