#include "imagesearch.h"

#include "featureindex.h"

#include "features/colorbins.h"
#include "store/folderpath.h"
#include "store/indexdatabase.h"

#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QStringList>

namespace veldra {

namespace {

// Statements differ between the engines only in their last sort key: SQLite
// returns full ties in row order, a server's sort leaves them unordered, so
// there the row id keeps both engines' rankings identical.
QString tieBreak(const QSqlDatabase& db, const QString& idColumn)
{
    return IndexDatabase::isServer(db) ? QStringLiteral(", %1").arg(idColumn) : QString();
}

// Thumbnail paths from the first column of the rows, stopping at the first
// row whose second column is 0 when stopAtZero is set.
QString thumbnailPrefix(const IndexDatabase& index)
{
    return index.dataPath() + QLatin1Char('/');
}

SearchResult thumbnails(const IndexDatabase& index, QSqlQuery& query, bool stopAtZero = false)
{
    SearchResult result;
    const QString dataPath = thumbnailPrefix(index);
    while (query.next()) {
        if (stopAtZero && query.value(1).toInt() == 0)
            break;
        result.append(dataPath + query.value(0).toString());
    }
    return result;
}

QMap<int, int> binCounts(const QVector<QColor>& colors)
{
    QMap<int, int> counts;
    for (const QColor& color : colors)
        ++counts[colorBinKey(color.rgb())];
    return counts;
}

} // namespace

SearchResult similaritySearch(const IndexDatabase& index, const QString& samplePath)
{
    QSqlDatabase db = index.connection();
    const QFileInfo sample(samplePath);
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "select id from images where img = ? and fid = ( select id from folder where path = ? )"));
    query.bindValue(0, sample.fileName());
    query.bindValue(1, storedFolderPath(sample.absolutePath()));
    if (!query.exec())
        return {};
    if (!query.next())
        return {};
    const int sampleId = query.value(0).toInt();
    query.finish();
    SearchResult result;
    if (FeatureIndex::withCurrent(index, [&](const FeatureIndex& features) {
            result = features.paths(
                features.similar(sampleId, FeatureIndex::kernel()), thumbnailPrefix(index));
        }))
        return result;
    return similaritySearchBySql(index, samplePath);
}

SearchResult similaritySearch(const IndexDatabase& index, const QUrl& sample)
{
    if (sample.isEmpty() && !sample.isValid())
        return {};
    const QString text = sample.toString();
    if (text.startsWith(QLatin1String("http")) || text.startsWith(QLatin1String("ftp")))
        return {};
    return similaritySearch(index, sample.isLocalFile() ? sample.toLocalFile() : text);
}

SearchResult colorSearch(const IndexDatabase& index, const QVector<QColor>& colors)
{
    if (colors.isEmpty())
        return {};
    SearchResult result;
    if (FeatureIndex::withCurrent(index, [&](const FeatureIndex& features) {
            result = features.paths(features.color(binCounts(colors)), thumbnailPrefix(index));
        }))
        return result;
    return colorSearchBySql(index, colors);
}

SearchResult moodSearch(const IndexDatabase& index, int temperature, int noise, int balance)
{
    SearchResult result;
    if (FeatureIndex::withCurrent(index, [&](const FeatureIndex& features) {
            result = features.paths(
                features.mood(temperature, noise, balance), thumbnailPrefix(index));
        }))
        return result;
    return moodSearchBySql(index, temperature, noise, balance);
}

SearchResult similaritySearchBySql(const IndexDatabase& index, const QString& samplePath)
{
    QSqlDatabase db = index.connection();
    const QFileInfo sample(samplePath);
    const QVector<int>& bins = colorBinKeys();

    QStringList columns;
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
    const int sampleId = query.value(0).toInt();

    // Only numbers read from the index are spliced into the statement.
    QStringList terms;
    for (int i = 0; i < bins.size(); ++i)
        terms << QStringLiteral("abs( colors.%1 - %2 )")
                     .arg(columns.at(i))
                     .arg(query.value(i + 1).toInt());
    query.finish();

    query.prepare(QStringLiteral("select images.timg, %1 from images join colors on images.id = "
                                 "colors.id where images.id <> ? order by 2 asc, images.bytes desc")
                      .arg(terms.join(QStringLiteral(" + ")))
        + tieBreak(db, QStringLiteral("images.id")));
    query.bindValue(0, sampleId);
    if (!query.exec())
        return {};
    return thumbnails(index, query);
}

SearchResult colorSearchBySql(const IndexDatabase& index, const QVector<QColor>& colors)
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
    if (!query.exec(QStringLiteral("select images.timg, %1 from images join colors on images.id "
                                   "= colors.id order by 2 desc, images.bytes desc")
                        .arg(terms.join(QStringLiteral(" + ")))
            + tieBreak(db, QStringLiteral("images.id"))))
        return {};
    return thumbnails(index, query, true);
}

SearchResult moodSearchBySql(const IndexDatabase& index, int temperature, int noise, int balance)
{
    QSqlDatabase db = index.connection();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select timg, abs( rgn - ? ) * ? + abs( temperature - ? ) * ? "
                                 "from images order by 2 asc, bytes desc")
        + tieBreak(db, QStringLiteral("id")));
    query.bindValue(0, noise);
    query.bindValue(1, balance);
    query.bindValue(2, temperature);
    query.bindValue(3, 100 - balance);
    if (!query.exec())
        return {};
    return thumbnails(index, query);
}

} // namespace veldra
