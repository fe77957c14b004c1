#pragma once

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace veldra {

class FeatureVector;
class IndexDatabase;

// One row of table folder.
struct FolderRecord
{
    int id = 0;
    QString path; // stored form, see folderpath.h
};

// One row of table images.
struct ImageRecord
{
    int id = 0;
    int fid = 0;
    QString img; // file name of the source picture
    QString timg; // file name of its thumbnail in the data directory
    int bytes = 0;
    int width = 0;
    int height = 0;
    double rgn = 0;
    int rcn = 0;
    double temperature = 0;
    int sequence = 0; // position in the folder, 0 .. n - 1
};

// Every function here works on the given index's connection of the calling
// thread.

// Stores the folder (if new), the image at the end of its folder and its
// colour row. The caller owns the transaction. False when a statement failed,
// with the engine's message in error.
bool insertImage(const IndexDatabase& index, const FeatureVector& record, QString* error = nullptr);

// Stores the colour row of image id. False when the statement failed, with
// the engine's message in error.
bool insertColorRow(
    QSqlDatabase& db, int id, const FeatureVector& record, QString* error = nullptr);

// True when no picture of that file name (exact case) is stored for its
// folder. A failed look-up counts as new and leaves the engine's message in
// error (empty otherwise).
bool isNewImage(const IndexDatabase& index, const QString& path, QString* error = nullptr);

// The thumbnail file name the row of an indexed picture carries (rows written
// by older builds carry names of an older rule); empty when the picture is
// not in the index.
QString storedThumbnailName(const IndexDatabase& index, const QString& path);

// The source picture of a thumbnail file name; the application directory
// followed by "/" when the thumbnail is not in the index.
QString sourceImagePath(const IndexDatabase& index, const QString& thumbnail);

// The whole index: absolute folder path -> full thumbnail paths in folder
// order. When the index cannot be read the result is empty and error receives
// the engine's message (it stays empty otherwise).
QMap<QString, QStringList> listAll(const IndexDatabase& index, QString* error = nullptr);

// Id of the folder row of an absolute folder path, 0 when there is none.
int folderId(const IndexDatabase& index, const QString& absoluteFolder);

// A thumbnail whose picture did not move, and why.
struct MoveFailure
{
    QString thumbnail;
    QString reason;
};

// Moves the pictures of the given thumbnails into a folder of the index, the
// files first: a row follows only when its file is at the destination
// afterwards. When the rows cannot be written, every file renamed goes back
// and nothing has moved. Returns the thumbnails that moved; those that did
// not are added to failures with the reason (thumbnails not in the index
// are passed over). Nothing moves into a folder that is not in the index.
QStringList moveImages(const IndexDatabase& index, const QString& folder, int position,
    const QStringList& thumbnails, QList<MoveFailure>* failures = nullptr);

// Puts the images with these ids at position (clamped to the folder's end) of
// folder fid, in order, keeping every folder's sequence contiguous, and drops
// folders left empty, all in one transaction. False when any statement or
// the commit failed (the rows are then as they were), with the engine's
// message in error.
bool moveImageRows(const IndexDatabase& index, int fid, int position, const QList<int>& ids,
    QString* error = nullptr);

// Takes the pictures of the given thumbnails out of the index: their rows,
// colour rows and thumbnail files go, the source pictures stay untouched.
// Every folder's sequence stays contiguous and folders left empty are
// dropped. Returns the thumbnails that were removed; unknown ones are passed
// over. A thumbnail file still named by another row (older indexes could
// give two pictures one name) stays.
QStringList removeImages(const IndexDatabase& index, const QStringList& thumbnails);

} // namespace veldra
