#pragma once

#include "base/librarysettings.h"

#include <QString>

namespace veldra {

class IndexDatabase;

// What indexing one file came to.
enum IndexResult : int {
    Indexed = 0, // stored with its thumbnail
    AlreadyIndexed = 1, // its folder already holds that file name
    Unreadable = 2, // no image plug-in could decode it
    StoreFailed = 3, // the database refused it; nothing of it was kept
    NotIndexed = 4, // the batch was cancelled before it came to this file
};

// Indexes one picture into the index: features, rows (one transaction on this
// thread's own connection) and, when the settings ask for them, the thumbnail
// in the index's data directory. Runs on pool threads at low priority.
int indexImage(const IndexDatabase& index, const LibrarySettings& settings, const QString& path);

// Removes the thumbnails that indexers killed in the middle of storing a
// picture left without a row, and returns how many. Run after opening the index.
int recoverInterruptedIndexing(const IndexDatabase& index);

} // namespace veldra
