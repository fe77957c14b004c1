/*
 * Shared plumbing for the command-line commands: the stdout and stderr streams, error reporting
 * with exit codes, the global options, opening the index database, JSON text helpers and the
 * per-command CommandLine parser. A command builds a CommandLine, adds its own options and calls
 * parse(). parse() parses the words, moving negative numbers after "--", and answers --help and
 * --version. It then checks the positional count and only after that applies --data-dir and
 * --database. Error messages go to stderr only after stdout is flushed, so text already printed
 * comes first.
 */
#include "commandline.h"

#include "shell/config.h"
#include "store/indexdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>

#include <limits>

namespace veldra::cli {

QTextStream& out()
{
    // Function-local static, created on first use; every caller shares this one stream and its
    // buffer.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

int fail(const QString& message)
{
    out().flush();
    err() << "lumerax-cli: " << message << Qt::endl;
    return Failure;
}

void addGlobalOptions(QCommandLineParser& parser)
{
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(QStringLiteral("data-dir"),
        QStringLiteral("Data directory holding config.ini, the index and the thumbnails."),
        QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(QStringLiteral("database"),
        QStringLiteral("Index database to use (default lumerax; :memory: for a throw-away one)."),
        QStringLiteral("NAME")));
}

QCommandLineOption classicOption()
{
    return QCommandLineOption(QStringLiteral("classic"),
        QStringLiteral("Use the classic rules, exactly as they were, instead of the default "
                       "detector."));
}

LibrarySettings indexSettings(const QCommandLineParser& parser)
{
    // A run's choices stay with the run: the settings file is only read, so
    // a database it names is used unless --database says otherwise.
    LibrarySettings settings = Config::instance()->librarySettings();
    if (parser.isSet(QStringLiteral("database")))
        settings.databaseName = parser.value(QStringLiteral("database"));
    // Thumbnails are turned on whatever the file says; a size below 1, such as 0, falls back to
    // defaultThumbnailSize.
    settings.thumbnails = true;
    if (settings.thumbnailSize < 1)
        settings.thumbnailSize = defaultThumbnailSize;
    return settings;
}

std::optional<int> openDatabase(
    const QCommandLineParser& parser, std::unique_ptr<IndexDatabase>& database)
{
    const LibrarySettings settings = indexSettings(parser);
    // database is set before opening, so the caller holds the object even when opening fails; the
    // message names the database and openError's reason.
    database = std::make_unique<IndexDatabase>(settings);
    database->open(settings);
    const QSqlDatabase db = database->connection();
    if (!db.isOpen())
        return fail(QStringLiteral("cannot open the index database %1: %2")
                        .arg(db.databaseName(), database->openError()));
    return std::nullopt;
}

QString jsonText(const QJsonValue& value)
{
    // QJsonDocument writes only arrays and objects, so the value is wrapped in a one-element array
    // whose brackets are then cut off: the string a becomes ["a"], then "a".
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString jsonObject(const QList<std::pair<QString, QString>>& members)
{
    QStringList texts;
    // Only keys are encoded here; each value must already be JSON text, for example from jsonText,
    // and is pasted in as it stands.
    for (const auto& [key, value] : members)
        texts << jsonText(key) + QLatin1Char(':') + value;
    return QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}');
}

std::optional<int> applyGlobalOptions(const QCommandLineParser& parser)
{
    // Trimmed, so a name of nothing but spaces is refused too.
    if (parser.isSet(QStringLiteral("database"))
        && parser.value(QStringLiteral("database")).trimmed().isEmpty()) {
        out().flush();
        err() << "lumerax-cli: --database needs a name" << Qt::endl;
        return UsageError;
    }
    if (parser.isSet(QStringLiteral("data-dir"))) {
        // An empty value would quietly mean the current directory.
        if (parser.value(QStringLiteral("data-dir")).isEmpty()) {
            out().flush();
            err() << "lumerax-cli: --data-dir needs a directory" << Qt::endl;
            return UsageError;
        }
        const QString dir = QDir(parser.value(QStringLiteral("data-dir"))).absolutePath();
        // mkpath creates missing parents and also succeeds when the directory exists; the writable
        // test then refuses a directory the run could not store into.
        if (!QDir().mkpath(dir) || !QFileInfo(dir).isWritable())
            return fail(QStringLiteral("cannot use data directory %1").arg(dir));
        Config::instance()->setDataPath(dir);
    }
    return std::nullopt;
}

CommandLine::CommandLine(const QString& command, const QString& description)
    : m_command(command)
{
    parser.setApplicationDescription(description);
    addGlobalOptions(parser);
}

QString CommandLine::helpText() const
{
    // The usage line names the command, which the parser does not know about.
    QString text = parser.helpText();
    // Only the first line is rewritten, so "[options]" has to appear before the first newline.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    const QString usage = QStringLiteral("Usage: lumerax-cli %1 [options]").arg(m_command);
    const qsizetype options = text.indexOf(QLatin1String("[options]"));
    // 9 is the length of "[options]", so the text up to and including it is replaced: "Usage:
    // PROGRAM [options] IMAGE" becomes "Usage: lumerax-cli faces [options] IMAGE".
    if (options >= 0 && options < end)
        text.replace(0, options + 9, usage);
    return text;
}

int CommandLine::usageError(const QString& message)
{
    out().flush();
    err() << "lumerax-cli " << m_command << ": " << message << Qt::endl
          << "Try 'lumerax-cli " << m_command << " --help'." << Qt::endl;
    return UsageError;
}

namespace {

bool isNegativeNumber(const QString& argument)
{
    static const QRegularExpression number(QStringLiteral("^-[0-9]+([.][0-9]*)?$"));
    return number.match(argument).hasMatch();
}

} // namespace

bool CommandLine::parseArguments(const QStringList& arguments)
{
    // "-50" is a number, not the options -5 and -0. A first pass with every
    // word replaced by a placeholder tells which words are positional; the
    // second puts those after "--", in their order, where nothing is taken
    // for an option. Option values (--limit -5) are taken as they stand.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    // Only words before an existing "--" are scanned; index 0 is the program or command name and
    // is skipped.
    const qsizetype last = end < 0 ? arguments.size() : end;
    bool negative = false;
    for (qsizetype i = 1; i < last; ++i)
        negative = negative || isNegativeNumber(arguments.at(i));
    // Without a negative number the words go to the parser unchanged.
    if (!negative)
        return parser.parse(arguments);

    // Every word not starting with '-', and every negative number, becomes this mark followed by
    // its index, so the first pass shows which ones the parser kept as positional rather than as
    // an option value.
    const QString mark = QString(QChar(0x1));
    QStringList masked = arguments;
    for (qsizetype i = 1; i < last; ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.startsWith(QLatin1Char('-')) || isNegativeNumber(argument))
            masked[i] = mark + QString::number(i);
    }
    if (!parser.parse(masked))
        return false;
    QList<qsizetype> positional;
    for (const QString& word : parser.positionalArguments())
        if (word.startsWith(mark))
            positional << word.mid(1).toLongLong();
    // Example: "prog -5 --json" is parsed again as "prog --json -- -5"; other words keep their
    // order and anything after an original "--" follows the moved positionals.
    QStringList reordered { arguments.value(0) };
    for (qsizetype i = 1; i < last; ++i)
        if (!positional.contains(i))
            reordered << arguments.at(i);
    reordered << QStringLiteral("--");
    for (qsizetype i : std::as_const(positional))
        reordered << arguments.at(i);
    if (end >= 0)
        reordered << arguments.mid(end + 1);
    return parser.parse(reordered);
}

std::optional<int> CommandLine::parse(
    const QStringList& arguments, int minPositional, int maxPositional)
{
    if (!parseArguments(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        out() << helpText();
        // Help and version end the run with Success before positional counts are checked, so
        // "--help" works without the required arguments.
        return Success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out() << "lumerax-cli " << QCoreApplication::applicationVersion() << Qt::endl;
        return Success;
    }
    const qsizetype count = parser.positionalArguments().size();
    if (count < minPositional)
        return usageError(QStringLiteral("missing arguments"));
    // A negative maxPositional means no upper limit.
    if (maxPositional >= 0 && count > maxPositional)
        return usageError(QStringLiteral("too many arguments"));
    // Applied last, so a usage error never creates a data directory.
    return applyGlobalOptions(parser);
}

std::optional<int> CommandLine::integer(
    const QString& text, const QString& name, int minimum, int maximum)
{
    bool ok = false;
    // Trimmed, so " 5" is accepted; toInt refuses fractions and values that do not fit an int.
    const int value = text.trimmed().toInt(&ok);
    if (ok && value >= minimum && value <= maximum)
        return value;
    // With minimum 0 and maximum the int limit the message reads "LOW must be 0 or more, not 'x'";
    // otherwise it reads e.g. "between 1 and 10".
    const QString range = maximum == std::numeric_limits<int>::max()
        ? QStringLiteral("%1 or more").arg(minimum)
        : QStringLiteral("between %1 and %2").arg(minimum).arg(maximum);
    // The usage error is printed here, so callers only return UsageError when nullopt comes back.
    usageError(QStringLiteral("%1 must be %2, not '%3'").arg(name, range, text));
    return std::nullopt;
}

std::optional<int> CommandLine::intArgument(
    int index, const QString& name, int minimum, int maximum)
{
    // value() gives an empty string for a missing index, which then fails as a number.
    return integer(parser.positionalArguments().value(index), name, minimum, maximum);
}

std::optional<int> CommandLine::intOption(
    const QString& option, int minimum, int maximum, int fallback)
{
    // The fallback skips the range check, so it may lie outside the range as a marker for an
    // absent option, as -1 does in duplicates.
    if (!parser.isSet(option))
        return fallback;
    return integer(parser.value(option), QStringLiteral("--") + option, minimum, maximum);
}

} // namespace veldra::cli
