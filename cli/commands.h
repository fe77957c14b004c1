#pragma once

#include <QStringList>

namespace veldra::cli {

// Each command gets the full argument list without its own name. Commands
// that decode or write pictures need the toolkit's GUI module, which costs a
// search several milliseconds just to load: they live in the imaging module,
// a shared object loaded only for them (run is null here).
struct Command
{
    const char* name;
    const char* summary;
    int (*run)(const QStringList& arguments);
};

// The imaging module's entry point: runs the command of that name.
using ModuleEntry = int (*)(const char* name, const QStringList& arguments);
inline constexpr char moduleEntryName[] = "lumerax_cli_run";

int runCheck(const QStringList& arguments);
int runDuplicates(const QStringList& arguments);
int runEdges(const QStringList& arguments);
int runFaces(const QStringList& arguments);
int runFeatures(const QStringList& arguments);
int runIndex(const QStringList& arguments);
int runList(const QStringList& arguments);
int runSimilar(const QStringList& arguments);
int runColor(const QStringList& arguments);
int runMood(const QStringList& arguments);
int runPlates(const QStringList& arguments);
int runReadCard(const QStringList& arguments);

inline constexpr Command commands[] = {
    { "edges", "Write the edge image of a picture as PNG.", nullptr },
    { "features", "Print the index features of pictures as JSON lines.", nullptr },
    { "index", "Add pictures and folders to the index.", nullptr },
    { "list", "Print the index, folder by folder.", nullptr },
    { "similar", "Find indexed pictures like an indexed one.", runSimilar },
    { "color", "Find indexed pictures by colours.", runColor },
    { "mood", "Find indexed pictures by temperature and noise.", runMood },
    { "duplicates", "Find copies among the indexed pictures.", nullptr },
    { "faces", "Find the faces in a photograph; censor or pixelate them.", nullptr },
    { "plates", "Find the number plates in a photograph; pixelate them.", nullptr },
    { "read-card", "Print the text lines of a photographed business card.", nullptr },
    { "check", "Check the index for drift; with --repair mend it.", nullptr },
};

} // namespace veldra::cli
