/*
 * Runs the "read-card" command. It checks that the photo can be read, then runs the BCR recogniser
 * with the installed templates on the photo's absolute path. The recognised lines are printed as
 * plain text, as a vCard built from them, or as JSON with a box and a confidence per line. The
 * recogniser returns Latin-1 byte strings, and latin1 converts them before output.
 */
#include "commandline.h"
#include "commands.h"
#include "photoio.h"

#include "recognition/card/bcr.h"
#include "recognition/card/templatestore.h"
#include "recognition/card/vcard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <string>

namespace veldra::cli {

namespace {

QString latin1(const std::string& text)
{
    // Latin-1 maps every byte to one character, so no recognised text can fail to convert.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QByteArray linesAsJson(const QString& image, const std::vector<CardLine>& lines)
{
    QJsonArray array;
    for (const CardLine& line : lines) {
        // The box is built from the line's left and top and its width() and height().
        const QJsonObject box { { QStringLiteral("x"), line.box.left },
            { QStringLiteral("y"), line.box.top }, { QStringLiteral("width"), line.box.width() },
            { QStringLiteral("height"), line.box.height() } };
        array.append(QJsonObject { { QStringLiteral("text"), latin1(line.text) },
            { QStringLiteral("box"), box },
            { QStringLiteral("confidence"), std::round(line.confidence * 1000) / 1000 } });
    }
    const QJsonObject root { { QStringLiteral("file"), image },
        { QStringLiteral("lines"), array } };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace

int runReadCard(const QStringList& arguments)
{
    CommandLine command(QStringLiteral("read-card"),
        QStringLiteral("Reads the text of the business card photographed in IMAGE (a JPEG) "
                       "and prints its lines."));
    command.parser.addPositionalArgument(
        QStringLiteral("IMAGE"), QStringLiteral("JPEG photo of a business card."));
    const QCommandLineOption json(QStringLiteral("json"),
        QStringLiteral("Print the lines with their boxes (pixels of the straightened card) and "
                       "a confidence per line (0 to 1) as JSON."));
    const QCommandLineOption vcard(
        QStringLiteral("vcard"), QStringLiteral("Print the card as a vCard 3.0."));
    command.parser.addOptions({ json, vcard });
    if (const auto exit = command.parse(arguments, 1, 1))
        return *exit;
    // Only one output form may be chosen; asking for both is a usage error before any work is
    // done.
    if (command.parser.isSet(json) && command.parser.isSet(vcard))
        return command.usageError(QStringLiteral("--json and --vcard exclude each other"));

    const QString path = command.parser.positionalArguments().constFirst();
    // The recogniser only knows that it got no picture; say why first.
    if (const QString reason = unreadableReason(path); !reason.isEmpty())
        return fail(QStringLiteral("cannot read image %1: %2").arg(path, reason));
    BCR reader(TemplateStore::installedFiles());
    const std::vector<std::string> lines
        = reader.readCard(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString());
    // An empty list is the only failure signal this code gets from readCard.
    if (lines.empty()) {
        // Standard output is flushed first so the two streams stay in order when they share a
        // terminal.
        out().flush();
        err() << QCoreApplication::translate("BusinessCardPage", "Trouble with file format.")
              << Qt::endl
              << QCoreApplication::translate("BusinessCardPage", "Can't read the card. Sorry. :(")
              << Qt::endl;
        return Failure;
    }
    if (command.parser.isSet(json)) {
        // lineDetails is read from the same reader after readCard, so it describes this card.
        out() << QString::fromUtf8(linesAsJson(path, reader.lineDetails()));
        out().flush();
        return Success;
    }
    QStringList text;
    for (const std::string& line : lines)
        text << latin1(line);
    if (command.parser.isSet(vcard)) {
        out() << toVCard(contactFromLines(text));
        out().flush();
        return Success;
    }
    for (const QString& line : text)
        out() << line << Qt::endl;
    return Success;
}

} // namespace veldra::cli
