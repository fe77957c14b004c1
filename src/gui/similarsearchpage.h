#pragma once

#include "searchpage.h"

#include <QVector>

namespace veldra {

class SampleImageWidget;
class SimilarityBand;

// Finds pictures like a sample picture of the index.
class SimilarSearchPage : public SearchPage
{
    Q_OBJECT

public:
    explicit SimilarSearchPage(QWidget* parent = nullptr);

    SampleImageWidget* sampleImageWidget() const { return m_sampleImageWidget; }
    SimilarityBand* similarityBand() const { return m_band; }

Q_SIGNALS:
    void startSearch(const QString& fileName);

public Q_SLOTS:
    // Makes a source picture the sample and searches.
    void findSimilarImages(const QString& source);
    void finished(const QVector<QString>& result);

private:
    SampleImageWidget* m_sampleImageWidget = nullptr;
    SimilarityBand* m_band = nullptr;
};

} // namespace veldra
