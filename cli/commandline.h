#pragma once

#include <QCommandLineParser>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <optional>
#include <utility>

#include "base/filereasons.h"
#include "base/librarysettings.h"

namespace veldra {
class IndexDatabase;
class Library;
} // namespace veldra

namespace veldra::cli {

enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

QTextStream& out();
QTextStream& err();

// Prints "lumerax-cli: message" on stderr and returns Failure.
int fail(const QString& message);

// The options every command accepts, wherever they stand on the line.
void addGlobalOptions(QCommandLineParser& parser);

// --classic: the recognisers' classic rules, kept exactly as they were,
// instead of their default detectors.
QCommandLineOption classicOption();

// One command's parser. parse() handles --help, --version, usage errors and
// the global options; it returns an exit code when the command must stop.
class CommandLine
{
public:
    CommandLine(const QString& command, const QString& description);

    QCommandLineParser parser;

    std::optional<int> parse(const QStringList& arguments, int minPositional, int maxPositional);
    int usageError(const QString& message);
    QString helpText() const;

    // Positional argument as an integer from minimum to maximum; prints a
    // usage error naming the range when it is not one.
    std::optional<int> intArgument(int index, const QString& name, int minimum, int maximum);
    // The value of an option as an integer from minimum to maximum, or
    // fallback when the option is not given; nullopt after a usage error.
    std::optional<int> intOption(const QString& option, int minimum, int maximum, int fallback);
    // The text as an integer from minimum to maximum, or a usage error.
    std::optional<int> integer(const QString& text, const QString& name, int minimum, int maximum);

private:
    bool parseArguments(const QStringList& arguments);

    QString m_command;
};

// The settings of the index a command works on: those the settings file of
// the data directory names, with thumbnails on; --database names another
// database for this run only. Nothing is written to the settings file.
LibrarySettings indexSettings(const QCommandLineParser& parser);

// For commands that only read the index's records: opens its database
// alone, without the indexing machinery (see openIndex).
std::optional<int> openDatabase(
    const QCommandLineParser& parser, std::unique_ptr<IndexDatabase>& database);

// For commands that touch the index: opens the index the settings file of
// the data directory names, with thumbnails on; --database names another
// database for this run only. Nothing is written to the settings file. Sets
// library to the opened index, or returns the exit code when it could not be
// opened.
std::optional<int> openIndex(const QCommandLineParser& parser, std::unique_ptr<Library>& library);

// Compact JSON text of one value as QJsonDocument writes it (a double in the
// shortest form that reads back to the same value, not-a-number as null).
QString jsonText(const QJsonValue& value);
// A JSON object of member names and their JSON texts, in the given order
// (QJsonObject would sort them).
QString jsonObject(const QList<std::pair<QString, QString>>& members);

// Applies --data-dir (and the other global options) for the rest of the run.
std::optional<int> applyGlobalOptions(const QCommandLineParser& parser);

} // namespace veldra::cli
