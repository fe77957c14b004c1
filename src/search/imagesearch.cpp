/*
 * Answers similarity, colour and mood searches over an index. Each public search first tries the
 * in-memory FeatureIndex through withCurrent, and falls back to the matching BySql statement when
 * withCurrent returns false. Scoped variants rank over the whole feature index, then keep only
 * rows whose image id is in the sorted id list that idsInScope reads by SQL for the scope's
 * folder. Callback variants hand each name straight from the feature index, or strip the data-path
 * prefix from statement paths, so no full path is built for them. The InFile variants answer from
 * a feature file through withSettledFile and never fall back to SQL.
 */
#include "imagesearch.h"

#include "featureindex.h"

#include "features/colorbins.h"
#include "store/folderpath.h"
#include "store/indexdatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

namespace veldra {

namespace {

// Statements differ between the engines only in their last sort key: SQLite
// returns full ties in row order, a server's sort leaves them unordered, so
// there the row id keeps both engines' rankings identical.
QString tieBreak(const QSqlDatabase& db, const QString& idColumn)
{
    // Example: on a server the colour statement ends "order by 2 desc, images.bytes desc,
    // images.id", while on SQLite it ends after "images.bytes desc".
    return IndexDatabase::isServer(db) ? QStringLiteral(", %1").arg(idColumn) : QString();
}

// Thumbnail paths from the first column of the rows, stopping at the first
// row whose second column is 0 when stopAtZero is set.
QString thumbnailPrefix(const IndexDatabase& index)
{
    // Every path built by thumbnails and FeatureIndex::paths starts with this prefix, and
    // handNames strips exactly its length to recover the stored name.
    return index.dataPath() + QLatin1Char('/');
}

SearchResult thumbnails(const IndexDatabase& index, QSqlQuery& query, bool stopAtZero = false)
{
    SearchResult result;
    const QString dataPath = thumbnailPrefix(index);
    while (query.next()) {
        // Only the colour statement sets stopAtZero. It sorts scores descending, so the first 0
        // drops that row and every row after it.
        if (stopAtZero && query.value(1).toInt() == 0)
            break;
        result.append(dataPath + query.value(0).toString());
    }
    return result;
}

// A QMap keeps keys sorted, so SQL terms come out in ascending bin order. Example: three colours,
// two of them in bin k, give {k: 2, other: 1}.
QMap<int, int> binCounts(const QVector<QRgb>& colors)
{
    QMap<int, int> counts;
    for (QRgb color : colors)
        ++counts[colorBinKey(color)];
    return counts;
}

// The image id of an indexed picture; nothing when it is not in the index.
std::optional<int> imageId(const IndexDatabase& index, const QString& path)
{
    const QFileInfo sample(path);
    QSqlQuery query(index.connection());
    // Both the file name and the folder's stored path must match. A picture with the same name in
    // another folder is not found.
    query.prepare(QStringLiteral(
        "select id from images where img = ? and fid = ( select id from folder where path = ? )"));
    query.bindValue(0, sample.fileName());
    query.bindValue(1, storedFolderPath(sample.absolutePath()));
    // A failed statement and an unindexed picture are treated alike: both give nothing.
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

std::size_t rowLimit(int limit)
{
    // Example: -1 gives noLimit, 0 stays 0, and 5 gives 5.
    return limit < 0 ? FeatureIndex::noLimit : std::size_t(limit);
}

void handNames(
    const FeatureIndex& features, const std::vector<std::uint32_t>& rows, const ResultNames& each)
{
    // Names are read in ranking order, all over the index: fetched ahead.
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The guard keeps rows[i + ahead] in range, so the last eight rows are read without a
        // prefetch.
        if (i + ahead < rows.size())
            __builtin_prefetch(features.thumbnailName(rows[i + ahead]).first);
        const auto [name, size] = features.thumbnailName(rows[i]);
        each(name, size);
    }
}

// The names in the statements' paths, when the feature index is not usable.
void handNames(
    const IndexDatabase& index, const SearchResult& paths, int limit, const ResultNames& each)
{
    // The prefix length is computed once, because thumbnails built each path as prefix + stored
    // name.
    const qsizetype prefix = thumbnailPrefix(index).size();
    // Example: with 10 paths, limit 3 hands out 3, limit 20 hands out 10, and a negative limit
    // hands out all 10.
    const qsizetype count = limit < 0 ? paths.size() : std::min<qsizetype>(limit, paths.size());
    for (qsizetype i = 0; i < count; ++i) {
        // The pointer given to each points into this local QByteArray, so it is valid only for
        // that one call.
        const QByteArray name = paths.at(i).mid(prefix).toUtf8();
        each(name.constData(), std::size_t(name.size()));
    }
}

// The folder condition of a scope on images.fid, and its values.
QString folderCondition(const SearchScope& scope, QVariantList* values)
{
    if (scope.folder.isEmpty())
        return QString();
    const QString stored = storedFolderPath(QDir::cleanPath(scope.folder));
    const QString below = stored.endsWith(QLatin1Char('/')) ? stored : stored + QLatin1Char('/');
    *values << stored << int(below.size()) << below;
    return QStringLiteral(" and images.fid in ( select id from folder where path = ? or substr( "
                          "path, 1, ? ) = ? )");
}

// The ids of the pictures in the scope's folder, sorted; nothing when the
// scope has no folder.
std::optional<std::vector<int>> idsInScope(const IndexDatabase& index, const SearchScope& scope)
{
    if (scope.folder.isEmpty())
        return std::nullopt;
    QVariantList values;
    const QString condition = folderCondition(scope, &values);
    QSqlQuery query(index.connection());
    query.setForwardOnly(true);
    // "where 1 = 1" lets the condition, which starts with " and", be appended as it is.
    query.prepare(QStringLiteral("select images.id from images where 1 = 1") + condition);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    std::vector<int> ids;
    // A failed query leaves ids empty rather than returning nullopt, so the scoped search then
    // finds nothing.
    if (query.exec())
        while (query.next())
            ids.push_back(query.value(0).toInt());
    // rowsIn relies on this order for std::binary_search.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The rows whose pictures are among ids, in their order.
std::vector<std::uint32_t> rowsIn(const FeatureIndex& features, std::vector<std::uint32_t> rows,
    const std::optional<std::vector<int>>& ids)
{
    if (!ids)
        return rows;
    // features.id needs the IdColumn, which is why every scoped caller asks withCurrent for it
    // alongside its search columns.
    std::erase_if(rows, [&](std::uint32_t row) {
        return !std::binary_search(ids->begin(), ids->end(), features.id(row));
    });
    return rows;
}

} // namespace

SearchResult similaritySearch(
    const IndexDatabase& index, const QString& samplePath, const SearchScope& scope)
{
    // An empty scope takes the unscoped path, which does not load the IdColumn.
    if (scope.isEmpty())
        return similaritySearch(index, samplePath);
    const std::optional<int> sampleId = imageId(index, samplePath);
    if (!sampleId)
        return {};
    const auto ids = idsInScope(index, scope);
    SearchResult result;
    if (FeatureIndex::withCurrent(index, FeatureIndex::similarColumns | FeatureIndex::IdColumn,
            [&](const FeatureIndex& features) {
                result = features.paths(
                    rowsIn(features,
                        features.similar(*sampleId, FeatureIndex::kernel(), FeatureIndex::noLimit,
                            scope.minDistance, scope.maxDistance),
                        ids),
                    thumbnailPrefix(index));
            }))
        return result;
    return similaritySearchBySql(index, samplePath, scope);
}

SearchResult rgbColorSearch(
    const IndexDatabase& index, const QVector<QRgb>& colors, const SearchScope& scope)
{
    // Distance bounds do not apply to colour, so only the folder decides whether scoping is
    // needed.
    if (scope.folder.isEmpty())
        return rgbColorSearch(index, colors);
    if (colors.isEmpty())
        return {};
    const auto ids = idsInScope(index, scope);
    SearchResult result;
    if (FeatureIndex::withCurrent(index, FeatureIndex::colorColumns | FeatureIndex::IdColumn,
            [&](const FeatureIndex& features) {
                result = features.paths(rowsIn(features, features.color(binCounts(colors)), ids),
                    thumbnailPrefix(index));
            }))
        return result;
    return rgbColorSearchBySql(index, colors, scope);
}

SearchResult moodSearch(
    const IndexDatabase& index, int temperature, int noise, int balance, const SearchScope& scope)
{
    // As for colour, only the folder is checked; distance bounds are ignored here.
    if (scope.folder.isEmpty())
        return moodSearch(index, temperature, noise, balance);
    const auto ids = idsInScope(index, scope);
    SearchResult result;
    if (FeatureIndex::withCurrent(index, FeatureIndex::moodColumns | FeatureIndex::IdColumn,
            [&](const FeatureIndex& features) {
                result = features.paths(
                    rowsIn(features, features.mood(temperature, noise, balance), ids),
                    thumbnailPrefix(index));
            }))
        return result;
    return moodSearchBySql(index, temperature, noise, balance, scope);
}

SearchResult similaritySearch(const IndexDatabase& index, const QString& samplePath)
{
    const std::optional<int> sampleId = imageId(index, samplePath);
    if (!sampleId)
        return {};
    SearchResult result;
    if (FeatureIndex::withCurrent(
            index, FeatureIndex::similarColumns, [&](const FeatureIndex& features) {
                result = features.paths(
                    features.similar(*sampleId, FeatureIndex::kernel()), thumbnailPrefix(index));
            }))
        return result;
    return similaritySearchBySql(index, samplePath);
}

void similaritySearch(
    const IndexDatabase& index, const QString& samplePath, int limit, const ResultNames& each)
{
    const std::optional<int> sampleId = imageId(index, samplePath);
    if (!sampleId)
        return;
    if (!FeatureIndex::withCurrent(
            index, FeatureIndex::similarColumns, [&](const FeatureIndex& features) {
                // rowLimit lets features.similar stop at limit rows instead of ranking names that
                // would never be handed out.
                handNames(features,
                    features.similar(*sampleId, FeatureIndex::kernel(), rowLimit(limit)), each);
            }))
        handNames(index, similaritySearchBySql(index, samplePath), limit, each);
}

SearchResult similaritySearch(const IndexDatabase& index, const QUrl& sample)
{
    return similaritySearch(index, sample, SearchScope());
}

SearchResult similaritySearch(
    const IndexDatabase& index, const QUrl& sample, const SearchScope& scope)
{
    if (sample.isEmpty() && !sample.isValid())
        return {};
    const QString text = sample.toString();
    // The "http" prefix also covers "https".
    if (text.startsWith(QLatin1String("http")) || text.startsWith(QLatin1String("ftp")))
        return {};
    // A file URL becomes its local path; any other URL's text is taken as the path itself.
    return similaritySearch(index, sample.isLocalFile() ? sample.toLocalFile() : text, scope);
}

SearchResult rgbColorSearch(const IndexDatabase& index, const QVector<QRgb>& colors)
{
    if (colors.isEmpty())
        return {};
    SearchResult result;
    if (FeatureIndex::withCurrent(
            index, FeatureIndex::colorColumns, [&](const FeatureIndex& features) {
                result = features.paths(features.color(binCounts(colors)), thumbnailPrefix(index));
            }))
        return result;
    return rgbColorSearchBySql(index, colors);
}

void rgbColorSearch(
    const IndexDatabase& index, const QVector<QRgb>& colors, int limit, const ResultNames& each)
{
    if (colors.isEmpty())
        return;
    if (!FeatureIndex::withCurrent(
            index, FeatureIndex::colorColumns, [&](const FeatureIndex& features) {
                handNames(features, features.color(binCounts(colors), rowLimit(limit)), each);
            }))
        handNames(index, rgbColorSearchBySql(index, colors), limit, each);
}

SearchResult moodSearch(const IndexDatabase& index, int temperature, int noise, int balance)
{
    SearchResult result;
    if (FeatureIndex::withCurrent(
            index, FeatureIndex::moodColumns, [&](const FeatureIndex& features) {
                result = features.paths(
                    features.mood(temperature, noise, balance), thumbnailPrefix(index));
            }))
        return result;
    return moodSearchBySql(index, temperature, noise, balance);
}

void moodSearch(const IndexDatabase& index, int temperature, int noise, int balance, int limit,
    const ResultNames& each)
{
    if (!FeatureIndex::withCurrent(
            index, FeatureIndex::moodColumns, [&](const FeatureIndex& features) {
                handNames(
                    features, features.mood(temperature, noise, balance, rowLimit(limit)), each);
            }))
        handNames(index, moodSearchBySql(index, temperature, noise, balance), limit, each);
}

bool colorSearchInFile(
    const QString& databaseFile, const QVector<QRgb>& colors, int limit, const ResultNames& each)
{
    // A zero limit or no colours returns false before the file is touched, so nothing is handed
    // out.
    if (colors.isEmpty() || limit == 0)
        return false;
    bool answered = false;
    FeatureIndex::withSettledFile(
        databaseFile, FeatureIndex::colorColumns, [&](const FeatureIndex& features) {
            const auto rows = features.color(binCounts(colors), rowLimit(limit));
            // answered also stays false when withSettledFile never runs the callback, and an empty
            // rows list hands out nothing.
            answered = !rows.empty();
            handNames(features, rows, each);
        });
    return answered;
}

bool moodSearchInFile(const QString& databaseFile, int temperature, int noise, int balance,
    int limit, const ResultNames& each)
{
    // No colour check is needed here; a zero limit is the only early refusal.
    if (limit == 0)
        return false;
    bool answered = false;
    FeatureIndex::withSettledFile(
        databaseFile, FeatureIndex::moodColumns, [&](const FeatureIndex& features) {
            const auto rows = features.mood(temperature, noise, balance, rowLimit(limit));
            answered = !rows.empty();
            handNames(features, rows, each);
        });
    return answered;
}

SearchResult similaritySearchBySql(
    const IndexDatabase& index, const QString& samplePath, const SearchScope& scope)
{
    QSqlDatabase db = index.connection();
    const QFileInfo sample(samplePath);
    const QVector<int>& bins = colorBinKeys();

    QStringList columns;
    // One column per colour bin key, in colorBinKeys order. That order is the order of the values
    // read back at index i + 1 below.
    for (int key : bins)
        columns << colorColumnName(key);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select id, %1 from colors where id = ( select id from images "
                                 "where img = ? and fid = ( select id from folder where path = ? "
                                 ") )")
                      .arg(columns.join(QStringLiteral(", "))));
    query.bindValue(0, sample.fileName());
    query.bindValue(1, storedFolderPath(sample.absolutePath()));
    // Without the sample's weights there is nothing to measure against.
    if (!query.exec() || !query.next())
        return {};
    // The sample's id is bound later so the sample excludes itself from its own result.
    const int sampleId = query.value(0).toInt();

    // Only numbers read from the index are spliced into the statement.
    QStringList terms;
    // Example: weights 3 and 7 in two bins give "abs( colors.X - 3 ) + abs( colors.Y - 7 )", where
    // X and Y are the bins' column names.
    for (int i = 0; i < bins.size(); ++i)
        terms << QStringLiteral("abs( colors.%1 - %2 )")
                     .arg(columns.at(i))
                     .arg(query.value(i + 1).toInt());
    // Releases the sample's result so the same query object can be prepared again.
    query.finish();

    QVariantList values { sampleId };
    QString conditions;
    if (!scope.isEmpty()) {
        conditions
            = QStringLiteral(" and ( %1 ) between ? and ?").arg(terms.join(QStringLiteral(" + ")));
        // A negative minimum becomes 0 and a negative maximum becomes the largest int. Example:
        // min -5 with max 40 binds "between 0 and 40".
        values << std::max(0, scope.minDistance)
               << (scope.maxDistance < 0 ? std::numeric_limits<int>::max() : scope.maxDistance);
        // The placeholders run as images.id, the two bounds, then the folder values, matching the
        // order of values.
        conditions += folderCondition(scope, &values);
    }
    query.prepare(
        QStringLiteral("select images.timg, %1 from images join colors on images.id = "
                       "colors.id where images.id <> ?%2 order by 2 asc, images.bytes desc")
            .arg(terms.join(QStringLiteral(" + ")), conditions)
        + tieBreak(db, QStringLiteral("images.id")));
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        return {};
    return thumbnails(index, query);
}

SearchResult rgbColorSearchBySql(
    const IndexDatabase& index, const QVector<QRgb>& colors, const SearchScope& scope)
{
    if (colors.isEmpty())
        return {};
    const QMap<int, int> counts = binCounts(colors);
    QStringList terms;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        terms << QStringLiteral("colors.c_%1 * %2").arg(it.key()).arg(it.value());

    QSqlDatabase db = index.connection();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QVariantList values;
    const QString folder = folderCondition(scope, &values);
    query.prepare(QStringLiteral("select images.timg, %1 from images join colors on images.id "
                                 "= colors.id%2 order by 2 desc, images.bytes desc")
                      .arg(terms.join(QStringLiteral(" + ")),
                          folder.isEmpty() ? QString() : QStringLiteral(" where 1 = 1") + folder)
        + tieBreak(db, QStringLiteral("images.id")));
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        return {};
    // Rows are sorted by score descending, so stopping at the first 0 drops every picture with no
    // weight in the chosen bins.
    return thumbnails(index, query, true);
}

SearchResult moodSearchBySql(
    const IndexDatabase& index, int temperature, int noise, int balance, const SearchScope& scope)
{
    QSqlDatabase db = index.connection();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The values bind in placeholder order: noise, its weight balance, temperature, then its
    // weight 100 - balance. Example: temperature 50, noise 20, balance 30 scores a picture with
    // rgn 25 and temperature 40 as 5 * 30 + 10 * 70 = 850.
    QVariantList values { noise, balance, temperature, 100 - balance };
    const QString folder = folderCondition(scope, &values);
    query.prepare(QStringLiteral("select timg, abs( rgn - ? ) * ? + abs( temperature - ? ) * ? "
                                 "from images%1 order by 2 asc, bytes desc")
                      .arg(folder.isEmpty() ? QString() : QStringLiteral(" where 1 = 1") + folder)
        + tieBreak(db, QStringLiteral("images.id")));
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        return {};
    return thumbnails(index, query);
}

} // namespace veldra
