/*
 * Checks the index database against its thumbnail files and the source pictures, and optionally
 * repairs what it finds. Checker::run first refuses a closed index or one being indexed. It then
 * runs the database's integrity check, reads every image row, and checks each row's source, colour
 * row and thumbnail. Next it deletes or reports thumbnails that no row names, and finally
 * renumbers folder sequences. The sequence pass comes last so that rows pruned earlier leave no
 * gaps behind. Every outcome is appended to m_report as a finding with a repaired flag. m_repair
 * is set in both repair modes, and m_prune only in RepairAndPrune.
 */
#include "indexcheck.h"

#include "features/featurevector.h"
#include "indexing/imageloader.h"
#include "indexing/thumbnail.h"
#include "library.h"
#include "store/folderpath.h"
#include "store/imagerecords.h"
#include "store/indexdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace veldra {

namespace {

// One image row as read by readImages. source is empty when the folder row is gone, and hasColors
// tells whether a colour row exists.
struct ImageRow
{
    int id = 0;
    int fid = 0;
    QString timg;
    QString source;
    bool hasColors = false;
};

QString sqlReason(const QSqlQuery& query)
{
    return query.lastError().text();
}

// Every image row with its source path; rows whose folder row is gone have
// no source and count as vanished.
bool readImages(QSqlDatabase& db, QList<ImageRow>& rows, QString& error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT images.id, images.fid, images.timg, images.img, folder.path, colors.id FROM "
            "images LEFT JOIN folder ON images.fid = folder.id LEFT JOIN colors ON colors.id = "
            "images.id ORDER BY images.id"))) {
        error = sqlReason(query);
        return false;
    }
    while (query.next()) {
        ImageRow row;
        row.id = query.value(0).toInt();
        row.fid = query.value(1).toInt();
        row.timg = query.value(2).toString();
        // A null folder path means the left join found no folder row, so source stays empty and
        // checkRow treats the picture as vanished.
        if (!query.value(4).isNull())
            row.source = absoluteFolderPath(query.value(4).toString()) + QLatin1Char('/')
                + query.value(3).toString();
        row.hasColors = !query.value(5).isNull();
        // A picture may have several colour rows only through damage; the
        // left join then repeats it.
        if (!rows.isEmpty() && rows.constLast().id == row.id)
            continue;
        rows << row;
    }
    return true;
}

// The database's own consistency check: an empty list when it is sound.
QStringList integrityProblems(QSqlDatabase& db, QString& error)
{
    QStringList problems;
    QSqlQuery query(db);
    // A server database answers CHECK TABLE with one row per message. A row counts as a problem
    // when its type is "error", or when it is "status" with text other than "OK". Other types,
    // such as notes, are ignored.
    if (IndexDatabase::isServer(db)) {
        if (!query.exec(QStringLiteral("CHECK TABLE folder, images, colors"))) {
            error = sqlReason(query);
            return problems;
        }
        // Columns: table, op, message type, message text.
        while (query.next()) {
            const QString type = query.value(2).toString();
            const QString text = query.value(3).toString();
            if (type.compare(QLatin1String("error"), Qt::CaseInsensitive) == 0
                || (type.compare(QLatin1String("status"), Qt::CaseInsensitive) == 0
                    && text.compare(QLatin1String("OK"), Qt::CaseInsensitive) != 0))
                problems << query.value(0).toString() + QLatin1String(": ") + text;
        }
        return problems;
    }
    if (!query.exec(QStringLiteral("PRAGMA integrity_check"))) {
        error = sqlReason(query);
        return problems;
    }
    while (query.next()) {
        const QString text = query.value(0).toString();
        if (text != QLatin1String("ok"))
            problems << text;
    }
    return problems;
}

// What the repair statement could do about a damaged database: indexes can
// be rebuilt; lost table pages cannot.
void repairIntegrity(QSqlDatabase& db)
{
    // The statements' results are ignored. checkIntegrity runs the check again to learn whether
    // anything was mended.
    QSqlQuery query(db);
    if (IndexDatabase::isServer(db))
        query.exec(QStringLiteral("REPAIR TABLE folder, images, colors"));
    else
        query.exec(QStringLiteral("REINDEX"));
}

// Thumbnails are named by a digest in hexadecimal and an image extension;
// nothing else in the data directory (settings, database files, markers of
// running indexers) may ever be taken for one.
bool isThumbnailName(const QString& name)
{
    // Accepts 32 to 64 lowercase hex digits, one dot and a 2 to 5 character extension.
    // "settings.ini" does not match, and neither does a name with a second dot, such as a
    // thumbnail name followed by ".pending".
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32,64}\\.[A-Za-z0-9]{2,5}$"));
    return pattern.match(name).hasMatch();
}

// Folders whose sequence numbers are not exactly 0 .. n - 1.
QList<int> foldersWithGaps(QSqlDatabase& db, QString& error)
{
    QList<int> folders;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT fid, COUNT(*), MIN(sequence), MAX(sequence), "
                                   "COUNT(DISTINCT sequence), COUNT(sequence) FROM images "
                                   "GROUP BY fid ORDER BY fid"))) {
        error = sqlReason(query);
        return folders;
    }
    while (query.next()) {
        const int count = query.value(1).toInt();
        // Example: sequences 0, 1 and 3 give count 3 and max 3, not 2, so there is a gap.
        // Sequences 0, 1 and 1 give 2 distinct values for 3 rows. A NULL sequence makes
        // COUNT(sequence) smaller than COUNT(*).
        const bool contiguous = query.value(5).toInt() == count && query.value(2).toInt() == 0
            && query.value(3).toInt() == count - 1 && query.value(4).toInt() == count;
        if (!contiguous)
            folders << query.value(0).toInt();
    }
    return folders;
}

// Renumbers one folder in its present order; ties and missing numbers
// keep the order the pictures were added in.
bool renumberFolder(QSqlDatabase& db, int fid, QString& error)
{
    QSqlQuery select(db);
    // "sequence IS NULL" is false for numbered rows, so they sort first. Rows without a number
    // follow, and ties fall back to id. Sequences 2, 2 and NULL on ids 9, 4 and 1 become positions
    // 0, 1 and 2 for ids 4, 9 and 1.
    select.prepare(QStringLiteral("SELECT id FROM images WHERE fid = ? ORDER BY sequence IS NULL, "
                                  "sequence, id"));
    select.bindValue(0, fid);
    if (!select.exec()) {
        error = sqlReason(select);
        return false;
    }
    QList<int> ids;
    while (select.next())
        ids << select.value(0).toInt();
    // The select runs before the transaction. All the updates go into it, and any failed update
    // returns before commit is reached.
    Transaction transaction(db);
    if (!transaction.active()) {
        error = db.lastError().text();
        return false;
    }
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE images SET sequence = ? WHERE id = ?"));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        update.bindValue(0, int(i));
        update.bindValue(1, ids.at(i));
        if (!update.exec()) {
            error = sqlReason(update);
            return false;
        }
    }
    if (!transaction.commit()) {
        error = db.lastError().text();
        return false;
    }
    return true;
}

QString folderName(QSqlDatabase& db, int fid)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT path FROM folder WHERE id = ?"));
    query.bindValue(0, fid);
    if (query.exec() && query.next())
        return absoluteFolderPath(query.value(0).toString());
    // The fallback label keeps a gap reportable when the folder row itself is gone.
    return QStringLiteral("folder %1 (no folder row)").arg(fid);
}

class Checker
{
public:
    Checker(Library& library, CheckMode mode)
        : m_library(library)
        , m_db(library.connection())
        , m_repair(mode != CheckMode::Report)
        , m_prune(mode == CheckMode::RepairAndPrune)
        , m_data(library.dataPath())
        , m_thumbnails(library.settings().thumbnails)
    { }

    IndexCheckReport run()
    {
        if (!m_db.isOpen()) {
            m_report.error
                = QStringLiteral("the index is not open: %1").arg(m_db.lastError().text());
            return m_report;
        }
        if (m_library.isIndexing()) {
            m_report.error = QStringLiteral("the index is being added to; check it afterwards");
            return m_report;
        }
        // Integrity comes first so that rebuilt indexes are in place before the rows are read.
        checkIntegrity();
        QList<ImageRow> rows;
        if (!readImages(m_db, rows, m_report.error))
            return m_report;
        // Collects the thumbnail names of every row read, including rows this run prunes, so
        // checkOrphans never deletes those files. prune removes them itself when no other row
        // names them.
        QSet<QString> named;
        for (const ImageRow& row : std::as_const(rows)) {
            named.insert(row.timg);
            checkRow(row);
        }
        checkOrphans(named);
        checkSequences();
        return m_report;
    }

private:
    void add(IndexProblem kind, const QString& subject, const QString& detail, bool repaired)
    {
        m_report.findings.append({ kind, subject, detail, repaired });
    }

    void checkIntegrity()
    {
        QString error;
        const QStringList problems = integrityProblems(m_db, error);
        // A check that could not run is recorded as an unrepaired Integrity finding, and the rest
        // of the run still goes ahead.
        if (!error.isEmpty()) {
            add(IndexProblem::Integrity, m_db.databaseName(),
                QStringLiteral("the check could not run: %1").arg(error), false);
            return;
        }
        if (problems.isEmpty())
            return;
        bool repaired = false;
        if (m_repair) {
            repairIntegrity(m_db);
            // The repair counts only when a second check runs and finds nothing. All the original
            // problems are then marked repaired together, or none are.
            repaired = integrityProblems(m_db, error).isEmpty() && error.isEmpty();
        }
        for (const QString& problem : problems)
            add(IndexProblem::Integrity, m_db.databaseName(),
                repaired || !m_repair ? problem
                                      : problem
                        + QStringLiteral(" (not repairable here; restore a backup or "
                                         "index the pictures again)"),
                repaired);
    }

    void checkRow(const ImageRow& row)
    {
        const bool sourceThere = !row.source.isEmpty() && QFileInfo(row.source).isFile();
        if (!sourceThere) {
            const QString subject = row.source.isEmpty()
                ? QStringLiteral("image %1 (no folder row)").arg(row.id)
                : row.source;
            // When pruning, a vanished picture yields a single finding. Its colour row and
            // thumbnail are not reported, since the row is gone.
            if (m_prune) {
                const bool removed = prune(row);
                add(IndexProblem::MissingSource, subject,
                    removed ? QStringLiteral("removed from the index")
                            : QStringLiteral("could not be removed: %1").arg(m_lastError),
                    removed);
                return;
            }
            add(IndexProblem::MissingSource, subject,
                QStringLiteral("source picture is gone; pruning removes it"), false);
            // Nothing can be recomputed without the picture.
            if (!row.hasColors)
                add(IndexProblem::MissingColors, subject,
                    QStringLiteral("no colour row, and no picture to compute it from"), false);
            if (m_thumbnails && !thumbnailExists(row))
                add(IndexProblem::MissingThumbnail, subject,
                    QStringLiteral("no thumbnail, and no picture to make it from"), false);
            return;
        }
        const bool colorsMissing = !row.hasColors;
        const bool thumbnailMissing = m_thumbnails && !thumbnailExists(row);
        if (!colorsMissing && !thumbnailMissing)
            return;
        if (!m_repair) {
            if (colorsMissing)
                add(IndexProblem::MissingColors, row.source, QStringLiteral("no colour row"),
                    false);
            if (thumbnailMissing)
                add(IndexProblem::MissingThumbnail, row.source,
                    QStringLiteral("thumbnail %1 is missing").arg(row.timg), false);
            return;
        }
        // The picture is loaded once and serves both the colour row and the thumbnail.
        const QImage image = loadImage(row.source);
        if (image.isNull()) {
            const QString detail = QStringLiteral("cannot read the source picture");
            if (colorsMissing)
                add(IndexProblem::MissingColors, row.source, detail, false);
            if (thumbnailMissing)
                add(IndexProblem::MissingThumbnail, row.source, detail, false);
            return;
        }
        if (colorsMissing) {
            QString error;
            const bool ok = insertColorRow(m_db, row.id, FeatureVector(row.source, image), &error);
            add(IndexProblem::MissingColors, row.source,
                ok ? QStringLiteral("colour row recomputed")
                   : QStringLiteral("could not store the colour row: %1").arg(error),
                ok);
        }
        if (thumbnailMissing) {
            const QByteArray bytes
                = encodeThumbnail(row.source, image, m_library.settings().thumbnailSize);
            // An empty encoding counts as a failure without any attempt to write.
            const bool ok = !bytes.isEmpty() && writeThumbnail(thumbnailFile(row), bytes);
            add(IndexProblem::MissingThumbnail, row.source,
                ok ? QStringLiteral("thumbnail %1 rebuilt").arg(row.timg)
                   : QStringLiteral("could not write thumbnail %1").arg(thumbnailFile(row)),
                ok);
        }
    }

    // Removes one row by its id (a thumbnail name might be shared by a
    // damaged index), its folder when that is left empty, and its thumbnail
    // when no other row names it. The folder's sequence is renumbered later.
    bool prune(const ImageRow& row)
    {
        // The image delete and the cleanup of an emptied folder are committed together. A failure
        // at any step returns false, with the reason in m_lastError.
        Transaction transaction(m_db);
        if (!transaction.active()) {
            m_lastError = m_db.lastError().text();
            return false;
        }
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("DELETE FROM images WHERE id = ?"));
        query.bindValue(0, row.id);
        if (!query.exec()) {
            m_lastError = sqlReason(query);
            return false;
        }
        // If any image still refers to the folder, the folder row stays.
        query.prepare(QStringLiteral("SELECT 1 FROM images WHERE fid = ?"));
        query.bindValue(0, row.fid);
        if (!query.exec()) {
            m_lastError = sqlReason(query);
            return false;
        }
        if (!query.next()) {
            query.prepare(QStringLiteral("DELETE FROM folder WHERE id = ?"));
            query.bindValue(0, row.fid);
            if (!query.exec()) {
                m_lastError = sqlReason(query);
                return false;
            }
        }
        if (!transaction.commit()) {
            m_lastError = m_db.lastError().text();
            return false;
        }
        // The thumbnail is touched only after the commit, so a failed commit never deletes it. Its
        // removal result does not affect the return value.
        query.prepare(QStringLiteral("SELECT 1 FROM images WHERE timg = ?"));
        query.bindValue(0, row.timg);
        // The empty-name test comes first, so the query does not run for a row with no thumbnail.
        // If the query fails, the file is kept.
        if (!row.timg.isEmpty() && query.exec() && !query.next())
            QFile::remove(thumbnailFile(row));
        return true;
    }

    void checkOrphans(const QSet<QString>& named)
    {
        if (!m_thumbnails)
            return;
        // Only the top level of the data directory is listed, and hidden names are included.
        const QStringList files = QDir(m_data).entryList(QDir::Files | QDir::Hidden);
        for (const QString& file : files) {
            if (!isThumbnailName(file) || named.contains(file))
                continue;
            // An indexer that is writing it right now marks it first.
            if (QFileInfo::exists(m_data + QLatin1Char('/') + file + QLatin1String(".pending")))
                continue;
            if (!m_repair) {
                add(IndexProblem::OrphanThumbnail, file, QStringLiteral("no picture of the index"),
                    false);
                continue;
            }
            QFile thumbnail(m_data + QLatin1Char('/') + file);
            const bool removed = thumbnail.remove();
            add(IndexProblem::OrphanThumbnail, file,
                removed ? QStringLiteral("deleted")
                        : QStringLiteral("could not be deleted: %1").arg(thumbnail.errorString()),
                removed);
        }
    }

    void checkSequences()
    {
        QString error;
        const QList<int> folders = foldersWithGaps(m_db, error);
        if (!error.isEmpty()) {
            add(IndexProblem::SequenceGap, m_db.databaseName(),
                QStringLiteral("the check could not run: %1").arg(error), false);
            return;
        }
        // Each folder gets one finding. The error string is reused, but it is read only when
        // renumberFolder reports failure.
        for (int fid : folders) {
            const QString folder = folderName(m_db, fid);
            if (!m_repair) {
                add(IndexProblem::SequenceGap, folder,
                    QStringLiteral("positions are not numbered 0 to n - 1"), false);
                continue;
            }
            const bool ok = renumberFolder(m_db, fid, error);
            add(IndexProblem::SequenceGap, folder,
                ok ? QStringLiteral("renumbered in its order")
                   : QStringLiteral("could not renumber: %1").arg(error),
                ok);
        }
    }

    QString thumbnailFile(const ImageRow& row) const
    {
        return m_data + QLatin1Char('/') + row.timg;
    }
    bool thumbnailExists(const ImageRow& row) const
    {
        // An empty thumbnail name counts as missing rather than testing the data directory path
        // itself.
        return !row.timg.isEmpty() && QFileInfo(thumbnailFile(row)).isFile();
    }

    Library& m_library;
    // Uses the library's connection, so every query runs on the thread that opened it.
    QSqlDatabase m_db;
    const bool m_repair;
    const bool m_prune;
    const QString m_data;
    const bool m_thumbnails;
    // Set by prune for checkRow to report.
    QString m_lastError;
    IndexCheckReport m_report;
};

} // namespace

QString problemKey(IndexProblem kind)
{
    switch (kind) {
    case IndexProblem::Integrity:
        return QStringLiteral("integrity");
    case IndexProblem::MissingColors:
        return QStringLiteral("missing-colors");
    case IndexProblem::MissingThumbnail:
        return QStringLiteral("missing-thumbnail");
    case IndexProblem::MissingSource:
        return QStringLiteral("missing-source");
    case IndexProblem::OrphanThumbnail:
        return QStringLiteral("orphan-thumbnail");
    case IndexProblem::SequenceGap:
        return QStringLiteral("sequence-gap");
    }
    // Reached only for a value outside the enumerators, which gets an empty key.
    return QString();
}

int IndexCheckReport::remaining() const
{
    int count = 0;
    for (const IndexFinding& finding : findings)
        count += finding.repaired ? 0 : 1;
    return count;
}

IndexCheckReport checkIndex(Library& library, CheckMode mode)
{
    // A fresh Checker per call, so no state carries over between checks.
    return Checker(library, mode).run();
}

} // namespace veldra
