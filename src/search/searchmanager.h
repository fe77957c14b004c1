#pragma once

#include "imagesearch.h"
#include "searchresult.h"

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QVector>

template <typename T> class QFutureWatcher;

namespace veldra {

class IndexDatabase;

// Runs one search at a time on the thread pool and hands back its result as
// the signal of its kind. A new request replaces the watched one: only the
// latest request's result is delivered. A replaced search may still be
// running; idle() tells when none is left.
class SearchManager : public QObject
{
    Q_OBJECT

public:
    // The index must outlive the manager.
    explicit SearchManager(const IndexDatabase& index, QObject* parent = nullptr);
    // Waits for every running search, replaced ones too: they read the index.
    ~SearchManager() override;

    // Limits the searches started from now on: all of them to the scope's
    // folder, the similarity search also to its band of distances.
    void setScope(const SearchScope& scope);
    SearchScope scope() const { return m_scope; }

Q_SIGNALS:
    void similarFinished(const QVector<QString>& result);
    void colorFinished(const QVector<QString>& result);
    void moodFinished(const QVector<QString>& result);
    // No search is running any more, neither the latest nor a replaced one.
    void idle();

public Q_SLOTS:
    void searchSimilar(const QString& fileName);
    void searchColor(const QVector<QColor>& colors);
    void searchMood(int temperature, int noise, int balance);

private Q_SLOTS:
    void searchFinished();

private:
    enum SearchKind { NoSearch = 0, SimilarSearch = 1, ColorSearch = 2, MoodSearch = 3 };
    void watch(SearchKind kind, const QFuture<SearchResult>& future);
    void emitIdleIfDone();

    const IndexDatabase& m_index;
    QFutureWatcher<SearchResult>* m_watcher = nullptr;
    // Watchers of replaced searches that have not ended yet.
    QList<QFutureWatcher<SearchResult>*> m_replaced;
    int m_searchKind = NoSearch;
    SearchScope m_scope;
};

} // namespace veldra
