#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace veldra {

class IndexDatabase;

// Content hashes of the indexed source pictures, in table imagehashes (one
// row per image id), for finding byte-identical copies.

// The statements creating the table and the trigger that drops an image's
// hash with the image.
QStringList contentHashStatements(bool server);

// SHA-1 of the file's bytes in hexadecimal; empty when it cannot be read.
QByteArray fileContentHash(const QString& path);

// Stores the hash of image id (replacing any it had). False on failure.
bool storeContentHash(QSqlDatabase& db, int id, const QByteArray& hash);

struct HashedImage
{
    int id = 0;
    QString source; // absolute path of the source picture
    QByteArray hash; // empty when the file could not be read
};

// Every indexed picture with its hash; pictures indexed before hashes were
// kept get theirs computed and stored first.
QList<HashedImage> contentHashes(const IndexDatabase& index);

} // namespace veldra
