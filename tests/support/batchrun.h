#pragma once

#include "library/indexingobserver.h"
#include "library/library.h"

#include <QEventLoop>
#include <QStringList>

namespace veldra::test {

// Settings of a library in dataPath that writes 64-pixel thumbnails.
inline LibrarySettings thumbnailSettings(const QString& dataPath)
{
    LibrarySettings settings;
    settings.dataPath = dataPath;
    settings.thumbnails = true;
    settings.thumbnailSize = 64;
    return settings;
}

// Records what a library reports per batch, and ends a wait at its end.
class BatchRun : public IndexingObserver
{
public:
    // Runs the library's batch with this observer, waits for its end and
    // gives the library its observer back; results and reasons are by
    // position in files.
    void run(Library& library, const QStringList& files)
    {
        m_library = &library;
        IndexingObserver* const previous = library.observer();
        library.setObserver(this);
        results = QList<int>(files.size(), -1);
        reasons = QStringList(files.size(), QString());
        QEventLoop wait;
        loop = &wait;
        library.index(files);
        if (library.isIndexing())
            wait.exec();
        loop = nullptr;
        library.setObserver(previous);
        m_library = nullptr;
    }

    void indexingStarted(const QStringList& files) override
    {
        events << QString("started %1").arg(files.size());
    }
    void progressRange(int minimum, int maximum) override
    {
        events << QString("range %1 %2").arg(minimum).arg(maximum);
    }
    void progress(int done) override { lastProgress = done; }
    void fileIndexed(int position, int result) override
    {
        if (position >= results.size()) {
            results.resize(position + 1, -1);
            reasons.resize(position + 1);
        }
        results[position] = result;
        if (m_library)
            reasons[position] = m_library->failureReason(position);
    }
    void indexingFinished() override
    {
        events << "finished";
        if (loop)
            loop->quit();
    }

    QList<int> results;
    QStringList reasons;
    QStringList events;
    int lastProgress = -1;
    QEventLoop* loop = nullptr;

private:
    Library* m_library = nullptr;
};

} // namespace veldra::test
