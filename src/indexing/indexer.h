#pragma once

#include "base/librarysettings.h"

#include <QString>

namespace veldra {

class IndexDatabase;

// What indexing one file came to.
enum IndexResult : int {
    Indexed = 0, // stored with its thumbnail
    AlreadyIndexed = 1, // its folder already holds that file name
    Unreadable = 2, // missing, unreadable, undecodable or above the pixel limit
    StoreFailed = 3, // the database refused it; nothing of it was kept
    NotIndexed = 4, // the batch was cancelled before it came to this file
};

// Indexes one picture into the index: features, rows (one transaction on this
// thread's own connection) and, when the settings ask for them, the thumbnail
// in the index's data directory. Runs on pool threads at low priority. When
// the file is not indexed (Unreadable, StoreFailed) reason receives why: the
// loader's, the file system's or the database engine's message.
int indexImage(const IndexDatabase& index, const LibrarySettings& settings, const QString& path,
    QString* reason = nullptr);

// Removes the thumbnails that indexers killed in the middle of storing a
// picture left without a row, and returns how many. Run after opening the index.
int recoverInterruptedIndexing(const IndexDatabase& index);

} // namespace veldra
