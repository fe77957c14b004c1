/*
 * Runs the "features" command. Each picture named on the command line is loaded upright, measured
 * into a FeatureVector, and printed as one JSON object per line. When a picture fails to load,
 * loadPhoto has already printed the reason; the picture is skipped and the command ends with
 * Failure, but the remaining pictures are still measured.
 */
#include "commandline.h"
#include "commands.h"

#include "features/featurevector.h"
#include "photoio.h"

namespace veldra::cli {

int runFeatures(const QStringList& arguments)
{
    CommandLine command(QStringLiteral("features"),
        QStringLiteral("Prints the index features of each picture as one JSON "
                       "object per line. Pictures are turned upright by their "
                       "EXIF orientation first."));
    command.parser.addPositionalArgument(QStringLiteral("IMAGE"),
        QStringLiteral("Pictures to measure."), QStringLiteral("IMAGE..."));
    // A set value means parsing ended the command, and that value is the exit code to return.
    if (const auto exit = command.parse(arguments, 1, -1))
        return *exit;

    int result = Success;
    const QStringList files = command.parser.positionalArguments();
    for (const QString& file : files) {
        const QImage image = loadPhoto(file);
        if (image.isNull()) {
            // Failure is remembered, but the loop goes on, so one bad file does not hide the
            // output of the others.
            result = Failure;
            continue;
        }
        const FeatureVector features(file, image);
        // The colour weights become a nested object keyed by each numeric key written as text,
        // because JSON object keys must be strings.
        QList<std::pair<QString, QString>> weights;
        for (const auto& [key, weight] : features.colorWeights)
            weights.append({ QString::number(key), jsonText(weight) });
        out() << jsonObject({ { QStringLiteral("file"), jsonText(features.fileName) },
            { QStringLiteral("width"), jsonText(features.width) },
            { QStringLiteral("height"), jsonText(features.height) },
            { QStringLiteral("bytes"), jsonText(features.bytes) },
            { QStringLiteral("rgn"), jsonText(features.rgn) },
            { QStringLiteral("temperature"), jsonText(features.temperature) },
            { QStringLiteral("colorWeights"), jsonObject(weights) } })
              << "\n";
        // Flushing after each picture makes its line appear as soon as it is measured, so a long
        // batch can be followed or piped line by line.
        out().flush();
    }
    return result;
}

} // namespace veldra::cli
