/*
 * Groups indexed pictures into duplicate sets, either by equal content hashes or by nearness of
 * colour weights in the feature index. Both searches turn the folder filter into cleaned absolute
 * paths and keep only pictures under those folders. Both pass their groups through sortGroups, so
 * the result does not depend on hash or map order.
 */
#include "duplicates.h"

#include "featureindex.h"

#include "store/contenthashes.h"
#include "store/folderpath.h"
#include "store/indexdatabase.h"

#include <QDir>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace veldra {

namespace {

// True when path lies in or below one of folders (all when there are none).
bool inFolders(const QString& path, const QStringList& folders)
{
    // No folders means no filter.
    if (folders.isEmpty())
        return true;
    return std::any_of(folders.cbegin(), folders.cend(), [&path](const QString& folder) {
        // The slash keeps /a/b from matching /a/bc/x. A folder already ending in one, such as the
        // root, is used as it is.
        const QString prefix
            = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        return path.startsWith(prefix);
    });
}

QStringList cleanFolders(const QStringList& folders)
{
    QStringList clean;
    // Relative folders resolve against the current directory. cleanPath removes trailing slashes
    // and . and .. parts, so the prefix test compares like with like.
    for (const QString& folder : folders)
        clean << QDir::cleanPath(QDir(folder).absolutePath());
    return clean;
}

void sortGroups(QList<DuplicateGroup>& groups)
{
    for (DuplicateGroup& group : groups)
        group.pictures.sort();
    // Largest groups come first, with ties broken by their smallest path. first() needs non-empty
    // groups, and both callers give groups of two or more pictures.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.pictures.size() != b.pictures.size() ? a.pictures.size() > b.pictures.size()
                                                      : a.pictures.first() < b.pictures.first();
    });
}

} // namespace

QList<DuplicateGroup> exactDuplicates(const IndexDatabase& index, const QStringList& folders)
{
    const QStringList clean = cleanFolders(folders);
    QHash<QByteArray, QStringList> byHash;
    // Pictures without a hash are left out, and each hash collects the sources that share it.
    for (const HashedImage& image : contentHashes(index))
        if (!image.hash.isEmpty() && inFolders(image.source, clean))
            byHash[image.hash] << image.source;
    QList<DuplicateGroup> groups;
    // Only hashes with two or more sources form a group. QHash order is arbitrary, hence the sort.
    for (auto it = byHash.cbegin(); it != byHash.cend(); ++it)
        if (it.value().size() > 1)
            groups << DuplicateGroup { true, it.value() };
    sortGroups(groups);
    return groups;
}

QList<DuplicateGroup> similarPictures(
    const IndexDatabase& index, int maxDistance, const QStringList& folders)
{
    const QStringList clean = cleanFolders(folders);
    QHash<int, QString> sources;
    {
        QSqlQuery query(index.connection());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("select images.id, folder.path, images.img from images "
                                       "join folder on images.fid = folder.id")))
            return {};
        while (query.next()) {
            // The folder is made absolute and given one trailing slash before the file name is
            // appended, so the path compares with the cleaned folders.
            QString folder = absoluteFolderPath(query.value(1).toString());
            if (!folder.endsWith(QLatin1Char('/')))
                folder += QLatin1Char('/');
            const QString source = folder + query.value(2).toString();
            if (inFolders(source, clean))
                sources.insert(query.value(0).toInt(), source);
        }
    }
    std::vector<std::vector<int>> idGroups;
    // The keep predicate limits grouping to the ids found above, so pictures outside the folders
    // neither appear nor link others into a group. Groups chain neighbours, so two members may lie
    // farther apart than maxDistance.
    if (!FeatureIndex::withCurrent(
            index, FeatureIndex::groupColumns, [&](const FeatureIndex& features) {
                idGroups = features.nearGroups(
                    maxDistance, [&sources](int id) { return sources.contains(id); },
                    FeatureIndex::kernel());
            }))
        return {};
    QList<DuplicateGroup> groups;
    for (const std::vector<int>& ids : idGroups) {
        DuplicateGroup group;
        // Every id here passed keep, so sources holds its path.
        for (int id : ids)
            group.pictures << sources.value(id);
        groups << group;
    }
    sortGroups(groups);
    return groups;
}

} // namespace veldra
