/*
 * Reads the text of a business card photo on a worker thread and offers the lines as a vCard.
 * recognize asks for a photo and hands it to recognizeFile, which shows the picture, puts a
 * waiting line in the list, and starts the recogniser's readCard through QtConcurrent under
 * m_watcher; finished then fills the list and m_cardLines and emits recognized. The recogniser is
 * built once, on first use, and shared by every reading, so a running reading is cancelled and
 * waited for before the next one, and the destructor waits as well. saveVCardAs and saveVCard turn
 * m_cardLines into a vCard file and do nothing while it is empty.
 */
#include "businesscardpage.h"

#include "recognition/card/bcr.h"
#include "recognition/card/templatestore.h"
#include "recognition/card/vcard.h"
#include "recognitionpageframe.h"
#include "widgetbar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QSaveFile>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace veldra {

BusinessCardPage::BusinessCardPage(QWidget* parent)
    : QFrame(parent)
    , d(std::make_unique<RecognitionPageFrame>())
    , m_model(new QStringListModel(this))
    , m_watcher(new QFutureWatcher<std::vector<std::string>>(this))
{
    setObjectName(QStringLiteral("BusinessCardPage"));
    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("m_view"));
    m_view->setModel(m_model);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lines can be selected, several at once, but not edited.
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);

    d->setup(this, m_view, "m_businessRecognizeBar", "m_businessResultBar",
        QStringLiteral(":/images/ocr.png"));
    d->loadForm->setObjectName(QStringLiteral("m_businessWidget"));
    d->loadFormLayout->setObjectName(QStringLiteral("m_businessWidgetLayout"));
    d->sourceLabel->setObjectName(QStringLiteral("m_businessLabel"));
    m_businessBtn = d->addButton(this, "m_businessBtn", false);
    m_vcardBtn = d->addButton(this, "m_vcardBtn", false);
    // Stays disabled until a reading yields at least one line.
    m_vcardBtn->setEnabled(false);
    // Comes after both buttons exist, since it sets their text.
    retranslate();

    connect(m_watcher, &QFutureWatcher<std::vector<std::string>>::finished, this,
        &BusinessCardPage::finished);
    connect(m_businessBtn, &QToolButton::clicked, this, &BusinessCardPage::recognize);
    connect(m_vcardBtn, &QToolButton::clicked, this, &BusinessCardPage::saveVCardAs);
}

BusinessCardPage::~BusinessCardPage()
{
    // The reading uses the recogniser; it must end before the recogniser goes.
    m_watcher->waitForFinished();
}

WidgetBar* BusinessCardPage::recognizeBar() const
{
    return d->recognizeBar;
}

WidgetBar* BusinessCardPage::resultBar() const
{
    return d->resultBar;
}

QLabel* BusinessCardPage::photoLabel() const
{
    return d->sourceLabel;
}

bool BusinessCardPage::isWorking() const
{
    return m_watcher->isRunning();
}

QStringList BusinessCardPage::resultLines() const
{
    return m_model->stringList();
}

void BusinessCardPage::recognize()
{
    // The recogniser loads the installed templates once, on first use; recognizeFile repeats the
    // check for calls that come straight to it.
    if (!m_recognizer)
        m_recognizer = std::make_unique<BCR>(TemplateStore::installedFiles());
    const QString file = choosePhoto(
        this, QStringLiteral("RecognizeBusinessCardPath"), QStringLiteral("Businesscards"));
    // An empty name means the dialog was cancelled, and the page stays as it was.
    if (!file.isEmpty())
        recognizeFile(file);
}

void BusinessCardPage::recognizeFile(const QString& fileName)
{
    if (!m_recognizer)
        m_recognizer = std::make_unique<BCR>(TemplateStore::installedFiles());
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    d->showPhoto(reader.read());
    m_model->setStringList({ tr("Please wait. OCR is working...") });
    // The old lines are dropped at once so a vCard cannot be saved from the previous card while
    // the new one is read.
    m_cardLines.clear();
    m_vcardBtn->setEnabled(false);

    // One recogniser never runs two readings at once.
    if (m_watcher->isRunning()) {
        m_watcher->cancel();
        m_watcher->waitForFinished();
    }
    BCR* recognizer = m_recognizer.get();
    // The path goes to the recogniser in the file system's 8-bit encoding; the lambda holds its
    // own copy of it and the bare recogniser pointer.
    const std::string path = QFile::encodeName(fileName).toStdString();
    m_watcher->setFuture(
        QtConcurrent::run([recognizer, path] { return recognizer->readCard(path); }));
}

void BusinessCardPage::finished()
{
    // A cancelled reading that left no result returns here, so the list is not touched and
    // result() is never asked for.
    if (m_watcher->isCanceled() && !m_watcher->future().isResultReadyAt(0))
        return;
    QStringList lines;
    const std::vector<std::string> result = m_watcher->result();
    for (const std::string& line : result)
        lines << QString::fromLatin1(line.c_str(), qsizetype(line.size()));
    // Only the recognised lines are kept for the vCard; the failure message set below goes to the
    // list alone.
    m_cardLines = lines;
    m_vcardBtn->setEnabled(!lines.isEmpty());
    if (lines.isEmpty())
        lines
            = QStringList { tr("Trouble with file format."), tr("Can't read the card. Sorry. :(") };
    m_model->setStringList(lines);
    Q_EMIT recognized();
}

bool BusinessCardPage::saveVCard(const QString& fileName) const
{
    // Nothing is written without recognised lines.
    if (m_cardLines.isEmpty())
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(toVCard(contactFromLines(m_cardLines)).toUtf8());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    return file.commit();
}

void BusinessCardPage::saveVCardAs()
{
    if (m_cardLines.isEmpty())
        return;
    const QString fileName
        = QFileDialog::getSaveFileName(this, tr("Save as vCard"), QString(), tr("vCard (*.vcf)"));
    if (fileName.isEmpty())
        return;
    if (!saveVCard(fileName))
        m_model->setStringList(m_cardLines + QStringList { tr("Can't write the vCard.") });
}

bool BusinessCardPage::eventFilter(QObject* watched, QEvent* event)
{
    // A resize of any watched widget rescales its button picture; the event is still passed on.
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        stretchButtonPicture(static_cast<QWidget*>(watched));
    return QFrame::eventFilter(watched, event);
}

void BusinessCardPage::changeEvent(QEvent* event)
{
    // A language change sets every visible text again in the new language.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

void BusinessCardPage::retranslate()
{
    // The window title is a fixed name that is not translated.
    setWindowTitle(QStringLiteral("BusinessCardPage"));
    m_businessBtn->setText(tr("Load photo"));
    m_vcardBtn->setText(tr("Save as vCard..."));
    d->recognizeBar->setText(tr("Business Card OCR"));
    d->resultBar->setText(tr("OCR Result"));
}

} // namespace veldra
