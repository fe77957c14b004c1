/*
 * Tests the Lumerax singleton that owns the application's Library. It covers how instance()
 * returns a new object after the old one is destroyed, how typed settings map onto Config entries
 * and reopen the database, and how startLibrary() opens the library on the test data path. Each
 * test builds a TestIndex in init() and deletes the singleton in cleanup(), so every test starts
 * from a new Lumerax.
 */
#include "library/library.h"
#include "shell/config.h"
#include "shell/lumerax.h"
#include "shell/startup.h"
#include "support/testindex.h"

#include <QSqlQuery>
#include <QTest>

using namespace veldra;
using namespace veldra::test;

class TestLumerax : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_index.reset(new TestIndex); }
    void cleanup()
    {
        // Deleting the singleton lets the next test's instance() build a new one, as
        // instanceIsCreatedOnceAndAfterDestruction checks.
        delete Lumerax::instance();
        m_index.reset();
    }

    void instanceIsCreatedOnceAndAfterDestruction()
    {
        Lumerax* first = Lumerax::instance();
        QCOMPARE(Lumerax::instance(), first);
        QVERIFY(first->parent() == nullptr);
        {
            QObject window;
            // Parenting the singleton to a window that then goes out of scope deletes it;
            // instance() must afterwards still return a live object.
            first->setParent(&window);
        }
        Lumerax* second = Lumerax::instance();
        QVERIFY(second);
        QCOMPARE(Lumerax::instance(), second);
    }

    void typedSettings()
    {
        Lumerax* lumerax = Lumerax::instance();
        QVERIFY(!lumerax->setting(7).isValid());

        // Setting a thumbnail size also turns on the Thumbnails flag in Config.
        lumerax->setSetting(ThumbnailSizeSetting, 180);
        QCOMPARE(lumerax->setting(ThumbnailSizeSetting).toInt(), 180);
        QCOMPARE(Config::instance()->value("Lumerax", "Thumbnails").toBool(), true);
        lumerax->setSetting(SimilaritySetting, 2);
        QCOMPARE(Config::instance()->value("Lumerax", "Similarity").toInt(), 2);

        // ResetSettings with an empty value clears the thumbnail size and sets Similarity back to
        // 0.
        lumerax->setSetting(ResetSettings, QVariant());
        QVERIFY(!lumerax->setting(ThumbnailSizeSetting).isValid());
        QCOMPARE(lumerax->setting(SimilaritySetting).toInt(), 0);

        // Another database name opens that database.
        lumerax->setSetting(DatabaseSetting, ":memory:");
        // Counts the rows of the folder table in the current connection, or gives -1 when the
        // query fails.
        const auto folders = [lumerax] {
            QSqlQuery query(lumerax->library().connection());
            return query.exec("select count(*) from folder") && query.next()
                ? query.value(0).toInt()
                : -1;
        };
        QVERIFY(QSqlQuery(lumerax->library().connection())
                    .exec("insert into folder ( path ) values ( '/x' )"));
        // The same name again keeps the open (in-memory) database and its rows.
        lumerax->setSetting(DatabaseSetting, ":memory:");
        QCOMPARE(folders(), 1);

        // Reset restores the database name lumerax, which opens a file database under the data
        // path without the in-memory row.
        lumerax->setSetting(ResetSettings, QVariant());
        QCOMPARE(lumerax->setting(DatabaseSetting).toString(), QString("lumerax"));
        QCOMPARE(folders(), 0);
        QVERIFY(QFile::exists(m_index->dataPath() + "/lumerax.db"));
    }

    // The start-up the window, the command-line tool and the demos share.
    void startUpOpensTheNamedDatabaseWithThumbnails()
    {
        // startLibrary() returns the singleton's own Library, already open on the index's data
        // path with thumbnails on.
        Library& library = startLibrary();
        QCOMPARE(&library, &Lumerax::instance()->library());
        QVERIFY(library.isOpen());
        QCOMPARE(library.dataPath(), m_index->dataPath());
        QVERIFY(QFile::exists(m_index->dataPath() + "/lumerax.db"));
        Config* config = Config::instance();
        QCOMPARE(library.settings().thumbnails, true);

        // A named start reuses the same Library, records the name in Config and creates second.db
        // beside the first.
        Library& other = startLibrary("second");
        QCOMPARE(&other, &library);
        QCOMPARE(config->value("Database", "Database").toString(), QString("second"));
        QVERIFY(QFile::exists(m_index->dataPath() + "/second.db"));
        QVERIFY(library.isOpen());

        // A name the engine cannot open is reported by the library, not hidden.
        config->setValue("Database", "Engine", "QNOSUCHDRIVER");
        // With an engine that no driver provides, startLibrary() still returns the library, now
        // not open.
        QVERIFY(!startLibrary().isOpen());
    }

private:
    std::unique_ptr<TestIndex> m_index;
};

QTEST_GUILESS_MAIN(TestLumerax)
#include "tst_lumerax.moc"
