/*
 * Reads and writes the folder, images and colors tables of an index through the calling thread's
 * connection. A folder row is keyed by its stored path, and each image row carries its folder's id
 * and a sequence that numbers the folder's pictures from 0 to n - 1. Inserting, moving and
 * removing all keep that numbering without gaps. insertImage writes the folder, the image, the
 * colour row and the content hash, in that order. moveImages renames the files, then calls
 * moveImageRows to move all rows in one transaction, and renames the files back if that fails;
 * removeImages deletes rows in one transaction and deletes thumbnail files only after the commit.
 */
#include "imagerecords.h"

#include "base/thumbnailname.h"
#include "contenthashes.h"
#include "features/colorbins.h"
#include "features/featurevector.h"
#include "folderpath.h"
#include "indexdatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMultiMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace veldra {

namespace {

// The first column of the first row, or an invalid value.
QVariant selectValue(QSqlQuery& query)
{
    // A failed statement and an empty result both give an invalid value, so callers cannot tell
    // "not found" from "failed".
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

// Expects the stored form of the path; gives 0 when no row matches, since an invalid QVariant
// converts to 0.
int folderIdOfStoredPath(QSqlDatabase& db, const QString& stored)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select id from folder where path = ?"));
    query.bindValue(0, stored);
    return selectValue(query).toInt();
}

// Only the first message is kept, so later failures do not overwrite the one that started them; a
// null error pointer is ignored.
void setError(QString* error, const QString& text)
{
    if (error && error->isEmpty())
        *error = text;
}

} // namespace

bool insertImage(const IndexDatabase& index, const FeatureVector& record, QString* error)
{
    QSqlDatabase db = index.connection();
    const QFileInfo file(record.fileName);
    // The folder is looked up and stored in the form produced by storedFolderPath, the same form
    // isNewImage and folderId search for.
    const QString folderPath = storedFolderPath(file.absolutePath());

    QSqlQuery query(db);
    query.prepare(QStringLiteral("select id from folder where path = ?"));
    query.bindValue(0, folderPath);
    bool ok = query.exec();
    QVariant fid;
    if (!ok) {
        setError(error, query.lastError().text());
    } else if (query.next()) {
        fid = query.value(0);
    } else {
        // Servers take no quoted column names.
        query.prepare(IndexDatabase::isServer(db)
                ? QStringLiteral("insert into folder ( path ) values ( ? )")
                : QStringLiteral("insert into folder ( 'path' ) values ( ? )"));
        query.bindValue(0, folderPath);
        ok = query.exec();
        if (!ok)
            setError(error, query.lastError().text());
        fid = query.lastInsertId();
    }
    // A failed folder select or folder insert stops here, before any image row is written.
    if (!ok)
        return false;

    // MySQL reads the table being inserted into only through a derived table.
    query.prepare(IndexDatabase::isServer(db)
            ? QStringLiteral("insert into images ( img, timg, bytes, width, height, rgn, rcn, "
                             "temperature, fid, sequence ) values ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ( "
                             "select ifnull( max( sequence ) + 1, 0 ) from ( select sequence "
                             "from images where fid = ? ) as folderImages ) )")
            : QStringLiteral(
                "insert into images ( 'img', 'timg', 'bytes', 'width', 'height', 'rgn', 'rcn', "
                "'temperature', 'fid', 'sequence' ) values ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ( select "
                "ifnull( max( sequence ) + 1, 0 ) from images where fid = ? ) )"));
    // The sequence subquery gives the next free place in the folder: with sequences 0, 1 and 2
    // stored it yields 3, and for an empty folder ifnull turns the null maximum into 0.
    query.bindValue(0, file.fileName());
    query.bindValue(1, thumbnailName(record.fileName));
    query.bindValue(2, record.bytes);
    query.bindValue(3, record.width);
    query.bindValue(4, record.height);
    query.bindValue(5, record.rgn);
    query.bindValue(6, record.rcn);
    query.bindValue(7, record.temperature);
    query.bindValue(8, fid);
    // The folder id is bound twice: once as the fid column and once inside the sequence subquery.
    query.bindValue(9, fid);
    if (!query.exec()) {
        setError(error, query.lastError().text());
        return false;
    }
    // The new row's id becomes the key of its colour row and its content-hash row.
    const QVariant id = query.lastInsertId();

    ok = insertColorRow(db, id.toInt(), record, error);
    // A picture that cannot be read again now gets its hash on first use.
    const QByteArray hash = fileContentHash(record.fileName);
    // The hash is stored only after the colour row succeeded; the outcome of storeContentHash does
    // not change the return value.
    if (ok && !hash.isEmpty())
        storeContentHash(db, id.toInt(), hash);
    return ok;
}

bool insertColorRow(QSqlDatabase& db, int id, const FeatureVector& record, QString* error)
{
    // One column per colour weight, in the record's order, after id; weight i is bound to
    // placeholder i + 1. With two weights the statement reads "( id, <first>, <second> ) values (
    // ?, ?, ? )".
    QStringList columns { QStringLiteral("id") };
    QStringList values { QStringLiteral("?") };
    for (const auto& [key, weight] : std::as_const(record.colorWeights)) {
        columns << colorColumnName(key);
        values << QStringLiteral("?");
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("insert into colors ( %1 ) values ( %2 )")
                      .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    query.bindValue(0, id);
    for (qsizetype i = 0; i < record.colorWeights.size(); ++i)
        query.bindValue(int(i + 1), record.colorWeights.at(i).second);
    if (query.exec())
        return true;
    setError(error, query.lastError().text());
    return false;
}

bool isNewImage(const IndexDatabase& index, const QString& path, QString* error)
{
    QSqlDatabase db = index.connection();
    const QFileInfo file(path);
    // Binary comparison: file names differing only in case are different files.
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select images.id from images join folder on images.fid = "
                                 "folder.id where folder.path = ? and images.img = ? limit 1"));
    // The same stored folder form and bare file name that insertImage writes, so the look-up
    // matches its rows.
    query.bindValue(0, storedFolderPath(file.absolutePath()));
    query.bindValue(1, file.fileName());
    if (!query.exec()) {
        setError(error, query.lastError().text());
        return true;
    }
    return !query.next();
}

QString storedThumbnailName(const IndexDatabase& index, const QString& path)
{
    const QFileInfo file(path);
    QSqlQuery query(index.connection());
    query.prepare(QStringLiteral("select images.timg from images join folder on images.fid = "
                                 "folder.id where folder.path = ? and images.img = ? limit 1"));
    query.bindValue(0, storedFolderPath(file.absolutePath()));
    query.bindValue(1, file.fileName());
    // An absent picture gives an empty string, because an invalid value converts to an empty
    // QString.
    return selectValue(query).toString();
}

QString sourceImagePath(const IndexDatabase& index, const QString& thumbnail)
{
    QSqlQuery query(index.connection());
    query.prepare(QStringLiteral("SELECT images.img, folder.path FROM images JOIN folder ON "
                                 "images.fid = folder.id WHERE timg = ?"));
    query.bindValue(0, thumbnail);
    // An unknown thumbnail, or a failed query, falls back to the application directory.
    if (!query.exec() || !query.next())
        return QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString folder = absoluteFolderPath(query.value(1).toString());
    // Avoids a doubled slash when the stored folder already ends in one, as a root folder "/"
    // does: "/" plus "a.jpg" gives "/a.jpg".
    const QString separator = folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return folder + separator + query.value(0).toString();
}

QMap<QString, QStringList> listAll(const IndexDatabase& index, QString* error)
{
    QMap<QString, QStringList> folders;
    QSqlDatabase db = index.connection();
    if (!db.isOpen()) {
        setError(error,
            index.openError().isEmpty() ? QStringLiteral("the index is not open")
                                        : index.openError());
        return folders;
    }
    QSqlQuery query(db);
    // Rows are read only once, in order, so the result need not be kept for scrolling back.
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT images.timg, folder.path FROM images JOIN folder ON "
                           "images.fid = folder.id ORDER BY folder.path, images.sequence"))) {
        setError(error, query.lastError().text());
        return folders;
    }
    const QString dataPath = index.dataPath() + QLatin1Char('/');
    QString storedFolder;
    QStringList* thumbnails = nullptr;
    while (query.next()) {
        const QString folder = query.value(1).toString();
        // The rows come sorted by folder path, so each folder's rows are consecutive, and the map
        // is looked up only when the path changes.
        if (!thumbnails || folder != storedFolder) {
            storedFolder = folder;
            // Keys are absolute folder paths, while the query returns stored paths.
            thumbnails = &folders[absoluteFolderPath(folder)];
        }
        thumbnails->append(dataPath + query.value(0).toString());
    }
    // A damaged page ends the rows early: half a listing is no listing.
    if (query.lastError().isValid()) {
        setError(error, query.lastError().text());
        return {};
    }
    return folders;
}

int folderId(const IndexDatabase& index, const QString& absoluteFolder)
{
    QSqlDatabase db = index.connection();
    return folderIdOfStoredPath(db, storedFolderPath(absoluteFolder));
}

QStringList moveImages(const IndexDatabase& index, const QString& folder, int position,
    const QStringList& thumbnails, QList<MoveFailure>* failures)
{
    const auto fail = [failures](const QString& thumbnail, const QString& reason) {
        if (failures)
            failures->append({ thumbnail, reason });
    };
    // An unknown target folder fails every thumbnail and touches no file.
    const int fid = folderId(index, folder);
    if (fid == 0) {
        for (const QString& thumbnail : thumbnails)
            fail(thumbnail, QStringLiteral("%1 is not a folder of the index").arg(folder));
        return {};
    }

    QSqlQuery query(index.connection());
    query.prepare(QStringLiteral("SELECT id FROM images WHERE timg = ?"));
    QList<int> ids;
    QStringList moved;
    QList<std::pair<QString, QString>> renamed; // destination, source
    for (const QString& thumbnail : thumbnails) {
        // Only the file name is used, because rows store thumbnails by bare name.
        const QString name = QFileInfo(thumbnail).fileName();
        query.bindValue(0, name);
        const QVariant id = selectValue(query);
        // Releases the result so that the same prepared query can run for the next thumbnail.
        query.finish();
        // A thumbnail not in the index is skipped without being added to failures.
        if (!id.isValid())
            continue;
        const QString source = sourceImagePath(index, name);
        // The picture keeps its file name; only its folder changes.
        const QString destination = folder + QLatin1Char('/') + QFileInfo(source).fileName();
        // Never overwrites: a taken destination or a vanished source keeps
        // the picture, and its row, where they were.
        if (source == destination) {
            // A picture already in the target folder needs no rename, but its row still goes
            // through moveImageRows so that it is reordered to the new position.
            if (!QFileInfo::exists(source)) {
                fail(thumbnail, QStringLiteral("%1 does not exist").arg(source));
                continue;
            }
        } else {
            QFile file(source);
            if (QFileInfo::exists(destination)) {
                fail(thumbnail, QStringLiteral("%1 already exists").arg(destination));
                continue;
            }
            if (!file.rename(destination)) {
                fail(thumbnail, file.errorString());
                continue;
            }
            // Kept so that the renames can be undone if the rows cannot be written.
            renamed.append({ destination, source });
        }
        // ids and moved stay parallel and follow the order of thumbnails; that order becomes the
        // pictures' order in the folder.
        ids << id.toInt();
        moved << thumbnail;
    }
    QString error;
    if (!moveImageRows(index, fid, position, ids, &error)) {
        // The rows stayed where they were, so the files go back to them.
        QStringList stuck;
        // Each file goes back from its destination to its source; a file that cannot go back is
        // named in the reason given to every thumbnail.
        for (const auto& [destination, source] : std::as_const(renamed)) {
            QFile file(destination);
            if (!file.rename(source))
                stuck << QStringLiteral("%1 stays at %2: %3")
                             .arg(source, destination, file.errorString());
        }
        const QString reason = stuck.isEmpty()
            ? error
            : error + QStringLiteral("; ") + stuck.join(QStringLiteral("; "));
        for (const QString& thumbnail : std::as_const(moved))
            fail(thumbnail, reason);
        return {};
    }
    return moved;
}

bool moveImageRows(
    const IndexDatabase& index, int fid, int position, const QList<int>& ids, QString* error)
{
    // An empty list succeeds at once, without opening a transaction.
    if (ids.isEmpty())
        return true;
    QSqlDatabase db = index.connection();
    // The Transaction destructor rolls back whatever was not committed, so every early return
    // below leaves the rows unchanged.
    Transaction transaction(db);
    if (!transaction.active()) {
        setError(error, transaction.error());
        return false;
    }
    // Every statement is checked: one failure leaves all rows as they were.
    const auto run = [error](QSqlQuery& query) {
        if (query.exec())
            return true;
        setError(error, query.lastError().text());
        return false;
    };

    QStringList idTexts;
    for (int id : ids)
        idTexts << QString::number(id);
    // Maps each id's original folder to the id, read before any update, because place overwrites
    // fid.
    QMultiMap<int, int> origins;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT fid, id FROM images WHERE id in ( %1 )")
                        .arg(idTexts.join(QLatin1Char(','))))) {
        setError(error, query.lastError().text());
        return false;
    }
    while (query.next())
        origins.insert(query.value(0).toInt(), query.value(1).toInt());

    QSqlQuery openSlot(db);
    openSlot.prepare(QStringLiteral(
        "UPDATE images SET sequence = sequence + 1 WHERE fid = ? AND sequence >= ?"));
    QSqlQuery current(db);
    current.prepare(QStringLiteral("SELECT sequence, ( SELECT MAX( sequence ) FROM images WHERE "
                                   "fid = ? ) FROM images WHERE id = ?"));
    QSqlQuery place(db);
    place.prepare(QStringLiteral("UPDATE images SET fid = ?, sequence = ? WHERE id = ?"));
    QSqlQuery closeGap(db);
    closeGap.prepare(
        QStringLiteral("UPDATE images SET sequence = sequence - 1 WHERE fid = ? AND sequence > ?"));

    // Positions past the end would leave a gap in the folder's sequence.
    QSqlQuery end(db);
    end.prepare(QStringLiteral("SELECT count(*) FROM images WHERE fid = ?"));
    end.bindValue(0, fid);
    if (!run(end) || !end.next())
        return false;
    // Clamped to the folder's current count: with 4 images, 9 becomes 4 (the end) and -2 becomes
    // 0.
    position = std::clamp(position, 0, end.value(0).toInt());
    end.finish();

    // For each id: shift the target's sequences at or above position up by one, read the id's
    // sequence, write the id into the freed slot, then close the gap it left in its original
    // folder. For example, with a0, b1, c2 and c moved to position 0: the shift gives a1, b2, c3,
    // c is placed at 0, and nothing in the folder lies above 3, so the result is c0, a1, b2.
    for (int id : ids) {
        openSlot.bindValue(0, fid);
        openSlot.bindValue(1, position);
        if (!run(openSlot))
            return false;

        current.bindValue(0, fid);
        current.bindValue(1, id);
        int oldSequence = -1;
        int maximum = -1;
        if (!run(current))
            return false;
        if (current.next()) {
            // Read after openSlot, so for a picture already in the target folder the old sequence
            // includes the shift just made.
            oldSequence = current.value(0).toInt();
            // The maximum is null when the target folder has no rows; -1 then stands for "empty".
            maximum = current.value(1).isNull() ? -1 : current.value(1).toInt();
        }
        current.finish();

        place.bindValue(0, fid);
        place.bindValue(1, position);
        place.bindValue(2, id);
        if (!run(place))
            return false;
        // The next id goes right after this one, so the ids keep their given order.
        if (position <= maximum + 1)
            ++position;

        // The folder the id came from, or 0 when the first select returned no row for it.
        closeGap.bindValue(0, origins.key(id, 0));
        closeGap.bindValue(1, oldSequence);
        if (!run(closeGap))
            return false;
    }

    QSqlQuery remaining(db);
    remaining.prepare(QStringLiteral("SELECT 1 FROM images WHERE fid = ?"));
    QSqlQuery dropFolder(db);
    dropFolder.prepare(QStringLiteral("DELETE FROM folder WHERE id = ?"));
    // Each original folder is checked once; the target folder has just gained rows, so it is never
    // dropped.
    const QList<int> originFolders = origins.uniqueKeys();
    for (int origin : originFolders) {
        remaining.bindValue(0, origin);
        if (!run(remaining))
            return false;
        const bool empty = !remaining.next();
        remaining.finish();
        if (empty) {
            dropFolder.bindValue(0, origin);
            if (!run(dropFolder))
                return false;
        }
    }

    if (transaction.commit())
        return true;
    setError(error, transaction.error());
    return false;
}

QStringList removeImages(const IndexDatabase& index, const QStringList& thumbnails)
{
    QSqlDatabase db = index.connection();
    // A closed database removes nothing.
    if (!db.isOpen())
        return {};
    Transaction transaction(db);
    if (!transaction.active())
        return {};
    // SQLite closes the gap in the folder's sequence with a trigger; a server
    // trigger may not update its own table, so the gap is closed here.
    const bool closeGapHere = IndexDatabase::isServer(db);

    QSqlQuery find(db);
    find.prepare(QStringLiteral("SELECT id, fid, sequence FROM images WHERE timg = ?"));
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM images WHERE id = ?"));
    QSqlQuery closeGap(db);
    closeGap.prepare(
        QStringLiteral("UPDATE images SET sequence = sequence - 1 WHERE fid = ? AND sequence > ?"));

    QStringList removed;
    QStringList names;
    QList<int> folders;
    bool ok = true;
    for (const QString& thumbnail : thumbnails) {
        const QString name = QFileInfo(thumbnail).fileName();
        if (name.isEmpty())
            continue;
        find.bindValue(0, name);
        // Unknown thumbnails, and failed look-ups, are skipped rather than treated as errors.
        if (!find.exec() || !find.next())
            continue;
        const int id = find.value(0).toInt();
        const int fid = find.value(1).toInt();
        const int sequence = find.value(2).toInt();
        find.finish();

        remove.bindValue(0, id);
        // One failed deletion stops the loop, and the rows are not committed.
        if (!remove.exec()) {
            ok = false;
            break;
        }
        if (closeGapHere) {
            closeGap.bindValue(0, fid);
            closeGap.bindValue(1, sequence);
            if (!closeGap.exec()) {
                ok = false;
                break;
            }
        }
        removed << thumbnail;
        names << name;
        // Each touched folder is recorded once, to be checked for emptiness after the loop.
        if (!folders.contains(fid))
            folders << fid;
    }

    QSqlQuery remaining(db);
    remaining.prepare(QStringLiteral("SELECT 1 FROM images WHERE fid = ?"));
    QSqlQuery dropFolder(db);
    dropFolder.prepare(QStringLiteral("DELETE FROM folder WHERE id = ?"));
    for (int fid : std::as_const(folders)) {
        if (!ok)
            break;
        remaining.bindValue(0, fid);
        // No remaining row means the folder became empty, and its row is deleted.
        if (!selectValue(remaining).isValid()) {
            dropFolder.bindValue(0, fid);
            ok = dropFolder.exec();
        }
        remaining.finish();
    }

    // On any failure nothing is returned, and no thumbnail file has been deleted yet.
    if (!ok || !transaction.commit())
        return {};

    // Only files of the data directory named by an index row are deleted:
    // never anything a caller's path points at elsewhere.
    const QString dataPath = index.dataPath() + QLatin1Char('/');
    QSqlQuery stillNamed(db);
    stillNamed.prepare(QStringLiteral("SELECT 1 FROM images WHERE timg = ? LIMIT 1"));
    for (const QString& name : std::as_const(names)) {
        stillNamed.bindValue(0, name);
        // Unsure (a failed look-up) keeps the file: a missing thumbnail is
        // rebuilt, a deleted one of another picture would show the wrong one.
        if (!stillNamed.exec() || stillNamed.next()) {
            stillNamed.finish();
            continue;
        }
        stillNamed.finish();
        // The result of the file deletion is not checked; the returned list reports the rows
        // removed, not the files.
        QFile::remove(dataPath + name);
    }
    return removed;
}

} // namespace veldra
