/*
 * Exports the entry point through which the main program runs the imaging commands from this
 * loadable module. A fixed table maps each command name to its run function, and lumerax_cli_run
 * searches that table by exact string comparison.
 */
#include "commands.h"

#include <cstring>

namespace veldra::cli {

namespace {

struct ModuleCommand
{
    const char* name;
    int (*run)(const QStringList& arguments);
};

constexpr ModuleCommand moduleCommands[] = {
    { "edges", runEdges },
    { "features", runFeatures },
    { "index", runIndex },
    { "list", runList },
    { "duplicates", runDuplicates },
    { "faces", runFaces },
    { "plates", runPlates },
    { "read-card", runReadCard },
    { "check", runCheck },
};

} // namespace

} // namespace veldra::cli

// Returns -1 for a command the module does not have.
extern "C" __attribute__((visibility("default"))) int lumerax_cli_run(
    const char* name, const QStringList& arguments)
{
    // Linear search over the nine entries; the exit code of the first match is returned unchanged.
    for (const auto& command : veldra::cli::moduleCommands)
        if (std::strcmp(command.name, name) == 0)
            return command.run(arguments);
    return -1;
}
