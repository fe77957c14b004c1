/*
 * Keeps a SHA-1 content hash for each indexed image in the imagehashes table, keyed by the image
 * id. contentHashStatements gives the table and a delete trigger in the server or the file
 * dialect. fileContentHash and storeContentHash compute and write one hash. contentHashes reads
 * every image with its path and stored hash, then fills in the missing hashes in batched
 * transactions.
 */
#include "contenthashes.h"

#include "folderpath.h"
#include "indexdatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

#include <memory>

namespace veldra {

QStringList contentHashStatements(bool server)
{
    if (server)
        return {
            // In the server dialect the hash index is declared inside the table, a binary
            // collation compares hashes byte by byte, and the trigger body needs no begin/end.
            QStringLiteral("create table if not exists imagehashes ( id integer primary key, "
                           "hash varchar( 64 ), index imagehashesByHash ( hash ) ) character set "
                           "utf8mb4 collate utf8mb4_bin"),
            QStringLiteral("create trigger if not exists deleteImageHash after delete on images "
                           "for each row delete from imagehashes where id = old.id"),
        };
    // The trigger deletes an image's hash row along with its images row, so no hash outlives its
    // image.
    return {
        QStringLiteral("create table if not exists imagehashes ( id integer primary key, hash "
                       "varchar( 64 ) )"),
        QStringLiteral("create trigger if not exists deleteImageHash after delete on images for "
                       "each row begin delete from imagehashes where id = old.id; end"),
    };
}

// Empty when the file cannot be opened or read; otherwise 40 hex characters, which fit the
// 64-character column.
QByteArray fileContentHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex();
}

bool storeContentHash(QSqlDatabase& db, int id, const QByteArray& hash)
{
    QSqlQuery query(db);
    // Both forms replace a row with the same id, so storing again overwrites the old hash.
    query.prepare(IndexDatabase::isServer(db)
            ? QStringLiteral("replace into imagehashes ( id, hash ) values ( ?, ? )")
            : QStringLiteral("insert or replace into imagehashes ( id, hash ) values ( ?, ? )"));
    query.bindValue(0, id);
    query.bindValue(1, QString::fromLatin1(hash));
    return query.exec();
}

QList<HashedImage> contentHashes(const IndexDatabase& index)
{
    QSqlDatabase db = index.connection();
    QList<HashedImage> images;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // The left join returns images without a hash row with a null hash, read as empty. A
        // failed query returns the empty list.
        if (!query.exec(QStringLiteral(
                "select images.id, folder.path, images.img, imagehashes.hash from images join "
                "folder on images.fid = folder.id left join imagehashes on imagehashes.id = "
                "images.id order by images.id")))
            return images;
        while (query.next()) {
            HashedImage image;
            image.id = query.value(0).toInt();
            QString folder = absoluteFolderPath(query.value(1).toString());
            // A slash is appended only when missing, so folder and file name are joined by exactly
            // one.
            if (!folder.endsWith(QLatin1Char('/')))
                folder += QLatin1Char('/');
            image.source = folder + query.value(2).toString();
            image.hash = query.value(3).toString().toLatin1();
            images << image;
        }
    }
    // Older indexes: hash what is missing, in one transaction per batch so
    // a long first run keeps what it has done.
    constexpr int batch = 200;
    std::unique_ptr<Transaction> transaction;
    int pending = 0;
    for (HashedImage& image : images) {
        if (!image.hash.isEmpty())
            continue;
        image.hash = fileContentHash(image.source);
        // An unreadable file keeps an empty hash in the returned list, and nothing is stored for
        // it.
        if (image.hash.isEmpty())
            continue;
        // A transaction is opened only when there is something to store; with 450 missing hashes
        // it commits after 200 and after 400.
        if (pending == 0)
            transaction = std::make_unique<Transaction>(db);
        storeContentHash(db, image.id, image.hash);
        if (++pending == batch) {
            transaction->commit();
            pending = 0;
        }
    }
    // Commits the last partial batch, the final 50 in that example.
    if (transaction)
        transaction->commit();
    return images;
}

} // namespace veldra
