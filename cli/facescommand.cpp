/*
 * Runs the "faces" command: validates its options, loads the picture upright and finds faces with
 * the default or the classic detector. It can write censored and pixelated copies, then prints the
 * regions as text or JSON. All option checks, including whether the default detector can run,
 * happen before the picture is loaded. Both copies are made from the same original image and face
 * list, so --censor and --pixelate can be combined.
 */
#include "commandline.h"
#include "commands.h"
#include "photoio.h"

#include "recognition/detector.h"
#include "recognition/face/facedetector.h"
#include "recognition/regionrendering.h"

#include <limits>

namespace veldra::cli {

int runFaces(const QStringList& arguments)
{
    CommandLine command(QStringLiteral("faces"),
        QStringLiteral("Finds the faces in IMAGE, turned upright by its EXIF orientation and "
                       "not scaled. Prints \"IMAGE: W x H, N faces\" and then each face as "
                       "\"x y width height\" on a line of its own, in the order the detector "
                       "returns them (the default detector: top to bottom, then left to "
                       "right)."));
    command.parser.addPositionalArgument(
        QStringLiteral("IMAGE"), QStringLiteral("Picture to read."));
    const QCommandLineOption json(QStringLiteral("json"),
        QStringLiteral(
            "Print {\"file\":PATH,\"width\":W,\"height\":H,\"faces\":[[x,y,w,h],...]}."));
    const QCommandLineOption censor(QStringLiteral("censor"),
        QStringLiteral("Write the picture with a black bar over the eyes of every face to OUT."),
        QStringLiteral("OUT"));
    const QCommandLineOption pixelate(QStringLiteral("pixelate"),
        QStringLiteral("Write the picture with every face pixelated (10 blocks) to OUT."),
        QStringLiteral("OUT"));
    command.parser.addOption(json);
    command.parser.addOption(censor);
    const QCommandLineOption minFace(QStringLiteral("min-face"),
        QStringLiteral("Smallest face to look for, in pixels (at least %1; by default the "
                       "larger of %1 and a fortieth of the shorter side). Not with --classic.")
            .arg(FaceDetector::smallestFace),
        QStringLiteral("N"));
    const QCommandLineOption classic = classicOption();
    // The order of the addOption calls is the order the options appear in --help.
    command.parser.addOption(pixelate);
    command.parser.addOption(minFace);
    command.parser.addOption(classic);
    if (const auto exit = command.parse(arguments, 1, 1))
        return *exit;

    const Detector detector = command.parser.isSet(classic) ? Detector::Classic : Detector::Default;
    // 0 when --min-face is absent, a value the allowed minimum of 1 rules out for a given option;
    // it is passed to locateFaces as it stands.
    const auto minimum
        = command.intOption(QStringLiteral("min-face"), 1, std::numeric_limits<int>::max(), 0);
    if (!minimum)
        return UsageError;
    const int minimumFace = *minimum;
    // Checked after the value itself, so a malformed --min-face is reported as such even with
    // --classic.
    if (command.parser.isSet(minFace)) {
        if (detector == Detector::Classic)
            return command.usageError(
                QStringLiteral("--min-face applies to the default detector, not to --classic"));
    }
    // Only the default detector depends on FaceDetector::error(); the classic rules are not
    // checked here.
    if (detector == Detector::Default && !FaceDetector::error().isEmpty())
        return fail(QStringLiteral("the face detector cannot run: %1").arg(FaceDetector::error()));

    const QString path = command.parser.positionalArguments().constFirst();
    const QImage image = loadPhoto(path);
    if (image.isNull())
        return Failure;

    const QVector<QRect> faces = locateFaces(image, detector, minimumFace);

    if (command.parser.isSet(censor)) {
        const QString out = command.parser.value(censor);
        if (!savePicture(censorRegions(image, faces), out))
            return Failure;
    }
    if (command.parser.isSet(pixelate)) {
        const QString out = command.parser.value(pixelate);
        // 10 is the block count named in the option's help text.
        if (!savePicture(pixelateRegions(image, faces, 10), out))
            return Failure;
    }

    // Printing follows the writes, so a failed write exits with Failure and prints no regions.
    if (command.parser.isSet(json))
        printRegionsJson(path, image.size(), QStringLiteral("faces"), faces);
    else
        printRegions(path, image.size(), QStringLiteral("face"), faces);
    return Success;
}

} // namespace veldra::cli
