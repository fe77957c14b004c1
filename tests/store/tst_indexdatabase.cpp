/*
 * Tests IndexDatabase, which opens the index from LibrarySettings, creates its schema and gives
 * each thread a connection. init points fresh settings at a temporary directory and registers the
 * database as the current index. The file-local count and rows helpers and execSql then run
 * against it. cleanup clears that registration before destroying the database. The tests cover
 * repeated opening, cascading deletes, in-memory databases across threads, reopening, concurrent
 * writers, a server engine, the Transaction guard and an unknown driver.
 */
#include "store/indexdatabase.h"
#include "support/testindex.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace veldra;
using veldra::test::execSql;

namespace {

// Both run on the calling thread's index connection.
int count(const QString& sql)
{
    QSqlQuery query(test::currentIndex()->connection());
    // Returns -1 when the query fails or yields no row, so a failure can be told apart from a
    // count of 0.
    return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
}

int rows(const QString& table)
{
    // The argument is pasted after from, so it may carry a where clause as well as a table name.
    return count("select count(*) from " + table);
}

} // namespace

class TestIndexDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_settings = LibrarySettings();
        m_settings.dataPath = m_dir->path();
        m_database = std::make_unique<IndexDatabase>(m_settings);
        // The helpers reach the database through this registration, so cleanup clears it before
        // the database is destroyed.
        test::currentIndex() = m_database.get();
    }

    void cleanup()
    {
        test::currentIndex() = nullptr;
        m_database.reset();
    }

    void openingTwiceCreatesNothingTwice()
    {
        QVERIFY(m_database->open());
        // The default database file is created inside dataPath.
        QVERIFY(QFile::exists(m_dir->path() + "/lumerax.db"));
        // Write-ahead logging, so that readers on other threads do not block.
        QCOMPARE(test::TestIndex::scalar("PRAGMA journal_mode").toString(), QString("wal"));
        // A row inserted between the two openings shows that the second open keeps existing data.
        QVERIFY(execSql("insert into folder ( path ) values ( '/Images' )"));
        QVERIFY(m_database->open());
        // The second open duplicates no table or trigger, so sqlite_master still lists 20 of them
        // and the identity table has one row.
        QCOMPARE(
            count("select count(*) from sqlite_master where type in ( 'table', 'trigger' )"), 20);
        QCOMPARE(count("select count(*) from indexidentity"), 1);
        QCOMPARE(rows("folder"), 1);
    }

    void deletingAFolderDeletesItsImages()
    {
        QVERIFY(m_database->open());
        QVERIFY(execSql("insert into folder ( id, path ) values ( 1, '/a' ), ( 2, '/b' )"));
        QVERIFY(execSql("insert into images ( id, fid, sequence ) values ( 1, 1, 0 ), ( 2, 1, 1 ), "
                        "( 3, 2, 0 )"));
        QVERIFY(execSql("insert into colors ( id ) values ( 1 ), ( 2 ), ( 3 )"));
        // Deleting folder 1 cascades to its images 1 and 2 and to their colour rows, leaving image
        // 3 and colour row 3.
        QVERIFY(execSql("delete from folder where id = 1"));
        QCOMPARE(rows("images"), 1);
        QCOMPARE(rows("colors"), 1);
    }

    void memoryDatabaseIsSharedAcrossThreadsAndFreshOnEveryOpening()
    {
        m_settings.databaseName = ":memory:";
        QVERIFY(m_database->open(m_settings));
        QVERIFY(execSql("insert into folder ( path ) values ( '/main' )"));

        int seen = -1;
        bool inserted = false;
        // The worker sees the main thread's row and can add its own, so the memory database is
        // shared rather than per connection.
        QThread* thread = QThread::create([&] {
            seen = rows("folder");
            inserted = execSql("insert into folder ( path ) values ( '/worker' )");
        });
        thread->start();
        QVERIFY(thread->wait(10000));
        delete thread;
        QCOMPARE(seen, 1);
        QVERIFY(inserted);
        QCOMPARE(rows("folder"), 2);
        // No file is created for the memory name.
        QVERIFY(!QFile::exists(m_dir->path() + "/:memory:.db"));

        // After reopening, the database has no folder rows.
        QVERIFY(m_database->open());
        QCOMPARE(rows("folder"), 0);
    }

    void threadConnectionsFollowAReopening()
    {
        QVERIFY(m_database->open());
        QVERIFY(execSql("insert into folder ( path ) values ( '/first' )"));
        QThread worker;
        QObject context;
        // The context object lives on the worker thread, so invoking on it runs the count on that
        // thread's connection. The blocking queued call waits for the result.
        context.moveToThread(&worker);
        worker.start();
        auto countOnWorker = [&] {
            int result = -1;
            QMetaObject::invokeMethod(
                &context, [&] { result = rows("folder"); }, Qt::BlockingQueuedConnection);
            return result;
        };
        QCOMPARE(countOnWorker(), 1);
        m_settings.databaseName = "second";
        QVERIFY(m_database->open(m_settings));
        // After reopening under another name, the worker's connection reads the new, empty
        // database.
        QCOMPARE(countOnWorker(), 0);
        worker.quit();
        worker.wait();
    }

    void concurrentWritersBothSucceed_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("database");
        QTest::newRow("file") << QString("QSQLITE") << QString("lumerax");
        QTest::newRow("memory") << QString("QSQLITE") << QString(":memory:");
        // The server row is skipped when TestIndex cannot reach one.
        QTest::newRow("mariadb") << QString("QMYSQL") << QString("lumerax");
    }

    void concurrentWritersBothSucceed()
    {
        QFETCH(QString, engine);
        QFETCH(QString, database);
        test::TestIndex index(engine, database);
        if (!index.valid())
            QSKIP(qPrintable(index.skipReason()));
        QVERIFY(test::currentIndex()->connection().isOpen());

        constexpr int threads = 4;
        constexpr int rowsPerThread = 50;
        std::atomic<int> failures = 0;
        QList<QThread*> workers;
        for (int t = 0; t < threads; ++t) {
            workers << QThread::create([&failures, t] {
                QSqlDatabase db = test::currentIndex()->connection();
                for (int i = 0; i < rowsPerThread; ++i) {
                    // Read, then write: what deadlocks deferred transactions.
                    const QString path = QString("'/t%1/%2'").arg(t).arg(i);
                    Transaction transaction(db);
                    // The steps short-circuit, so any failure counts once and the guard rolls back
                    // when it leaves scope. The images insert finds its fid by looking up the
                    // folder just written.
                    const bool ok = transaction.active() && rows("folder") >= 0
                        && execSql("insert into folder ( path ) values ( " + path + " )")
                        && execSql("insert into images ( fid, sequence ) values ( ( select id "
                                   "from folder where path = "
                            + path + " ), 0 )")
                        && transaction.commit();
                    if (!ok)
                        ++failures;
                }
            });
        }
        for (QThread* worker : workers)
            worker->start();
        for (QThread* worker : workers) {
            QVERIFY(worker->wait(60000));
            delete worker;
        }
        // All 200 transactions must commit: 4 threads of 50, each with one folder and one image.
        QCOMPARE(failures.load(), 0);
        QCOMPARE(rows("folder"), threads * rowsPerThread);
        QCOMPARE(rows("images"), threads * rowsPerThread);
    }

    void serverGetsItsOwnSchema()
    {
        test::TestIndex index("QMYSQL");
        if (!index.valid())
            QSKIP(qPrintable(index.skipReason()));
        // The database did not exist; opening created it with the schema.
        QSqlDatabase db = test::currentIndex()->connection();
        QVERIFY(db.isOpen());
        const QString tables = "information_schema.tables where table_schema = database()";
        // The server schema has 8 tables, and calling createSchema again adds neither a table nor
        // a second identity row.
        QCOMPARE(rows(tables), 8);
        IndexDatabase::createSchema(db);
        QCOMPARE(rows(tables), 8);
        QCOMPARE(rows("indexidentity"), 1);

        // File names are compared byte for byte, as on the file system.
        QVERIFY(execSql("insert into folder ( path ) values ( '/a' )"));
        QVERIFY(execSql("insert into images ( fid, img, sequence ) values ( 1, 'Photo.JPG', 0 ), "
                        "( 1, 'b', 1 )"));
        QVERIFY(execSql("insert into colors ( id ) values ( 1 ), ( 2 )"));
        QCOMPARE(rows("images where img = 'photo.jpg'"), 0);
        QCOMPARE(rows("images where img = 'Photo.JPG'"), 1);

        // On the server engine too, deleting the folder cascades through images to colours.
        QVERIFY(execSql("delete from folder where id = 1"));
        QCOMPARE(rows("images"), 0);
        QCOMPARE(rows("colors"), 0);
    }

    // The guard rolls back what was not committed and says when it failed.
    void transactionGuardRollsBackUnlessCommitted()
    {
        QVERIFY(m_database->open());
        QSqlDatabase db = m_database->connection();
        const auto insertThenLeave = [&](const QString& path, bool commit) {
            Transaction transaction(db);
            if (!transaction.active()
                || !execSql("insert into folder ( path ) values ( '" + path + "' )"))
                return false;
            if (!commit)
                return true; // early return: the guard rolls back
            return transaction.commit();
        };
        // Without a commit the guard rolls back, so /dropped leaves no row.
        QVERIFY(insertThenLeave("/dropped", false));
        QCOMPARE(rows("folder"), 0);
        QVERIFY(insertThenLeave("/kept", true));
        QCOMPARE(rows("folder"), 1);

        // A failed statement inside leaves nothing behind either.
        {
            Transaction transaction(db);
            QVERIFY(execSql("insert into folder ( path ) values ( '/half' )"));
            // The block ends uncommitted after the failed statement, so the /half insert is rolled
            // back too.
            QVERIFY(!QSqlQuery(db).exec("insert into nosuchtable values ( 1 )"));
        }
        QCOMPARE(rows("folder"), 1);

        // Committing twice, or after a rollback, is refused.
        {
            Transaction transaction(db);
            QVERIFY(transaction.commit());
            // A guard commits at most once, so the second commit returns false.
            QVERIFY(!transaction.commit());
        }

        // One transaction at a time: a second cannot begin nor end the first.
        {
            Transaction outer(db);
            QVERIFY(outer.active());
            QVERIFY(execSql("insert into folder ( path ) values ( '/outer' )"));
            {
                Transaction inner(db);
                // While outer is open, a second guard on the same connection is inactive and
                // cannot commit. outer still commits /outer.
                QVERIFY(!inner.active());
                QVERIFY(!inner.commit());
            }
            QVERIFY(outer.commit());
        }
        QCOMPARE(rows("folder"), 2);

        // A closed connection begins nothing.
        db.close();
        // On a closed connection the guard never becomes active.
        Transaction closed(db);
        QVERIFY(!closed.active());
        QVERIFY(!closed.commit());
    }

    void unknownEngineOpensNothing()
    {
        m_settings.engine = "QNOSUCHDRIVER";
        // An unknown driver fails to open, and the connection left behind is closed and runs no
        // query.
        QVERIFY(!m_database->open(m_settings));
        QVERIFY(!test::currentIndex()->connection().isOpen());
        QVERIFY(!QSqlQuery(test::currentIndex()->connection()).exec("select 1 from folder"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    LibrarySettings m_settings;
    std::unique_ptr<IndexDatabase> m_database;
};

QTEST_GUILESS_MAIN(TestIndexDatabase)
#include "tst_indexdatabase.moc"
