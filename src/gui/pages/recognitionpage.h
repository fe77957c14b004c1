#pragma once

#include <QFrame>

#include <memory>

class QImage;
class QLabel;
class QToolButton;

namespace veldra {

struct RecognitionPageFrame;
class WidgetBar;

// What the face and number-plate pages share: the recognition frame with its
// load button, a scrolled label for the cut-outs, picture buttons stretched
// to their size, and texts that follow the language.
class RecognitionPage : public QFrame
{
    Q_OBJECT

public:
    ~RecognitionPage() override;

    WidgetBar* recognizeBar() const;
    WidgetBar* resultBar() const;
    QLabel* sourceLabel() const;
    QLabel* resultLabel() const { return m_resultLabel; }
    QToolButton* loadButton() const { return m_loadBtn; }

protected:
    // The bars' object names are those the style sheets use; placeholder is
    // the picture shown before the first photo.
    RecognitionPage(QWidget* parent, const char* recognizeBarName, const char* resultBarName,
        const QString& placeholder);

    // Another button beside the load button.
    QToolButton* addButton(const char* name, bool checkable);
    // Shows the picture scaled into the photo label.
    void showPhoto(const QImage& photo);
    // Sets every text in the current language; the page calls it once built.
    virtual void retranslate() = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<RecognitionPageFrame> d;
    QLabel* m_resultLabel = nullptr;
    QToolButton* m_loadBtn = nullptr;
};

} // namespace veldra
