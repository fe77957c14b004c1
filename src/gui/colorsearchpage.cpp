/*
 * Builds the colour search page: a colour chooser sits in the search frame, each change of its
 * selection becomes a startSearch request, and the paths that come back through finished are shown
 * under a heading. The result view's findSimilar request is passed on as the page's own
 * findSimilarImages signal. An event filter on the chooser repaints its background from a panel
 * picture whenever the chooser is resized.
 */
#include "colorsearchpage.h"

#include "browser/thumbnailmodel.h"
#include "browser/thumbnailwidget.h"
#include "selectcolordialog.h"
#include "widgetbar.h"

#include <QEvent>
#include <QPalette>
#include <QPixmap>

namespace veldra {

ColorSearchPage::ColorSearchPage(QWidget* parent)
    : SearchPage(parent)
{
    setObjectName(QStringLiteral("ColorSearchPage"));
    m_selectColorWidget = new SelectColorDialog(this);
    m_selectColorWidget->setObjectName(QStringLiteral("m_selectColorWidget"));
    m_selectColorWidget->setAutoFillBackground(true);
    // Lets eventFilter below restyle the chooser's background on each of its resizes.
    m_selectColorWidget->installEventFilter(this);
    setupFrame(m_selectColorWidget, "m_colorSearchBar", "m_colorResultBar", "m_colorResultView");
    searchBar()->setText(tr("Color search"));
    resultBar()->setText(tr("Search result"));

    connect(m_selectColorWidget, &SelectColorDialog::selectionChanged, this,
        &ColorSearchPage::findSimilarColor);
    // Signal-to-signal: the view's request goes straight to whoever listens to the page.
    connect(resultView(), &ThumbnailWidget::findSimilar, this, &ColorSearchPage::findSimilarImages);
}

void ColorSearchPage::finished(const QVector<QString>& result)
{
    showResult(tr("Color search result"), result);
}

void ColorSearchPage::findSimilarColor(const QVector<QColor>& selectedColors)
{
    if (selectedColors.isEmpty()) {
        // The model is emptied here so that old results vanish without a round trip through a
        // search.
        model()->setThumbnails({});
        return;
    }
    // The search runs outside this page; its paths come back through finished.
    Q_EMIT startSearch(selectedColors);
}

bool ColorSearchPage::eventFilter(QObject* watched, QEvent* event)
{
    // The panel picture is stretched over the colour choice at every size.
    if (watched == m_selectColorWidget && event->type() == QEvent::Resize) {
        // Loaded again on each resize; if loading fails, the palette is left as it was.
        const QPixmap panel(QStringLiteral(":/resources/button.png"));
        // An empty size is skipped, since there is nothing to stretch the picture over.
        if (!panel.isNull() && !m_selectColorWidget->size().isEmpty()) {
            QPalette palette = m_selectColorWidget->palette();
            // The Window brush is what autoFillBackground, set in the constructor, paints.
            palette.setBrush(QPalette::Window,
                panel.scaled(
                    m_selectColorWidget->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_selectColorWidget->setPalette(palette);
        }
    }
    // Nothing is consumed here; the base class still decides.
    return SearchPage::eventFilter(watched, event);
}

} // namespace veldra
