#pragma once

#include <QDir>
#include <QProcess>
#include <QStringList>

#include <unistd.h>

namespace veldra::test {

struct CliRun
{
    int exitCode = -1; // -2: crashed, -1: did not finish
    QString out;
    QString err;
};

// Runs program (the command-line tool of the test) to its end. Unprivileged
// runs drop root, as root reads files whatever their permissions say.
inline CliRun runProgram(
    const QString& program, const QStringList& arguments, bool unprivileged = false)
{
    QProcess process;
    if (unprivileged && ::geteuid() == 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QDir::tempPath());
        environment.remove("XDG_RUNTIME_DIR");
        process.setProcessEnvironment(environment);
        process.setChildProcessModifier([] {
            // nobody / nogroup
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        });
    }
    process.start(program, arguments);
    CliRun run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace veldra::test
