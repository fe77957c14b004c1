#pragma once

#include <QList>
#include <QString>

namespace veldra {

class Library;

// What can drift between the index database, its thumbnails and the
// pictures on disk.
enum class IndexProblem {
    Integrity, // the database's own check failed
    MissingColors, // an image row without its colour row
    MissingThumbnail, // an image row whose thumbnail file is gone
    MissingSource, // an image row whose source picture is gone
    OrphanThumbnail, // a thumbnail file no row names
    SequenceGap, // a folder whose sequence is not 0 .. n - 1
};

// The short name of a problem kind ("missing-source"), as machine-readable
// output uses it.
QString problemKey(IndexProblem kind);

struct IndexFinding
{
    IndexProblem kind;
    QString subject; // source path, thumbnail file or folder path
    QString detail; // what is wrong or what was done about it
    bool repaired = false;
};

struct IndexCheckReport
{
    QList<IndexFinding> findings;
    // Empty when the check ran; otherwise why it could not.
    QString error;

    int remaining() const;
    bool clean() const { return error.isEmpty() && remaining() == 0; }
};

enum class CheckMode {
    Report, // only looks
    Repair, // mends everything that can be mended without losing rows
    RepairAndPrune, // also removes the rows whose source picture is gone
};

// Checks the library's index against its thumbnails and the pictures on
// disk, and with a repair mode mends what it found: colour rows and
// thumbnails are recomputed from the source pictures, thumbnails without a
// row are deleted, folder sequences renumbered in their order, and (only when
// pruning) rows of vanished pictures removed. Thumbnails are looked at only
// when the library writes them. Runs on the thread that opened the library,
// never while it indexes.
IndexCheckReport checkIndex(Library& library, CheckMode mode = CheckMode::Report);

} // namespace veldra
