/*
 * Runs the search commands "similar", "color" and "mood". Each one checks its arguments and
 * --limit first, then prints result names as a search function hands them out through a
 * ResultNames callback. "color" and "mood" first try printFromFile, which searches the feature
 * file without opening the database. When that cannot run or reports nothing printed, they open
 * the IndexDatabase and go through printResult, which tells an unreadable index apart from an
 * empty answer. Thumbnail names are written as raw bytes after the data path, and --sources
 * instead looks up each source picture.
 */
#include "commandline.h"
#include "commands.h"

#include "base/colortext.h"
#include "search/imagesearch.h"
#include "store/imagerecords.h"
#include "store/indexdatabase.h"

#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <limits>

namespace veldra::cli {

namespace {

void addResultOptions(CommandLine& command)
{
    command.parser.addOption(QCommandLineOption(QStringLiteral("sources"),
        QStringLiteral("Print the source pictures instead of the thumbnails.")));
    command.parser.addOption(QCommandLineOption(QStringLiteral("limit"),
        QStringLiteral("Print only the first N results."), QStringLiteral("N")));
}

// Checks --limit before any work is done; -1 means no limit.
std::optional<int> resultLimit(CommandLine& command, int* limit)
{
    // 0 is accepted; printResult then takes an empty answer as correct without asking the database
    // for an error.
    const auto value
        = command.intOption(QStringLiteral("limit"), 0, std::numeric_limits<int>::max(), -1);
    if (!value)
        return UsageError;
    *limit = *value;
    return std::nullopt;
}

// Writes prefix + name as a line for each name produce hands out, straight
// to standard output as bytes.
void writeNames(const QByteArray& prefix, const std::function<void(const ResultNames&)>& produce)
{
    // The Qt stream is flushed first, so anything it still holds comes out before these bytes.
    out().flush();
    // Lines are gathered in a 64 KiB buffer and written in large blocks through stdio, bypassing
    // the Qt stream.
    std::vector<char> buffer(std::size_t(1) << 16);
    std::size_t used = 0;
    const auto write = [&] {
        std::fwrite(buffer.data(), 1, used, stdout);
        used = 0;
    };
    produce([&](const char* name, std::size_t size) {
        const std::size_t line = std::size_t(prefix.size()) + size + 1;
        // Example: with a 30-byte prefix and a 40-byte name, a line takes 71 bytes. When it would
        // not fit, the buffer is written out first, and it is grown only for a single line longer
        // than 65536 bytes.
        if (used + line > buffer.size()) {
            write();
            if (line > buffer.size())
                buffer.resize(line);
        }
        char* at = buffer.data() + used;
        std::memcpy(at, prefix.constData(), std::size_t(prefix.size()));
        std::memcpy(at + prefix.size(), name, size);
        // The last byte of the line is its newline; no terminating zero is needed because fwrite
        // takes a length.
        at[line - 1] = '\n';
        used += line;
    });
    write();
    // Flushed so these bytes reach standard output before any later Qt output or the end of the
    // process.
    std::fflush(stdout);
}

// A search answered from the feature file alone, without opening the
// database, when that file is known to be current; true when it printed.
using FileSearch = std::function<bool(const QString& databaseFile, const ResultNames& each)>;
bool printFromFile(const CommandLine& command, const FileSearch& search)
{
    // --sources needs the database to look up each picture, so the feature file cannot serve it.
    if (command.parser.isSet(QStringLiteral("sources")))
        return false;
    const LibrarySettings settings = indexSettings(command.parser);
    const QString databaseFile = IndexDatabase::databaseFile(settings);
    // An empty name means no feature file can be used, and the caller falls back to the database.
    if (databaseFile.isEmpty())
        return false;
    bool printed = false;
    writeNames((settings.dataPath + QLatin1Char('/')).toUtf8(),
        [&](const ResultNames& each) { printed = search(databaseFile, each); });
    return printed;
}

// Prints the results as the search hands them out. Thumbnail paths go
// straight to standard output as bytes; only --sources looks each one up.
using Search = std::function<void(int limit, const ResultNames& each)>;

// Declared ahead of printResult, which wraps it.
int printResults(
    const CommandLine& command, const IndexDatabase& database, const Search& search, int limit);

// The searches answer an index that cannot be read with nothing: an empty
// answer is checked before it is taken for the truth.
int printResult(
    const CommandLine& command, const IndexDatabase& database, const Search& search, int limit)
{
    bool any = false;
    const int result = printResults(
        command, database,
        [&](int n, const ResultNames& each) {
            // The wrapping callback records that a name arrived before passing it on unchanged.
            search(n, [&](const char* name, std::size_t size) {
                any = true;
                each(name, size);
            });
        },
        limit);
    // An answer with names, or a limit of 0 that asked for none, is taken as it is. Only an empty
    // answer under -1 or a positive limit leads to the database's read error being checked.
    if (any || limit == 0)
        return result;
    // Any read error is reported with Failure; with no error, the empty answer stands.
    if (const QString error = database.readError(); !error.isEmpty())
        return fail(QStringLiteral("cannot read the index: %1").arg(error));
    return result;
}

int printResults(
    const CommandLine& command, const IndexDatabase& database, const Search& search, int limit)
{
    const QString prefix = database.dataPath() + QLatin1Char('/');
    if (command.parser.isSet(QStringLiteral("sources"))) {
        search(limit, [&](const char* name, std::size_t size) {
            // Each name is decoded from UTF-8 and turned into its source path, and these lines go
            // through the Qt stream rather than the byte buffer.
            out() << sourceImagePath(database, QString::fromUtf8(name, qsizetype(size))) << '\n';
        });
        return Success;
    }
    // The prefix ends in '/', so each line reads as the data path followed by the thumbnail name.
    writeNames(prefix.toUtf8(), [&](const ResultNames& each) { search(limit, each); });
    return Success;
}

} // namespace

int runSimilar(const QStringList& arguments)
{
    CommandLine command(QStringLiteral("similar"),
        QStringLiteral("Prints the indexed pictures most like IMAGE in colour, "
                       "nearest first. IMAGE must be in the index."));
    command.parser.addPositionalArgument(
        QStringLiteral("IMAGE"), QStringLiteral("An indexed picture."));
    addResultOptions(command);
    // resultLimit always sets limit before the first use of it.
    int limit;
    if (const auto exit = command.parse(arguments, 1, 1))
        return *exit;
    if (const auto exit = resultLimit(command, &limit))
        return *exit;
    std::unique_ptr<IndexDatabase> database;
    if (const auto exit = openDatabase(command.parser, database))
        return *exit;

    // Made absolute before the lookup, so a relative IMAGE names the same file wherever the
    // command is run from.
    const QString image
        = QFileInfo(command.parser.positionalArguments().first()).absoluteFilePath();
    QString error;
    // The error is checked before the answer, so a read failure is not reported as "not in the
    // index".
    const bool indexed = !isNewImage(*database, image, &error);
    if (!error.isEmpty())
        return fail(QStringLiteral("cannot read the index: %1").arg(error));
    if (!indexed) {
        // For a picture missing from the index, an unreadable file is the more useful explanation
        // when there is one.
        const QString reason = unreadableReason(image);
        return fail(reason.isEmpty() ? QStringLiteral("%1 is not in the index").arg(image)
                                     : QStringLiteral("cannot use %1: %2").arg(image, reason));
    }
    return printResult(
        command, *database,
        [&](int n, const ResultNames& each) { similaritySearch(*database, image, n, each); },
        limit);
}

int runColor(const QStringList& arguments)
{
    CommandLine command(QStringLiteral("color"),
        QStringLiteral("Prints the indexed pictures holding most of the given "
                       "colours, best first. A colour given twice counts twice."));
    command.parser.addPositionalArgument(QStringLiteral("COLOR"),
        QStringLiteral("A colour: #rrggbb, #rgb or a name such as red."),
        QStringLiteral("COLOR..."));
    addResultOptions(command);
    int limit;
    if (const auto exit = command.parse(arguments, 1, -1))
        return *exit;
    if (const auto exit = resultLimit(command, &limit))
        return *exit;

    QVector<QRgb> colors;
    for (const QString& text : command.parser.positionalArguments()) {
        // Every colour is parsed before any search, so one bad colour is a usage error with no
        // output. Repeated colours stay in the list.
        const std::optional<std::uint32_t> color = colorFromText(text);
        if (!color)
            return command.usageError(QStringLiteral("'%1' is not a colour").arg(text));
        colors << *color;
    }
    if (printFromFile(command, [&](const QString& file, const ResultNames& each) {
            return colorSearchInFile(file, colors, limit, each);
        }))
        return Success;
    std::unique_ptr<IndexDatabase> database;
    if (const auto exit = openDatabase(command.parser, database))
        return *exit;
    return printResult(
        command, *database,
        [&](int n, const ResultNames& each) { rgbColorSearch(*database, colors, n, each); }, limit);
}

int runMood(const QStringList& arguments)
{
    CommandLine command(QStringLiteral("mood"),
        QStringLiteral("Prints all indexed pictures by how close their colour "
                       "temperature (-100 cool .. 100 warm) and noise (0 .. 100) "
                       "are to the given ones; BALANCE (0 .. 100) is the weight of "
                       "the noise, 100 - BALANCE that of the temperature."));
    command.parser.addPositionalArgument(
        QStringLiteral("TEMPERATURE"), QStringLiteral("Colour temperature."));
    command.parser.addPositionalArgument(QStringLiteral("NOISE"), QStringLiteral("Noise."));
    command.parser.addPositionalArgument(
        QStringLiteral("BALANCE"), QStringLiteral("Weight of the noise in percent."));
    addResultOptions(command);
    int limit;
    if (const auto exit = command.parse(arguments, 3, 3))
        return *exit;
    if (const auto exit = resultLimit(command, &limit))
        return *exit;
    // Each number is checked against its range in turn, and the first one out of range ends the
    // command with UsageError.
    const auto temperature = command.intArgument(0, QStringLiteral("temperature"), -100, 100);
    if (!temperature)
        return UsageError;
    const auto noise = command.intArgument(1, QStringLiteral("noise"), 0, 100);
    if (!noise)
        return UsageError;
    const auto balance = command.intArgument(2, QStringLiteral("balance"), 0, 100);
    if (!balance)
        return UsageError;
    // Same order as for "color": the feature file first, and the database only when that printed
    // nothing.
    if (printFromFile(command, [&](const QString& file, const ResultNames& each) {
            return moodSearchInFile(file, *temperature, *noise, *balance, limit, each);
        }))
        return Success;
    std::unique_ptr<IndexDatabase> database;
    if (const auto exit = openDatabase(command.parser, database))
        return *exit;
    return printResult(
        command, *database,
        [&](int n, const ResultNames& each) {
            moodSearch(*database, *temperature, *noise, *balance, n, each);
        },
        limit);
}

} // namespace veldra::cli
