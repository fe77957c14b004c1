#include "featureindex.h"

#include "features/colorbins.h"
#include "store/indexdatabase.h"

#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <emmintrin.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <optional>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <map>
#include <memory>

namespace veldra {

namespace {

// Weights are read as one string of characters (weight + 1) per picture;
// below 127 each is one byte on both engines, and the sum read beside it
// shows any value that was missing, fractional or out of range.
constexpr int maximumWeight = 126;
constexpr int maximumDistance = maximumWeight * weightStride;

// How many changes a server may still commit below the highest one seen.
constexpr qint64 serverChangeWindow = 256;
// The log keeps this many changes for other processes to catch up with.
constexpr qint64 keptChanges = 100000;

std::atomic<DistanceKernel> forcedKernel { DistanceKernel::Automatic };

// A missing value arrives typed by its column on some drivers.
bool isInteger(const QVariant& value)
{
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant& value)
{
    return isInteger(value) || value.typeId() == QMetaType::Double;
}

QString rowStatement(bool server, const QString& where)
{
    // SQLite takes at most 127 arguments in a function call: two halves.
    QStringList halves[2];
    QStringList sum;
    for (int key : colorBinKeys()) {
        const QString column = QStringLiteral("colors.") + colorColumnName(key);
        halves[sum.size() < weightStride / 2 ? 0 : 1] << column + QStringLiteral(" + 1");
        sum << column;
    }
    const QString first = QStringLiteral("char( %1 )").arg(halves[0].join(QStringLiteral(", ")));
    const QString second = QStringLiteral("char( %1 )").arg(halves[1].join(QStringLiteral(", ")));
    const QString chars = server ? QStringLiteral("concat( %1, %2 )").arg(first, second)
                                 : QStringLiteral("%1 || %2").arg(first, second);
    return QStringLiteral("select images.id, images.timg, images.bytes, images.rgn, "
                          "images.temperature, colors.id, %1, %2 from images left join "
                          "colors on images.id = colors.id %3 order by images.bytes desc, "
                          "images.id")
        .arg(chars, sum.join(QStringLiteral(" + ")), where);
}

// A 64-bit hash of the file's contents, four independent lanes for speed.
std::uint64_t hashBytes(const void* data, std::size_t size, std::uint64_t seed)
{
    constexpr std::uint64_t k1 = 0x9e3779b97f4a7c15ULL;
    constexpr std::uint64_t k2 = 0xc2b2ae3d27d4eb4fULL;
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t lanes[4] = { seed ^ k1, seed ^ k2, seed + size, ~seed };
    const auto mix = [](std::uint64_t h, std::uint64_t v) {
        h ^= v * k2;
        h = (h << 31) | (h >> 33);
        return h * k1;
    };
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32)
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t v;
            std::memcpy(&v, p + i + 8 * lane, 8);
            lanes[lane] = mix(lanes[lane], v);
        }
    // Up to 31 bytes remain: whole words into the lanes, the last few bytes
    // into the tail word.
    for (int lane = 0; i + 8 <= size; i += 8, ++lane) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        lanes[lane] = mix(lanes[lane], v);
    }
    std::uint64_t tail = 0;
    if (i < size)
        std::memcpy(&tail, p + i, size - i);
    std::uint64_t h = mix(lanes[0], tail) ^ mix(lanes[1], size);
    h = mix(h, lanes[2]) ^ mix(lanes[3], h);
    return h ^ (h >> 29);
}

// The checksum of an array of the file: a Fletcher-style pair of running
// sums in 32-bit lanes, so that checking the arrays costs about as much as
// reading them, mixed down by hashBytes. It finds the damage a disk or a
// partial write does (changed, lost or shifted bytes), not deliberate forgery.
// Fed in pieces of whole 64-byte blocks, it lets a search check the bytes it
// scans anyway while they are in the cache, instead of in a pass of its own.
class ArrayChecksum
{
public:
    static constexpr std::size_t block = 64;

    ArrayChecksum()
    {
        for (__m128i& sum : m_sums)
            sum = _mm_setzero_si128();
    }

    // Adds the whole blocks of size bytes at data; returns the bytes taken.
    std::size_t add(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + block <= size; i += block)
            for (int lane = 0; lane < 4; ++lane) {
                const __m128i v
                    = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * lane));
                m_sums[lane] = _mm_add_epi32(m_sums[lane], v);
                m_sums[4 + lane] = _mm_add_epi32(m_sums[4 + lane], m_sums[lane]);
            }
        return i;
    }

    // The checksum of an array of total bytes whose last total % 64 bytes
    // are at tail.
    std::uint64_t finish(const void* tail, std::size_t total, std::uint64_t seed) const
    {
        alignas(16) std::uint32_t lanes[32];
        for (int lane = 0; lane < 8; ++lane)
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4 * lane), m_sums[lane]);
        return hashBytes(tail, total % block, hashBytes(lanes, sizeof lanes, seed ^ total));
    }

private:
    __m128i m_sums[8];
};

std::uint64_t arrayChecksum(const void* data, std::size_t size, std::uint64_t seed)
{
    ArrayChecksum checksum;
    const std::size_t whole = checksum.add(data, size);
    return checksum.finish(static_cast<const unsigned char*>(data) + whole, size, seed);
}

// Rows of weights scanned at a time when their checksum is computed in the
// same pass: a whole number of checksum blocks, small enough to stay in the
// first-level cache between the two.
constexpr std::size_t scanRows = 64;
static_assert(scanRows * weightStride % ArrayChecksum::block == 0);

// The file: this header, then the arrays in the order of the columns, each
// starting on a 64-byte boundary.
struct FileArray
{
    std::uint64_t offset;
    std::uint64_t bytes;
    std::uint64_t checksum;
};

constexpr int columnCount = 8;

struct FileHeader
{
    char magic[8];
    std::uint64_t byteOrder;
    std::uint32_t version;
    std::uint32_t stride;
    std::uint64_t count;
    std::int64_t lastChange;
    char token[48];
    FileArray arrays[columnCount];
    std::uint64_t checksum; // of everything above
};

constexpr char fileMagic[8] = { 'L', 'M', 'X', 'F', 'E', 'A', 'T', 0 };
constexpr std::uint64_t fileByteOrder = 0x0102030405060708ULL;
constexpr std::uint32_t fileVersion = 2;
constexpr std::uint64_t fileAlignment = 64;

std::uint64_t aligned(std::uint64_t offset)
{
    return (offset + fileAlignment - 1) / fileAlignment * fileAlignment;
}

std::uint64_t headerChecksum(const FileHeader& header)
{
    return hashBytes(&header, offsetof(FileHeader, checksum), fileVersion);
}

// What a file's metadata says of its contents.
struct FileState
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // nanoseconds
    std::int64_t changed = 0; // nanoseconds, of the inode: no program sets it back

    bool operator==(const FileState&) const = default;
};

std::int64_t nanoseconds(const timespec& time)
{
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::optional<FileState> fileState(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileState { std::uint64_t(status.st_dev), std::uint64_t(status.st_ino),
        std::uint64_t(status.st_size), nanoseconds(status.st_mtim), nanoseconds(status.st_ctim) };
}

std::atomic<std::int64_t> settleTime { 2'000'000'000 };

// An SQLite database file whose metadata names its contents: nothing waits
// in its write-ahead log or rollback journal (a commit lands in one of them,
// a checkpoint or a rollback-mode commit rewrites the file), and it was last
// changed a while before now. File times are coarse (whole seconds on some
// file systems), so a write in the same tick as the one before could leave
// them as they were; once the file has settled, any later write gives it a
// later change time. Its header's change counters are kept as well.
struct DatabaseState
{
    FileState file;
    std::uint8_t counters[8] = {};

    bool operator==(const DatabaseState&) const = default;
};

std::optional<DatabaseState> settledDatabase(const QString& path)
{
    for (const char* journal : { "-wal", "-journal" }) {
        const std::optional<FileState> state = fileState(path + QLatin1String(journal));
        if (state && state->size != 0)
            return std::nullopt;
    }
    const std::optional<FileState> file = fileState(path);
    timespec now;
    if (!file || clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0
        || std::max(file->modified, file->changed) >= nanoseconds(now) - settleTime.load())
        return std::nullopt;
    QFile database(path);
    char header[100];
    if (!database.open(QIODevice::ReadOnly) || database.read(header, sizeof header) != sizeof header
        || std::memcmp(header, "SQLite format 3", 16) != 0)
        return std::nullopt;
    DatabaseState state { *file, {} };
    // The file change counter and the version-valid-for number.
    std::memcpy(state.counters, header + 24, 4);
    std::memcpy(state.counters + 4, header + 92, 4);
    return state;
}

// Written beside the feature file when it was found current with a settled
// database: while both files are as it says, a search may answer from the
// feature file without opening the database.
struct Stamp
{
    char magic[8];
    std::uint32_t version;
    std::uint32_t reserved;
    DatabaseState database;
    FileState features;
    std::int64_t lastChange;
    char token[48];
    std::uint64_t checksum; // of everything above
};

constexpr char stampMagic[8] = { 'L', 'M', 'X', 'S', 'T', 'A', 'M', 'P' };
constexpr std::uint32_t stampVersion = 1;

std::uint64_t stampChecksum(const Stamp& stamp)
{
    return hashBytes(&stamp, offsetof(Stamp, checksum), stampVersion);
}

QString stampPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".features-stamp");
}

QString featuresPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".features");
}

std::optional<Stamp> readStamp(const QString& databasePath)
{
    QFile file(stampPath(databasePath));
    Stamp stamp;
    if (!file.open(QIODevice::ReadOnly) || file.size() != qint64(sizeof stamp)
        || file.read(reinterpret_cast<char*>(&stamp), sizeof stamp) != qint64(sizeof stamp)
        || std::memcmp(stamp.magic, stampMagic, sizeof stampMagic) != 0
        || stamp.version != stampVersion || stamp.checksum != stampChecksum(stamp))
        return std::nullopt;
    stamp.token[sizeof stamp.token - 1] = 0;
    return stamp;
}

void writeStamp(const QString& databasePath, const DatabaseState& database, const QString& token,
    std::int64_t lastChange)
{
    const std::optional<FileState> features = fileState(featuresPath(databasePath));
    if (!features)
        return;
    Stamp stamp {};
    std::memcpy(stamp.magic, stampMagic, sizeof stampMagic);
    stamp.version = stampVersion;
    stamp.database = database;
    stamp.features = *features;
    stamp.lastChange = lastChange;
    const QByteArray text = token.toUtf8().left(sizeof stamp.token - 1);
    std::memcpy(stamp.token, text.constData(), std::size_t(text.size()));
    stamp.checksum = stampChecksum(stamp);
    const std::optional<Stamp> old = readStamp(databasePath);
    if (old && std::memcmp(&*old, &stamp, sizeof stamp) == 0)
        return;
    QSaveFile file(stampPath(databasePath));
    if (file.open(QIODevice::WriteOnly)
        && file.write(reinterpret_cast<const char*>(&stamp), sizeof stamp) == qint64(sizeof stamp))
        file.commit();
}

} // namespace

FeatureIndex::FeatureIndex() = default;
FeatureIndex::~FeatureIndex() = default;

void FeatureIndex::clear()
{
    m_ids.clear();
    m_bytes.clear();
    m_rgn.clear();
    m_temperature.clear();
    m_nameEnds.clear();
    m_hasColors.clear();
    m_weights.clear();
    m_names.clear();
    m_paths = {};
    m_recentChanges.clear();
    m_file.reset();
    m_unverified = 0;
    m_damaged = false;
    m_usable = false;
}

void FeatureIndex::shrink()
{
    m_ids.shrink_to_fit();
    m_bytes.shrink_to_fit();
    m_rgn.shrink_to_fit();
    m_temperature.shrink_to_fit();
    m_nameEnds.shrink_to_fit();
    m_hasColors.shrink_to_fit();
    m_weights.shrink_to_fit();
    m_names.shrink_to_fit();
}

std::size_t FeatureIndex::memoryBytes() const
{
    return m_ids.capacity() * sizeof(std::int32_t) + m_bytes.capacity() * sizeof(std::int64_t)
        + (m_rgn.capacity() + m_temperature.capacity()) * sizeof(double)
        + m_nameEnds.capacity() * sizeof(std::uint32_t) + m_hasColors.capacity()
        + m_weights.capacity() + m_names.capacity();
}

void FeatureIndex::append(const FeatureIndex& from, std::size_t row)
{
    m_ids.push_back(from.m_ids[row]);
    m_bytes.push_back(from.m_bytes[row]);
    m_rgn.push_back(from.m_rgn[row]);
    m_temperature.push_back(from.m_temperature[row]);
    m_hasColors.push_back(from.m_hasColors[row]);
    m_weights.append(from.m_weights.data() + row * weightStride, weightStride);
    const std::uint32_t start = row == 0 ? 0 : from.m_nameEnds[row - 1];
    m_names.append(from.m_names.data() + start, from.m_nameEnds[row] - start);
    m_nameEnds.push_back(std::uint32_t(m_names.size()));
}

// True when row otherRow of other comes before row of this in tie order.
bool FeatureIndex::before(const FeatureIndex& other, std::size_t otherRow, std::size_t row) const
{
    if (other.m_bytes[otherRow] != m_bytes[row])
        return other.m_bytes[otherRow] > m_bytes[row];
    return other.m_ids[otherRow] < m_ids[row];
}

std::pair<const char*, std::size_t> FeatureIndex::thumbnailName(std::uint32_t row) const
{
    const std::uint32_t start = row == 0 ? 0 : m_nameEnds[row - 1];
    return { m_names.data() + start, m_nameEnds[row] - start };
}

QByteArray FeatureIndex::thumbnail(std::uint32_t row) const
{
    const std::uint32_t start = row == 0 ? 0 : m_nameEnds[row - 1];
    return QByteArray(m_names.data() + start, qsizetype(m_nameEnds[row] - start));
}

bool FeatureIndex::readRows(QSqlDatabase& db, const QString& where, FeatureIndex* into) const
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(rowStatement(IndexDatabase::isServer(db), where)))
        return false;
    std::uint8_t weights[weightStride];
    while (query.next()) {
        const QVariant id = query.value(0);
        const QVariant timg = query.value(1);
        const QVariant bytes = query.value(2);
        const QVariant rgn = query.value(3);
        const QVariant temperature = query.value(4);
        if (!isInteger(id) || timg.isNull() || !isInteger(bytes) || !isNumber(rgn)
            || !isNumber(temperature))
            return false;
        const qint64 idValue = id.toLongLong();
        if (idValue < 0 || idValue > std::numeric_limits<std::int32_t>::max())
            return false;
        // A second colour row gives the picture twice in the join.
        if (!into->m_ids.empty() && into->m_ids.back() == idValue)
            return false;
        const bool hasColors = !query.value(5).isNull();
        std::memset(weights, 0, sizeof weights);
        if (hasColors) {
            const QVariant chars = query.value(6);
            const QByteArray text = chars.typeId() == QMetaType::QByteArray
                ? chars.toByteArray()
                : chars.toString().toLatin1();
            const QVariant sum = query.value(7);
            if (text.size() != weightStride || !isNumber(sum))
                return false;
            qint64 total = 0;
            for (int i = 0; i < weightStride; ++i) {
                const int weight = int(static_cast<unsigned char>(text[i])) - 1;
                if (weight < 0 || weight > maximumWeight)
                    return false;
                weights[i] = std::uint8_t(weight);
                total += weight;
            }
            if (sum.toDouble() != double(total))
                return false;
        }
        into->m_ids.push_back(std::int32_t(idValue));
        into->m_bytes.push_back(bytes.toLongLong());
        into->m_rgn.push_back(rgn.toDouble());
        into->m_temperature.push_back(temperature.toDouble());
        into->m_hasColors.push_back(hasColors ? 1 : 0);
        into->m_weights.append(weights, weightStride);
        const QByteArray name = timg.toString().toUtf8();
        into->m_names.append(name.constData(), std::size_t(name.size()));
        into->m_nameEnds.push_back(std::uint32_t(into->m_names.size()));
    }
    return !query.lastError().isValid();
}

bool FeatureIndex::readIdentity(QSqlDatabase& db, QString* token, qint64* pruned) const
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select token, pruned from indexidentity")) || !query.next())
        return false;
    *token = query.value(0).toString();
    *pruned = query.value(1).toLongLong();
    return !token->isEmpty();
}

bool FeatureIndex::build(QSqlDatabase& db)
{
    clear();
    m_server = IndexDatabase::isServer(db);
    qint64 pruned = 0;
    if (!readIdentity(db, &m_token, &pruned))
        return false;
    // The log position first: a change that lands while the rows are read is
    // applied again by the next update, which does no harm.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select max( seq ) from indexchanges")) || !query.next())
        return false;
    m_lastChange = query.value(0).toLongLong();
    query.finish();
    if (!readRows(db, QString(), this)) {
        clear();
        return false;
    }
    shrink();
    m_usable = true;
    return true;
}

bool FeatureIndex::update(QSqlDatabase& db)
{
    if (!m_usable)
        return build(db);
    QString token;
    qint64 pruned = 0;
    if (!readIdentity(db, &token, &pruned))
        return build(db);
    if (token != m_token || pruned > m_lastChange)
        return build(db);

    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select seq, image from indexchanges where seq > ? order by seq"));
    const qint64 window = m_server ? serverChangeWindow : 0;
    query.bindValue(0, std::max<qint64>(0, m_lastChange - window));
    if (!query.exec())
        return build(db);
    std::vector<int> changed;
    qint64 last = m_lastChange;
    while (query.next()) {
        const qint64 seq = query.value(0).toLongLong();
        if (seq <= m_lastChange && m_recentChanges.count(seq))
            continue;
        changed.push_back(query.value(1).toInt());
        last = std::max(last, seq);
        if (m_server)
            m_recentChanges.insert(seq);
    }
    query.finish();
    if (m_server)
        m_recentChanges.erase(
            m_recentChanges.begin(), m_recentChanges.lower_bound(last - serverChangeWindow));
    if (changed.empty())
        return true;
    // Merging reads every array.
    if (!verify(AllColumns))
        return build(db);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    if (changed.size() > std::max<std::size_t>(2000, size() / 4)) {
        const bool built = build(db);
        return built;
    }

    // The changed pictures as they are now; pictures gone give no row.
    FeatureIndex fresh;
    constexpr std::size_t chunk = 500;
    for (std::size_t start = 0; start < changed.size(); start += chunk) {
        QStringList ids;
        for (std::size_t i = start; i < std::min(changed.size(), start + chunk); ++i)
            ids << QString::number(changed[i]);
        FeatureIndex part;
        if (!readRows(db,
                QStringLiteral("where images.id in ( %1 )").arg(ids.join(QLatin1Char(','))), &part))
            return build(db);
        for (std::size_t row = 0; row < part.size(); ++row)
            fresh.append(part, row);
    }
    // Chunks come each in tie order; the whole batch is sorted here.
    std::vector<std::uint32_t> order(fresh.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
        [&fresh](std::uint32_t a, std::uint32_t b) { return fresh.before(fresh, a, b); });

    FeatureIndex merged;
    merged.m_ids.reserve(size() + fresh.size());
    merged.m_bytes.reserve(size() + fresh.size());
    merged.m_rgn.reserve(size() + fresh.size());
    merged.m_temperature.reserve(size() + fresh.size());
    merged.m_hasColors.reserve(size() + fresh.size());
    merged.m_nameEnds.reserve(size() + fresh.size());
    merged.m_weights.reserve((size() + fresh.size()) * weightStride);
    merged.m_names.reserve(m_names.size() + fresh.m_names.size());
    std::size_t next = 0;
    for (std::size_t row = 0; row < size(); ++row) {
        while (next < order.size() && before(fresh, order[next], row))
            merged.append(fresh, order[next++]);
        if (!std::binary_search(changed.begin(), changed.end(), m_ids[row]))
            merged.append(*this, row);
    }
    while (next < order.size())
        merged.append(fresh, order[next++]);

    m_ids.swap(merged.m_ids);
    m_bytes.swap(merged.m_bytes);
    m_rgn.swap(merged.m_rgn);
    m_temperature.swap(merged.m_temperature);
    m_hasColors.swap(merged.m_hasColors);
    m_nameEnds.swap(merged.m_nameEnds);
    m_weights.swap(merged.m_weights);
    m_names.swap(merged.m_names);
    m_paths = {};
    m_file.reset();
    shrink();
    m_lastChange = last;

    // Keep the log short; processes that were further behind rebuild.
    if (m_lastChange - pruned > 2 * keptChanges) {
        QSqlQuery prune(db);
        prune.prepare(QStringLiteral("delete from indexchanges where seq <= ?"));
        prune.bindValue(0, m_lastChange - keptChanges);
        if (prune.exec()) {
            prune.prepare(QStringLiteral("update indexidentity set pruned = ?"));
            prune.bindValue(0, m_lastChange - keptChanges);
            prune.exec();
        }
    }
    return true;
}

const void* FeatureIndex::columnData(int column) const
{
    switch (column) {
    case 0:
        return m_ids.data();
    case 1:
        return m_bytes.data();
    case 2:
        return m_rgn.data();
    case 3:
        return m_temperature.data();
    case 4:
        return m_nameEnds.data();
    case 5:
        return m_hasColors.data();
    case 6:
        return m_weights.data();
    default:
        return m_names.data();
    }
}

std::size_t FeatureIndex::columnBytes(int column) const
{
    switch (column) {
    case 0:
        return m_ids.size() * sizeof(std::int32_t);
    case 1:
        return m_bytes.size() * sizeof(std::int64_t);
    case 2:
        return m_rgn.size() * sizeof(double);
    case 3:
        return m_temperature.size() * sizeof(double);
    case 4:
        return m_nameEnds.size() * sizeof(std::uint32_t);
    case 5:
        return m_hasColors.size();
    case 6:
        return m_weights.size();
    default:
        return m_names.size();
    }
}

std::uint64_t FeatureIndex::columnChecksum(int column) const
{
    return arrayChecksum(columnData(column), columnBytes(column), std::uint64_t(column) + size());
}

bool FeatureIndex::save(const QString& path)
{
    if (!m_usable || path.isEmpty() || !verify(AllColumns))
        return false;
    FileHeader header {};
    std::memcpy(header.magic, fileMagic, sizeof fileMagic);
    header.byteOrder = fileByteOrder;
    header.version = fileVersion;
    header.stride = weightStride;
    header.count = size();
    header.lastChange = m_lastChange;
    const QByteArray token = m_token.toUtf8().left(sizeof header.token - 1);
    std::memcpy(header.token, token.constData(), std::size_t(token.size()));
    std::uint64_t offset = aligned(sizeof header);
    for (int column = 0; column < columnCount; ++column) {
        header.arrays[column] = { offset, columnBytes(column), columnChecksum(column) };
        offset = aligned(offset + columnBytes(column));
    }
    header.checksum = headerChecksum(header);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    bool written
        = file.write(reinterpret_cast<const char*>(&header), sizeof header) == sizeof header;
    static const char padding[fileAlignment] = {};
    for (int column = 0; written && column < columnCount; ++column) {
        const qint64 gap = qint64(header.arrays[column].offset) - file.pos();
        const qint64 bytes = qint64(columnBytes(column));
        written = gap >= 0 && gap < qint64(fileAlignment) && file.write(padding, gap) == gap
            && file.write(static_cast<const char*>(columnData(column)), bytes) == bytes;
    }
    return written && file.commit();
}

bool FeatureIndex::load(const QString& path, const QString& token)
{
    clear();
    auto file = std::make_unique<QFile>(path);
    if (token.isEmpty() || !file->open(QIODevice::ReadOnly))
        return false;
    const std::uint64_t fileSize = std::uint64_t(file->size());
    FileHeader header;
    if (fileSize < sizeof header
        || file->read(reinterpret_cast<char*>(&header), sizeof header) != sizeof header)
        return false;
    if (std::memcmp(header.magic, fileMagic, sizeof fileMagic) != 0
        || header.byteOrder != fileByteOrder || header.version != fileVersion
        || header.stride != weightStride || header.checksum != headerChecksum(header))
        return false;
    header.token[sizeof header.token - 1] = 0;
    if (QString::fromUtf8(header.token) != token)
        return false;
    // Every array where the header puts it, of the size its count gives, the
    // last one ending the file: a truncated or extended file is refused
    // before anything is read from it.
    const std::uint64_t n = header.count;
    const std::uint64_t rowBytes[columnCount] = { sizeof(std::int32_t), sizeof(std::int64_t),
        sizeof(double), sizeof(double), sizeof(std::uint32_t), 1, weightStride, 0 };
    if (n > fileSize)
        return false;
    std::uint64_t offset = aligned(sizeof header);
    for (int column = 0; column < columnCount; ++column) {
        const FileArray& array = header.arrays[column];
        if (array.offset != offset || offset > fileSize || array.bytes > fileSize - offset
            || (rowBytes[column] > 0 && array.bytes != n * rowBytes[column]))
            return false;
        offset = aligned(offset + array.bytes);
    }
    const FileArray& last = header.arrays[columnCount - 1];
    if (last.offset + last.bytes != fileSize)
        return false;
    uchar* mapped = fileSize > 0 ? file->map(0, qint64(fileSize)) : nullptr;
    if (!mapped)
        return false;
    const auto at = [&](int column) { return mapped + header.arrays[column].offset; };
    m_ids.view(reinterpret_cast<const std::int32_t*>(at(0)), n);
    m_bytes.view(reinterpret_cast<const std::int64_t*>(at(1)), n);
    m_rgn.view(reinterpret_cast<const double*>(at(2)), n);
    m_temperature.view(reinterpret_cast<const double*>(at(3)), n);
    m_nameEnds.view(reinterpret_cast<const std::uint32_t*>(at(4)), n);
    m_hasColors.view(reinterpret_cast<const std::uint8_t*>(at(5)), n);
    m_weights.view(reinterpret_cast<const std::uint8_t*>(at(6)), n * weightStride);
    m_names.view(reinterpret_cast<const char*>(at(7)), last.bytes);
    for (int column = 0; column < columnCount; ++column)
        m_checksums[column] = header.arrays[column].checksum;
    m_file = std::move(file);
    m_unverified = AllColumns;
    m_token = token;
    m_lastChange = header.lastChange;
    m_usable = true;
    return true;
}

bool FeatureIndex::verify(unsigned columns)
{
    if (!m_usable)
        return false;
    // The name ends are read to find the names: checked with them.
    if (columns & NameColumn)
        columns |= NameEndColumn;
    const unsigned pending = m_unverified & columns;
    for (int column = 0; column < columnCount; ++column)
        if ((pending & (1u << column)) && columnChecksum(column) != m_checksums[column]) {
            clear();
            return false;
        }
    if (pending & NameEndColumn) {
        for (std::size_t i = 1; i < m_nameEnds.size(); ++i)
            if (m_nameEnds[i] < m_nameEnds[i - 1]) {
                clear();
                return false;
            }
        if (m_nameEnds.size() > 0 && m_nameEnds.back() != m_names.size()) {
            clear();
            return false;
        }
    }
    m_unverified &= ~pending;
    return true;
}

bool FeatureIndex::scanWeights(const std::function<void(std::size_t, std::size_t)>& scan) const
{
    if (!(m_unverified & WeightColumn)) {
        scan(0, size());
        return true;
    }
    ArrayChecksum checksum;
    const std::uint8_t* weights = m_weights.data();
    for (std::size_t first = 0; first < size(); first += scanRows) {
        const std::size_t count = std::min(scanRows, size() - first);
        checksum.add(weights + first * weightStride, count * weightStride);
        scan(first, count);
    }
    const std::size_t bytes = m_weights.size();
    const std::size_t column = std::countr_zero(unsigned(WeightColumn));
    if (checksum.finish(weights + bytes / ArrayChecksum::block * ArrayChecksum::block, bytes,
            std::uint64_t(column) + size())
        != m_checksums[column]) {
        m_damaged = true;
        return false;
    }
    m_unverified &= ~unsigned(WeightColumn);
    return true;
}

std::vector<std::uint32_t> FeatureIndex::similar(
    int sampleId, DistanceKernel kernel, std::size_t limit, int minDistance, int maxDistance) const
{
    const std::uint32_t low = std::uint32_t(std::clamp(minDistance, 0, maximumDistance + 1));
    const std::uint32_t high = maxDistance < 0
        ? std::uint32_t(maximumDistance)
        : std::uint32_t(std::min(maxDistance, maximumDistance));
    const auto found = std::find(m_ids.begin(), m_ids.end(), sampleId);
    if (found == m_ids.end() || !m_hasColors[std::size_t(found - m_ids.begin())])
        return {};
    const std::size_t sampleRow = std::size_t(found - m_ids.begin());
    std::vector<std::uint32_t> distances(size());
    const std::uint8_t* sample = m_weights.data() + sampleRow * weightStride;
    if (!scanWeights([&](std::size_t first, std::size_t count) {
            l1Distances(m_weights.data() + first * weightStride, count, sample,
                distances.data() + first, kernel);
        }))
        return {};

    // Counting sort by distance: rows of one distance stay in tie order.
    std::vector<std::uint32_t> starts(maximumDistance + 2, 0);
    const auto inBand = [&](std::size_t row) {
        return m_hasColors[row] && row != sampleRow && distances[row] >= low
            && distances[row] <= high;
    };
    for (std::size_t row = 0; row < size(); ++row)
        if (inBand(row))
            ++starts[distances[row] + 1];
    for (std::size_t d = 1; d < starts.size(); ++d)
        starts[d] += starts[d - 1];
    std::vector<std::uint32_t> ranked(std::min<std::size_t>(starts.back(), limit));
    for (std::size_t row = 0; row < size(); ++row)
        if (inBand(row)) {
            const std::uint32_t place = starts[distances[row]]++;
            if (place < ranked.size())
                ranked[place] = std::uint32_t(row);
        }
    return ranked;
}

namespace {

// Rows by ascending key, rows of equal keys in the order given, cut to the
// first limit: a byte-wise radix sort, several times faster than a
// comparison sort on the hundred thousands of rows a search ranks.
std::vector<std::uint32_t> rowsByKey(
    std::vector<std::pair<std::uint64_t, std::uint32_t>>& keyed, std::size_t limit)
{
    constexpr int bits = 11;
    constexpr int digits = (64 + bits - 1) / bits;
    constexpr std::uint64_t mask = (1u << bits) - 1;
    std::vector<std::array<std::uint32_t, 1u << bits>> counts(digits);
    for (auto& count : counts)
        count.fill(0);
    for (const auto& [key, row] : keyed)
        for (int digit = 0; digit < digits; ++digit)
            ++counts[std::size_t(digit)][(key >> (bits * digit)) & mask];
    std::vector<std::pair<std::uint64_t, std::uint32_t>> other(keyed.size());
    for (int digit = 0; digit < digits; ++digit) {
        auto& count = counts[std::size_t(digit)];
        // A digit all keys share moves nothing.
        if (std::find(count.begin(), count.end(), std::uint32_t(keyed.size())) != count.end())
            continue;
        std::uint32_t start = 0;
        for (std::uint32_t& c : count)
            start += std::exchange(c, start);
        for (const auto& entry : keyed)
            other[count[(entry.first >> (bits * digit)) & mask]++] = entry;
        keyed.swap(other);
    }
    std::vector<std::uint32_t> ranked(std::min(limit, keyed.size()));
    for (std::size_t i = 0; i < ranked.size(); ++i)
        ranked[i] = keyed[i].second;
    return ranked;
}

// A key that orders as the double does; both zeros alike, as SQL has them.
std::uint64_t orderedKey(double value)
{
    if (value == 0)
        value = 0;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
}

} // namespace

std::vector<std::uint32_t> FeatureIndex::color(
    const QMap<int, int>& binCounts, std::size_t limit) const
{
    std::vector<std::pair<int, qint64>> bins;
    const QVector<int>& keys = colorBinKeys();
    for (auto it = binCounts.cbegin(); it != binCounts.cend(); ++it) {
        const qsizetype column = keys.indexOf(it.key());
        if (column >= 0)
            bins.emplace_back(int(column), it.value());
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> scored;
    if (!scanWeights([&](std::size_t first, std::size_t rows) {
            for (std::size_t row = first; row < first + rows; ++row) {
                if (!m_hasColors[row])
                    continue;
                const std::uint8_t* weights = m_weights.data() + row * weightStride;
                qint64 score = 0;
                for (const auto& [column, count] : bins)
                    score += qint64(weights[column]) * count;
                if (score > 0)
                    scored.emplace_back(~std::uint64_t(score), std::uint32_t(row));
            }
        }))
        return {};
    return rowsByKey(scored, limit);
}

std::vector<std::uint32_t> FeatureIndex::mood(
    int temperature, int noise, int balance, std::size_t limit) const
{
    // The statement's arithmetic, term by term, in doubles.
    const double n = noise;
    const double b = balance;
    const double t = temperature;
    const double tb = 100 - balance;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> scored(size());
    for (std::size_t row = 0; row < size(); ++row) {
        const double noiseTerm = std::abs(m_rgn[row] - n) * b;
        const double temperatureTerm = std::abs(m_temperature[row] - t) * tb;
        scored[row] = { orderedKey(noiseTerm + temperatureTerm), std::uint32_t(row) };
    }
    return rowsByKey(scored, limit);
}

std::vector<std::vector<int>> FeatureIndex::nearGroups(
    int maxDistance, const std::function<bool(int)>& keep, DistanceKernel kernel) const
{
    // Two rows within maxDistance have weight sums within maxDistance too, so
    // with rows sorted by sum each is compared only with a short run after it.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bySum;
    for (std::size_t row = 0; row < size(); ++row) {
        if (!m_hasColors[row] || !keep(m_ids[row]))
            continue;
        const std::uint8_t* weights = m_weights.data() + row * weightStride;
        std::uint32_t sum = 0;
        for (int i = 0; i < weightStride; ++i)
            sum += weights[i];
        bySum.emplace_back(sum, std::uint32_t(row));
    }
    std::sort(bySum.begin(), bySum.end());
    const std::size_t n = bySum.size();
    std::vector<std::uint8_t> sorted(n * weightStride);
    for (std::size_t i = 0; i < n; ++i)
        std::memcpy(sorted.data() + i * weightStride,
            m_weights.data() + std::size_t(bySum[i].second) * weightStride, weightStride);

    std::vector<std::uint32_t> parent(n);
    for (std::uint32_t i = 0; i < n; ++i)
        parent[i] = i;
    const auto root = [&parent](std::uint32_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    std::vector<std::uint32_t> distances;
    const std::uint32_t limit = std::uint32_t(std::max(0, maxDistance));
    std::size_t end = 0;
    for (std::size_t i = 0; i < n; ++i) {
        end = std::max(end, i + 1);
        while (end < n && bySum[end].first - bySum[i].first <= limit)
            ++end;
        const std::size_t count = end - i - 1;
        if (count == 0)
            continue;
        distances.resize(count);
        l1Distances(sorted.data() + (i + 1) * weightStride, count, sorted.data() + i * weightStride,
            distances.data(), kernel);
        for (std::size_t k = 0; k < count; ++k)
            if (distances[k] <= limit)
                parent[root(std::uint32_t(i + 1 + k))] = root(std::uint32_t(i));
    }

    std::map<std::uint32_t, std::vector<int>> components;
    for (std::uint32_t i = 0; i < n; ++i)
        components[root(i)].push_back(m_ids[bySum[i].second]);
    std::vector<std::vector<int>> groups;
    for (auto& [top, ids] : components)
        if (ids.size() > 1) {
            std::sort(ids.begin(), ids.end());
            groups.push_back(std::move(ids));
        }
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
    });
    return groups;
}

QString FeatureIndex::path(std::uint32_t row, const QString& prefix) const
{
    const qsizetype prefixSize = prefix.size();
    const auto [name, length] = thumbnailName(row);
    // Thumbnail names are ASCII, widened sixteen at a time; anything else
    // is decoded properly.
    QString path(prefixSize + qsizetype(length), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(path.data());
    std::memcpy(out, prefix.constData(), std::size_t(prefixSize) * sizeof(char16_t));
    out += prefixSize;
    const auto* in = reinterpret_cast<const unsigned char*>(name);
    std::size_t i = 0;
    int high = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        high |= _mm_movemask_epi8(bytes);
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    for (; i < length; ++i) {
        high |= in[i] & 0x80;
        out[i] = in[i];
    }
    if (high)
        path = prefix + QString::fromUtf8(name, qsizetype(length));
    return path;
}

SearchResult FeatureIndex::paths(
    const std::vector<std::uint32_t>& rows, const QString& prefix) const
{
    // Paths are made once per row and handed out implicitly shared: a result
    // of a hundred thousand rows then costs reference counts, not strings.
    if (m_pathPrefix != prefix || m_paths.size() != size()) {
        m_paths.clear();
        m_paths.resize(size());
        m_pathPrefix = prefix;
    }
    SearchResult result;
    result.reserve(qsizetype(rows.size()));
    for (std::uint32_t row : rows) {
        QString& path = m_paths[row];
        if (path.isNull())
            path = this->path(row, prefix);
        result.append(path);
    }
    return result;
}

namespace {

// The feature index of one database, owned by that database's IndexDatabase
// so that every search of that index (and no other) shares it.
struct FeatureIndexCache : IndexCache
{
    QMutex mutex;
    std::unique_ptr<FeatureIndex> index;
    int generation = -1;
    qint64 savedChange = -1;
    QString savedToken;
};

FeatureIndexCache& cacheOf(const IndexDatabase& database)
{
    return *static_cast<FeatureIndexCache*>(
        database.cache([] { return std::make_unique<FeatureIndexCache>(); }));
}

// Changes replayed from the log at each start of a process before the file
// is worth writing again.
constexpr qint64 changesBeforeSaving = 1000;

void saveLocked(const IndexDatabase& database, FeatureIndexCache& s, bool always)
{
    FeatureIndex& index = *s.index;
    if (!index.usable())
        return;
    const bool stale = s.savedToken != index.token() || s.savedChange < 0
        || index.lastChange() - s.savedChange > (always ? 0 : changesBeforeSaving);
    if (stale && index.save(database.sidecarPath(QStringLiteral(".features")))) {
        s.savedChange = index.lastChange();
        s.savedToken = index.token();
    }
}

} // namespace

bool FeatureIndex::withCurrent(const IndexDatabase& database, unsigned columns,
    const std::function<void(const FeatureIndex&)>& f)
{
    FeatureIndexCache& s = cacheOf(database);
    QMutexLocker locker(&s.mutex);
    QSqlDatabase db = database.connection();
    if (!db.isOpen())
        return false;
    // Taken before the reads below: a write after it shows in the file.
    const QString databasePath
        = IndexDatabase::isServer(db) ? QString() : database.sidecarPath(QString());
    const std::optional<DatabaseState> settled
        = databasePath.isEmpty() ? std::nullopt : settledDatabase(databasePath);
    const int generation = database.generation();
    if (!s.index || s.generation != generation) {
        s.index = std::make_unique<FeatureIndex>();
        s.generation = generation;
        s.savedChange = -1;
        s.savedToken.clear();
        const QString path = database.sidecarPath(QStringLiteral(".features"));
        QString token;
        qint64 pruned = 0;
        if (!path.isEmpty() && s.index->readIdentity(db, &token, &pruned)
            && s.index->load(path, token)) {
            s.index->m_server = IndexDatabase::isServer(db);
            s.savedChange = s.index->lastChange();
            s.savedToken = token;
        }
    }
    if (!s.index->update(db))
        return false;
    // A file whose arrays do not match their checksums is rebuilt.
    const unsigned checkedFirst
        = columns & WeightsCheckedInScan ? columns & ~unsigned(WeightColumn) : columns;
    if (!s.index->verify(checkedFirst & AllColumns)) {
        if (!s.index->build(db))
            return false;
        s.savedChange = -1;
    }
    // A file behind a settled database is written at once, so that the
    // searches after this one may answer from it alone.
    saveLocked(database, s, settled.has_value());
    f(*s.index);
    // Damaged weights were found while f searched: it answered nothing, and
    // answers again from the rebuilt index.
    if (s.index->damaged()) {
        if (!s.index->build(db))
            return false;
        s.savedChange = -1;
        saveLocked(database, s, false);
        f(*s.index);
    }
    if (settled && s.savedToken == s.index->token() && s.savedChange == s.index->lastChange())
        writeStamp(databasePath, *settled, s.savedToken, s.savedChange);
    return true;
}

bool FeatureIndex::withSettledFile(const QString& databaseFile, unsigned columns,
    const std::function<void(const FeatureIndex&)>& f)
{
    if (databaseFile.isEmpty())
        return false;
    const std::optional<Stamp> stamp = readStamp(databaseFile);
    if (!stamp)
        return false;
    const std::optional<DatabaseState> settled = settledDatabase(databaseFile);
    if (!settled || !(*settled == stamp->database)
        || fileState(featuresPath(databaseFile)) != stamp->features)
        return false;
    FeatureIndex index;
    if (!index.load(featuresPath(databaseFile), QString::fromUtf8(stamp->token))
        || index.lastChange() != stamp->lastChange)
        return false;
    const unsigned checkedFirst
        = columns & WeightsCheckedInScan ? columns & ~unsigned(WeightColumn) : columns;
    if (!index.verify(checkedFirst & AllColumns))
        return false;
    f(index);
    return !index.damaged();
}

void FeatureIndex::setSettleTime(std::chrono::nanoseconds time)
{
    settleTime = time.count();
}

void FeatureIndex::saveCurrent(const IndexDatabase& database)
{
    FeatureIndexCache& s = cacheOf(database);
    QMutexLocker locker(&s.mutex);
    if (s.index && s.generation == database.generation())
        saveLocked(database, s, true);
}

void FeatureIndex::setKernel(DistanceKernel kernel)
{
    forcedKernel = kernel;
}

DistanceKernel FeatureIndex::kernel()
{
    return forcedKernel;
}

} // namespace veldra
