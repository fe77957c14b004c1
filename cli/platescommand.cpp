/*
 * Runs the "plates" command on a single picture. It loads the picture upright, shrinks it to fit
 * 640 x 480 if it is larger, and asks PlateLocator for the plate rectangles. It can also write a
 * pixelated copy, and it prints the rectangles as text or JSON. Every printed size and coordinate
 * refers to the reduced picture, not the original file.
 */
#include "commandline.h"
#include "commands.h"
#include "photoio.h"

#include "recognition/plate/platelocator.h"
#include "recognition/regionrendering.h"

namespace veldra::cli {

int runPlates(const QStringList& arguments)
{
    CommandLine command(QStringLiteral("plates"),
        QStringLiteral("Finds the number plates in IMAGE, turned upright by its EXIF orientation "
                       "and reduced to fit 640 x 480 when larger. Prints \"IMAGE: W x H, N "
                       "plates\" with the size of the (reduced) picture and then each plate as "
                       "\"x y width height\" in its coordinates on a line of its own."));
    command.parser.addPositionalArgument(
        QStringLiteral("IMAGE"), QStringLiteral("Picture to read."));
    const QCommandLineOption json(QStringLiteral("json"),
        QStringLiteral(
            "Print {\"file\":PATH,\"width\":W,\"height\":H,\"plates\":[[x,y,w,h],...]}."));
    const QCommandLineOption pixelate(QStringLiteral("pixelate"),
        QStringLiteral(
            "Write the (reduced) picture with every plate pixelated (10 blocks) to OUT."),
        QStringLiteral("OUT"));
    // --classic switches PlateLocator to Detector::Classic.
    const QCommandLineOption classic = classicOption();
    command.parser.addOption(json);
    command.parser.addOption(pixelate);
    command.parser.addOption(classic);
    if (const auto exit = command.parse(arguments, 1, 1))
        return *exit;

    const QString path = command.parser.positionalArguments().constFirst();
    QImage image = loadPhoto(path);
    if (image.isNull())
        return Failure;
    // The number-plate page works on at most 640 x 480 pixels.
    if (image.width() > 640 || image.height() > 480)
        image = image.scaled(640, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    const QVector<QRect> plates = PlateLocator::locate(
        image, command.parser.isSet(classic) ? Detector::Classic : Detector::Default);

    // The pixelated copy is written before anything is printed, so a failed write ends with
    // Failure and no regions are output.
    if (command.parser.isSet(pixelate)) {
        const QString out = command.parser.value(pixelate);
        // 10 is the block count that the option's help text promises.
        if (!savePicture(pixelateRegions(image, plates, 10), out))
            return Failure;
    }

    if (command.parser.isSet(json))
        printRegionsJson(path, image.size(), QStringLiteral("plates"), plates);
    else
        printRegions(path, image.size(), QStringLiteral("plate"), plates);
    return Success;
}

} // namespace veldra::cli
