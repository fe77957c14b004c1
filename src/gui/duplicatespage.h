#pragma once

#include "search/duplicates.h"
#include "searchpage.h"

#include <functional>

class QPushButton;
class QRadioButton;
class QSpinBox;

template <typename T> class QFutureWatcher;

namespace veldra {

// Finds the copies in the index: byte-identical files, or pictures whose
// colours lie within a distance of each other. Each group is one row of
// thumbnails under a heading that says whether its pictures are exact copies.
class DuplicatesPage : public SearchPage
{
    Q_OBJECT

public:
    // Runs on a worker thread: exact copies, or similar pictures within
    // maxDistance.
    using Finder = std::function<QList<DuplicateGroup>(bool exact, int maxDistance)>;

    // Without a finder the application's index is searched.
    explicit DuplicatesPage(QWidget* parent = nullptr, Finder finder = {});
    ~DuplicatesPage() override;

    QRadioButton* exactButton() const { return m_exact; }
    QRadioButton* similarButton() const { return m_similar; }
    QSpinBox* distanceBox() const { return m_distance; }
    QPushButton* findButton() const { return m_find; }

    // The headings of the groups shown, in order.
    static QString heading(int number, const DuplicateGroup& group);

public Q_SLOTS:
    void find();

private:
    void finished();

    Finder m_finder;
    QRadioButton* m_exact = nullptr;
    QRadioButton* m_similar = nullptr;
    QSpinBox* m_distance = nullptr;
    QPushButton* m_find = nullptr;
    QFutureWatcher<QList<DuplicateGroup>>* m_watcher = nullptr;
};

} // namespace veldra
