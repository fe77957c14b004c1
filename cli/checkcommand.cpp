/*
 * Runs the "check" command: parses its options, opens the index, hands the chosen CheckMode to
 * checkIndex and reports the resulting IndexCheckReport as text lines or as one compact JSON
 * object. Both outputs are built from the report's findings. Only report.clean() decides the exit
 * code, so a fully repaired index still exits with Success.
 */
#include "commandline.h"
#include "commands.h"

#include "library/indexcheck.h"
#include "library/library.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veldra::cli {

namespace {

// Readable label for a finding's kind, used by the text output only; the JSON output uses
// problemKey instead.
QString kindText(IndexProblem kind)
{
    switch (kind) {
    case IndexProblem::Integrity:
        return QStringLiteral("database damaged");
    case IndexProblem::MissingColors:
        return QStringLiteral("colour row missing");
    case IndexProblem::MissingThumbnail:
        return QStringLiteral("thumbnail missing");
    case IndexProblem::MissingSource:
        return QStringLiteral("picture gone");
    case IndexProblem::OrphanThumbnail:
        return QStringLiteral("thumbnail without picture");
    case IndexProblem::SequenceGap:
        return QStringLiteral("folder order broken");
    }
    // Reached only for a value outside the enumerators listed above.
    return QString();
}

// repair is passed in because the report does not say which mode produced it; "found" counts every
// finding, "remaining" comes from the report.
QByteArray reportJson(const IndexCheckReport& report, bool repair)
{
    QJsonArray problems;
    for (const IndexFinding& finding : report.findings)
        problems.append(QJsonObject { { QStringLiteral("kind"), problemKey(finding.kind) },
            { QStringLiteral("subject"), finding.subject },
            { QStringLiteral("detail"), finding.detail },
            { QStringLiteral("repaired"), finding.repaired } });
    const QJsonObject root { { QStringLiteral("clean"), report.clean() },
        { QStringLiteral("repair"), repair }, { QStringLiteral("found"), problems.size() },
        { QStringLiteral("remaining"), report.remaining() },
        { QStringLiteral("problems"), problems } };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace

int runCheck(const QStringList& arguments)
{
    CommandLine command(QStringLiteral("check"),
        QStringLiteral("Checks the index against its thumbnails and the pictures on disk: the "
                       "database's own integrity check, pictures without a colour row or a "
                       "thumbnail, pictures whose file is gone, thumbnails of no picture and "
                       "folders whose order has gaps. Prints one line per problem; exits with 0 "
                       "when none is left, 1 otherwise."));
    const QCommandLineOption repair(QStringLiteral("repair"),
        QStringLiteral("Mend what was found: recompute colour rows and thumbnails from the "
                       "pictures, delete thumbnails of no picture, renumber folders."));
    const QCommandLineOption prune(QStringLiteral("prune"),
        QStringLiteral("With --repair: also take pictures whose file is gone out of the index."));
    const QCommandLineOption json(
        QStringLiteral("json"), QStringLiteral("Print the report as one JSON object."));
    command.parser.addOptions({ repair, prune, json });
    // Zero to zero positional arguments: any word that is not an option is a usage error.
    if (const auto exit = command.parse(arguments, 0, 0))
        return *exit;
    // Refused before the index is opened, so the bad combination exits with UsageError at no cost.
    if (command.parser.isSet(prune) && !command.parser.isSet(repair))
        return command.usageError(QStringLiteral("--prune needs --repair"));
    std::unique_ptr<Library> library;
    if (const auto exit = openIndex(command.parser, library))
        return *exit;

    // Without --repair the mode is Report (--prune alone was refused above); with --repair,
    // --prune picks RepairAndPrune.
    const CheckMode mode = !command.parser.isSet(repair) ? CheckMode::Report
        : command.parser.isSet(prune)                    ? CheckMode::RepairAndPrune
                                                         : CheckMode::Repair;
    const IndexCheckReport report = checkIndex(*library, mode);
    // A non-empty error means the check itself could not run, which is reported apart from any
    // problems found.
    if (!report.error.isEmpty())
        return fail(QStringLiteral("cannot check the index: %1").arg(report.error));

    if (command.parser.isSet(json)) {
        out() << QString::fromUtf8(reportJson(report, mode != CheckMode::Report)) << '\n';
    } else {
        for (const IndexFinding& finding : report.findings)
            out() << kindText(finding.kind) << ": " << finding.subject << " (" << finding.detail
                  << ")\n";
        // found counts all findings, repaired or not; e.g. 3 found with 1 remaining prints "3
        // problems found, 2 repaired, 1 left".
        const qsizetype found = report.findings.size();
        if (found == 0)
            out() << "the index is sound\n";
        else if (mode == CheckMode::Report)
            out() << found << (found == 1 ? " problem" : " problems") << " found\n";
        else
            out() << found << (found == 1 ? " problem" : " problems") << " found, "
                  << found - report.remaining() << " repaired, " << report.remaining() << " left\n";
    }
    // out() is a buffered static stream, so it is flushed before the exit code is returned.
    out().flush();
    return report.clean() ? Success : Failure;
}

} // namespace veldra::cli
