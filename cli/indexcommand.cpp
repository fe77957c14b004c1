/*
 * Runs the "index" command. It gathers image files from the given paths, hands them to the
 * Library's indexer, and waits in a local event loop until indexing finishes. For the length of
 * the run, a Tally is installed as the library's observer: it counts each file's result, records
 * failures with their reasons, and drives a Progress display on standard error. A signal handler
 * turns Ctrl+C into a byte on a socket pair, and a QSocketNotifier in the event loop picks it up
 * and asks the library to cancel. At the end a summary line is printed, and the exit code reflects
 * any failures or an interruption.
 */
#include "commandline.h"
#include "commands.h"

#include "indexing/indexer.h"
#include "library/imagefiles.h"
#include "library/indexingobserver.h"
#include "library/library.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace veldra::cli {

namespace {

// The two ends of the socket pair: the signal handler writes to [1] and the notifier in the event
// loop reads [0]. Both stay -1 until socketpair succeeds.
int interruptPipe[2] = { -1, -1 };

// Only write() and signal() are called here, and both may be called from a signal handler; the
// real work happens in the notifier's slot on the main thread.
void onInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(interruptPipe[1], &byte, 1);
    // A second Ctrl+C ends the process at once.
    std::signal(SIGINT, SIG_DFL);
}

// "mm:ss", or "h:mm:ss" from an hour on.
QString clock(qint64 seconds)
{
    // two pads a value to two digits with leading zeros, for example 7 becomes "07".
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Example: 3725 seconds gives "1:02:05", and 125 seconds gives "02:05".
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(two(seconds / 60 % 60), two(seconds % 60));
    return QStringLiteral("%1:%2").arg(two(seconds / 60), two(seconds % 60));
}

class Progress
{
public:
    explicit Progress(int total)
        : m_total(total)
        , m_terminal(::isatty(STDERR_FILENO))
    {
        m_timer.start();
    }

    void update(int done)
    {
        // With a total of 0 the percent shows as 100, which avoids a division by zero.
        const int percent = m_total ? done * 100 / m_total : 100;
        // The rate over the whole run so far; the time left assumes it holds.
        const double seconds = m_timer.nsecsElapsed() / 1e9;
        const double rate = seconds > 0 ? done / seconds : 0;
        const QString speed = QStringLiteral("%1 pictures/s").arg(rate, 0, 'f', 1);
        // Example: 40 of 100 done in 20 s gives 2.0 pictures/s, and 60 / 2 + 0.5 truncates to 30
        // s, shown as "00:30 left". Before any picture is done the rate is 0, so "--:-- left" is
        // shown.
        const QString left = rate > 0
            ? QStringLiteral("%1 left").arg(clock(qint64((m_total - done) / rate + 0.5)))
            : QStringLiteral("--:-- left");
        // On a terminal, one line is rewritten in place after a carriage return, with a
        // 30-character bar; at 50% it holds 15 '#' and 15 '.'.
        if (m_terminal) {
            const int filled = percent * 30 / 100;
            err() << "\r[" << QString(filled, QLatin1Char('#'))
                  << QString(30 - filled, QLatin1Char('.')) << "] " << percent << "% " << done
                  << '/' << m_total << ", " << speed << ", " << left << "  " << Qt::flush;
        } else if (percent / 5 > m_lastStep) {
            // Without a terminal, a line is written only when the percent reaches a new multiple
            // of 5, so a log gets at most 20 progress lines.
            m_lastStep = percent / 5;
            err() << "indexing: " << percent << "% (" << done << '/' << m_total << "), " << speed
                  << ", " << left << Qt::endl;
        }
    }

    void finish()
    {
        // Ends the rewritten line so that later output starts on a line of its own.
        if (m_terminal)
            err() << Qt::endl;
    }

private:
    int m_total;
    bool m_terminal;
    int m_lastStep = 0;
    QElapsedTimer m_timer;
};

// Counts the results of the batch and names the files that failed.
class Tally : public IndexingObserver
{
public:
    Tally(const Library& library, const QStringList& files, QEventLoop& loop)
        : m_library(library)
        , m_files(files)
        , m_progress(int(files.size()))
        , m_loop(loop)
    { }

    void fileIndexed(int position, int result) override
    {
        // The result is clamped into 0..4, so an unexpected code counts in the first or last slot
        // instead of writing outside the array.
        ++counts[std::clamp(result, 0, 4)];
        if (result == Unreadable || result == StoreFailed) {
            // position indexes the file list that was handed to index(), so failed and reasons
            // stay paired entry for entry.
            failed << m_files.at(position);
            reasons << m_library.failureReason(position);
            // The database's refusals concern the whole index: always said.
            if (result == StoreFailed && storeFailures++ == 0)
                err() << "lumerax-cli: cannot store " << failed.last() << ": " << reasons.last()
                      << Qt::endl;
        }
        // m_done counts callbacks, not positions, so the progress stays correct whatever order the
        // files finish in.
        m_progress.update(++m_done);
    }

    void indexingFinished() override
    {
        m_progress.finish();
        // Quitting the loop lets runIndex continue past loop.exec().
        m_loop.quit();
    }

    // One counter per result code, indexed by the result values that runIndex reads back.
    int counts[5] = { 0, 0, 0, 0, 0 };
    QStringList failed;
    QStringList reasons; // one per failed file
    int storeFailures = 0;

private:
    const Library& m_library;
    // These are references: the library, the file list and the loop must outlive the Tally, and
    // runIndex keeps all of them in its own scope.
    const QStringList& m_files;
    Progress m_progress;
    QEventLoop& m_loop;
    int m_done = 0;
};

} // namespace

int runIndex(const QStringList& arguments)
{
    CommandLine command(QStringLiteral("index"),
        QStringLiteral("Adds pictures to the index: files, and directories with "
                       "everything below them in a readable image format. "
                       "Pictures already in the index are skipped. Ctrl+C stops "
                       "after the pictures being worked on."));
    command.parser.addPositionalArgument(
        QStringLiteral("PATH"), QStringLiteral("Files or directories."), QStringLiteral("PATH..."));
    command.parser.addOption(QCommandLineOption(QStringLiteral("verbose"),
        QStringLiteral("Name the files and folders that failed or were passed over, and why.")));
    command.parser.addOption(QCommandLineOption(QStringLiteral("jobs"),
        QStringLiteral("Index N pictures at once (default: the number of processor cores)."),
        QStringLiteral("N")));
    if (const auto exit = command.parse(arguments, 1, -1))
        return *exit;
    // The value must lie in 1..1024 and defaults to the number of cores; an unusable --jobs gives
    // no value, which ends the command with UsageError.
    const auto jobs
        = command.intOption(QStringLiteral("jobs"), 1, 1024, QThread::idealThreadCount());
    if (!jobs)
        return UsageError;
    std::unique_ptr<Library> library;
    if (const auto exit = openIndex(command.parser, library))
        return *exit;
    const bool verbose = command.parser.isSet(QStringLiteral("verbose"));

    const ImageFiles collected
        = collectImageFiles(command.parser.positionalArguments(), library->dataPath());
    const QStringList& files = collected.files;
    // Paths that could not be used at all are reported at once, whether or not --verbose is set.
    for (const PassedOver& path : collected.missing)
        err() << "lumerax-cli: cannot index " << path.path << ": " << path.reason << Qt::endl;

    QEventLoop loop;
    Tally tally(*library, files, loop);
    bool interrupted = false;
    // With nothing to index, no observer or signal handler is installed, and the summary shows
    // zero indexed plus the passed-over paths.
    if (!files.isEmpty()) {
        library->setIndexingJobs(*jobs);
        // If the socket pair cannot be made, no handler is installed and Ctrl+C keeps its default
        // effect of ending the process.
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, interruptPipe) == 0) {
            // The notifier is parented to the application object, so it outlives this function.
            auto* notifier = new QSocketNotifier(interruptPipe[0], QSocketNotifier::Read, qApp);
            QObject::connect(notifier, &QSocketNotifier::activated,
                [notifier, library = library.get(), &interrupted] {
                    // Disabled after the first byte, so further bytes repeat neither the message
                    // nor the cancel.
                    notifier->setEnabled(false);
                    interrupted = true;
                    err() << Qt::endl
                          << "lumerax-cli: interrupted, finishing the pictures in work" << Qt::endl;
                    library->cancelIndexing();
                });
            std::signal(SIGINT, onInterrupt);
        }

        // The previous observer is saved and put back after the loop, so the Tally observes this
        // batch only.
        IndexingObserver* controller = library->observer();
        library->setObserver(&tally);
        library->index(files);
        // Blocks until Tally::indexingFinished quits the loop, which also happens after a cancel.
        loop.exec();
        library->setObserver(controller);
        // Once indexing is over, Ctrl+C ends the process at once again.
        std::signal(SIGINT, SIG_DFL);
    }

    const int* counts = tally.counts;
    const QStringList& failed = tally.failed;
    // What was passed over inside the folders counts as failed too: the
    // user has to do something about it.
    const int failures = counts[Unreadable] + counts[StoreFailed]
        + int(collected.missing.size() + collected.skipped.size());
    if (verbose) {
        for (const PassedOver& path : collected.skipped)
            err() << "failed: " << path.path << ": " << path.reason << Qt::endl;
        for (qsizetype i = 0; i < failed.size(); ++i)
            err() << "failed: " << failed.at(i)
                  << (tally.reasons.at(i).isEmpty() ? QString() : ": " + tally.reasons.at(i))
                  << Qt::endl;
    }
    out() << counts[Indexed] << " indexed, " << counts[AlreadyIndexed] << " skipped, " << failures
          << " failed" << (interrupted ? " (interrupted)" : "") << Qt::endl;
    // An interrupted run exits with Failure even when every finished file succeeded.
    return failures > 0 || interrupted ? Failure : Success;
}

} // namespace veldra::cli
