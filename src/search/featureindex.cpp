#include "featureindex.h"

#include "features/colorbins.h"
#include "store/indexdatabase.h"

#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <atomic>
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

// The file: this header, then the arrays in the order of the members.
struct FileHeader
{
    char magic[8];
    std::uint64_t byteOrder;
    std::uint32_t version;
    std::uint32_t stride;
    std::uint64_t count;
    std::int64_t lastChange;
    std::uint64_t namesBytes;
    char token[48];
    std::uint64_t checksum;
};

constexpr char fileMagic[8] = { 'L', 'M', 'X', 'F', 'E', 'A', 'T', 0 };
constexpr std::uint64_t fileByteOrder = 0x0102030405060708ULL;
constexpr std::uint32_t fileVersion = 1;

template <typename T> bool readArray(QFile& file, std::vector<T>& array, std::size_t count)
{
    array.resize(count);
    const qint64 size = qint64(count * sizeof(T));
    return file.read(reinterpret_cast<char*>(array.data()), size) == size;
}

template <typename T> bool writeArray(QSaveFile& file, const std::vector<T>& array)
{
    const qint64 size = qint64(array.size() * sizeof(T));
    return file.write(reinterpret_cast<const char*>(array.data()), size) == size;
}

} // namespace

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
    m_recentChanges.clear();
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
    m_names.squeeze();
}

std::size_t FeatureIndex::memoryBytes() const
{
    return m_ids.capacity() * sizeof(std::int32_t) + m_bytes.capacity() * sizeof(std::int64_t)
        + (m_rgn.capacity() + m_temperature.capacity()) * sizeof(double)
        + m_nameEnds.capacity() * sizeof(std::uint32_t) + m_hasColors.capacity()
        + m_weights.capacity() + std::size_t(m_names.capacity());
}

void FeatureIndex::append(const FeatureIndex& from, std::size_t row)
{
    m_ids.push_back(from.m_ids[row]);
    m_bytes.push_back(from.m_bytes[row]);
    m_rgn.push_back(from.m_rgn[row]);
    m_temperature.push_back(from.m_temperature[row]);
    m_hasColors.push_back(from.m_hasColors[row]);
    const std::uint8_t* weights = from.m_weights.data() + row * weightStride;
    m_weights.insert(m_weights.end(), weights, weights + weightStride);
    const std::uint32_t start = row == 0 ? 0 : from.m_nameEnds[row - 1];
    m_names.append(from.m_names.constData() + start, from.m_nameEnds[row] - start);
    m_nameEnds.push_back(std::uint32_t(m_names.size()));
}

// True when row otherRow of other comes before row of this in tie order.
bool FeatureIndex::before(const FeatureIndex& other, std::size_t otherRow, std::size_t row) const
{
    if (other.m_bytes[otherRow] != m_bytes[row])
        return other.m_bytes[otherRow] > m_bytes[row];
    return other.m_ids[otherRow] < m_ids[row];
}

QByteArray FeatureIndex::thumbnail(std::uint32_t row) const
{
    const std::uint32_t start = row == 0 ? 0 : m_nameEnds[row - 1];
    return m_names.mid(start, m_nameEnds[row] - start);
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
        into->m_weights.insert(into->m_weights.end(), weights, weights + weightStride);
        into->m_names.append(timg.toString().toUtf8());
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

std::uint64_t FeatureIndex::checksum() const
{
    std::uint64_t h = hashBytes(m_ids.data(), m_ids.size() * sizeof(std::int32_t), size());
    h = hashBytes(m_bytes.data(), m_bytes.size() * sizeof(std::int64_t), h);
    h = hashBytes(m_rgn.data(), m_rgn.size() * sizeof(double), h);
    h = hashBytes(m_temperature.data(), m_temperature.size() * sizeof(double), h);
    h = hashBytes(m_nameEnds.data(), m_nameEnds.size() * sizeof(std::uint32_t), h);
    h = hashBytes(m_hasColors.data(), m_hasColors.size(), h);
    h = hashBytes(m_weights.data(), m_weights.size(), h);
    return hashBytes(m_names.constData(), std::size_t(m_names.size()), h);
}

bool FeatureIndex::save(const QString& path) const
{
    if (!m_usable || path.isEmpty())
        return false;
    FileHeader header {};
    std::memcpy(header.magic, fileMagic, sizeof fileMagic);
    header.byteOrder = fileByteOrder;
    header.version = fileVersion;
    header.stride = weightStride;
    header.count = size();
    header.lastChange = m_lastChange;
    header.namesBytes = std::uint64_t(m_names.size());
    const QByteArray token = m_token.toUtf8().left(sizeof header.token - 1);
    std::memcpy(header.token, token.constData(), std::size_t(token.size()));
    header.checksum = checksum();

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written
        = file.write(reinterpret_cast<const char*>(&header), sizeof header) == sizeof header
        && writeArray(file, m_ids) && writeArray(file, m_bytes) && writeArray(file, m_rgn)
        && writeArray(file, m_temperature) && writeArray(file, m_nameEnds)
        && writeArray(file, m_hasColors) && writeArray(file, m_weights)
        && file.write(m_names) == m_names.size();
    return written && file.commit();
}

bool FeatureIndex::load(const QString& path, const QString& token)
{
    clear();
    QFile file(path);
    if (token.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    FileHeader header;
    if (file.read(reinterpret_cast<char*>(&header), sizeof header) != sizeof header)
        return false;
    header.token[sizeof header.token - 1] = 0;
    if (std::memcmp(header.magic, fileMagic, sizeof fileMagic) != 0
        || header.byteOrder != fileByteOrder || header.version != fileVersion
        || header.stride != weightStride || QString::fromUtf8(header.token) != token)
        return false;
    // The size must be exactly what the header announces before anything is
    // allocated from its counts.
    const std::uint64_t n = header.count;
    const std::uint64_t perRow = sizeof(std::int32_t) + sizeof(std::int64_t) + 2 * sizeof(double)
        + sizeof(std::uint32_t) + 1 + weightStride;
    if (n > std::uint64_t(file.size()) || header.namesBytes > std::uint64_t(file.size())
        || std::uint64_t(file.size()) != sizeof header + n * perRow + header.namesBytes)
        return false;
    const bool read = readArray(file, m_ids, n) && readArray(file, m_bytes, n)
        && readArray(file, m_rgn, n) && readArray(file, m_temperature, n)
        && readArray(file, m_nameEnds, n) && readArray(file, m_hasColors, n)
        && readArray(file, m_weights, n * weightStride);
    if (read)
        m_names = file.read(qint64(header.namesBytes));
    if (!read || std::uint64_t(m_names.size()) != header.namesBytes || checksum() != header.checksum
        || (n > 0 && m_nameEnds.back() != header.namesBytes)) {
        clear();
        return false;
    }
    for (std::size_t i = 1; i < n; ++i)
        if (m_nameEnds[i] < m_nameEnds[i - 1]) {
            clear();
            return false;
        }
    m_token = token;
    m_lastChange = header.lastChange;
    m_usable = true;
    return true;
}

std::vector<std::uint32_t> FeatureIndex::similar(int sampleId, DistanceKernel kernel) const
{
    const auto found = std::find(m_ids.begin(), m_ids.end(), sampleId);
    if (found == m_ids.end() || !m_hasColors[std::size_t(found - m_ids.begin())])
        return {};
    const std::size_t sampleRow = std::size_t(found - m_ids.begin());
    std::vector<std::uint32_t> distances(size());
    l1Distances(m_weights.data(), size(), m_weights.data() + sampleRow * weightStride,
        distances.data(), kernel);

    // Counting sort by distance: rows of one distance stay in tie order.
    std::vector<std::uint32_t> starts(maximumDistance + 2, 0);
    for (std::size_t row = 0; row < size(); ++row)
        if (m_hasColors[row] && row != sampleRow)
            ++starts[distances[row] + 1];
    for (std::size_t d = 1; d < starts.size(); ++d)
        starts[d] += starts[d - 1];
    std::vector<std::uint32_t> ranked(starts.back());
    for (std::size_t row = 0; row < size(); ++row)
        if (m_hasColors[row] && row != sampleRow)
            ranked[starts[distances[row]]++] = std::uint32_t(row);
    return ranked;
}

std::vector<std::uint32_t> FeatureIndex::color(const QMap<int, int>& binCounts) const
{
    std::vector<std::pair<int, qint64>> bins;
    const QVector<int>& keys = colorBinKeys();
    for (auto it = binCounts.cbegin(); it != binCounts.cend(); ++it) {
        const qsizetype column = keys.indexOf(it.key());
        if (column >= 0)
            bins.emplace_back(int(column), it.value());
    }
    std::vector<std::pair<qint64, std::uint32_t>> scored;
    for (std::size_t row = 0; row < size(); ++row) {
        if (!m_hasColors[row])
            continue;
        const std::uint8_t* weights = m_weights.data() + row * weightStride;
        qint64 score = 0;
        for (const auto& [column, count] : bins)
            score += qint64(weights[column]) * count;
        if (score > 0)
            scored.emplace_back(-score, std::uint32_t(row));
    }
    std::sort(scored.begin(), scored.end());
    std::vector<std::uint32_t> ranked;
    ranked.reserve(scored.size());
    for (const auto& entry : scored)
        ranked.push_back(entry.second);
    return ranked;
}

std::vector<std::uint32_t> FeatureIndex::mood(int temperature, int noise, int balance) const
{
    // The statement's arithmetic, term by term, in doubles.
    const double n = noise;
    const double b = balance;
    const double t = temperature;
    const double tb = 100 - balance;
    std::vector<std::pair<double, std::uint32_t>> scored(size());
    for (std::size_t row = 0; row < size(); ++row) {
        const double noiseTerm = std::abs(m_rgn[row] - n) * b;
        const double temperatureTerm = std::abs(m_temperature[row] - t) * tb;
        scored[row] = { noiseTerm + temperatureTerm, std::uint32_t(row) };
    }
    std::sort(scored.begin(), scored.end());
    std::vector<std::uint32_t> ranked(size());
    for (std::size_t i = 0; i < scored.size(); ++i)
        ranked[i] = scored[i].second;
    return ranked;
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

SearchResult FeatureIndex::paths(
    const std::vector<std::uint32_t>& rows, const QString& prefix) const
{
    SearchResult result;
    result.reserve(qsizetype(rows.size()));
    for (std::uint32_t row : rows) {
        const std::uint32_t start = row == 0 ? 0 : m_nameEnds[row - 1];
        const char* name = m_names.constData() + start;
        const qsizetype length = m_nameEnds[row] - start;
        // Thumbnail names are ASCII, widened in place; anything else is
        // decoded properly.
        if (std::all_of(name, name + length, [](char c) { return c > 0; })) {
            QString path(prefix.size() + length, Qt::Uninitialized);
            QChar* out = path.data();
            std::memcpy(out, prefix.constData(), std::size_t(prefix.size()) * sizeof(QChar));
            for (qsizetype i = 0; i < length; ++i)
                out[prefix.size() + i] = QLatin1Char(name[i]);
            result.append(path);
        } else {
            result.append(prefix + QString::fromUtf8(name, length));
        }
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

bool FeatureIndex::withCurrent(
    const IndexDatabase& database, const std::function<void(const FeatureIndex&)>& f)
{
    FeatureIndexCache& s = cacheOf(database);
    QMutexLocker locker(&s.mutex);
    QSqlDatabase db = database.connection();
    if (!db.isOpen())
        return false;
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
    saveLocked(database, s, false);
    f(*s.index);
    return true;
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
