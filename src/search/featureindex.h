#pragma once

#include "featurekernels.h"
#include "searchresult.h"

#include <QByteArray>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace veldra {

class IndexDatabase;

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
    // Reads the whole index from the database. False when it is not usable.
    bool build(QSqlDatabase& db);
    // Applies the database's changes since the last build or update (see
    // IndexDatabase::changeLogStatements), rebuilding when that is cheaper or
    // the log no longer reaches back. False when the index is not usable.
    bool update(QSqlDatabase& db);
    bool usable() const { return m_usable; }

    // The compact file of this index: versioned, with a checksum over all of
    // it and the token of its database. load() refuses (and leaves the index
    // empty and unusable) a file that is short, of another version or
    // database, or whose checksum does not match.
    bool save(const QString& path) const;
    bool load(const QString& path, const QString& token);

    std::size_t size() const { return m_ids.size(); }
    std::size_t memoryBytes() const;
    QString token() const { return m_token; }
    qint64 lastChange() const { return m_lastChange; }

    // Rankings as row numbers, best first, as the statements rank them.
    // Every other picture with colour weights by L1 distance to the sample's;
    // empty when the sample has no row with weights.
    std::vector<std::uint32_t> similar(int sampleId, DistanceKernel kernel) const;
    std::vector<std::uint32_t> color(const QMap<int, int>& binCounts) const;
    std::vector<std::uint32_t> mood(int temperature, int noise, int balance) const;

    // Image ids of the pictures with colour weights that lie within
    // maxDistance of another of the group (grouped transitively), among those
    // keep accepts; groups of two or more, largest first.
    std::vector<std::vector<int>> nearGroups(
        int maxDistance, const std::function<bool(int)>& keep, DistanceKernel kernel) const;

    int id(std::uint32_t row) const { return m_ids[row]; }
    QByteArray thumbnail(std::uint32_t row) const;
    // prefix + thumbnail name for each row.
    SearchResult paths(const std::vector<std::uint32_t>& rows, const QString& prefix) const;

    // Runs f on the feature index of the database, brought up to date first
    // (from the feature file beside the database when this process has none
    // yet). False, without running f, when the index is not usable.
    static bool withCurrent(
        const IndexDatabase& database, const std::function<void(const FeatureIndex&)>& f);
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
    bool before(const FeatureIndex& other, std::size_t otherRow, std::size_t row) const;
    std::uint64_t checksum() const;

    std::vector<std::int32_t> m_ids;
    std::vector<std::int64_t> m_bytes;
    std::vector<double> m_rgn;
    std::vector<double> m_temperature;
    std::vector<std::uint32_t> m_nameEnds; // end of each row's name in m_names
    std::vector<std::uint8_t> m_hasColors;
    std::vector<std::uint8_t> m_weights; // weightStride bytes a row
    QByteArray m_names;

    QString m_token;
    qint64 m_lastChange = 0;
    bool m_server = false;
    bool m_usable = false;
    // Changes applied lately; a server hands out change numbers before their
    // transactions commit, so the recent ones are read again.
    std::set<qint64> m_recentChanges;
};

} // namespace veldra
