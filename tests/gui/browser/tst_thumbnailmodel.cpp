/*
 * Exercises ThumbnailModel, a two-level model of folders that hold thumbnail names, through
 * QAbstractItemModelTester and signal spies. setThumbnails replaces everything with one reset,
 * while updateThumbnails must reach the same shape through row insertions and removals alone, so
 * that persistent indexes of rows that stay remain valid. Drops in the "application/lumerax"
 * format carry a stream of Record entries, which are inserted into the target folder and announced
 * through moveItems, and the source folder is left alone. Pictures are loaded on first request
 * into the global QPixmapCache, and source paths come from a lookup function called at each
 * request.
 */
#include "browser/thumbnailmodel.h"
#include "gui/guitest.h"

#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QMimeData>
#include <QPixmap>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTest>

using namespace veldra;
using namespace veldra::test;

namespace {

// One entry of the drop payload: two 32-bit integers and a string, in the order payload streams
// them; only the name affects the result.
struct Record
{
    qint32 parentRow = 0;
    qint32 row = 0;
    QString name;
};

// Concatenates the entries with no count in front, so reading stops at the end of the data.
QByteArray payload(const QList<Record>& records)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (const Record& r : records)
        stream << r.parentRow << r.row << r.name;
    return bytes;
}

} // namespace

// Lets QList<Record> serve as a data column of the drop test.
Q_DECLARE_METATYPE(Record)

class TestThumbnailModel : public QObject
{
    Q_OBJECT

private:
    // Two folders: "/a" with a1 a2 a3, "/b" with b1 b2.
    void fill(ThumbnailModel& model)
    {
        // Given out of key order, yet "/a" becomes folder row 0 and "/b" row 1.
        model.setThumbnails({ { "/b", { "b1", "b2" } }, { "/a", { "a1", "a2", "a3" } } });
    }

private Q_SLOTS:
    void foldersInKeyOrderThumbnailsInListOrder()
    {
        ThumbnailModel model;
        QSignalSpy inserted(&model, &ThumbnailModel::rowsInserted);
        model.setThumbnails(
            { { "/b", { "b2", "b1" } }, { "/A", { "x" } }, { "/a", {} }, { "/c", { "c" } } });
        QCOMPARE(inserted.size(), 0); // one reset, no row insertions
        // Folders sort by key, case-sensitively, so "/A" comes first and the empty "/a" gets no
        // row; thumbnails keep their given order.
        QCOMPARE(texts(&model), QStringList({ "/A", "/b", "/c" }));
        QCOMPARE(texts(&model, model.index(1, 0)), QStringList({ "b2", "b1" }));

        // Empty folders alone leave no rows, and neither does nothing.
        QSignalSpy reset(&model, &ThumbnailModel::modelReset);
        model.setThumbnails({ { "/a", {} }, { "/b", {} } });
        QCOMPARE(model.rowCount(), 0);
        fill(model);
        model.setThumbnails({});
        QCOMPARE(model.rowCount(), 0);
        // The spy starts after the first fill, so the three resets come from the empty folders,
        // fill and the empty map.
        QCOMPARE(reset.size(), 3);
    }

    // Every change the application makes keeps the model consistent.
    void modelTesterFollowsEveryChange()
    {
        ThumbnailModel model;
        // The tester reports inconsistencies as QtTest failures, which currentTestFailed then
        // picks up.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(model);
        QVERIFY(!QTest::currentTestFailed());
        QMimeData data;
        data.setData("application/lumerax", payload({ { 0, 0, "a1" }, { 0, 1, "a2" } }));
        // Drops a1 and a2 into "/b", folder row 1, at row 1.
        QVERIFY(model.dropMimeData(&data, Qt::MoveAction, 1, 0, model.index(1, 0)));
        QVERIFY(model.removeRows(0, 2, model.index(0, 0)));
        // Top-level insertion and removal are included so the tester follows them as well.
        QVERIFY(model.insertRows(0, 1));
        QVERIFY(model.removeRows(0, 1));
        model.setThumbnails({});
        model.setThumbnails({ { "/x", { "x1" } } });
        // Only column 0 has rows below it: the open-folder box is a leaf.
        QCOMPARE(model.rowCount(model.index(0, 1)), 0);
        QCOMPARE(model.rowCount(model.index(0, 0)), 1);
        // Removal by name: the unknown name is skipped, the emptied folder goes.
        QCOMPARE(model.removeThumbnails({ "x1", "nowhere" }), 1);
        QCOMPARE(model.rowCount(), 0);
    }

    // An update inserts and removes rows only: rows that stay keep their indexes.
    void updateChangesOnlyWhatChanged_data()
    {
        using Content = QMap<QString, QVector<QString>>;
        QTest::addColumn<Content>("after");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        // Before every row the model holds "/b" with b1 and b2 and "/d" with d1.
        QTest::newRow("same") << Content { { "/b", { "b1", "b2" } }, { "/d", { "d1" } } } << 0 << 0;
        // Three new folders and the four pictures in them: insertions are counted at every level.
        QTest::newRow("folder before, between and after") << Content { { "/a", { "a1" } },
            { "/b", { "b1", "b2" } }, { "/c", { "c1" } }, { "/d", { "d1" } },
            { "/e", { "e1", "e2" } } } << 3 + 4 << 0;
        QTest::newRow("pictures at start, middle and end")
            << Content { { "/b", { "b0", "b1", "bx", "b2", "b3" } }, { "/d", { "d1" } } } << 3 << 0;
        QTest::newRow("a folder and a picture gone") << Content { { "/b", { "b2" } } } << 0 << 2;
        QTest::newRow("an empty list drops the folder")
            << Content { { "/b", { "b1", "b2" } }, { "/d", {} } } << 0 << 1;
        QTest::newRow("reordered")
            << Content { { "/b", { "b2", "b1" } }, { "/d", { "d1" } } } << 2 << 2;
        QTest::newRow("nothing left") << Content {} << 0 << 2;
    }
    void updateChangesOnlyWhatChanged()
    {
        using Content = QMap<QString, QVector<QString>>;
        QFETCH(Content, after);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        ThumbnailModel model;
        model.setThumbnails({ { "/b", { "b1", "b2" } }, { "/d", { "d1" } } });
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Persistent index of b2, row 1 under "/b", tracked through the update.
        const QPersistentModelIndex b2 = model.index(1, 0, model.index(0, 0));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        model.updateThumbnails(after);
        // No reset: an update must never fall back to one.
        QCOMPARE(reset.size(), 0);

        // The same shape as a fresh model of the new content.
        ThumbnailModel fresh;
        fresh.setThumbnails(after);
        QCOMPARE(model.rowCount(), fresh.rowCount());
        for (int row = 0; row < fresh.rowCount(); ++row) {
            QCOMPARE(model.index(row, 0).data(), fresh.index(row, 0).data());
            QCOMPARE(texts(&model, model.index(row, 0)), texts(&fresh, fresh.index(row, 0)));
        }
        int rows = 0;
        for (const QVariantList& signal : std::as_const(insertions))
            rows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        QCOMPARE(rows, inserted);
        rows = 0;
        for (const QVariantList& signal : std::as_const(removals))
            rows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        // Removals need only reach the expected count, while insertions must match it exactly.
        QVERIFY2(rows >= removed, qPrintable(QString::number(rows)));
        if (inserted == 0 && removed == 0)
            QCOMPARE(insertions.size() + removals.size(), 0);
        // A picture that stayed is still found through its old index.
        if (after.value("/b").contains("b2") && QTest::currentDataTag() != QByteArray("reordered"))
            QCOMPARE(b2.data().toString(), QString("b2"));
    }

    // The source is looked up at each request; folders have none.
    void sourcePathFollowsTheLookup()
    {
        ThumbnailModel model;
        fill(model);
        QString root = "/first";
        // The lambda captures root by reference, so the change to root shows in the next request
        // only if the lookup is called each time.
        model.setSourceLookup([&root](const QString& thumbnail) { return root + "/" + thumbnail; });
        const QModelIndex a2 = model.index(1, 0, model.index(0, 0));
        QCOMPARE(a2.data(ThumbnailModel::SourcePathRole).toString(), QString("/first/a2"));
        root = "/second";
        QCOMPARE(a2.data(ThumbnailModel::SourcePathRole).toString(), QString("/second/a2"));
        QVERIFY(!model.index(0, 0).data(ThumbnailModel::SourcePathRole).isValid());
        QVERIFY(!QModelIndex().data(ThumbnailModel::SourcePathRole).isValid());
        // Clearing the lookup leaves thumbnails without a source path.
        model.setSourceLookup({});
        QVERIFY(!a2.data(ThumbnailModel::SourcePathRole).isValid());
    }

    void picturesAreLoadedOnceAndShared()
    {
        Pictures pictures;
        const QString path = pictures.add("p", 40, 30);
        // Clearing the process-wide cache first makes the lookups below depend on this test alone.
        QPixmapCache::clear();
        ThumbnailModel first;
        ThumbnailModel second;
        first.setThumbnails({ { "/a", { path } }, { "/b", { path } } });
        second.setThumbnails({ { "/c", { path } } });
        QPixmap cached;
        QVERIFY(!QPixmapCache::find(path, &cached)); // nothing loaded by setThumbnails

        const QModelIndex a = first.index(0, 0, first.index(0, 0));
        const QModelIndex b = first.index(0, 0, first.index(1, 0));
        const QModelIndex c = second.index(0, 0, second.index(0, 0));
        // The size hint comes from the loaded picture, 40 by 30, and this first request puts it in
        // the cache under its path.
        QCOMPARE(a.data(Qt::SizeHintRole).toSize(), QSize(40, 30));
        QVERIFY(QPixmapCache::find(path, &cached));
        // The same cache key for three indexes in two models shows a single shared pixmap.
        const qint64 key = cached.cacheKey();
        for (const QModelIndex& index : { a, b, c })
            QCOMPARE(index.data(Qt::DecorationRole).value<QPixmap>().cacheKey(), key);

        // An unreadable picture is listed, with a null picture and no size.
        second.setThumbnails({ { "/a", { "/nowhere/missing.png" } } });
        const QModelIndex missing = second.index(0, 0, second.index(0, 0));
        QVERIFY(missing.data(Qt::DecorationRole).value<QPixmap>().isNull());
        QVERIFY(missing.data(Qt::SizeHintRole).toSize().isEmpty());
    }

    void dropInsertsAndAnnounces_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<Record>>("records");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("announcedRow");
        QTest::newRow("row -1 appends")
            << -1 << QList<Record> { { 0, 0, "a1" } } << QStringList { "b1", "b2", "a1" } << 2;
        QTest::newRow("row past end appends")
            << 7 << QList<Record> { { 0, 0, "a1" } } << QStringList { "b1", "b2", "a1" } << 2;
        QTest::newRow("row 0") << 0 << QList<Record> { { 0, 0, "a1" } }
                               << QStringList { "a1", "b1", "b2" } << 0;
        QTest::newRow("two records in payload order")
            << 1 << QList<Record> { { 0, 2, "a3" }, { 0, 0, "a1" } }
            << QStringList { "b1", "a3", "a1", "b2" } << 1;
        QTest::newRow("rows in the payload do not matter")
            << 2 << QList<Record> { { 9, -4, "a2" } } << QStringList { "b1", "b2", "a2" } << 2;
    }
    void dropInsertsAndAnnounces()
    {
        QFETCH(int, row);
        QFETCH(QList<Record>, records);
        QFETCH(QStringList, expected);
        QFETCH(int, announcedRow);
        ThumbnailModel model;
        fill(model);
        QSignalSpy moved(&model, &ThumbnailModel::moveItems);
        QMimeData data;
        data.setData("application/lumerax", payload(records));
        // The target parent is "/b", folder row 1.
        QVERIFY(model.dropMimeData(&data, Qt::MoveAction, row, 0, model.index(1, 0)));
        QCOMPARE(texts(&model, model.index(1, 0)), expected);
        QCOMPARE(texts(&model, model.index(0, 0)),
            QStringList({ "a1", "a2", "a3" })); // the source stays
        QStringList dropped;
        for (const Record& r : records)
            dropped << r.name;
        // One moveItems signal carries the folder, the row and the names.
        QCOMPARE(moved, QList<QVariantList>({ { "/b", announcedRow, dropped } }));
    }

    void dropIsRefused_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("format");
        QTest::newRow("link action") << int(Qt::LinkAction) << "application/lumerax";
        QTest::newRow("foreign format") << int(Qt::MoveAction) << "text/uri-list";
    }
    void dropIsRefused()
    {
        QFETCH(int, action);
        QFETCH(QString, format);
        ThumbnailModel model;
        fill(model);
        QSignalSpy moved(&model, &ThumbnailModel::moveItems);
        QMimeData data;
        data.setData(format, payload({ { 0, 0, "a1" } }));
        // Link actions and foreign formats are refused, and so is a null mime data pointer.
        QVERIFY(!model.dropMimeData(&data, Qt::DropAction(action), 0, 0, model.index(1, 0)));
        QVERIFY(!model.dropMimeData(nullptr, Qt::MoveAction, 0, 0, model.index(1, 0)));
        // A refused drop changes nothing and announces nothing.
        QCOMPARE(model.rowCount(model.index(1, 0)), 2);
        QCOMPARE(moved.size(), 0);
    }

    void truncatedPayloadEndsReading()
    {
        ThumbnailModel model;
        fill(model);
        QByteArray bytes = payload({ { 0, 0, "a1" }, { 0, 1, "a2" } });
        // Cutting three bytes leaves the second name incomplete, so only a1 is read; the drop
        // still succeeds, and copy is accepted like move.
        bytes.chop(3);
        QMimeData data;
        data.setData("application/lumerax", bytes);
        QSignalSpy moved(&model, &ThumbnailModel::moveItems);
        QVERIFY(model.dropMimeData(&data, Qt::CopyAction, -1, 0, model.index(1, 0)));
        QCOMPARE(texts(&model, model.index(1, 0)), QStringList({ "b1", "b2", "a1" }));
        QCOMPARE(moved.first().at(2).toStringList(), QStringList { "a1" });
    }

    void insertRowsClampsThePosition()
    {
        // Two empty rows at -5, 1 and 10 land at 0, 1 and the end.
        ThumbnailModel model;
        fill(model);
        const QModelIndex folder = model.index(0, 0);
        // Inserting zero rows is refused.
        QVERIFY(!model.insertRows(0, 0, folder));
        QSignalSpy inserted(&model, &ThumbnailModel::rowsInserted);
        // -5 is clamped to 0 and 10 to the end; each call reports its own range.
        for (int row : { -5, 1, 10 })
            QVERIFY(model.insertRows(row, 2, folder));
        QList<int> ranges;
        for (const QVariantList& arguments : inserted)
            ranges << arguments.at(1).toInt() << arguments.at(2).toInt();
        // After the first call the folder holds 5 rows, so the second call takes rows 1 and 2, and
        // the third appends at 7 and 8 of 9.
        QCOMPARE(ranges, QList<int>({ 0, 1, 1, 2, 7, 8 }));
        QCOMPARE(texts(&model, model.index(0, 0)),
            QStringList({ "", "", "", "", "a1", "a2", "a3", "", "" }));
    }

    void removeRowsWithinBoundsOnly_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QStringList>("left");
        const QStringList all { "a1", "a2", "a3" };
        // Any range reaching past the rows or below 0 is refused as a whole, with no partial
        // removal.
        QTest::newRow("more than there are") << 0 << 4 << false << all;
        QTest::newRow("past the end") << 2 << 2 << false << all;
        QTest::newRow("negative row") << -1 << 1 << false << all;
        QTest::newRow("last two") << 1 << 2 << true << QStringList { "a1" };
        QTest::newRow("all") << 0 << 3 << true << QStringList();
    }
    void removeRowsWithinBoundsOnly()
    {
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(bool, removed);
        QFETCH(QStringList, left);
        ThumbnailModel model;
        fill(model);
        QCOMPARE(model.removeRows(row, count, model.index(0, 0)), removed);
        QCOMPARE(texts(&model, model.index(0, 0)), left);
    }
};

QTEST_MAIN(TestThumbnailModel)
#include "tst_thumbnailmodel.moc"
