/*
 * Runs the "list" command. It opens the index, reads every folder with its thumbnails through
 * Library::listAll, and prints them as tab-separated lines or, with --json, as one compact JSON
 * object that maps each folder to an array of thumbnails. The command takes no positional
 * arguments.
 */
#include "commandline.h"
#include "commands.h"

#include "library/library.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veldra::cli {

int runList(const QStringList& arguments)
{
    CommandLine command(QStringLiteral("list"),
        QStringLiteral("Prints the index as FOLDER<TAB>THUMBNAIL lines, folders in "
                       "order and each folder's pictures in their order."));
    command.parser.addOption(QCommandLineOption(
        QStringLiteral("json"), QStringLiteral("Print one JSON object: folder -> thumbnails.")));
    if (const auto exit = command.parse(arguments, 0, 0))
        return *exit;
    std::unique_ptr<Library> library;
    if (const auto exit = openIndex(command.parser, library))
        return *exit;

    QString error;
    const QMap<QString, QStringList> index = library->listAll(&error);
    // listAll reports trouble through the error string rather than its result, so an empty map on
    // its own is not taken for an empty index.
    if (!error.isEmpty())
        return fail(QStringLiteral("cannot read the index: %1").arg(error));
    if (command.parser.isSet(QStringLiteral("json"))) {
        // The object's keys come out sorted, as the folders of the index are.
        QJsonObject folders;
        for (auto it = index.cbegin(); it != index.cend(); ++it)
            folders.insert(it.key(), QJsonArray::fromStringList(it.value()));
        out() << QString::fromUtf8(QJsonDocument(folders).toJson(QJsonDocument::Compact)) << '\n';
        return Success;
    }
    // In this form a folder with no thumbnails prints no line at all, while --json still lists it
    // with an empty array.
    for (auto it = index.cbegin(); it != index.cend(); ++it)
        for (const QString& thumbnail : it.value())
            out() << it.key() << '\t' << thumbnail << '\n';
    return Success;
}

} // namespace veldra::cli
