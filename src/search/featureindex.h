#pragma once

#include "featurekernels.h"
#include "searchresult.h"

#include <QByteArray>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QFile;

namespace veldra {

class IndexDatabase;

// An array of the feature index: its own, or a view into the mapped feature
// file that is copied out the first time it changes.
template <typename T> class FeatureColumn
{
public:
    const T* data() const { return m_view ? m_view : m_own.data(); }
    std::size_t size() const { return m_view ? m_viewSize : m_own.size(); }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    const T& back() const { return data()[size() - 1]; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    // Heap bytes only: a mapped file is shared with the page cache.
    std::size_t capacity() const { return m_view ? 0 : m_own.capacity(); }

    void view(const T* data, std::size_t size)
    {
        m_own = {};
        m_view = data;
        m_viewSize = size;
    }
    bool isView() const { return m_view != nullptr; }
    void push_back(const T& value) { own().push_back(value); }
    void append(const T* first, std::size_t count)
    {
        std::vector<T>& o = own();
        o.insert(o.end(), first, first + count);
    }
    void reserve(std::size_t n) { own().reserve(n); }
    void clear()
    {
        m_own.clear();
        m_view = nullptr;
        m_viewSize = 0;
    }
    void shrink_to_fit()
    {
        if (!m_view)
            m_own.shrink_to_fit();
    }
    void swap(FeatureColumn& other)
    {
        m_own.swap(other.m_own);
        std::swap(m_view, other.m_view);
        std::swap(m_viewSize, other.m_viewSize);
    }

private:
    std::vector<T>& own()
    {
        if (m_view) {
            m_own.assign(m_view, m_view + m_viewSize);
            m_view = nullptr;
            m_viewSize = 0;
        }
        return m_own;
    }

    std::vector<T> m_own;
    const T* m_view = nullptr;
    std::size_t m_viewSize = 0;
};

// The values the three searches read, for every indexed picture, held in
// memory: the 216 colour weights as bytes in rows for the distance kernels,
// size, noise, temperature and thumbnail name. Rows are kept in the order the
// search statements break ties in (larger files first, then lower image id),
// so every ranking is a stable sort by score alone.
//
// An index whose values the statements would treat differently (a missing
// value, a weight outside 0 .. 126 or not whole, two colour rows for one
// picture) is not usable; the statements then answer instead.
class FeatureIndex
{
public:
    // The arrays a caller reads; a search names those it needs so that only
    // they are checked in a freshly loaded file.
    enum Column : unsigned {
        IdColumn = 1,
        BytesColumn = 2,
        NoiseColumn = 4,
        TemperatureColumn = 8,
        NameEndColumn = 16,
        HasColorsColumn = 32,
        WeightColumn = 64,
        NameColumn = 128,
        AllColumns = 255,
        // Not an array: the search checks the weights of a freshly loaded
        // file itself, in the pass that reads them (similar and color do).
        WeightsCheckedInScan = 256,
    };
    static constexpr unsigned similarColumns = IdColumn | HasColorsColumn | WeightColumn
        | WeightsCheckedInScan | NameEndColumn | NameColumn;
    static constexpr unsigned colorColumns
        = HasColorsColumn | WeightColumn | WeightsCheckedInScan | NameEndColumn | NameColumn;
    static constexpr unsigned moodColumns
        = NoiseColumn | TemperatureColumn | NameEndColumn | NameColumn;
    static constexpr unsigned groupColumns = IdColumn | HasColorsColumn | WeightColumn;

    FeatureIndex();
    ~FeatureIndex();
    FeatureIndex(const FeatureIndex&) = delete;
    FeatureIndex& operator=(const FeatureIndex&) = delete;

    // Reads the whole index from the database. False when it is not usable.
    bool build(QSqlDatabase& db);
    // Applies the database's changes since the last build or update (see
    // IndexDatabase::changeLogStatements), rebuilding when that is cheaper or
    // the log no longer reaches back. False when the index is not usable.
    bool update(QSqlDatabase& db);
    bool usable() const { return m_usable; }

    // The compact file of this index: versioned, naming its database, with a
    // checksum over its header and one over each array. load() maps the file
    // and refuses (leaving the index empty and unusable) one that is not
    // exactly as long as its header says, of another version or database, or
    // whose header checksum does not match. The arrays are checked only when
    // first used: verify() checks those named (once each) and on a mismatch
    // empties the index and makes it unusable.
    bool save(const QString& path);
    bool load(const QString& path, const QString& token);
    bool verify(unsigned columns);

    std::size_t size() const { return m_ids.size(); }
    std::size_t memoryBytes() const;
    QString token() const { return m_token; }
    qint64 lastChange() const { return m_lastChange; }

    // Rankings as row numbers, best first, as the statements rank them.
    // similar() and color() check the weights of a freshly loaded file as
    // they scan them: on a mismatch they answer nothing and damaged() is set.
    // Every other picture with colour weights by L1 distance to the sample's;
    // empty when the sample has no row with weights.
    // Only the first limit rows of each ranking are returned.
    static constexpr std::size_t noLimit = ~std::size_t(0);
    // Rows at a distance outside minDistance .. maxDistance are left out.
    std::vector<std::uint32_t> similar(int sampleId, DistanceKernel kernel,
        std::size_t limit = noLimit, int minDistance = 0, int maxDistance = -1) const;
    std::vector<std::uint32_t> color(
        const QMap<int, int>& binCounts, std::size_t limit = noLimit) const;
    std::vector<std::uint32_t> mood(
        int temperature, int noise, int balance, std::size_t limit = noLimit) const;

    // Image ids of the pictures with colour weights that lie within
    // maxDistance of another of the group (grouped transitively), among those
    // keep accepts; groups of two or more, largest first.
    std::vector<std::vector<int>> nearGroups(
        int maxDistance, const std::function<bool(int)>& keep, DistanceKernel kernel) const;

    bool damaged() const { return m_damaged; }

    int id(std::uint32_t row) const { return m_ids[row]; }
    QByteArray thumbnail(std::uint32_t row) const;
    // The thumbnail name of a row as UTF-8, pointing into the index.
    std::pair<const char*, std::size_t> thumbnailName(std::uint32_t row) const;
    // prefix + thumbnail name for each row. The paths are kept for the next
    // call, so like any change of the index this needs the caller to hold
    // the index alone (withCurrent does).
    SearchResult paths(const std::vector<std::uint32_t>& rows, const QString& prefix) const;

    // Runs f on the feature index of the database, brought up to date first
    // (from the feature file beside the database when this process has none
    // yet). False, without running f, when the index is not usable.
    // Only the arrays named by columns may be read by f.
    static bool withCurrent(const IndexDatabase& database, unsigned columns,
        const std::function<void(const FeatureIndex&)>& f);
    // Runs f on the feature file beside an SQLite database file without
    // opening the database, when a stamp written by withCurrent vouches that
    // the file is current: the database file has not changed since (its
    // metadata and header as they were, nothing in its journals) and neither
    // has the feature file. False, without f having answered, otherwise; the
    // caller then asks withCurrent. f must answer nothing when the index
    // turns out damaged() (the searches do).
    static bool withSettledFile(const QString& databaseFile, unsigned columns,
        const std::function<void(const FeatureIndex&)>& f);
    // How long a database file must have been left alone before its
    // metadata is taken to name its contents; at least the coarsest file
    // time (two seconds) unless a test on a fine-grained file system says
    // otherwise.
    static void setSettleTime(std::chrono::nanoseconds time);
    // Writes the database's feature file when its index changed since then.
    static void saveCurrent(const IndexDatabase& database);
    // The kernel the searches use; Automatic unless a test forces one.
    static void setKernel(DistanceKernel kernel);
    static DistanceKernel kernel();

private:
    struct Batch;
    bool readRows(QSqlDatabase& db, const QString& where, FeatureIndex* into) const;
    bool readIdentity(QSqlDatabase& db, QString* token, qint64* pruned) const;
    void clear();
    // Gives back what growing the arrays reserved.
    void shrink();
    void append(const FeatureIndex& from, std::size_t row);
    QString path(std::uint32_t row, const QString& prefix) const;
    bool before(const FeatureIndex& other, std::size_t otherRow, std::size_t row) const;
    std::uint64_t columnChecksum(int column) const;
    // Runs scan over the rows in pieces (first row, count), checking the
    // weights' checksum on the way when they are not checked yet. False,
    // with the index marked damaged, when they do not match.
    bool scanWeights(const std::function<void(std::size_t, std::size_t)>& scan) const;
    const void* columnData(int column) const;
    std::size_t columnBytes(int column) const;

    FeatureColumn<std::int32_t> m_ids;
    FeatureColumn<std::int64_t> m_bytes;
    FeatureColumn<double> m_rgn;
    FeatureColumn<double> m_temperature;
    FeatureColumn<std::uint32_t> m_nameEnds; // end of each row's name in m_names
    FeatureColumn<std::uint8_t> m_hasColors;
    FeatureColumn<std::uint8_t> m_weights; // weightStride bytes a row
    FeatureColumn<char> m_names;
    // The paths handed out so far, a null string for a row not yet asked
    // for; they share their text with the results that hold them.
    mutable std::vector<QString> m_paths;
    mutable QString m_pathPrefix;

    // The mapped feature file the views point into, and the checksums of the
    // arrays not yet checked against it.
    std::unique_ptr<QFile> m_file;
    // Searches run under the lock of withCurrent, and check as they go.
    mutable unsigned m_unverified = 0;
    mutable bool m_damaged = false;
    std::uint64_t m_checksums[8] = {};

    QString m_token;
    qint64 m_lastChange = 0;
    bool m_server = false;
    bool m_usable = false;
    // Changes applied lately; a server hands out change numbers before their
    // transactions commit, so the recent ones are read again.
    std::set<qint64> m_recentChanges;
};

} // namespace veldra
