/*
 * Runs the "edges" command: takes exactly four positional arguments and checks both thresholds as
 * non-negative integers. It loads the picture without EXIF rotation, runs detectEdges on it and
 * writes the result as PNG. Each failure returns its exit code before the output file is written.
 */
#include "commandline.h"
#include "commands.h"

#include "photoio.h"

#include "features/edgedetector.h"

#include <limits>

namespace veldra::cli {

int runEdges(const QStringList& arguments)
{
    CommandLine command(QStringLiteral("edges"),
        QStringLiteral("Writes the edge image of IMAGE, found with the low and high "
                       "thresholds LOW and HIGH, to OUT as PNG. The picture is used "
                       "as stored, without EXIF rotation."));
    command.parser.addPositionalArgument(
        QStringLiteral("IMAGE"), QStringLiteral("Picture to read."));
    command.parser.addPositionalArgument(QStringLiteral("LOW"), QStringLiteral("Low threshold."));
    command.parser.addPositionalArgument(QStringLiteral("HIGH"), QStringLiteral("High threshold."));
    command.parser.addPositionalArgument(
        QStringLiteral("OUT"), QStringLiteral("PNG file to write."));
    // Four minimum and four maximum: IMAGE, LOW, HIGH and OUT are all required.
    if (const auto exit = command.parse(arguments, 4, 4))
        return *exit;

    const QStringList positional = command.parser.positionalArguments();
    // Thresholds compare with gradient magnitudes, which are never negative.
    const auto low
        = command.intArgument(1, QStringLiteral("LOW"), 0, std::numeric_limits<int>::max());
    // intArgument has already printed the usage error naming LOW and its range, so only the code
    // is returned.
    if (!low)
        return UsageError;
    const auto high
        = command.intArgument(2, QStringLiteral("HIGH"), 0, std::numeric_limits<int>::max());
    if (!high)
        return UsageError;

    // Index 0 is IMAGE and index 3 is OUT; the thresholds at 1 and 2 were read above.
    const QImage image = loadPhoto(positional[0], Orientation::AsStored);
    if (image.isNull())
        return Failure;

    const QImage edges = detectEdges(image, *low, *high);
    if (!savePicture(edges, positional[3], "PNG"))
        return Failure;
    return Success;
}

} // namespace veldra::cli
