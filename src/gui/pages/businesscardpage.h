#pragma once

#include <QFrame>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListView;
class QStringListModel;
class QToolButton;
template <typename T> class QFutureWatcher;

namespace veldra {

class BCR;
struct RecognitionPageFrame;
class WidgetBar;

// Reads a photographed business card on a worker thread and lists its lines.
class BusinessCardPage : public QFrame
{
    Q_OBJECT

public:
    explicit BusinessCardPage(QWidget* parent = nullptr);
    ~BusinessCardPage() override;

    // Shows the photo and starts reading it; a running reading is cancelled
    // and waited for first.
    void recognizeFile(const QString& fileName);
    // The recogniser; null before the first reading.
    BCR* recognizer() const { return m_recognizer.get(); }
    bool isWorking() const;
    QStringList resultLines() const;

    WidgetBar* recognizeBar() const;
    WidgetBar* resultBar() const;
    QLabel* photoLabel() const;
    QToolButton* loadButton() const { return m_businessBtn; }
    // Enabled while the result holds a card's lines.
    QToolButton* vCardButton() const { return m_vcardBtn; }
    // Writes the lines read last as a vCard 3.0 (UTF-8); false when there
    // are none or the file cannot be written.
    bool saveVCard(const QString& fileName) const;
    QListView* resultView() const { return m_view; }

Q_SIGNALS:
    // The lines of a reading are shown.
    void recognized();

public Q_SLOTS:
    // Asks for a photo and reads it.
    void recognize();
    void finished();
    // Asks for a file name and saves the card as a vCard.
    void saveVCardAs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    std::unique_ptr<RecognitionPageFrame> d;
    std::unique_ptr<BCR> m_recognizer;
    QStringListModel* m_model = nullptr;
    QFutureWatcher<std::vector<std::string>>* m_watcher = nullptr;
    QToolButton* m_businessBtn = nullptr;
    QToolButton* m_vcardBtn = nullptr;
    QStringList m_cardLines;
    QListView* m_view = nullptr;
};

} // namespace veldra
