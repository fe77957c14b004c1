#pragma once

#include "searchpage.h"

#include <QColor>
#include <QVector>

namespace veldra {

class SelectColorDialog;

// Finds pictures holding the chosen colours; every change of the choice
// searches again.
class ColorSearchPage : public SearchPage
{
    Q_OBJECT

public:
    explicit ColorSearchPage(QWidget* parent = nullptr);

    SelectColorDialog* selectColorWidget() const { return m_selectColorWidget; }

Q_SIGNALS:
    void findSimilarImages(const QString& source);
    void startSearch(const QVector<QColor>& selectedColors);

public Q_SLOTS:
    void finished(const QVector<QString>& result);
    // An empty choice clears the results instead of searching.
    void findSimilarColor(const QVector<QColor>& selectedColors);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SelectColorDialog* m_selectColorWidget = nullptr;
};

} // namespace veldra
