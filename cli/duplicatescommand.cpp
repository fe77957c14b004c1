/*
 * Runs the "duplicates" command: validates the mode options and folder arguments, opens the index
 * and prints the DuplicateGroup list from exactDuplicates or similarPictures. Without --similar
 * the distance stays at the fallback -1, which selects byte-identical matching. Any given value, 0
 * included, selects colour matching within that distance. Each group is printed as one JSON line,
 * or as its paths with a blank line between groups.
 */
#include "commandline.h"
#include "commands.h"

#include "library/library.h"

#include <QFileInfo>

#include <limits>

namespace veldra::cli {

int runDuplicates(const QStringList& arguments)
{
    CommandLine command(QStringLiteral("duplicates"),
        QStringLiteral("Prints groups of indexed pictures that are copies of each other, "
                       "largest group first, a blank line between groups. By default (or with "
                       "--exact) the files holding the same bytes; with --similar MAX the "
                       "pictures whose colour weights lie within MAX of another of the group "
                       "(0 finds the same colours, a few hundred re-encoded or resized "
                       "copies)."));
    const QCommandLineOption exact(
        QStringLiteral("exact"), QStringLiteral("Byte-identical files only (the default)."));
    const QCommandLineOption similar(QStringLiteral("similar"),
        QStringLiteral("Pictures within colour distance MAX of each other."),
        QStringLiteral("MAX"));
    const QCommandLineOption json(
        QStringLiteral("json"), QStringLiteral("Print one JSON object a group."));
    command.parser.addOption(exact);
    command.parser.addOption(similar);
    command.parser.addOption(json);
    command.parser.addPositionalArgument(QStringLiteral("FOLDER"),
        QStringLiteral("Look only at pictures in or below these folders."),
        QStringLiteral("[FOLDER...]"));
    // -1 allows any number of folders, none included.
    if (const auto exit = command.parse(arguments, 0, -1))
        return *exit;
    if (command.parser.isSet(exact) && command.parser.isSet(similar))
        return command.usageError(QStringLiteral("--exact and --similar exclude each other"));
    // The fallback -1 lies below the allowed minimum 0, so it can only mean --similar was not
    // given; given values are range-checked.
    const auto distance
        = command.intOption(QStringLiteral("similar"), 0, std::numeric_limits<int>::max(), -1);
    if (!distance)
        return UsageError;
    const int maxDistance = *distance;
    QStringList folders;
    // Every folder is checked and made absolute before the index is opened, so a bad argument
    // costs no database work.
    for (const QString& folder : command.parser.positionalArguments()) {
        // A missing path and a path that is not a folder get different messages.
        if (!QFileInfo(folder).isDir())
            return fail(QFileInfo::exists(folder)
                    ? QStringLiteral("%1 is not a folder").arg(folder)
                    : QStringLiteral("no such folder: %1").arg(folder));
        folders << QFileInfo(folder).absoluteFilePath();
    }
    std::unique_ptr<Library> library;
    if (const auto exit = openIndex(command.parser, library))
        return *exit;

    const QList<DuplicateGroup> groups = maxDistance < 0
        ? library->exactDuplicates(folders)
        : library->similarPictures(maxDistance, folders);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const DuplicateGroup& group = groups.at(g);
        if (command.parser.isSet(json)) {
            QStringList pictures;
            for (const QString& picture : group.pictures)
                pictures << jsonText(picture);
            // Picture paths go through jsonText, so quotes and backslashes in them are escaped.
            out() << "{\"exact\": " << jsonText(group.exact) << ", \"pictures\": ["
                  << pictures.join(QStringLiteral(", ")) << "]}\n";
        } else {
            // The blank line goes only between groups, not before the first or after the last.
            if (g > 0)
                out() << '\n';
            for (const QString& picture : group.pictures)
                out() << picture << '\n';
        }
    }
    return Success;
}

} // namespace veldra::cli
