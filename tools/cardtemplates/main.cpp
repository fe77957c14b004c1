// Trains the business-card reader's character templates from fonts of the
// system and writes them as "*.fdb" files.

#include "templatetrainer.h"

#include <QCommandLineParser>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMap>
#include <QTextStream>

using namespace veldra::tools;

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders the character classes in free fonts and writes the "
                       "business-card reader's template files into FOLDER."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("Output folder."));
    QCommandLineOption features(QStringLiteral("features"),
        QStringLiteral("Number of feature windows (default 256)."), QStringLiteral("N"),
        QStringLiteral("256"));
    parser.addOption(features);
    QCommandLineOption only(QStringLiteral("fonts"),
        QStringLiteral("Comma-separated font families instead of the standard set (FAMILY:NN "
                       "squeezes or widens a family to NN percent)."),
        QStringLiteral("LIST"));
    parser.addOption(only);
    QCommandLineOption family(QStringLiteral("family"),
        QStringLiteral("A family set's fonts instead of the standard set: serif, mono, "
                       "condensed or sharpened (written into FOLDER, installed as bpv/NAME)."),
        QStringLiteral("NAME"));
    parser.addOption(family);
    QCommandLineOption variants(QStringLiteral("variants"),
        QStringLiteral("Number of rendering variants (1 to 4, default 4)."), QStringLiteral("N"),
        QStringLiteral("4"));
    parser.addOption(variants);
    QCommandLineOption medoids(
        QStringLiteral("medoids"), QStringLiteral("Use real samples as prototypes."));
    parser.addOption(medoids);
    QCommandLineOption lines(QStringLiteral("lines"),
        QStringLiteral("Also train on whole lines of text (off by default: it helps the fonts "
                       "trained on and costs on others)."));
    parser.addOption(lines);
    QCommandLineOption compare(QStringLiteral("compare"),
        QStringLiteral("Also print the accuracy of the templates in FOLDER on the same samples."),
        QStringLiteral("FOLDER"));
    parser.addOption(compare);
    QCommandLineOption report(
        QStringLiteral("report"), QStringLiteral("Print the accuracy per class."));
    parser.addOption(report);
    parser.process(app);
    QTextStream out(stdout);
    if (parser.positionalArguments().size() != 1) {
        out << parser.helpText();
        return 2;
    }

    // Fonts of Debian's fonts-dejavu-core, fonts-liberation2, fonts-freefont-ttf
    // and fonts-urw-base35. Missing ones are left out, so the output depends
    // on the installed packages; scripts/install-deps.sh --dev installs them.
    // fonts-roboto, fonts-open-sans, fonts-lato, fonts-croscore,
    // fonts-crosextra-carlito, fonts-linuxlibertine and fonts-noto-mono.
    QStringList wanted = { "DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Liberation Sans",
        "Liberation Serif", "FreeSans", "FreeSerif", "Roboto", "Open Sans", "Lato", "Arimo",
        "Tinos", "Carlito" };
    // The family sets the reader picks per line (subfolders of bpv named
    // after the family): their glyphs differ too much from the sans-serif
    // ones to share seven prototypes per class with them.
    const QMap<QString, QStringList> families {
        { QStringLiteral("serif"),
            { "DejaVu Serif", "Liberation Serif", "FreeSerif", "Tinos", "Linux Libertine O" } },
        { QStringLiteral("mono"),
            { "DejaVu Sans Mono", "Liberation Mono", "FreeMono", "Cousine", "Noto Mono" } },
        // Not Open Sans Condensed: Debian has only its light and bold cuts,
        // and the hairlines of the light one stand in for the regular weight.
        // Layout programs also squeeze type that has no narrow cut: a serif
        // squeezed to three quarters keeps its height while its bowls and
        // hairlines thin out, unlike any cut drawn narrow.
        { QStringLiteral("condensed"),
            { "Roboto Condensed", "DejaVu Sans Condensed", "DejaVu Serif Condensed",
                "DejaVu Serif:75" } },
        // Small blurred type as the reader's sharpening leaves it, in the
        // sans-serif and serif faces cards are set in.
        { QStringLiteral("sharpened"),
            { "DejaVu Sans", "Liberation Sans", "FreeSans", "Roboto", "Open Sans", "Lato", "Arimo",
                "Carlito", "DejaVu Serif", "Liberation Serif", "FreeSerif", "Linux Libertine O",
                "Tinos" } },
    };
    TemplateTrainer trainer;
    if (parser.isSet(family)) {
        if (!families.contains(parser.value(family))) {
            out << "unknown family: " << parser.value(family) << Qt::endl;
            return 2;
        }
        wanted = families.value(parser.value(family));
        // Monospaced letters fill their cells and condensed ones nearly
        // touch, so their canvases depend on how a line is cut more than
        // other type's do: these sets learn from whole lines as well.
        if (parser.value(family) == QLatin1String("mono")
            || parser.value(family) == QLatin1String("condensed"))
            trainer.setLineSamples(true);
        trainer.setBlurred(parser.value(family) == QLatin1String("sharpened"));
    }
    if (parser.isSet(only))
        wanted = parser.value(only).split(QLatin1Char(','));
    QStringList fonts;
    const QStringList available = QFontDatabase::families();
    for (const QString& family : wanted)
        if (available.contains(family.section(QLatin1Char(':'), 0, 0)))
            fonts << family;
        else
            out << "font missing: " << family << Qt::endl;

    trainer.setFonts(fonts);
    trainer.setFeatureCount(parser.value(features).toInt());
    trainer.setVariants(parser.value(variants).toInt());
    trainer.setMedoids(parser.isSet(medoids));
    if (parser.isSet(lines))
        trainer.setLineSamples(true);
    out << "samples: " << trainer.collect() << Qt::endl;
    trainer.train();
    out << "features: " << trainer.features().size() << Qt::endl;
    const int variantCount = parser.value(family) == QLatin1String("sharpened")
        ? TemplateTrainer::blurVariants
        : parser.value(variants).toInt();
    for (int variant = 0; variant < variantCount; ++variant)
        out << "accuracy, variant " << variant << ": " << trainer.accuracy(variant) << Qt::endl;
    if (parser.isSet(compare)) {
        const veldra::TemplateStore other(veldra::TemplateStore::filesIn(parser.value(compare)));
        for (int variant = 0; variant < variantCount; ++variant)
            out << "compared, variant " << variant << ": "
                << trainer.accuracy(variant, other.templates()) << Qt::endl;
    }
    if (parser.isSet(report))
        out << trainer.report();
    if (!trainer.write(parser.positionalArguments().constFirst())) {
        out << "cannot write the template files" << Qt::endl;
        return 1;
    }
    return 0;
}
