#pragma once

#include "features/featurevector.h"
#include "indexing/thumbnail.h"
#include "library/library.h"
#include "mariadbserver.h"
#include "shell/config.h"
#include "store/imagerecords.h"
#include "store/indexdatabase.h"

#include <QTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace veldra::test {

// The engines every store, indexing and search test runs on: add them as
// global test data (initTestCase_data) and build the TestIndex from the row.
inline void addEngineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("QSQLITE");
    QTest::newRow("mariadb") << QStringLiteral("QMYSQL");
}

// The index the helpers below query: the last TestIndex built, or one a test
// names itself.
inline const IndexDatabase*& currentIndex()
{
    static const IndexDatabase* index = nullptr;
    return index;
}

// Runs a statement on db, by default the current index's connection; a
// failure is shown with the engine's reason.
inline bool execSql(const QString& sql, QSqlDatabase db = currentIndex()->connection())
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    qWarning() << sql.left(120) << query.lastError().text();
    return false;
}

// A private data directory with a fresh index database for one test, on
// SQLite or on the test run's own MariaDB server, opened in a library of its
// own. The settings file of the directory names the same database, so a
// controller opening it afterwards works on the same index. When the server
// cannot run here, valid() is false and the caller skips the test, saying why.
class TestIndex
{
public:
    explicit TestIndex(const QString& engine = QStringLiteral("QSQLITE"),
        const QString& database = QStringLiteral("lumerax"))
    {
        m_settings.dataPath = dataPath();
        m_settings.engine = engine;
        m_settings.databaseName = database;
        Config* config = Config::instance();
        config->setDataPath(m_settings.dataPath);
        const QString group = QStringLiteral("Database");
        config->setValue(group, QStringLiteral("Engine"), engine);
        config->setValue(group, QStringLiteral("Database"), database);
        if (engine == QLatin1String("QMYSQL")) {
            MariaDbServer* server = MariaDbServer::instance();
            if (!server) {
                m_skipReason = MariaDbServer::unavailable();
                return;
            }
            static int databases = 0;
            m_settings.databaseName = QStringLiteral("lumerax_test_%1").arg(++databases);
            m_settings.server.socket = server->socket();
            m_settings.server.port = server->port();
            config->setValue(group, QStringLiteral("Database"), m_settings.databaseName);
            config->setValue(group, QStringLiteral("Socket"), server->socket());
            config->setValue(group, QStringLiteral("Port"), server->port());
        }
        m_library = std::make_unique<Library>(m_settings);
        m_library->open();
        currentIndex() = &m_library->database();
    }

    bool valid() const { return m_skipReason.isEmpty(); }
    QString skipReason() const { return m_skipReason; }

    ~TestIndex()
    {
        if (m_library && currentIndex() == &m_library->database())
            currentIndex() = nullptr;
    }

    QString path() const { return m_dir.path(); }
    QString dataPath() const { return m_dir.path() + "/data"; }
    const LibrarySettings& settings() const { return m_settings; }
    Library& library() { return *m_library; }
    const IndexDatabase& database() const { return m_library->database(); }

    static QVariant scalar(const QString& sql, QSqlDatabase db = currentIndex()->connection())
    {
        QSqlQuery query(db);
        if (!query.exec(sql) || !query.next())
            return QVariant();
        return query.value(0);
    }

    static QList<QVariantList> rows(const QString& sql)
    {
        QList<QVariantList> result;
        QSqlQuery query(currentIndex()->connection());
        if (!query.exec(sql))
            return result;
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            result << row;
        }
        return result;
    }

private:
    QTemporaryDir m_dir;
    QString m_skipReason;
    LibrarySettings m_settings;
    std::unique_ptr<Library> m_library;
};

// The thumbnail of a source picture in the current index's data directory.
inline QString thumbnailPath(const QString& path)
{
    return veldra::thumbnailPath(currentIndex()->dataPath(), path);
}

// Builds the index of the current global "engine" row, or skips the test.
#define LUMERAX_INIT_TEST_INDEX(index)                                                             \
    do {                                                                                           \
        QFETCH_GLOBAL(QString, engine);                                                            \
        (index).reset(new veldra::test::TestIndex(engine));                                        \
        if (!(index)->valid())                                                                     \
            QSKIP(qPrintable((index)->skipReason()));                                              \
    } while (false)

// Writes a small picture whose colours depend on seed.
inline bool writePicture(const QString& path, int seed, int w = 24, int h = 16)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                qRgb((seed * 47 + x * 9) % 256, (seed * 91 + y * 13) % 256, (seed * 13) % 256));
    return image.save(path);
}

// Writes count pictures of the given size into folder (p0000.png ... or .jpg);
// empty when one cannot be written.
inline QStringList writePictures(const QString& folder, int count, int seed = 0,
    const QSize& size = QSize(24, 16), const QString& suffix = QStringLiteral("png"))
{
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << QString("%1/p%2.%3").arg(folder).arg(i, 4, 10, QChar('0')).arg(suffix);
        if (!writePicture(files.last(), seed + i, size.width(), size.height()))
            return {};
    }
    return files;
}

// Indexes count pictures of a new folder, named after it (a0.png, a1.png ...),
// thumbnails included; returns the thumbnails.
inline QStringList indexFolder(const QString& folder, int count)
{
    QStringList thumbnails;
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        FeatureVector features;
        features.fileName = QString("%1/%2%3.png").arg(folder, QFileInfo(folder).fileName()).arg(i);
        features.width = 24;
        features.height = 16;
        features.colorWeights = { { 500, 100 } };
        if (!writePicture(features.fileName, i) || !insertImage(*currentIndex(), features))
            return {};
        thumbnails << makeThumbnail(
            currentIndex()->dataPath(), defaultThumbnailSize, features.fileName);
    }
    return thumbnails;
}

} // namespace veldra::test
