/*
 * Runs duplicate searches off the GUI thread and shows the groups as rows of thumbnails. find
 * reads the radio buttons and the distance, disables the Find button and starts the finder through
 * QtConcurrent. The watcher's finished signal brings control back to finished, which builds one
 * row per group and enables the button again. The destructor waits for a running search so the
 * watcher is not destroyed while the search runs.
 */
#include "duplicatespage.h"

#include "browser/thumbnailmodel.h"
#include "library/library.h"
#include "shell/lumerax.h"
#include "widgetbar.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtConcurrent>

namespace veldra {

DuplicatesPage::DuplicatesPage(QWidget* parent, Finder finder)
    : SearchPage(parent)
    , m_finder(std::move(finder))
    , m_watcher(new QFutureWatcher<QList<DuplicateGroup>>(this))
{
    setObjectName(QStringLiteral("DuplicatesPage"));
    // The default finder reads the application's library on the worker thread.
    if (!m_finder)
        m_finder = [](bool exact, int maxDistance) {
            const Library& library = Lumerax::instance()->library();
            return exact ? library.exactDuplicates() : library.similarPictures(maxDistance);
        };

    auto* input = new QWidget(this);
    auto* layout = new QHBoxLayout(input);
    layout->setContentsMargins(6, 4, 6, 4);
    m_exact = new QRadioButton(tr("Exact copies"), input);
    m_exact->setObjectName(QStringLiteral("m_exactCopies"));
    m_exact->setChecked(true);
    m_similar = new QRadioButton(tr("Similar pictures within"), input);
    m_similar->setObjectName(QStringLiteral("m_similarPictures"));
    m_distance = new QSpinBox(input);
    m_distance->setObjectName(QStringLiteral("m_duplicateDistance"));
    // Re-encoded and half-size copies of a photograph lie within a few
    // hundred of each other.
    m_distance->setRange(0, 5000);
    m_distance->setValue(100);
    // Starts disabled because Exact copies is checked; the toggled connection keeps it in step
    // afterwards.
    m_distance->setEnabled(false);
    m_find = new QPushButton(tr("Find"), input);
    m_find->setObjectName(QStringLiteral("m_findDuplicates"));
    layout->addWidget(m_exact);
    layout->addWidget(m_similar);
    layout->addWidget(m_distance);
    layout->addStretch(1);
    layout->addWidget(m_find);
    connect(m_similar, &QRadioButton::toggled, m_distance, &QSpinBox::setEnabled);
    connect(m_find, &QPushButton::clicked, this, &DuplicatesPage::find);
    connect(m_watcher, &QFutureWatcher<QList<DuplicateGroup>>::finished, this,
        &DuplicatesPage::finished);

    setupFrame(input, "m_duplicatesSearchBar", "m_duplicatesResultBar", "m_duplicatesView");
    searchBar()->setText(tr("Duplicates"));
    resultBar()->setText(tr("Groups"));
}

DuplicatesPage::~DuplicatesPage()
{
    m_watcher->waitForFinished();
}

QString DuplicatesPage::heading(int number, const DuplicateGroup& group)
{
    // The number first keeps the groups in order, largest first.
    const QString kind = group.exact ? tr("exact copies") : tr("similar pictures");
    // Example: group 7 with 3 exact pictures gives "0007. exact copies (3)". Four-digit zero
    // padding makes the string order of the row keys match the number order up to 9999.
    return QStringLiteral("%1. %2 (%3)")
        .arg(number, 4, 10, QLatin1Char('0'))
        .arg(kind)
        .arg(group.pictures.size());
}

void DuplicatesPage::find()
{
    // One search at a time: the button comes back with the result.
    if (m_watcher->isRunning())
        return;
    m_find->setEnabled(false);
    const bool exact = m_exact->isChecked();
    const int maxDistance = m_distance->value();
    // Captured by value, so the worker thread runs its own copy of the function.
    const Finder finder = m_finder;
    m_watcher->setFuture(
        QtConcurrent::run([finder, exact, maxDistance] { return finder(exact, maxDistance); }));
}

void DuplicatesPage::finished()
{
    m_find->setEnabled(true);
    const QList<DuplicateGroup> groups
        = m_watcher->future().resultCount() > 0 ? m_watcher->result() : QList<DuplicateGroup>();
    QMap<QString, QVector<QString>> rows;
    for (qsizetype i = 0; i < groups.size(); ++i)
        rows.insert(heading(int(i) + 1, groups.at(i)), groups.at(i).pictures);
    model()->setThumbnails(rows);
    resultBar()->setText(
        groups.isEmpty() ? tr("No copies found") : tr("%n group(s)", nullptr, int(groups.size())));
    // Emitted after the model and the bar text are updated.
    Q_EMIT searchFinished();
}

} // namespace veldra
