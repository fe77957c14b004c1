/*
 * Builds a folder tree from a map of folder path to pictures. commonRoot finds the shared leading
 * path, and setFolders makes one top item for it and one item per path component below it. Each
 * item keeps its full path in PathRole and, in CountRole, the number of pictures in its subtree.
 * updateCounts moves a count from one folder to another through findFolder and removes items whose
 * count drops to zero, and data shows each name with its count.
 */
#include "foldermodel.h"

namespace veldra {

FolderModel::FolderModel(QObject* parent)
    : QStandardItemModel(parent)
{ }

QString FolderModel::commonRoot(const QStringList& folders)
{
    if (folders.isEmpty())
        return {};
    if (folders.size() == 1)
        return folders.first();
    // Example: "/a/b/c" and "/a/b/d" split to ["", "a", "b", ...], share ["", "a", "b"] and join
    // to "/a/b".
    QStringList common = folders.first().split(QLatin1Char('/'));
    for (const QString& folder : folders) {
        const QStringList parts = folder.split(QLatin1Char('/'));
        int same = 0;
        while (same < common.size() && same < parts.size() && common.at(same) == parts.at(same))
            ++same;
        common = common.mid(0, same);
    }
    // Trailing slashes give empty parts; "/a" and "/b" meet at "/".
    while (common.size() > 1 && common.last().isEmpty())
        common.removeLast();
    // Only an empty first part in common: all are absolute, and meet at "/".
    if (common.size() == 1 && common.first().isEmpty())
        return QStringLiteral("/");
    // Relative paths with nothing in common give an empty root, and their items then hang from the
    // invisible root.
    return common.join(QLatin1Char('/'));
}

void FolderModel::setFolders(const QMap<QString, QStringList>& folders)
{
    clear();
    QStringList paths;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        // Folders with no pictures, or with an empty path, get no item.
        if (!it.value().isEmpty() && !it.key().isEmpty())
            paths << it.key();
    }
    m_rootPath = commonRoot(paths);
    // After clear, an empty map leaves an empty model whose root path is empty.
    if (paths.isEmpty())
        return;

    // One top item for the common root, then the components below it. Every
    // item's path is a prefix of the folder paths the index and views use.
    // Folders with nothing in common (two drives) hang from the top.
    QStandardItem* root = invisibleRootItem();
    if (!m_rootPath.isEmpty()) {
        const QString rootName = m_rootPath == QLatin1String("/")
            ? m_rootPath
            : m_rootPath.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        root = new QStandardItem(rootName.isEmpty() ? m_rootPath : rootName);
        root->setEditable(false);
        root->setData(m_rootPath, PathRole);
        root->setData(0, CountRole);
        root->setToolTip(m_rootPath);
        appendRow(root);
    }
    // With a trailing slash added, mid cuts "/a/b/" from "/a/b/c/d" and leaves "c/d".
    const QString rootPrefix = m_rootPath.isEmpty() || m_rootPath.endsWith(QLatin1Char('/'))
        ? m_rootPath
        : m_rootPath + QLatin1Char('/');

    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        const QString& path = it.key();
        if (it.value().isEmpty() || path.isEmpty())
            continue;
        // The root folder itself has no parts below it, so its pictures count at the top item
        // only.
        const QString below = path == m_rootPath ? QString() : path.mid(rootPrefix.size());
        const QStringList parts = below.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString prefix = m_rootPath;
        // Without a common root, absolute paths are rebuilt from "/" so that PathRole still holds
        // a full path.
        if (prefix.isEmpty() && path.startsWith(QLatin1Char('/')))
            prefix = QStringLiteral("/");
        QStandardItem* item = root;
        for (const QString& part : parts) {
            if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')))
                prefix += QLatin1Char('/');
            prefix += part;
            QStandardItem* child = nullptr;
            for (int row = 0; row < item->rowCount(); ++row) {
                // Children are matched by their text, one linear scan per component, so shared
                // components are created once.
                if (item->child(row)->text() == part) {
                    child = item->child(row);
                    break;
                }
            }
            if (!child) {
                child = new QStandardItem(part);
                child->setEditable(false);
                child->setData(prefix, PathRole);
                child->setData(0, CountRole);
                child->setToolTip(prefix);
                item->appendRow(child);
            }
            item = child;
        }
        // The folder's pictures are added to its item and to each ancestor: 5 pictures in "/a/b/c"
        // under root "/a/b" add 5 to "c" and to "b".
        for (QStandardItem* node = item; node && node != invisibleRootItem(); node = node->parent())
            node->setData(node->data(CountRole).toInt() + it.value().size(), CountRole);
    }
}

QStandardItem* FolderModel::findFolder(const QString& path) const
{
    if (rowCount() == 0)
        return nullptr;
    // Only the first case-sensitive exact match is taken, searching all levels.
    const QModelIndexList hits = match(index(0, 0), PathRole, path, 1,
        Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchCaseSensitive);
    return hits.isEmpty() ? nullptr : itemFromIndex(hits.first());
}

void FolderModel::updateCounts(
    const QString& sourceFolder, const QString& destinationFolder, int count)
{
    // Reordering inside one folder changes no count (subtracting first would
    // drop a folder whose pictures were all dragged within it).
    if (count <= 0 || sourceFolder == destinationFolder)
        return;
    // The source and each ancestor lose the count, and any item reaching zero is removed together
    // with its subtree.
    QStandardItem* node = findFolder(sourceFolder);
    while (node) {
        // The parent is read before removeRow deletes the node, so the walk can go on upward.
        QStandardItem* parent = node->parent();
        const int left = node->data(CountRole).toInt() - count;
        if (left <= 0) {
            QStandardItem* owner = parent ? parent : invisibleRootItem();
            owner->removeRow(node->row());
        } else {
            node->setData(left, CountRole);
        }
        node = parent;
    }
    // A destination that is not in the tree gains nothing.
    for (node = findFolder(destinationFolder); node; node = node->parent())
        node->setData(node->data(CountRole).toInt() + count, CountRole);
}

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid()) {
        // One substitution: a "%1" in a folder's name stays as it is.
        return QStringLiteral("%1 ( %2 )")
            .arg(QStandardItemModel::data(index, Qt::DisplayRole).toString(),
                QString::number(QStandardItemModel::data(index, CountRole).toInt()));
    }
    return QStandardItemModel::data(index, role);
}

} // namespace veldra
