/*
 * Entry point of the command-line program. It finds the first argument that is neither an option
 * nor the value of --data-dir or --database, and looks it up in the commands table. It then
 * removes that argument and runs the command, either directly or, when the table gives no run
 * function, through the imaging module loaded at run time with dlopen. When no command is given,
 * it falls back to general help, the version, or a usage error.
 */
#include "commandline.h"
#include "commands.h"

#include "shell/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

using namespace veldra;
using namespace veldra::cli;

namespace {

// Options before the command that take a value, so their values are not
// mistaken for the command name.
bool takesValue(const QString& argument)
{
    // Only these two are recognised, so any other global option that takes a value as a separate
    // word would have that value taken for the command.
    return argument == QLatin1String("--data-dir") || argument == QLatin1String("--database");
}

// The imaging module: beside the program in the build tree, in the library
// directory once installed.
QString modulePath()
{
    const QString directory = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral(LUMERAX_CLI_MODULE_NAME);
    const QString beside = directory + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside))
        return beside;
    // The relative path from the binary's directory is fixed at build time; cleanPath resolves its
    // ".." parts.
    return QDir::cleanPath(
        directory + QStringLiteral("/" LUMERAX_CLI_MODULE_FROM_BINDIR "/") + name);
}

int runInModule(const Command& command, const QStringList& arguments)
{
    const QByteArray path = QFile::encodeName(modulePath());
    // RTLD_NOW resolves every symbol at load time, so a broken module fails here rather than in
    // the middle of a command. RTLD_LOCAL keeps its symbols out of later lookups.
    void* module = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    const auto entry
        = module ? reinterpret_cast<ModuleEntry>(dlsym(module, moduleEntryName)) : nullptr;
    // A null module and a missing entry point both end up here, and dlerror describes whichever
    // step failed.
    if (!entry) {
        err() << "lumerax-cli: cannot load the imaging commands: "
              << QString::fromLocal8Bit(dlerror()) << Qt::endl;
        return Failure;
    }
    // The module stays loaded: objects it made may live until the end.
    const int exitCode = entry(command.name, arguments);
    // A negative code means the module's table has no command by this name.
    if (exitCode < 0) {
        err() << "lumerax-cli: the imaging commands at " << QFile::decodeName(path) << " lack '"
              << command.name << "'" << Qt::endl;
        return Failure;
    }
    return exitCode;
}

int generalHelp(const QStringList& arguments)
{
    QCommandLineParser parser;
    QString description
        = QStringLiteral("Indexes, searches and analyses photographs.\n\nCommands:\n");
    for (const Command& command : commands)
        description += QStringLiteral("  %1  %2\n")
                           .arg(QString::fromLatin1(command.name).leftJustified(10),
                               QString::fromLatin1(command.summary));
    description
        += QStringLiteral("\nRun 'lumerax-cli COMMAND --help' for the options of a command.");
    parser.setApplicationDescription(description);
    // The global options are added so that the help lists them and they parse without an error
    // here.
    addGlobalOptions(parser);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run."),
        QStringLiteral("COMMAND [arguments]"));

    if (!parser.parse(arguments)) {
        err() << "lumerax-cli: " << parser.errorText() << Qt::endl;
        return UsageError;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out() << "lumerax-cli " << QCoreApplication::applicationVersion() << Qt::endl;
        return Success;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out() << parser.helpText();
        return Success;
    }
    err() << "lumerax-cli: no command given" << Qt::endl << "Try 'lumerax-cli --help'." << Qt::endl;
    return UsageError;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setApplicationIdentity();
    takeOverLegacyStores();

    QStringList arguments = QCoreApplication::arguments();
    // Starts at 1 to skip the program name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (takesValue(argument)) {
            // Skips the option's value as well, so "--database x.db list" runs list.
            ++i;
            continue;
        }
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        for (const Command& command : commands) {
            if (argument == QLatin1String(command.name)) {
                // Removing the command word leaves the program name first, so each command parses
                // a list shaped like a whole program's arguments.
                arguments.removeAt(i);
                return command.run ? command.run(arguments) : runInModule(command, arguments);
            }
        }
        err() << "lumerax-cli: unknown command '" << argument << "'" << Qt::endl
              << "Try 'lumerax-cli --help'." << Qt::endl;
        return UsageError;
    }
    // Reached only when no command word was found.
    return generalHelp(arguments);
}
