#include "indexdatabase.h"

#include "contenthashes.h"

#include "features/colorbins.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadStorage>
#include <QUuid>

#include <map>

namespace veldra {

namespace {

// How an index was opened the last time, so that every thread can open an
// equal connection of its own.
struct ConnectionSettings
{
    QString driver;
    QString databaseName;
    QString connectOptions;
    QString host;
    int port = -1;
    QString userName;
    QString password;
    QString dataPath;
    QThread* ownerThread = nullptr;
    int generation = 0;
    QString sidecarBase;
};

// Waiting for another writer is the normal case while several threads or
// processes index at once; a statement only fails after this long.
constexpr int busyTimeoutMs = 60000;

bool isSqlite(const QString& driver)
{
    return driver == QLatin1String("QSQLITE");
}

void configure(QSqlDatabase& db, const ConnectionSettings& settings)
{
    db.setDatabaseName(settings.databaseName);
    db.setConnectOptions(settings.connectOptions);
    if (!isSqlite(settings.driver)) {
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setUserName(settings.userName);
        db.setPassword(settings.password);
    }
}

// Opens a server connection; a database that does not exist yet is created,
// so a new team only has to provide the server and the account.
bool openServer(QSqlDatabase& db, const ConnectionSettings& settings)
{
    if (db.open())
        return true;
    constexpr auto unknownDatabase = "1049";
    if (db.lastError().nativeErrorCode() != QLatin1String(unknownDatabase))
        return false;
    {
        const QString name = db.connectionName() + QStringLiteral("-create");
        {
            QSqlDatabase server = QSqlDatabase::addDatabase(settings.driver, name);
            ConnectionSettings withoutDatabase = settings;
            withoutDatabase.databaseName.clear();
            configure(server, withoutDatabase);
            if (server.open()) {
                QSqlQuery query(server);
                // The name is quoted as an identifier, never spliced raw.
                QString quoted = settings.databaseName;
                quoted.replace(QLatin1Char('`'), QLatin1String("``"));
                query.exec(
                    QStringLiteral("create database if not exists `%1` character set utf8mb4 "
                                   "collate utf8mb4_bin")
                        .arg(quoted));
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    return db.open();
}

void applyConnectionPragmas(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    query.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
}

// One connection of a pool or worker thread; removed when the thread ends.
struct ThreadConnection
{
    QString name;
    int generation = -1;

    ~ThreadConnection() { release(); }

    void release()
    {
        if (name.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }
};

// The connections of one thread, by the id of the index they belong to.
struct ThreadConnections
{
    std::map<quint64, ThreadConnection> byIndex;
};

QThreadStorage<ThreadConnections*> threadConnections;
QAtomicInteger<quint64> connectionCounter;

// Names of the connections of the indexes alive: the first one takes the
// plain name, every other one a numbered name of its own.
const QString baseConnectionName = QStringLiteral("xaremul");
QMutex namesMutex;
QSet<QString> namesInUse;

} // namespace

struct IndexDatabase::State
{
    quint64 id = ++connectionCounter;
    QString connectionName;
    mutable QMutex mutex;
    ConnectionSettings current;
    QString openError;
    QMutex cacheMutex;
    std::unique_ptr<IndexCache> cache;
};

IndexDatabase::IndexDatabase(const LibrarySettings& settings)
    : m_state(std::make_shared<State>())
    , m_settings(settings)
{
    QMutexLocker locker(&namesMutex);
    QString name = baseConnectionName;
    while (namesInUse.contains(name))
        name = QStringLiteral("%1-%2").arg(baseConnectionName).arg(++connectionCounter);
    namesInUse.insert(name);
    m_state->connectionName = name;
    m_state->current.dataPath = settings.dataPath;
}

IndexDatabase::~IndexDatabase()
{
    const QString name = m_state->connectionName;
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    if (threadConnections.hasLocalData())
        threadConnections.localData()->byIndex.erase(m_state->id);
    QMutexLocker locker(&namesMutex);
    namesInUse.remove(name);
}

QString IndexDatabase::connectionName() const
{
    return m_state->connectionName;
}

QString IndexDatabase::dataPath() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->current.dataPath;
}

bool IndexDatabase::isServer(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QMYSQL")
        || db.driverName() == QLatin1String("QMARIADB");
}

QStringList IndexDatabase::serverSchemaStatements()
{
    // The same tables for MariaDB and MySQL: auto-increment keys, file names
    // compared byte for byte as on the file system, and the indexes declared
    // with the tables (MySQL has no "create index if not exists"). A trigger
    // there may not update the table that fired it, so closing the sequence
    // gap after a deletion is left to the code that deletes.
    QStringList columns;
    for (int key : colorBinKeys())
        columns << QStringLiteral("%1%2 integer default 0").arg(QStringLiteral("c_")).arg(key);
    const QString options = QStringLiteral(" character set utf8mb4 collate utf8mb4_bin");
    return {
        QStringLiteral("create table if not exists folder ( id integer primary key auto_increment, "
                       "path varchar( 280 ), index folderByPath ( path ) )")
            + options,
        QStringLiteral("create table if not exists images ( id integer primary key auto_increment, "
                       "fid integer, img varchar( 280 ), timg varchar( 280 ), bytes integer, width "
                       "integer, height integer, rgn double, rcn integer, temperature double, "
                       "sequence integer, index imagesByFolder ( fid, img ), index "
                       "imagesByThumbnail ( timg ) )")
            + options,
        QStringLiteral("create table if not exists colors ( id integer primary key, %1 )")
                .arg(columns.join(QStringLiteral(", ")))
            + options,
        QStringLiteral("create table if not exists person ( id integer primary key auto_increment, "
                       "name varchar(512) not null, image blob not null )")
            + options,
        QStringLiteral("create table if not exists personInImage ( id integer primary key "
                       "auto_increment, personId integer not null, imageId integer not null, rect "
                       "blob not null )")
            + options,
        QStringLiteral("create trigger if not exists beforeDeleteFolder before delete on folder "
                       "for each row delete from images where fid = old.id"),
        QStringLiteral("create trigger if not exists beforeDeleteImage before delete on images "
                       "for each row begin delete from colors where id = old.id; delete from "
                       "personInImage where imageId = old.id; end"),
        QStringLiteral("create trigger if not exists beforeDeletePerson before delete on person "
                       "for each row delete from personInImage where personId = old.id"),
    };
}

QStringList IndexDatabase::schemaStatements()
{
    QStringList columns;
    for (int key : colorBinKeys())
        columns << QStringLiteral("%1%2 integer default 0").arg(QStringLiteral("c_")).arg(key);

    return {
        QStringLiteral("create table if not exists folder ( id integer primary key, path varchar( "
                       "280 ) )"),
        QStringLiteral("create table if not exists images ( id integer primary key, fid integer, "
                       "img varchar( 280 ), timg varchar( 280 ), bytes integer, width integer, "
                       "height integer, rgn double, rcn integer, temperature double, sequence "
                       "integer )"),
        QStringLiteral("create table if not exists colors ( id integer, %1 )")
            .arg(columns.join(QStringLiteral(", "))),
        QStringLiteral("create table if not exists person ( id integer primary key, name "
                       "varchar(512) not null, image blob not null );"),
        QStringLiteral("create table if not exists personInImage ( id integer primary key, "
                       "personId integer not null, imageId integer not null, rect blob not null "
                       ");"),
        QStringLiteral("create trigger if not exists beforeDeleteFolder before delete on folder "
                       "for each row begin delete from images where fid = old.id; end"),
        QStringLiteral("create trigger if not exists beforeDeleteImage before delete on images "
                       "for each row begin delete from colors where id = old.id; delete from "
                       "personInImage where imageId = old.id; end"),
        QStringLiteral("create trigger if not exists afterDeleteImage after delete on images for "
                       "each row begin update images set sequence = sequence - 1 where fid = "
                       "old.fid and sequence > old.sequence; end"),
        QStringLiteral("create trigger if not exists beforeDeletePerson before delete on person "
                       "for each row begin delete from personInImage where personId = old.id; "
                       "end"),
    };
}

QStringList IndexDatabase::indexStatements()
{
    return {
        QStringLiteral("create index if not exists folderByPath on folder ( path )"),
        QStringLiteral("create index if not exists imagesByFolder on images ( fid, img )"),
        QStringLiteral("create index if not exists imagesByThumbnail on images ( timg )"),
        QStringLiteral("create index if not exists colorsById on colors ( id )"),
    };
}

QStringList IndexDatabase::changeLogStatements(bool server)
{
    // Only the values the searches read are logged: moves within and between
    // folders change fid and sequence and leave the searches' answers alone.
    const QString imageChanged = QStringLiteral(
        "old.id <=> new.id and old.timg <=> new.timg and old.bytes <=> new.bytes and old.rgn "
        "<=> new.rgn and old.temperature <=> new.temperature");
    QStringList statements;
    if (server) {
        statements << QStringLiteral("create table if not exists indexchanges ( seq bigint "
                                     "primary key auto_increment, image integer )")
                   << QStringLiteral("create table if not exists indexidentity ( token varchar( "
                                     "40 ), pruned bigint, version integer )");
    } else {
        statements << QStringLiteral("create table if not exists indexchanges ( seq integer "
                                     "primary key autoincrement, image integer )")
                   << QStringLiteral("create table if not exists indexidentity ( token varchar( "
                                     "40 ), pruned integer, version integer )");
    }
    // The body of a trigger: SQLite wants begin ... end, and the condition of
    // an update as a when clause.
    const auto trigger = [server](const QString& name, const QString& event, const QString& table,
                             const QString& condition, const QStringList& ids) {
        QStringList inserts;
        for (const QString& id : ids)
            inserts << QStringLiteral("insert into indexchanges ( image ) values ( %1 );").arg(id);
        const QString head
            = QStringLiteral("create trigger if not exists %1 after %2 on %3 for each row ")
                  .arg(name, event, table);
        if (condition.isEmpty())
            return head + QStringLiteral("begin %1 end").arg(inserts.join(QLatin1Char(' ')));
        if (server)
            return head
                + QStringLiteral("begin if not ( %1 ) then %2 end if; end")
                      .arg(condition, inserts.join(QLatin1Char(' ')));
        QString sqliteCondition = condition;
        sqliteCondition.replace(QStringLiteral(" <=> "), QStringLiteral(" is "));
        return head
            + QStringLiteral("when not ( %1 ) begin %2 end")
                  .arg(sqliteCondition, inserts.join(QLatin1Char(' ')));
    };
    const QString images = QStringLiteral("images");
    const QString colors = QStringLiteral("colors");
    const QStringList newId { QStringLiteral("new.id") };
    const QStringList oldId { QStringLiteral("old.id") };
    const QStringList both { QStringLiteral("old.id"), QStringLiteral("new.id") };
    statements
        << trigger(QStringLiteral("logImageInsert"), QStringLiteral("insert"), images, {}, newId)
        << trigger(QStringLiteral("logImageDelete"), QStringLiteral("delete"), images, {}, oldId)
        << trigger(QStringLiteral("logImageUpdate"), QStringLiteral("update"), images, imageChanged,
               both)
        << trigger(QStringLiteral("logColorsInsert"), QStringLiteral("insert"), colors, {}, newId)
        << trigger(QStringLiteral("logColorsDelete"), QStringLiteral("delete"), colors, {}, oldId)
        << trigger(QStringLiteral("logColorsUpdate"), QStringLiteral("update"), colors, {}, both);
    return statements;
}

QString IndexDatabase::databaseFile(const LibrarySettings& settings)
{
    if (!isSqlite(settings.engine) || settings.databaseName == QLatin1String(":memory:"))
        return QString();
    return QStringLiteral("%1/%2.db").arg(settings.dataPath, settings.databaseName);
}

int IndexDatabase::generation() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->current.generation;
}

QString IndexDatabase::sidecarPath(const QString& suffix) const
{
    QMutexLocker locker(&m_state->mutex);
    const QString& base = m_state->current.sidecarBase;
    return base.isEmpty() ? QString() : base + suffix;
}

IndexCache* IndexDatabase::cache(const std::function<std::unique_ptr<IndexCache>()>& make) const
{
    QMutexLocker locker(&m_state->cacheMutex);
    if (!m_state->cache)
        m_state->cache = make();
    return m_state->cache.get();
}

// Raised whenever the statements below change, so that databases made by
// an older build get the new ones on their next opening.
constexpr int schemaVersion = 1;

void IndexDatabase::createSchema(QSqlDatabase& db)
{
    QSqlQuery query(db);
    // The statements run once per database, not at every opening: a server
    // takes a round trip for each.
    if (query.exec(QStringLiteral("select version from indexidentity")) && query.next()
        && query.value(0).toInt() == schemaVersion)
        return;
    const bool server = isServer(db);
    const QStringList statements
        = (server ? serverSchemaStatements() : schemaStatements() + indexStatements())
        + changeLogStatements(server) + contentHashStatements(server);
    for (const QString& statement : statements)
        query.exec(statement);
    // A new database gets its name once; copies of it keep it.
    query.prepare(server ? QStringLiteral("insert into indexidentity ( token, pruned ) select ?, 0 "
                                          "from dual where not exists ( select 1 from "
                                          "indexidentity )")
                         : QStringLiteral("insert into indexidentity ( token, pruned ) select ?, 0 "
                                          "where not exists ( select 1 from indexidentity )"));
    query.bindValue(0, QUuid::createUuid().toString(QUuid::WithoutBraces));
    query.exec();
    query.prepare(QStringLiteral("update indexidentity set version = ?"));
    query.bindValue(0, schemaVersion);
    query.exec();
}

QString IndexDatabase::readError() const
{
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        const QString error = openError();
        return error.isEmpty() ? QStringLiteral("the index is not open") : error;
    }
    QSqlQuery query(db);
    if (IndexDatabase::isServer(db)) {
        if (!query.exec(QStringLiteral("select 1 from images limit 1")))
            return query.lastError().text();
        return QString();
    }
    if (!query.exec(QStringLiteral("PRAGMA quick_check(1)")))
        return query.lastError().text();
    if (!query.next())
        return query.lastError().text();
    const QString verdict = query.value(0).toString();
    if (verdict == QLatin1String("ok"))
        return QString();
    return QStringLiteral("database disk image is malformed: %1").arg(verdict);
}

QString IndexDatabase::openError() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->openError;
}

bool IndexDatabase::open()
{
    return open(m_settings);
}

bool IndexDatabase::open(const LibrarySettings& library)
{
    m_settings = library;
    const QString& engine = library.engine;
    const QString& name = library.databaseName;
    const QString connectionName = m_state->connectionName;

    ConnectionSettings settings;
    settings.driver = engine;
    settings.ownerThread = QThread::currentThread();
    settings.dataPath = library.dataPath;

    if (isSqlite(engine)) {
        if (name == QLatin1String(":memory:")) {
            // Every thread must see the same in-memory index, and every
            // opening starts an empty one: a named database of SQLite's
            // in-memory file system, unique to this process and opening.
            settings.databaseName = QStringLiteral("file:/lumerax-%1-%2?vfs=memdb")
                                        .arg(QCoreApplication::applicationPid())
                                        .arg(++connectionCounter);
            settings.connectOptions = QStringLiteral("QSQLITE_OPEN_URI;");
        } else {
            // The data directory may be new; SQLite creates the file, not its folder.
            QDir().mkpath(library.dataPath);
            settings.databaseName = databaseFile(library);
            settings.sidecarBase = settings.databaseName;
        }
        settings.connectOptions += QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    } else if (engine == QLatin1String("QMYSQL")) {
        settings.databaseName = name;
        settings.host = library.server.host;
        settings.userName = library.server.userName;
        settings.password = library.server.password;
        // Unset, the driver uses the server's default port and socket.
        settings.port = library.server.port;
        const QString& socket = library.server.socket;
        if (!socket.isEmpty())
            settings.connectOptions = QStringLiteral("UNIX_SOCKET=%1").arg(socket);
        QString server = settings.host + QLatin1Char('-')
            + (socket.isEmpty() ? QString::number(settings.port) : socket);
        server.replace(QLatin1Char('/'), QLatin1Char('_'));
        settings.sidecarBase = QStringLiteral("%1/%2@%3").arg(library.dataPath, name, server);
    }

    {
        QMutexLocker locker(&m_state->mutex);
        settings.generation = m_state->current.generation + 1;
        m_state->current = settings;
    }

    // Registering again replaces the connection (and the database it used).
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(engine, connectionName);
    const auto fail = [this, &db](const QString& error) {
        db.close();
        QMutexLocker locker(&m_state->mutex);
        m_state->openError = error;
        return false;
    };
    if (!isSqlite(engine) && engine != QLatin1String("QMYSQL"))
        return fail(QStringLiteral("unknown database engine %1").arg(engine));
    configure(db, settings);
    if (isSqlite(engine) ? !db.open() : !openServer(db, settings))
        return fail(db.lastError().text());

    if (isSqlite(engine)) {
        QSqlQuery query(db);
        // SQLite opens any file and only reads it at the first statement: a
        // file that is not a database, or one cut short, is refused here
        // rather than read as an empty index.
        if (!query.exec(QStringLiteral("select count(*) from sqlite_master")))
            return fail(query.lastError().text());
        query.finish();
        applyConnectionPragmas(db);
        // A rollback journal is what makes ROLLBACK and crash recovery work;
        // WAL keeps bulk inserts fast. In-memory databases keep their own mode.
        if (name != QLatin1String(":memory:"))
            query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
    createSchema(db);
    QMutexLocker locker(&m_state->mutex);
    m_state->openError.clear();
    return true;
}

QSqlDatabase IndexDatabase::connection() const
{
    ConnectionSettings settings;
    {
        QMutexLocker locker(&m_state->mutex);
        settings = m_state->current;
    }
    if (settings.ownerThread == nullptr || settings.ownerThread == QThread::currentThread())
        return QSqlDatabase::database(m_state->connectionName, false);

    if (!threadConnections.hasLocalData())
        threadConnections.setLocalData(new ThreadConnections);
    ThreadConnection* local = &threadConnections.localData()->byIndex[m_state->id];
    if (local->generation == settings.generation && !local->name.isEmpty())
        return QSqlDatabase::database(local->name, false);

    local->release();
    local->name = QStringLiteral("%1-%2").arg(m_state->connectionName).arg(++connectionCounter);
    local->generation = settings.generation;
    QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, local->name);
    configure(db, settings);
    if (isSqlite(settings.driver) ? db.open() : openServer(db, settings)) {
        if (isSqlite(settings.driver))
            applyConnectionPragmas(db);
    }
    return db;
}

// Server writers take one named lock for the whole transaction: writes are
// serialised exactly as SQLite's write lock does it, so concurrent indexers
// neither deadlock nor give two pictures the same place in a folder.
static const QString writeLock = QStringLiteral("lumerax_index_write");

bool IndexDatabase::beginTransaction(QSqlDatabase& db, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!db.isOpen())
        return fail(db.lastError().isValid() ? db.lastError().text()
                                             : QStringLiteral("the index is not open"));
    QSqlQuery query(db);
    if (!isServer(db))
        return query.exec(QStringLiteral("BEGIN IMMEDIATE")) || fail(query.lastError().text());
    if (!db.transaction())
        return fail(db.lastError().text());
    query.prepare(QStringLiteral("SELECT GET_LOCK( ?, ? )"));
    query.bindValue(0, writeLock);
    query.bindValue(1, busyTimeoutMs / 1000);
    if (query.exec() && query.next() && query.value(0).toInt() == 1)
        return true;
    const QString text = query.lastError().isValid()
        ? query.lastError().text()
        : QStringLiteral("timed out waiting for the index's write lock");
    db.rollback();
    return fail(text);
}

static void releaseWriteLock(QSqlDatabase& db)
{
    if (!IndexDatabase::isServer(db))
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DO RELEASE_LOCK( ? )"));
    query.bindValue(0, writeLock);
    query.exec();
}

bool IndexDatabase::commit(QSqlDatabase& db)
{
    const bool committed = db.commit();
    releaseWriteLock(db);
    return committed;
}

bool IndexDatabase::rollback(QSqlDatabase& db)
{
    const bool rolledBack = db.rollback();
    releaseWriteLock(db);
    return rolledBack;
}

} // namespace veldra

namespace veldra {

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    m_active = IndexDatabase::beginTransaction(m_db, &m_error);
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    if (IndexDatabase::commit(m_db))
        return true;
    m_error = m_db.lastError().text();
    // A failed commit leaves the transaction open on some drivers.
    IndexDatabase::rollback(m_db);
    return false;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    IndexDatabase::rollback(m_db);
}

} // namespace veldra
