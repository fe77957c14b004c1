/*
 * Creates the Library from the index settings given by the global options, opens it, and hands it
 * back through library. It returns an exit code only when the database connection is not open,
 * after printing why; library is set in either case.
 */
#include "commandline.h"

#include "library/library.h"

#include <QSqlDatabase>

namespace veldra::cli {

std::optional<int> openIndex(const QCommandLineParser& parser, std::unique_ptr<Library>& library)
{
    library = std::make_unique<Library>(indexSettings(parser));
    library->open();
    const QSqlDatabase db = library->connection();
    if (!db.isOpen())
        return fail(QStringLiteral("cannot open the index database %1: %2")
                        .arg(db.databaseName(), library->openError()));
    return std::nullopt;
}

} // namespace veldra::cli
