/*
 * Tests SingleInstance, which lets a later start pass a message to a first instance over a local
 * socket named after an id and the user, and startupMessage, which picks that message out of the
 * command line. Senders run on a QtConcurrent thread while the main thread runs its event loop in
 * waitFor, so the listening instance can accept their connections. The crash case runs this test
 * program again in a helper mode, handled in main before QApplication and the tests are set up. In
 * that mode it takes the lock, listens and exits without cleaning up.
 */
#include "windows/singleinstance.h"
#include "windows/startupmessage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QWidget>
#include <QtConcurrent>

#include <unistd.h>

using namespace veldra;

namespace {

QString uniqueId()
{
    // A random 12-character suffix keeps each test's socket and lock apart from the other tests
    // and from earlier runs.
    return QStringLiteral("lumerax-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Sends from another thread, as a second process would.
QFuture<bool> sendFromAnotherThread(const QString& id, const QString& message, int timeout = 5000)
{
    // The SingleInstance is created inside the worker, so no object is shared with the main
    // thread, and id and message are captured by value.
    return QtConcurrent::run([=] { return SingleInstance(id).sendMessage(message, timeout); });
}

bool waitFor(QFuture<bool> future)
{
    // Handles events in 10 ms slices for at most 15 s, so a send that never ends counts as a
    // failure instead of hanging the test.
    QDeadlineTimer deadline(15000);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // result() is read only once the future has finished, so it does not block.
    return future.isFinished() && future.result();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyedByIdAndUser()
    {
        const SingleInstance instance(QStringLiteral("lumerax"));
        // The server name is the id, a dash, and the numeric user id.
        QCOMPARE(instance.serverName(), QStringLiteral("lumerax-%1").arg(::getuid()));
        // Characters a socket name cannot hold are replaced.
        QCOMPARE(SingleInstance(QStringLiteral("a/b c")).serverName(),
            QStringLiteral("a_b_c-%1").arg(::getuid()));
    }

    void startupMessages_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no arguments") << QStringList { "lumerax" } << QString();
        QTest::newRow("file, then two hosts: the last wins") << QStringList { "lumerax",
            "photo.jpg", "www.a.org", "www.b.org/x" } << "http://www.b.org/x";
        QTest::newRow("upper case does not count")
            << QStringList { "lumerax", "WWW.a.org" } << QString();
        QTest::newRow("already a web address")
            << QStringList { "lumerax", "http://www.a.org" } << QString();
        QTest::newRow("the program path is skipped") << QStringList { "www.prog" } << QString();
        QTest::newRow("a later plain argument keeps it")
            << QStringList { "lumerax", "www.a.org", "x" } << "http://www.a.org";
    }

    void startupMessages()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QCOMPARE(startupMessage(arguments), message);
    }

    void firstInstanceSendsToNobody()
    {
        const QString id = uniqueId();
        SingleInstance first(id);
        QElapsedTimer timer;
        timer.start();
        // Nobody holds the lock: the sender must not sit out its time-out.
        QVERIFY(!first.sendMessage(QStringLiteral("www.example.org"), 60000));
        QVERIFY(timer.elapsed() < 30000);
        // From here on this object receives what later senders with the same id send.
        QVERIFY(first.listen());
        // The listening instance never hands work to itself.
        QVERIFY(!first.sendMessage(QString(), 100));
    }

    void messagesArrive()
    {
        const QString id = uniqueId();
        SingleInstance first(id);
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        // Empty, a web address, not Latin-1, long: one connection each.
        const QStringList messages { QString(), QStringLiteral("http://www.lumerax.org"),
            QStringLiteral("http://www.bücher.de/ÄÖÜ€"), QString(20000, QLatin1Char('w')) };
        for (const QString& message : messages)
            QVERIFY(waitFor(sendFromAnotherThread(id, message)));
        QTRY_COMPARE(received.count(), messages.size());
        for (int i = 0; i < messages.size(); ++i)
            QCOMPARE(received.at(i).at(0).toString(), messages.at(i));
    }

    void secondInstanceWaitsForAStartingFirst()
    {
        // The first holds the lock but listens only a moment later.
        const QString id = uniqueId();
        SingleInstance first(id);
        // The failed send leaves first holding the lock without listening, so the sender below
        // waits for it instead of giving up.
        QVERIFY(!first.sendMessage(QString(), 100));
        QFuture<bool> second = sendFromAnotherThread(id, QStringLiteral("hello"));
        // The sender runs before the first listens, as a racing second start.
        QTRY_VERIFY(second.isStarted());
        QVERIFY(first.listen());
        // The spy exists before waitFor runs the event loop, so it still catches the message.
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        QVERIFY(waitFor(second));
        QTRY_COMPARE(received.count(), 1);
    }

    void unresponsiveFirstTimesOut()
    {
        // A lock holder that never listens: the sender gives up after its time-out.
        const QString id = uniqueId();
        SingleInstance first(id);
        QVERIFY(!first.sendMessage(QString(), 100));
        QElapsedTimer timer;
        timer.start();
        // A 700 ms time-out, which the sender has to wait out because the lock is held.
        QFuture<bool> second = sendFromAnotherThread(id, QStringLiteral("x"), 700);
        QVERIFY(!waitFor(second));
        // 650 leaves a small margin below the 700 ms for timer inaccuracy.
        QVERIFY(timer.elapsed() >= 650);
    }

    void crashedInstanceDoesNotBlock()
    {
        // A crashed first instance leaves its lock and socket behind.
        const QString id = uniqueId();
        QProcess crashing;
        // Runs this same program in helper mode with the same id.
        crashing.start(
            QCoreApplication::applicationFilePath(), { QStringLiteral("--crash-holding"), id });
        QVERIFY(crashing.waitForFinished(10000));
        // Exit code 3 comes only from _exit after a successful listen; 1 means the helper could
        // not become the first instance.
        QCOMPARE(crashing.exitCode(), 3);
        SingleInstance probe(id);
        // Both the socket file and its .lock file are left behind in the temp directory.
        QVERIFY(QFile::exists(QDir::tempPath() + "/" + probe.serverName()));
        QVERIFY(QFile::exists(QDir::tempPath() + "/" + probe.serverName() + ".lock"));

        SingleInstance next(id);
        QElapsedTimer timer;
        timer.start();
        // The leftover lock and socket must neither make this start wait out the 60 s nor make the
        // send succeed.
        QVERIFY(!next.sendMessage(QString(), 60000));
        QVERIFY(timer.elapsed() < 30000);
        QVERIFY(next.listen());
        QSignalSpy received(&next, &SingleInstance::messageReceived);
        QVERIFY(waitFor(sendFromAnotherThread(id, QStringLiteral("again"))));
        QTRY_COMPARE(received.count(), 1);
    }

    void foreignBytesAreDropped()
    {
        const QString id = uniqueId();
        SingleInstance first(id);
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        QLocalSocket socket;
        socket.connectToServer(first.serverName());
        QVERIFY(socket.waitForConnected(2000));
        // A length that promises far more than is ever sent.
        socket.write(QByteArray("\x7f\xff\xff\xf0", 4) + QByteArray(70 * 1024, 'x'));
        socket.flush();
        // The server closes the connection from its side.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.count(), 0);
        // Still serving proper senders.
        QVERIFY(waitFor(sendFromAnotherThread(id, QStringLiteral("ok"))));
        QTRY_COMPARE(received.count(), 1);
    }

    void messageActivatesTheWindow()
    {
        const QString id = uniqueId();
        SingleInstance first(id);
        QVERIFY(first.listen(true));
        QWidget window;
        window.show();
        window.setWindowState(Qt::WindowMinimized);
        // The window is registered after listen; a message, even an empty one, must then bring it
        // back from minimized.
        first.setActivationWindow(&window);
        QVERIFY(waitFor(sendFromAnotherThread(id, QString())));
        QTRY_VERIFY(!(window.windowState() & Qt::WindowMinimized));
        QVERIFY(window.isVisible());
    }
};

int main(int argc, char** argv)
{
    // Helper mode: become the first instance and die without cleaning up.
    if (argc == 3 && qstrcmp(argv[1], "--crash-holding") == 0) {
        // A QCoreApplication is enough in helper mode, since no widgets are used.
        QCoreApplication app(argc, argv);
        // Never deleted; _exit runs no destructors, so the lock and socket files stay on disk.
        auto* instance = new SingleInstance(QString::fromLocal8Bit(argv[2]));
        // Exits with 1 if another instance took the message or listening failed.
        if (instance->sendMessage(QString(), 100) || !instance->listen(false))
            return 1;
        ::_exit(3);
    }
    // Normal mode needs a QApplication because the last test shows a QWidget.
    QApplication app(argc, argv);
    TestSingleInstance test;
    // qExec gets argc and argv so test names and options on the command line still apply.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
