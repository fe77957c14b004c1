/*
 * Checks the Config singleton and its static helpers for choosing where data and settings live.
 * Each test points the process-wide instance at a fresh temporary data directory. Its config.ini
 * holds every setting written through setValue(), and changes made to that file from elsewhere are
 * seen. chooseDataPath() prefers a named directory, then a thumbs folder beside the application,
 * then one in the user data location, then the system temporary directory, creating what it picks.
 * takeOverSettings() copies earlier settings into a store with none of its own and reports whether
 * it did.
 */
#include "shell/config.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace veldra;

class TestConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Config::instance() is shared by the whole process, so each test gets a new temporary
        // directory and moves the data path there, keeping config.ini files apart.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        Config::instance()->setDataPath(m_dir->path() + "/data");
    }

    // Settings go through config.ini at once; changes from elsewhere are seen.
    void settingsLiveInConfigIni()
    {
        Config* config = Config::instance();
        // setDataPath() has already created the directory, but config.ini appears only once
        // something is written.
        QVERIFY(QFileInfo(config->dataPath()).isDir());
        const QString file = config->dataPath() + "/config.ini";
        QVERIFY(!config->value("Lumerax", "Geometry").isValid());
        QVERIFY(!QFile::exists(file));

        config->setValue("Lumerax", "Thumbnails", true);
        config->setValue("Database", "Database", "lumerax");
        // A separate QSettings on the same file sees both values without any sync from Config, so
        // setValue() writes through at once; group and key become the ini section and key.
        QSettings ini(file, QSettings::IniFormat);
        QCOMPARE(ini.value("Lumerax/Thumbnails").toBool(), true);
        QCOMPARE(ini.value("Database/Database").toString(), QString("lumerax"));
        ini.setValue("Lumerax/Similarity", 2);
        ini.sync();
        // The value written and synced by the other QSettings is returned instead of the default
        // 0.
        QCOMPARE(config->value("Lumerax", "Similarity", 0).toInt(), 2);
    }

    // The data directory is chosen once: pool threads ask for it all the time.
    void dataDirectoryIsChosenOnce()
    {
        Config* config = Config::instance();
        const QString chosen = config->dataPath();
        // Changing the environment after the path was chosen has no effect, and the directory it
        // names is not created.
        qputenv("LUMERAX_DATA_DIR", QFile::encodeName(m_dir->path() + "/elsewhere"));
        QCOMPARE(config->dataPath(), chosen);
        QVERIFY(!QFileInfo::exists(m_dir->path() + "/elsewhere"));
        // An explicit setDataPath() still moves the data and creates the new directory,
        // intermediate folders included.
        config->setDataPath(m_dir->path() + "/other/data");
        QCOMPARE(config->dataPath(), m_dir->path() + "/other/data");
        QVERIFY(QFileInfo(config->dataPath()).isDir());
    }

    void librarySettingsAreReadFromTheFile()
    {
        Config* config = Config::instance();
        config->setValue("Lumerax", "Thumbnails", true);
        config->setValue("Database", "Host", "db.example.org");
        config->setValue("Database", "Port", 3307);
        config->setValue("Database", "Username", "anna");
        config->setValue("Database", "Password", "secret");
        // Each Database entry written above comes back in LibrarySettings, the port as an int,
        // together with the data path Config uses.
        const LibrarySettings settings = config->librarySettings();
        QCOMPARE(settings.dataPath, config->dataPath());
        QCOMPARE(settings.thumbnails, true);
        QCOMPARE(settings.server.host, QString("db.example.org"));
        QCOMPARE(settings.server.port, 3307);
        QCOMPARE(settings.server.userName, QString("anna"));
        QCOMPARE(settings.server.password, QString("secret"));
    }

    // Beside the executable, unless a directory is named.
    void dataDirectoryBesideTheExecutable()
    {
        const QString app = m_dir->path() + "/app";
        QVERIFY(QDir().mkpath(app));
        // With no named directory, the thumbs folder beside the application is used and created;
        // the user location is left untouched.
        QCOMPARE(Config::chooseDataPath(QString(), app, m_dir->path() + "/user"), app + "/thumbs");
        QVERIFY(QFileInfo(app + "/thumbs").isDir());
        QVERIFY(!QFileInfo::exists(m_dir->path() + "/user/thumbs"));
        const QString chosen = m_dir->path() + "/chosen/deeper";
        // A named directory wins over both locations and is created with its missing parents.
        QCOMPARE(Config::chooseDataPath(chosen, app, m_dir->path()), chosen);
        QVERIFY(QFileInfo(chosen).isDir());
    }

    void unwritableApplicationDirectoryFallsBackToUserData()
    {
        // A directory cannot be created below a regular file, whoever runs this.
        const QString blocked = m_dir->path() + "/not-a-directory";
        // A regular file at this path makes a thumbs folder below it impossible, so the
        // application location fails.
        QVERIFY(QFile(blocked).open(QIODevice::WriteOnly));
        const QString user = m_dir->path() + "/user";
        QCOMPARE(Config::chooseDataPath(QString(), blocked, user), user + "/thumbs");
        QVERIFY(QFileInfo(user + "/thumbs").isDir());
        // The temporary directory is the last resort.
        QCOMPARE(Config::chooseDataPath(QString(), blocked, blocked), QDir::tempPath());
        QCOMPARE(Config::chooseDataPath(QString(), blocked, QString()), QDir::tempPath());

        // A thumbs folder there that cannot be written is passed over too.
        const QString app = m_dir->path() + "/app";
        QVERIFY(QDir().mkpath(app + "/thumbs"));
        // A thumbs folder that exists but lacks write permission counts as unusable; the check is
        // skipped where permissions do not bind, as for root.
        QFile::setPermissions(app + "/thumbs", QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(app + "/thumbs").isWritable())
            QSKIP("permissions do not restrict this user (root)");
        QCOMPARE(Config::chooseDataPath(QString(), app, user), user + "/thumbs");
        QFile::setPermissions(
            app + "/thumbs", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The settings file lies beside the data, or in the user's config location.
    void settingsFileFollowsTheData()
    {
        const QString user = m_dir->path() + "/share/app";
        const QString config = m_dir->path() + "/config/app";
        const QString app = m_dir->path() + "/app/thumbs";
        // Data outside the user data location keeps its settings file beside it.
        QCOMPARE(Config::chooseSettingsFile(app, user, config), app + "/config.ini");
        // Data in the user location's thumbs folder sends the settings to the configuration
        // location, which is created; a trailing slash on the data path makes no difference.
        QCOMPARE(
            Config::chooseSettingsFile(user + "/thumbs", user, config), config + "/config.ini");
        QVERIFY(QFileInfo(config).isDir());
        QCOMPARE(
            Config::chooseSettingsFile(user + "/thumbs/", user, config), config + "/config.ini");
        // Without a configuration location it stays with the data.
        QCOMPARE(Config::chooseSettingsFile(user + "/thumbs", user, QString()),
            user + "/thumbs/config.ini");

        // An existing config.ini in the data folder stays in use even though a configuration
        // location is given.
        QVERIFY(QDir().mkpath(user + "/thumbs"));
        QFile existing(user + "/thumbs/config.ini");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QCOMPARE(Config::chooseSettingsFile(user + "/thumbs", user, config),
            user + "/thumbs/config.ini");

        // Whatever it chose, Config reads and writes the one file.
        Config::instance()->setDataPath(m_dir->path() + "/chosen");
        QCOMPARE(Config::instance()->settingsFile(), m_dir->path() + "/chosen/config.ini");
    }

    // Earlier settings come over once, never over settings of its own.
    void earlierSettingsAreTakenOverOnce()
    {
        QSettings old(m_dir->path() + "/old.conf", QSettings::IniFormat);
        old.setValue("Splash", false);
        old.setValue("SearchResults", 12);
        old.setValue("ThumbnailWidget/Offset", 480);
        QSettings empty(m_dir->path() + "/new.conf", QSettings::IniFormat);
        // Top-level and grouped keys are all copied into the empty store and the call reports a
        // take-over; reading Splash with default true shows that the stored false arrived.
        QVERIFY(takeOverSettings(old, empty));
        QCOMPARE(empty.value("Splash", true).toBool(), false);
        QCOMPARE(empty.value("SearchResults").toInt(), 12);
        QCOMPARE(empty.value("ThumbnailWidget/Offset").toInt(), 480);

        empty.setValue("SearchResults", 40);
        old.setValue("SearchResults", 7);
        // Once the target holds settings of its own nothing is copied: the call returns false and
        // the target keeps 40, not the old 7.
        QVERIFY(!takeOverSettings(old, empty));
        QCOMPARE(empty.value("SearchResults").toInt(), 40);

        // Nothing to take over is no take-over.
        QSettings none(m_dir->path() + "/none.conf", QSettings::IniFormat);
        QSettings fresh(m_dir->path() + "/fresh.conf", QSettings::IniFormat);
        // An empty source returns false and writes no keys at all.
        QVERIFY(!takeOverSettings(none, fresh));
        QVERIFY(fresh.allKeys().isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
