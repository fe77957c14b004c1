/*
 * Runs the index check through checkIndex and shows what it found. The constructor builds the
 * widgets and checks once, so a report is there before the dialog is shown. Repair runs the check
 * again in a repairing mode and then emits indexChanged. Both paths go through run, which stores
 * the report in m_report. showReport then turns that report into the list, the summary line and
 * the state of the Repair button.
 */
#include "indexcheckdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace veldra {

namespace {

// Gives the text in front of each report line. A kind outside the switch gives an empty text.
QString kindText(IndexProblem kind)
{
    switch (kind) {
    case IndexProblem::Integrity:
        return IndexCheckDialog::tr("Database damaged");
    case IndexProblem::MissingColors:
        return IndexCheckDialog::tr("Colour values missing");
    case IndexProblem::MissingThumbnail:
        return IndexCheckDialog::tr("Thumbnail missing");
    case IndexProblem::MissingSource:
        return IndexCheckDialog::tr("Picture gone");
    case IndexProblem::OrphanThumbnail:
        return IndexCheckDialog::tr("Thumbnail of no picture");
    case IndexProblem::SequenceGap:
        return IndexCheckDialog::tr("Folder order broken");
    }
    return QString();
}

} // namespace

IndexCheckDialog::IndexCheckDialog(Library& library, QWidget* parent)
    : QDialog(parent)
    , m_library(library)
{
    setWindowTitle(tr("Check index"));
    resize(620, 380);
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_text, 1);
    m_prune = new QCheckBox(tr("Also remove pictures whose file is gone from the index"), this);
    layout->addWidget(m_prune);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_repair = buttons->addButton(tr("Repair"), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_repair, &QPushButton::clicked, this, &IndexCheckDialog::repair);
    // The check runs while the dialog is being built, so its report is ready before the dialog
    // opens.
    check();
}

void IndexCheckDialog::check()
{
    run(CheckMode::Report);
}

void IndexCheckDialog::repair()
{
    // The box is read only when Repair is pressed. Pictures whose file is gone are pruned only if
    // it is ticked at that moment.
    run(m_prune->isChecked() ? CheckMode::RepairAndPrune : CheckMode::Repair);
    // Emitted after every repair run, whether or not the report changed anything or the check
    // failed.
    Q_EMIT indexChanged();
}

void IndexCheckDialog::run(CheckMode mode)
{
    // checkIndex runs on the calling thread and returns the whole report, so the wait cursor is
    // all the user sees meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_report = checkIndex(m_library, mode);
    QApplication::restoreOverrideCursor();
    showReport();
}

void IndexCheckDialog::showReport()
{
    QStringList lines;
    for (const IndexFinding& finding : std::as_const(m_report.findings))
        lines << tr("%1: %2 (%3)").arg(kindText(finding.kind), finding.subject, finding.detail);
    m_text->setPlainText(lines.join(QLatin1Char('\n')));
    const int found = int(m_report.findings.size());
    // When left equals found, nothing was repaired and only the count is shown. Otherwise, with 5
    // found and 2 left, the line reads "5 problems found, 3 repaired, 2 left."
    const int left = m_report.remaining();
    if (!m_report.error.isEmpty())
        m_summary->setText(tr("The index could not be checked: %1").arg(m_report.error));
    else if (found == 0)
        m_summary->setText(tr("The index is sound."));
    else if (left == found)
        m_summary->setText(found == 1 ? tr("1 problem found.")
                                      : tr("%1 problems found.").arg(QString::number(found)));
    else
        m_summary->setText(
            tr("%1 found, %2 repaired, %3 left.")
                .arg(found == 1 ? tr("1 problem") : tr("%1 problems").arg(QString::number(found)),
                    QString::number(found - left), QString::number(left)));
    // Repair stays off after a failed check and when nothing is left to repair.
    m_repair->setEnabled(m_report.error.isEmpty() && left > 0);
}

} // namespace veldra
