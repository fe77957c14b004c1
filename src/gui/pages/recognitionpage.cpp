/*
 * Holds the shared frame in d and passes the bars, the photo label, the buttons and the photo
 * display through to it. Each button gets this page as its event filter, so resizing a button
 * restyles its picture. A language change calls the derived page's retranslate.
 */
#include "recognitionpage.h"

#include "recognitionpageframe.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>

namespace veldra {

RecognitionPage::RecognitionPage(QWidget* parent, const char* recognizeBarName,
    const char* resultBarName, const QString& placeholder)
    : QFrame(parent)
    , d(std::make_unique<RecognitionPageFrame>())
{
    // scrolledResultLabel runs first as an argument and stores the new label in m_resultLabel;
    // setup then places its scroll area under the result bar.
    d->setup(this, scrolledResultLabel(this, &m_resultLabel), recognizeBarName, resultBarName,
        placeholder);
    // Added first, so it stands leftmost in the button row, and the derived pages' buttons follow
    // it.
    m_loadBtn = addButton("m_loadBtn", false);
}

RecognitionPage::~RecognitionPage() = default;

WidgetBar* RecognitionPage::recognizeBar() const
{
    return d->recognizeBar;
}

WidgetBar* RecognitionPage::resultBar() const
{
    return d->resultBar;
}

QLabel* RecognitionPage::sourceLabel() const
{
    return d->sourceLabel;
}

QToolButton* RecognitionPage::addButton(const char* name, bool checkable)
{
    return d->addButton(this, name, checkable);
}

void RecognitionPage::showPhoto(const QImage& photo)
{
    d->showPhoto(photo);
}

bool RecognitionPage::eventFilter(QObject* watched, QEvent* event)
{
    // Buttons added through addButton send their events here; on each resize the button picture is
    // scaled to the button's new size.
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        stretchButtonPicture(static_cast<QWidget*>(watched));
    return QFrame::eventFilter(watched, event);
}

void RecognitionPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

} // namespace veldra
