/*
 * Installs the build once, with cmake --install into a temporary prefix, then checks what was
 * installed. The checks cover the programs and their data and, in GUI builds, the desktop entry,
 * metainfo and icons. They also match the manual page against the tool's own --help. The installed
 * lumerax-cli is then run under a private home to see where its settings, index and thumbnails go,
 * including taking over an earlier layout. Every test after initTestCase relies on that install
 * having succeeded. The external validators run only when found on the path.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// `cmake --install` into a prefix the build never saw.
class TestInstall : public QObject
{
    Q_OBJECT

private:
    // Joins a path relative to the temporary install prefix.
    QString prefixed(const QString& relative) const { return m_prefix.path() + '/' + relative; }
    QString data(const QString& relative) const
    {
        // Joins a path under the installed data directory.
        return prefixed(QStringLiteral(LUMERAX_INSTALL_DATADIR) + '/' + relative);
    }

    // Runs a program; its exit code, with the output in output.
    static int run(const QString& program, const QStringList& arguments, QString* output = nullptr,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        // -1 when the program does not start within 10 s or does not end within 2 min.
        if (!process.waitForStarted(10000) || !process.waitForFinished(120000))
            return -1;
        // With merged channels, this holds stdout and stderr together.
        if (output)
            *output = QString::fromUtf8(process.readAll());
        // A crash also gives -1, even if the exit code is 0.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // A private home that names no data directory.
    static QProcessEnvironment privateHome(const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without the override, the tool has to fall back to the per-user locations set below.
        env.remove("LUMERAX_DATA_DIR");
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        // No display is needed.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    static QString userData(const QString& base)
    {
        // The per-user folder under a given XDG base.
        return base + "/veldra/LUMERAX Image Processing";
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        QVERIFY(m_home.isValid());
        QVERIFY(QDir().mkpath(m_home.path() + "/runtime"));
        QFile::setPermissions(
            m_home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QString output;
        const int code = run(QStringLiteral(LUMERAX_CMAKE_COMMAND),
            { "--install", LUMERAX_BUILD_DIR, "--prefix", m_prefix.path() }, &output);
        // The install log is shown when the install fails.
        QVERIFY2(code == 0, qPrintable(output));
    }

    // The programs and every kind of data they read.
    void treeIsComplete()
    {
        const QString bin = prefixed(QStringLiteral(LUMERAX_INSTALL_BINDIR));
        QVERIFY(QFileInfo(bin + "/lumerax-cli").isExecutable());
#ifdef LUMERAX_WITH_GUI
        QVERIFY(QFileInfo(bin + "/lumerax").isExecutable());
#endif
        // Each kind of bundled data must have at least one file.
        QVERIFY(!QDir(data("lumerax/bpv")).entryList({ "*.fdb" }, QDir::Files).isEmpty());
        QVERIFY(!QDir(data("lumerax/cascades")).entryList({ "*.xml" }, QDir::Files).isEmpty());
        for (const char* folder : { "People", "Licenceplates", "Businesscards" })
            QVERIFY2(
                !QDir(data("lumerax/Images/") + folder).entryList({ "*.jpg" }).isEmpty(), folder);
        QVERIFY(QFile::exists(data("lumerax/Images/README.md")));
        // Nothing of the build tree's data directory travels along.
        QVERIFY(!QFileInfo::exists(bin + "/thumbs"));
    }

#ifdef LUMERAX_WITH_GUI
    void desktopEntryIsValid()
    {
        const QString file = data("applications/org.lumerax.Lumerax.desktop");
        QVERIFY(QFile::exists(file));
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        // When desktop-file-validate is missing, this check is skipped without a notice.
        if (!validator.isEmpty()) {
            QString output;
            QCOMPARE(run(validator, { file }, &output), 0);
            // The validator can warn and still exit 0, so any output counts as a failure.
            QVERIFY2(output.trimmed().isEmpty(), qPrintable(output));
        }

        // Every type offered can be read; the everyday ones are offered.
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(raw.readAll());
        const QRegularExpressionMatch match
            = QRegularExpression("^MimeType=(.*)$", QRegularExpression::MultilineOption)
                  .match(text);
        QVERIFY(match.hasMatch());
        // The types listed on the MimeType line, split on semicolons.
        const QStringList offered = match.captured(1).split(';', Qt::SkipEmptyParts);
        QStringList readable;
        for (const QByteArray& type : QImageReader::supportedMimeTypes())
            readable << QMimeDatabase().mimeTypeForName(QString::fromLatin1(type)).name()
                     << QString::fromLatin1(type);
        for (const QString& type : offered)
            QVERIFY2(readable.contains(QMimeDatabase().mimeTypeForName(type).name()),
                qPrintable(type + " is offered but cannot be read"));
        for (const char* everyday : { "image/jpeg", "image/png", "image/gif", "image/bmp" })
            QVERIFY2(offered.contains(everyday), everyday);
    }

    void metainfoIsValid()
    {
        const QString file = data("metainfo/org.lumerax.Lumerax.metainfo.xml");
        QVERIFY(QFile::exists(file));
        const QString validator = QStandardPaths::findExecutable("appstreamcli");
        if (validator.isEmpty())
            QSKIP("appstreamcli is not installed");
        QString output;
        QVERIFY2(
            run(validator, { "validate", "--no-net", file }, &output) == 0, qPrintable(output));
    }

    // A scalable icon and one PNG per size of the icon theme, each of its size.
    void iconsHaveEverySize()
    {
        const QString theme = data("icons/hicolor/");
        QVERIFY(QFile::exists(theme + "scalable/apps/org.lumerax.Lumerax.svg"));
        for (int size : { 16, 22, 24, 32, 48, 64, 128, 256, 512 }) {
            const QString png = theme + QString("%1x%1/apps/org.lumerax.Lumerax.png").arg(size);
            const QImage icon(png);
            QVERIFY2(!icon.isNull(), qPrintable(png));
            QCOMPARE(icon.size(), QSize(size, size));
            // Each icon must be square at its nominal size and have transparency.
            QVERIFY(icon.hasAlphaChannel());
        }
    }
#endif

    // The manual page names every command and option; troff takes it.
    void manualPageCoversTheTool()
    {
        QFile page(prefixed(QStringLiteral(LUMERAX_INSTALL_MANDIR) + "/man1/lumerax-cli.1"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        // troff escapes the hyphen in the title.
        QVERIFY(text.startsWith(".TH LUMERAX\\-CLI 1"));

        const QString cli = prefixed(QStringLiteral(LUMERAX_INSTALL_BINDIR)) + "/lumerax-cli";
        QString help;
        QCOMPARE(run(cli, { "--help" }, &help), 0);
        const QStringList lines = help.split('\n');
        // Commands are listed one per line after this heading, up to the first empty line.
        const qsizetype first = lines.indexOf("Commands:");
        QVERIFY(first >= 0);
        int commands = 0;
        for (qsizetype i = first + 1; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
            const QString command = lines.at(i).trimmed().section(' ', 0, 0);
            // Each command needs its own subsection heading.
            QVERIFY2(text.contains(".SS " + command + '\n'), qPrintable(command));
            QString commandHelp;
            QCOMPARE(run(cli, { command, "--help" }, &commandHelp), 0);
            const QRegularExpression option(
                "^  (?:-\\w, )?(--[\\w-]+)", QRegularExpression::MultilineOption);
            for (auto it = option.globalMatch(commandHelp); it.hasNext();) {
                const QString name = it.next().captured(1);
                // troff writes hyphens as \-, so --output must appear as a .B line such as ".B
                // \-o, \-\-output file".
                const QRegularExpression entry("^\\.B (.*, )?"
                        + QRegularExpression::escape(QString(name).replace('-', "\\-")) + "( |$)",
                    QRegularExpression::MultilineOption);
                QVERIFY2(text.contains(entry), qPrintable(command + ' ' + name));
            }
            ++commands;
        }
        // A floor of 10 catches a help text that parsed into too few commands.
        QVERIFY(commands >= 10);

        const QString groff = QStandardPaths::findExecutable("groff");
        if (groff.isEmpty())
            QSKIP("groff is not installed");
        QString warnings;
        // -ww turns on all warnings and -z drops the output, so only warnings come back.
        QCOMPARE(run(groff, { "-man", "-ww", "-z", page.fileName() }, &warnings), 0);
        QVERIFY2(warnings.trimmed().isEmpty(), qPrintable(warnings));
    }

    // Installed, the tool finds its data and keeps its index per user.
    void installedToolUsesItsDataAndTheUserLocations()
    {
        const QString cli = prefixed(QStringLiteral(LUMERAX_INSTALL_BINDIR)) + "/lumerax-cli";
        const QProcessEnvironment env = privateHome(m_home.path());
        QString output;
        QCOMPARE(run(cli, { "read-card", data("lumerax/Images/Businesscards/card-veldra.jpg") },
                     &output, env),
            0);
        // Three letters in a row show that some text came back.
        QVERIFY2(output.contains(QRegularExpression("[A-Za-z]{3}")), qPrintable(output));

        // Its settings file is read from the per-user configuration location.
        const QString settings = userData(m_home.path() + "/config") + "/config.ini";
        // Names the database in the per-user config file before the first index.
        QSettings(settings, QSettings::IniFormat).setValue("Database/Database", "pictures");
        QCOMPARE(run(cli, { "index", data("lumerax/Images/People") }, &output, env), 0);
        const QString index = userData(m_home.path() + "/data") + "/thumbs";
        // Finding pictures.db and no lumerax.db shows the per-user setting was read.
        QVERIFY2(QFile::exists(index + "/pictures.db"), qPrintable(output));
        QVERIFY(!QFile::exists(index + "/lumerax.db"));
        QDir thumbs(index);
        QCOMPARE(thumbs.entryList({ "*.jpg" }, QDir::Files).size(), 3);
        // Nothing is written beside the installed program.
        QVERIFY(!QFileInfo::exists(prefixed(QStringLiteral(LUMERAX_INSTALL_BINDIR)) + "/thumbs"));

        QCOMPARE(run(cli, { "list" }, &output, env), 0);
        // Each list line gives the folder, a tab and a path inside the per-user index.
        QVERIFY2(output.contains(data("lumerax/Images/People") + '\t' + index + '/'),
            qPrintable(output));
    }

    // An earlier version's index and settings move to the new places once.
    void earlierVersionsDataIsTakenOver()
    {
        // A home of its own, so the index left in m_home does not stand in the way of the
        // takeover.
        QTemporaryDir home;
        const QString oldData
            = home.path() + "/data/VELDRA Technologies GmbH/LUMERAX Image Processing";
        const QString cli = prefixed(QStringLiteral(LUMERAX_INSTALL_BINDIR)) + "/lumerax-cli";
        const QProcessEnvironment env = privateHome(home.path());
        QVERIFY(QDir().mkpath(oldData + "/thumbs"));
        // Settings kept under the earlier organisation name.
        QSettings(home.path() + "/config/VELDRA Technologies GmbH/LUMERAX Image Processing.conf",
            QSettings::IniFormat)
            .setValue("SearchResults", 12);
        // The old layout kept config.ini with the index.
        QSettings(oldData + "/thumbs/config.ini", QSettings::IniFormat)
            .setValue("Lumerax/ThumbnailSize", 250);
        QString output;
        // The first run after install performs the takeover.
        QCOMPARE(run(cli, { "index", data("lumerax/Images/Licenceplates") }, &output, env), 0);

        const QString moved = userData(home.path() + "/data") + "/thumbs";
        QVERIFY2(QFile::exists(moved + "/lumerax.db"), qPrintable(output));
        QVERIFY(QFile::exists(moved + "/config.ini"));
        // The old folder is removed once its contents have moved.
        QVERIFY(!QFileInfo::exists(oldData));
        // The setting is now read under the new organisation name, with its value 12 kept.
        QCOMPARE(QSettings(home.path() + "/config/veldra/LUMERAX Image Processing.conf",
                     QSettings::IniFormat)
                     .value("SearchResults")
                     .toInt(),
            12);

        // Once moved, a second run finds the index where it now is.
        QCOMPARE(run(cli, { "list" }, &output, env), 0);
        // The listing names the moved index path three times.
        QCOMPARE(output.count(moved + '/'), 3);
    }

private:
    // The install prefix, removed at the end of the run.
    QTemporaryDir m_prefix;
    // The private home shared by tests that use the environment from privateHome.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
