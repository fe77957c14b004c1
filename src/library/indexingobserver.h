#pragma once

#include <QStringList>

namespace veldra {

// Told how a library's indexing goes; both the window's controller and the
// command-line tool listen through it. Every call arrives on the thread that
// created the library, from its event loop.
class IndexingObserver
{
public:
    virtual ~IndexingObserver() = default;

    // A batch began; batches queued behind a running one start when it ends.
    virtual void indexingStarted(const QStringList& files) { Q_UNUSED(files) }
    // The range and the number of files done so far of the running batch.
    virtual void progressRange(int minimum, int maximum)
    {
        Q_UNUSED(minimum)
        Q_UNUSED(maximum)
    }
    virtual void progress(int done) { Q_UNUSED(done) }
    // One file of the running batch came to result (an IndexResult); position
    // is its place in the batch.
    virtual void fileIndexed(int position, int result)
    {
        Q_UNUSED(position)
        Q_UNUSED(result)
    }
    // The running batch ended, completed or cancelled.
    virtual void indexingFinished() { }
};

} // namespace veldra
