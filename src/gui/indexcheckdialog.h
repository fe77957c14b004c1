#pragma once

#include "library/indexcheck.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace veldra {

class Library;

// "Check index...": checks the library's index when shown, lists what
// drifted and offers to repair it. Pictures whose file is gone are only
// taken out of the index when the user ticks the box for it.
class IndexCheckDialog : public QDialog
{
    Q_OBJECT

public:
    explicit IndexCheckDialog(Library& library, QWidget* parent = nullptr);

    const IndexCheckReport& report() const { return m_report; }
    QPlainTextEdit* reportView() const { return m_text; }
    QPushButton* repairButton() const { return m_repair; }
    QCheckBox* pruneBox() const { return m_prune; }

    // Checks again and shows the report.
    void check();

Q_SIGNALS:
    // A repair changed the index; the views should read it again.
    void indexChanged();

public Q_SLOTS:
    void repair();

private:
    void run(CheckMode mode);
    void showReport();

    Library& m_library;
    IndexCheckReport m_report;
    QLabel* m_summary = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QCheckBox* m_prune = nullptr;
    QPushButton* m_repair = nullptr;
};

} // namespace veldra
