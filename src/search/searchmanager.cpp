/*
 * Runs each search request on the thread pool through QtConcurrent and tracks it with one
 * long-lived watcher, whose finished signal leads to searchFinished and on to the signal matching
 * m_searchKind. When a search is still running, watch() hands it to a watcher of its own in
 * m_replaced, so its end is counted but its result never reaches the kind signals. emitIdleIfDone
 * emits idle() once the latest search has been reported and m_replaced is empty.
 */
#include "searchmanager.h"

#include "imagesearch.h"

#include <QDir>
#include <QFutureWatcher>
#include <QUrl>
#include <QtConcurrent>

namespace veldra {

SearchManager::SearchManager(const IndexDatabase& index, QObject* parent)
    : QObject(parent)
    , m_index(index)
    , m_watcher(new QFutureWatcher<SearchResult>(this))
{
    connect(
        m_watcher, &QFutureWatcher<SearchResult>::finished, this, &SearchManager::searchFinished);
}

SearchManager::~SearchManager()
{
    // Cancel comes before the wait so a search that heeds it ends sooner; the wait is needed
    // because the task reads m_index through a pointer.
    if (m_watcher->isRunning()) {
        m_watcher->cancel();
        m_watcher->waitForFinished();
    }
    // Replaced searches read the index too, so they are waited for as well.
    for (QFutureWatcher<SearchResult>* replaced : std::as_const(m_replaced))
        replaced->waitForFinished();
}

void SearchManager::setScope(const SearchScope& scope)
{
    m_scope = scope;
}

void SearchManager::watch(SearchKind kind, const QFuture<SearchResult>& future)
{
    if (m_watcher->isRunning()) {
        m_watcher->cancel();
        // Its result is dropped, but the task goes on until it ends.
        auto* replaced = new QFutureWatcher<SearchResult>(this);
        m_replaced << replaced;
        connect(replaced, &QFutureWatcher<SearchResult>::finished, this, [this, replaced] {
            m_replaced.removeOne(replaced);
            replaced->deleteLater();
            emitIdleIfDone();
        });
        // The replaced watcher takes over the old future before m_watcher is pointed at the new
        // one.
        replaced->setFuture(m_watcher->future());
    }
    // Set before setFuture, so searchFinished reports under the kind of the future it watched.
    m_searchKind = kind;
    m_watcher->setFuture(future);
}

void SearchManager::searchSimilar(const QString& fileName)
{
    // A path becomes a file URL, which keeps "%", "#" and "?" in file names.
    const QUrl sample
        = QDir::isAbsolutePath(fileName) ? QUrl::fromLocalFile(fileName) : QUrl(fileName);
    // The task gets a pointer and a copy of the scope, so a later setScope does not change a
    // running search.
    const IndexDatabase* index = &m_index;
    const SearchScope scope = m_scope;
    watch(SimilarSearch, QtConcurrent::run([index, sample, scope] {
        return similaritySearch(*index, sample, scope);
    }));
}

void SearchManager::searchColor(const QVector<QColor>& colors)
{
    const IndexDatabase* index = &m_index;
    // Only the folder is passed on; the band of distances applies to the similarity search alone.
    const SearchScope scope { m_scope.folder };
    watch(ColorSearch,
        QtConcurrent::run([index, colors, scope] { return colorSearch(*index, colors, scope); }));
}

void SearchManager::searchMood(int temperature, int noise, int balance)
{
    const IndexDatabase* index = &m_index;
    const SearchScope scope { m_scope.folder };
    watch(MoodSearch, QtConcurrent::run([index, temperature, noise, balance, scope] {
        return moodSearch(*index, temperature, noise, balance, scope);
    }));
}

void SearchManager::searchFinished()
{
    const QFuture<SearchResult> future = m_watcher->future();
    // A cancelled future holds no result, so an empty result is reported instead.
    const SearchResult result = future.resultCount() > 0 ? future.result() : SearchResult();
    switch (m_searchKind) {
    case SimilarSearch:
        Q_EMIT similarFinished(result);
        break;
    case ColorSearch:
        Q_EMIT colorFinished(result);
        break;
    case MoodSearch:
        Q_EMIT moodFinished(result);
        break;
    default:
        break;
    }
    // Reset before the idle check, which needs NoSearch.
    m_searchKind = NoSearch;
    emitIdleIfDone();
}

void SearchManager::emitIdleIfDone()
{
    if (m_replaced.isEmpty() && m_searchKind == NoSearch)
        Q_EMIT idle();
}

} // namespace veldra
