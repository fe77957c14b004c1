#include "indexer.h"

#include "features/featurevector.h"
#include "imageloader.h"
#include "store/imagerecords.h"
#include "store/indexdatabase.h"
#include "thumbnail.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QThread>

namespace veldra {

namespace {

// Marks a thumbnail written inside a write transaction until the transaction
// has ended; one left behind tells of an indexer that was killed meanwhile.
const QString pendingSuffix = QStringLiteral(".pending");

bool touch(const QString& file, QString* error)
{
    QFile marker(file);
    if (marker.open(QIODevice::WriteOnly))
        return true;
    *error = marker.errorString();
    return false;
}

} // namespace

int indexImage(const IndexDatabase& index, const LibrarySettings& settings, const QString& path,
    QString* reason)
{
    QThread::currentThread()->setPriority(QThread::LowPriority);
    const QString file = QDir::fromNativeSeparators(path);
    QString error;
    const auto failed = [&](int result) {
        if (reason)
            *reason = error;
        return result;
    };
    if (!isNewImage(index, file, &error))
        return AlreadyIndexed;
    if (!error.isEmpty())
        return failed(StoreFailed);

    const QImage image = loadImage(file, &error, settings.maxImagePixels);
    if (image.isNull())
        return failed(Unreadable);
    // The thumbnail's block averages are taken from each row as the
    // features read it, so the picture leaves the memory once.
    const bool thumbnails = settings.thumbnails;
    ThumbnailReducer reducer(thumbnails ? image : QImage(), settings.thumbnailSize);
    const FeatureVector record(file, image,
        reducer.active() ? [&](int, const uchar* line) { reducer.addRow(line); }
                         : std::function<void(int, const uchar*)>());

    // Scaling and encoding the thumbnail happen before the write lock is
    // taken, so the other workers are not kept waiting for them.
    const QByteArray thumbnailBytes = thumbnails
        ? encodeThumbnail(file, image, settings.thumbnailSize, reducer.reduced())
        : QByteArray();
    const QString thumbnail = thumbnails ? thumbnailPath(index.dataPath(), file) : QString();

    Transaction transaction(index.connection());
    if (!transaction.active()) {
        error = transaction.error();
        return failed(StoreFailed);
    }
    // Another worker or process may have stored the same file meanwhile.
    if (!isNewImage(index, file, &error))
        return AlreadyIndexed;
    if (!error.isEmpty())
        return failed(StoreFailed);
    const QString pending = thumbnail + pendingSuffix;
    // A row without its thumbnail would show an empty tile: a thumbnail
    // that cannot be written (disk full, read-only data directory) fails
    // the file.
    bool stored = !thumbnails
        || (touch(pending, &error) && writeThumbnail(thumbnail, thumbnailBytes, &error));
    stored = stored && insertImage(index, record, &error);
    if (stored && !transaction.commit()) {
        error = transaction.error();
        stored = false;
    }
    if (!stored) {
        transaction.rollback();
        if (thumbnails)
            QFile::remove(thumbnail);
    }
    if (thumbnails)
        QFile::remove(pending);
    return stored ? int(Indexed) : failed(StoreFailed);
}

int recoverInterruptedIndexing(const IndexDatabase& index)
{
    QDir data(index.dataPath());
    const QStringList markers = data.entryList({ QLatin1Char('*') + pendingSuffix }, QDir::Files);
    if (markers.isEmpty())
        return 0;

    // Markers only come into being under the write lock, so while this
    // holds it, every marker is a dead writer's. Nothing is written: the
    // transaction only holds the lock and is rolled back on return.
    QSqlDatabase db = index.connection();
    Transaction lock(db);
    if (!lock.active())
        return 0;
    int removed = 0;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM images WHERE timg = ?"));
    for (const QString& marker : markers) {
        const QString thumbnail = marker.chopped(pendingSuffix.size());
        query.bindValue(0, thumbnail);
        const bool stored = query.exec() && query.next();
        query.finish();
        if (!stored && data.remove(thumbnail))
            ++removed;
        data.remove(marker);
    }
    return removed;
}

} // namespace veldra
