#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace veldra {

// What the index page shows while the index is empty: what to do first, a
// prominent "Add images" button and the offer of a tour through the sample
// pictures that come with the program.
class FirstStartPanel : public QFrame
{
    Q_OBJECT

public:
    explicit FirstStartPanel(QWidget* parent = nullptr);

    QPushButton* addImagesButton() const { return m_addImages; }
    QPushButton* tourButton() const { return m_tour; }

Q_SIGNALS:
    void addImagesRequested();
    void tourRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_tourHint = nullptr;
    QPushButton* m_addImages = nullptr;
    QPushButton* m_tour = nullptr;
};

} // namespace veldra
