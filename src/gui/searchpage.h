#pragma once

#include <QFrame>
#include <QString>
#include <QVector>

class QVBoxLayout;

namespace veldra {

class LayoutAnimation;
class ThumbnailModel;
class ThumbnailWidget;
class WidgetBar;

// What the three search pages share: a clickable search bar over the input
// controls (a click folds them in or out), and a result bar over a thumbnail
// widget showing the page's own model without folder headers.
class SearchPage : public QFrame
{
    Q_OBJECT

public:
    WidgetBar* searchBar() const { return m_searchBar; }
    WidgetBar* resultBar() const { return m_resultBar; }
    ThumbnailWidget* resultView() const { return m_resultView; }
    ThumbnailModel* model() const { return m_model; }

Q_SIGNALS:
    void searchFinished();
    // The source picture of a result, to find its faces.
    void recognizeFaces(const QString& source);

protected:
    explicit SearchPage(QWidget* parent = nullptr);

    // Builds the frame around input; the object names are those the style
    // sheets and the main window use. The bars' texts are the page's.
    void setupFrame(QWidget* input, const char* searchBarName, const char* resultBarName,
        const char* resultViewName);
    // Shows the result under one heading and says so.
    void showResult(const QString& heading, const QVector<QString>& result);

private:
    QVBoxLayout* m_layout = nullptr;
    WidgetBar* m_searchBar = nullptr;
    WidgetBar* m_resultBar = nullptr;
    ThumbnailWidget* m_resultView = nullptr;
    ThumbnailModel* m_model = nullptr;
    LayoutAnimation* m_animation = nullptr;
};

} // namespace veldra
