#include "similarsearchpage.h"

#include "browser/thumbnailmodel.h"
#include "browser/thumbnailwidget.h"
#include "sampleimagewidget.h"
#include "widgetbar.h"

namespace veldra {

SimilarSearchPage::SimilarSearchPage(QWidget* parent)
    : SearchPage(parent)
{
    setObjectName(QStringLiteral("SimilarSearchPage"));
    m_sampleImageWidget = new SampleImageWidget(this);
    m_sampleImageWidget->setObjectName(QStringLiteral("m_sampleImageWidget"));
    setupFrame(
        m_sampleImageWidget, "m_similarSearchBar", "m_similarResultBar", "m_similarImageView");
    searchBar()->setText(tr("Similarity search"));
    resultBar()->setText(tr("Search result"));

    // Similar pictures of a result: that result becomes the new sample.
    connect(
        resultView(), &ThumbnailWidget::findSimilar, this, &SimilarSearchPage::findSimilarImages);
}

void SimilarSearchPage::findSimilarImages(const QString& source)
{
    m_sampleImageWidget->showImage(source);
    Q_EMIT startSearch(source);
}

void SimilarSearchPage::finished(const QVector<QString>& result)
{
    showResult(tr("Similarity search result"), result);
}

} // namespace veldra
