/*
 * Provides the frame shared by the search pages. A subclass builds its input widget and passes it
 * to setupFrame, which stacks the search bar, the input, a 6-pixel gap, the result bar and a
 * thumbnail view in one margin-free column. All members stay null until setupFrame has run, so the
 * getters and showResult need it first. A LayoutAnimation folds the input in or out when the
 * search bar is clicked, and showResult fills the page's own model and then emits searchFinished.
 */
#include "searchpage.h"

#include "browser/thumbnailmodel.h"
#include "browser/thumbnailwidget.h"
#include "layoutanimation.h"
#include "stylesheets.h"
#include "widgetbar.h"

#include <QVBoxLayout>

namespace veldra {

SearchPage::SearchPage(QWidget* parent)
    : QFrame(parent)
{ }

void SearchPage::setupFrame(QWidget* input, const char* searchBarName, const char* resultBarName,
    const char* resultViewName)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_searchBar = new WidgetBar(this);
    m_searchBar->setObjectName(QLatin1String(searchBarName));
    m_searchBar->setStyleSheet(searchBarStyleSheet());
    m_searchBar->setToggleButtonVisible(true);
    // Both bars are fixed at 26 pixels so that only the result view grows with the page.
    m_searchBar->setFixedHeight(26);

    m_resultBar = new WidgetBar(this);
    m_resultBar->setObjectName(QLatin1String(resultBarName));
    m_resultBar->setStyleSheet(resultBarStyleSheet());
    m_resultBar->setFixedHeight(26);

    m_resultView = new ThumbnailWidget(this);
    m_resultView->setObjectName(QLatin1String(resultViewName));

    m_layout->addWidget(m_searchBar);
    m_layout->addWidget(input);
    m_layout->addSpacing(6);
    m_layout->addWidget(m_resultBar);
    // Stretch 1 on the view alone: spare height goes to the results, none to the bars or the
    // input.
    m_layout->addWidget(m_resultView, 1);

    m_animation = new LayoutAnimation(m_layout, this);
    // The lambda captures input, so the animation folds exactly the widget passed to setupFrame.
    connect(m_searchBar, &WidgetBar::clicked, m_animation,
        [this, input] { m_animation->toggleWidget(input); });

    m_model = new ThumbnailModel(this);
    m_resultView->setModel(m_model);
    m_resultView->setHeadersVisible(false);
    // Below the search controls there is less room than on the index page:
    // smaller cells show several rows of results.
    m_resultView->setGridSize(150);
    // The view's face request is forwarded unchanged, so connectPages can route it from the page.
    connect(m_resultView, &ThumbnailWidget::recognizeFaces, this, &SearchPage::recognizeFaces);
}

void SearchPage::showResult(const QString& heading, const QVector<QString>& result)
{
    // The model gets a list with a single group, heading and paths; searchFinished follows, so
    // listeners see the model already filled.
    m_model->setThumbnails({ { heading, result } });
    Q_EMIT searchFinished();
}

} // namespace veldra
