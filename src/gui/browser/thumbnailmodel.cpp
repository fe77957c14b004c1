/*
 * Two-level tree model: root holds one item per folder, named by folder path, and each folder
 * holds one item per thumbnail, named by thumbnail path; column 1 of a folder row stands for its
 * open-folder box. Indexes carry ThumbnailItem pointers, and the model owns every item, deleting
 * it on removal, reset and destruction. setThumbnails rebuilds the tree from a map, while
 * updateThumbnails and removeThumbnails change it row by row with insert and remove signals so
 * views keep their state. Drags encode parent row, row and name per index; drops insert the names
 * and emit moveItems with the target folder, row and names.
 */
#include "thumbnailmodel.h"

#include "thumbnailitem.h"

#include "shell/lumerax.h"

#include <QDataStream>
#include <QFileInfo>
#include <QIODevice>
#include <QMimeData>
#include <QPixmap>
#include <QPixmapCache>
#include <QSet>

#include <algorithm>

namespace veldra {

namespace {

const QString mimeType = QStringLiteral("application/lumerax");

// Pictures are shared by every model and view through the global cache, keyed
// by the thumbnail path; a file that cannot be read is cached as a null pixmap
// so it is not tried again on every paint.
QPixmap picture(const QString& name)
{
    QPixmap pixmap;
    if (!QPixmapCache::find(name, &pixmap)) {
        pixmap.load(name);
        QPixmapCache::insert(name, pixmap);
    }
    return pixmap;
}

} // namespace

ThumbnailModel::ThumbnailModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_root(new ThumbnailItem(QStringLiteral("root")))
    , m_sourceLookup([](const QString& thumbnail) {
        // The index knows a thumbnail by its file name in the data directory.
        return Lumerax::instance()->sourceImagePath(QFileInfo(thumbnail).fileName());
    })
{ }

ThumbnailModel::~ThumbnailModel()
{
    delete m_root;
}

ThumbnailItem* ThumbnailModel::node(const QModelIndex& index) const
{
    // An invalid index resolves to the root, so top-level rows are found through the same code as
    // thumbnails.
    return index.isValid() ? static_cast<ThumbnailItem*>(index.internalPointer()) : m_root;
}

QModelIndex ThumbnailModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks row and column against rowCount and columnCount of the parent.
    if (!hasIndex(row, column, parent))
        return {};
    ThumbnailItem* parentNode = node(parent);
    if (!parentNode || row >= parentNode->children.size())
        return {};
    ThumbnailItem* child = parentNode->children.at(row);
    // Every column of a row points at the same item, so the box in column 1 shares its folder's
    // node.
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex ThumbnailModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    ThumbnailItem* item = node(index);
    ThumbnailItem* parentNode = item ? item->parent : nullptr;
    if (!parentNode || parentNode == m_root)
        return {};
    // A folder's row is found by searching its parent's children, in linear time.
    const int row = parentNode->parent ? int(parentNode->parent->children.indexOf(parentNode)) : 0;
    return createIndex(row, 0, parentNode);
}

int ThumbnailModel::rowCount(const QModelIndex& parent) const
{
    // The open-folder box shares the folder's node but is a leaf: rows hang
    // from column 0 only, or they would have two parents.
    if (parent.column() > 0)
        return 0;
    const ThumbnailItem* parentNode = node(parent);
    return parentNode ? int(parentNode->children.size()) : 0;
}

int ThumbnailModel::columnCount(const QModelIndex& parent) const
{
    // Column 1 of a folder row is its open-folder box.
    return parent.parent().isValid() ? 1 : 2;
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const ThumbnailItem* item = node(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item->name;
    case Qt::DecorationRole:
        // Only thumbnails have a picture, loaded by their path through the shared cache.
        if (index.parent().isValid())
            return picture(item->name);
        return {};
    case Qt::SizeHintRole:
        // The view uses this size as the cell shape; an unreadable file gives a 0 by 0 size.
        if (index.parent().isValid())
            return picture(item->name).size();
        return {};
    case Qt::ToolTipRole:
        // A folder's header may show a shortened path; the tip has all of it.
        if (!index.parent().isValid() && index.column() == 0)
            return item->name;
        return {};
    case SourcePathRole:
        // An empty lookup turns this role off; the default one passes only the file name of the
        // thumbnail path.
        if (index.parent().isValid() && m_sourceLookup)
            return m_sourceLookup(item->name);
        return {};
    default:
        return {};
    }
}

bool ThumbnailModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only DisplayRole is accepted, although data also answers EditRole.
    if (!index.isValid() || role != Qt::DisplayRole)
        return false;
    ThumbnailItem* item = node(index);
    if (!item)
        return false;
    item->name = value.toString();
    return true;
}

QStringList ThumbnailModel::mimeTypes() const
{
    return { mimeType };
}

QMimeData* ThumbnailModel::mimeData(const QModelIndexList& indexes) const
{
    const QStringList types = mimeTypes();
    if (indexes.isEmpty() || types.isEmpty())
        return nullptr;
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // Per index: its parent's row (-1 for a folder), its row and its name; column 1 indexes are
    // written as well.
    for (const QModelIndex& index : indexes)
        stream << qint32(index.parent().row()) << qint32(index.row())
               << index.data(Qt::DisplayRole).toString();
    auto* mime = new QMimeData;
    mime->setData(types.first(), payload);
    return mime;
}

bool ThumbnailModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
    int /*column*/, const QModelIndex& parent)
{
    if (!data || (action != Qt::CopyAction && action != Qt::MoveAction))
        return false;
    const QStringList types = mimeTypes();
    if (types.isEmpty() || !data->hasFormat(types.first()))
        return false;
    // A row of -1, as for a drop onto an item, or a row past the end, appends.
    if (row < 0 || row > rowCount(parent))
        row = rowCount(parent);

    QByteArray payload = data->data(types.first());
    QDataStream stream(&payload, QIODevice::ReadOnly);
    QStringList names;
    while (!stream.atEnd()) {
        qint32 parentRow = 0;
        qint32 itemRow = 0;
        QString name;
        stream >> parentRow >> itemRow >> name;
        // A truncated record ends the payload.
        if (stream.status() != QDataStream::Ok)
            break;
        names << name;
    }

    // The positions read from the stream are discarded; only the names are inserted. With no names
    // insertRows refuses, and moveItems is still emitted with an empty list.
    insertRows(row, int(names.size()), parent);
    for (int i = 0; i < names.size(); ++i) {
        const QModelIndex target = index(row + i, 0, parent);
        if (target.isValid())
            setData(target, names.at(i), Qt::DisplayRole);
    }
    // Nothing is removed here; for the root as parent the folder name is empty.
    Q_EMIT moveItems(parent.data(Qt::DisplayRole).toString(), row, names);
    return true;
}

bool ThumbnailModel::insertRows(int row, int count, const QModelIndex& parent)
{
    ThumbnailItem* parentNode = node(parent);
    if (!parentNode)
        return false;
    // Nothing to insert: beginInsertRows would be handed last < first.
    if (count <= 0)
        return false;
    // Rows are clamped to 0 .. size, so a negative row inserts at the front.
    const int position = std::clamp(row, 0, int(parentNode->children.size()));
    beginInsertRows(parent, position, position + count - 1);
    for (int i = 0; i < count; ++i)
        parentNode->children.insert(position + i, new ThumbnailItem(QString(), parentNode));
    endInsertRows();
    return true;
}

bool ThumbnailModel::removeRows(int row, int count, const QModelIndex& parent)
{
    ThumbnailItem* parentNode = node(parent);
    if (!parentNode)
        return false;
    if (row < 0 || count <= 0 || row + count > parentNode->children.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    for (int i = 0; i < count; ++i)
        delete parentNode->children.takeAt(row);
    endRemoveRows();
    return true;
}

Qt::ItemFlags ThumbnailModel::flags(const QModelIndex& index) const
{
    // The root accepts drops, so empty space in a view is a drop target.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Folders are enabled but cannot be selected, dragged or dropped on.
    if (!index.parent().isValid())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
}

void ThumbnailModel::setThumbnails(const QMap<QString, QVector<QString>>& thumbnails)
{
    beginResetModel();
    while (!m_root->children.isEmpty())
        delete m_root->children.takeLast();
    for (auto it = thumbnails.cbegin(); it != thumbnails.cend(); ++it) {
        // Empty folders get no row; folders come in key order of the map.
        if (it.value().isEmpty())
            continue;
        auto* folder = new ThumbnailItem(it.key(), m_root);
        m_root->children.append(folder);
        folder->children.reserve(it.value().size());
        for (const QString& name : it.value())
            folder->children.append(new ThumbnailItem(name, folder));
    }
    endResetModel();
}

void ThumbnailModel::updateThumbnails(const QMap<QString, QVector<QString>>& thumbnails)
{
    // Folders that are gone, and thumbnails that left a folder that stays.
    for (int row = int(m_root->children.size()) - 1; row >= 0; --row) {
        ThumbnailItem* folder = m_root->children.at(row);
        const auto wanted = thumbnails.constFind(folder->name);
        if (wanted == thumbnails.cend() || wanted->isEmpty()) {
            removeRows(row, 1);
            continue;
        }
        const QSet<QString> names(wanted->cbegin(), wanted->cend());
        const QModelIndex parent = index(row, 0);
        for (int child = int(folder->children.size()) - 1; child >= 0; --child) {
            if (!names.contains(folder->children.at(child)->name))
                removeRows(child, 1, parent);
        }
    }

    // New folders in map order, new thumbnails in list order.
    int row = 0;
    for (auto it = thumbnails.cbegin(); it != thumbnails.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        // The folder rows are kept in the same key order as the map, so one forward walk finds
        // each folder or the place to insert it.
        while (row < m_root->children.size() && m_root->children.at(row)->name < it.key())
            ++row;
        if (row == m_root->children.size() || m_root->children.at(row)->name != it.key()) {
            beginInsertRows(QModelIndex(), row, row);
            m_root->children.insert(row, new ThumbnailItem(it.key(), m_root));
            endInsertRows();
        }
        ThumbnailItem* folder = m_root->children.at(row);
        const QModelIndex parent = index(row, 0);
        const QVector<QString>& names = it.value();
        for (int i = 0; i < names.size(); ++i) {
            if (i < folder->children.size() && folder->children.at(i)->name == names.at(i))
                continue;
            // Children that are not in the list were removed above, so a name at a later position
            // means the order changed, not that the name is new.
            bool elsewhere = false;
            for (int j = i + 1; j < folder->children.size() && !elsewhere; ++j)
                elsewhere = folder->children.at(j)->name == names.at(i);
            if (elsewhere) {
                // Reordered behind our back: the rest of the folder is laid anew.
                removeRows(i, int(folder->children.size()) - i, parent);
            }
            // Example: children [a, c], list [a, b, c]: at i = 1, c differs and b is not found
            // later, so b is inserted and c moves to 2, where it matches. Children [a, b], list
            // [b, a]: at i = 0, b is found at 1, both rows go, then b and a are inserted in turn.
            beginInsertRows(parent, i, i);
            folder->children.insert(i, new ThumbnailItem(names.at(i), folder));
            endInsertRows();
        }
        // The next folder can only come after this one.
        ++row;
    }
}

int ThumbnailModel::removeThumbnails(const QStringList& names)
{
    // A set, so each child is checked in constant time.
    const QSet<QString> gone(names.cbegin(), names.cend());
    int removed = 0;
    for (int row = int(m_root->children.size()) - 1; row >= 0; --row) {
        ThumbnailItem* folder = m_root->children.at(row);
        const QModelIndex parent = index(row, 0);
        int removedHere = 0;
        for (int child = int(folder->children.size()) - 1; child >= 0; --child) {
            if (gone.contains(folder->children.at(child)->name)) {
                removeRows(child, 1, parent);
                ++removedHere;
            }
        }
        removed += removedHere;
        // Only a folder this call emptied is removed; one that was empty before stays.
        if (folder->children.isEmpty() && removedHere > 0)
            removeRows(row, 1);
    }
    return removed;
}

void ThumbnailModel::setSourceLookup(SourceLookup lookup)
{
    // An empty lookup makes SourcePathRole return nothing.
    m_sourceLookup = std::move(lookup);
}

} // namespace veldra
