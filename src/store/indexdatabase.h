#pragma once

#include "base/librarysettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace veldra {

// Data derived from one index and owned by it; see IndexDatabase::cache().
class IndexCache
{
public:
    virtual ~IndexCache() = default;
};

// One index database: a named connection of its own (so that several can be
// open in one process), its schema, and one connection per thread for work
// done off the thread that opened it.
class IndexDatabase
{
public:
    explicit IndexDatabase(const LibrarySettings& settings);
    // Closes and removes the connection of the opening thread.
    ~IndexDatabase();
    IndexDatabase(const IndexDatabase&) = delete;
    IndexDatabase& operator=(const IndexDatabase&) = delete;

    // (Re)registers the connection with the given settings, opens it and
    // creates the schema. Returns false when the database could not be
    // opened or cannot be read (a damaged or foreign file): the connection
    // then stays registered but closed, and openError() says why.
    bool open(const LibrarySettings& settings);
    bool open();
    // The database engine's message for the last failed open(); empty after
    // a successful one.
    QString openError() const;
    // Empty when the index can be read; otherwise the database engine's
    // message (on SQLite, the verdict of its quick integrity check).
    QString readError() const;

    // The name of the connection of the opening thread.
    QString connectionName() const;
    // The data directory of the settings last opened with.
    QString dataPath() const;

    // The connection belonging to the calling thread: the named connection
    // on the thread that opened it, elsewhere a connection of this thread
    // with the same settings (reopened after open() switched databases,
    // removed when the thread ends). Safe to call from any thread.
    QSqlDatabase connection() const;

    // Runs the schema statements; failures of single statements are ignored.
    static void createSchema(QSqlDatabase& db);

    // The schema statements in execution order, as sent to SQLite.
    static QStringList schemaStatements();
    // The same schema for a MariaDB or MySQL server.
    static QStringList serverSchemaStatements();
    // True for a MariaDB or MySQL connection, whose statements differ where
    // SQLite's would not work there.
    static bool isServer(const QSqlDatabase& db);

    // Indexes that keep the look-ups by folder, file name and thumbnail fast.
    static QStringList indexStatements();

    // The change log: triggers note in table indexchanges the id of every
    // image whose searched values (thumbnail, size, noise, temperature,
    // colour weights) changed, whoever wrote them, and table indexidentity
    // holds a token naming this database and the highest change pruned.
    static QStringList changeLogStatements(bool server);

    // The SQLite database file the settings name; empty for a server or an
    // in-memory database.
    static QString databaseFile(const LibrarySettings& settings);

    // Counts the openings of this index, so that its caches notice a switch.
    int generation() const;
    // A file beside the database for data derived from it (path of the
    // database file plus suffix for SQLite, a file in the data directory for
    // a server); empty for an in-memory database.
    QString sidecarPath(const QString& suffix) const;

    // The cache of data derived from this index (the searches' in-memory
    // features), made by make on first use and kept as long as the index.
    // Each index has its own, so two indexes never answer from one. The cache
    // guards its own state; fetching it is safe from any thread.
    IndexCache* cache(const std::function<std::unique_ptr<IndexCache>()>& make) const;

    // Begins a write transaction. On SQLite the write lock is taken at once,
    // so concurrent writers wait for each other instead of failing midway.
    // Prefer the Transaction guard.
    // On failure error receives the engine's message.
    static bool beginTransaction(QSqlDatabase& db, QString* error = nullptr);
    static bool commit(QSqlDatabase& db);
    static bool rollback(QSqlDatabase& db);

private:
    struct State;
    std::shared_ptr<State> m_state;
    LibrarySettings m_settings;
};

// A write transaction that is rolled back unless it was committed: every
// early return or failed statement leaves the index as it was.
class Transaction
{
public:
    // Begins the transaction; active() tells whether that worked.
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool active() const { return m_active; }
    // False when there was no transaction or the commit failed (then it has
    // been rolled back).
    bool commit();
    void rollback();
    // The engine's message when beginning or committing failed.
    QString error() const { return m_error; }

private:
    QSqlDatabase m_db;
    QString m_error;
    bool m_active = false;
};

} // namespace veldra
