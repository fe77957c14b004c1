/*
 * Sorts the recognised text lines of a business card into a contact and writes it as a vCard.
 * contactFromLines makes two passes: each line is first tested for e-mail addresses, a web
 * address, a phone number and a postcode line, the first kind that fits claiming it; the lines
 * left are then sorted into organisation, street, title and name, each field taking the first
 * fitting line. toVCard splits the name into prefixes, given and family name and escapes the
 * values.
 */
#include "vcard.h"

#include <QRegularExpression>

namespace veldra {

namespace {

const QRegularExpression& emailPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(([A-Za-z0-9._%+\-]+)\s*@\s*([A-Za-z0-9\-]+(?:\s*\.\s*[A-Za-z0-9\-]+)+))"));
    return pattern;
}

const QRegularExpression& webPattern()
{
    // Only addresses starting with www, with or without an http or https scheme, are found.
    static const QRegularExpression pattern(
        QStringLiteral(R"(\b((?:https?://)?www\s*\.\s*[A-Za-z0-9\-]+(?:\s*\.\s*[A-Za-z0-9\-]+)+))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Phone words in German and English; the type follows the word.
QString phoneType(const QString& line)
{
    // Only the start of the line counts; a number with no word or another word is WORK.
    const QString lower = line.toLower();
    if (lower.startsWith(QLatin1String("fax")))
        return QStringLiteral("FAX");
    if (lower.startsWith(QLatin1String("mobil")) || lower.startsWith(QLatin1String("handy"))
        || lower.startsWith(QLatin1String("cell")) || lower.startsWith(QLatin1String("mob")))
        return QStringLiteral("CELL");
    return QStringLiteral("WORK");
}

// A line that is mostly a phone number: at least six digits, and besides the
// digits only separators, a leading word and a plus.
bool phoneNumber(const QString& line, QString& number)
{
    // The capture is at least seven characters, separators included, so the digit count still
    // rejects 12-34-5; "Tel.: +49 30 123456" gives "+49 30 123456" with ten digits.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(?:[A-Za-z\.:]+\s*)?(\+?[0-9][0-9 ()/\-\.]{5,}[0-9])\s*$)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return false;
    int digits = 0;
    for (const QChar c : match.captured(1))
        digits += c.isDigit() ? 1 : 0;
    if (digits < 6)
        return false;
    number = match.captured(1).simplified();
    return true;
}

// "10115 Berlin", "D-80331 München", "London SW1A 1AA" is left alone.
bool postcodeLine(const QString& line, QString& postcode, QString& city)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(?:[A-Z]{1,2}\s*-\s*)?([0-9]{4,5})\s+(\S.*)$)"));
    const QRegularExpressionMatch match = pattern.match(line);
    // The city part must begin with a letter, so a line of two numbers is no postcode line.
    if (!match.hasMatch() || !match.captured(2).at(0).isLetter())
        return false;
    postcode = match.captured(1);
    city = match.captured(2).trimmed();
    return true;
}

bool streetLine(const QString& line)
{
    // A street line ends in a house number, perhaps with a letter and a range such as 12-14, after
    // a letter or dot and a blank and no earlier digit, or holds a street word ending a word, as
    // in Hauptstraße.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\D*[A-Za-zÄÖÜäöüß\.]\s+[0-9]+[a-z]?(\s*[-/]\s*[0-9]+[a-z]?)?\s*$)"));
    static const QRegularExpression streetWord(
        QStringLiteral(
            R"((stra(ss|ß)e|str\.|weg|allee|platz|gasse|ring|damm|ufer|street|road|avenue|lane)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(line).hasMatch() || streetWord.match(line).hasMatch();
}

bool organisationLine(const QString& line)
{
    // Case-sensitive, and the legal form must be followed by a blank, a comma or the line's end.
    static const QRegularExpression pattern(QStringLiteral(
        R"(\b(GmbH|AG|KG|OHG|e\.\s?K\.|e\.\s?V\.|UG|GbR|Ltd\.?|Inc\.?|LLC|PLC|SE|mbH|Co\.)(\s|$|,))"));
    return pattern.match(line).hasMatch();
}

bool titleLine(const QString& line)
{
    // No word boundaries: a job word inside a compound such as Vertriebsleiter also matches.
    static const QRegularExpression pattern(
        QStringLiteral(R"((führer|leiter|leiterin|manager|engineer|ingenieur|berater|beraterin|)"
                       R"(consultant|director|direktor|anwalt|anwältin|architekt|architektin|)"
                       R"(prokurist|inhaber|inhaberin|head of|officer|assistent|assistentin|)"
                       R"(developer|entwickler|designer|referent|referentin|vertrieb|sales|)"
                       R"(marketing|dipl\.|ceo|cto|cfo|partner|photographer|)"
                       R"(fotograf|meister|meisterin|steuer))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(line).hasMatch();
}

bool nameLine(const QString& line)
{
    // Two or three capitalised words after any Dr. or Prof. prefixes; a digit anywhere rules the
    // line out.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?:(?:Dr|Prof)\.\s+)*[A-ZÄÖÜ][A-Za-zÄÖÜäöüßéèáàç'\-]+(?:\s+[A-ZÄÖÜ][A-Za-zÄÖÜäöüßéèáàç'\-\.]+){1,2}$)"));
    return pattern.match(line.trimmed()).hasMatch();
}

QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

QString escaped(QString value)
{
    // The backslash is doubled first, so those added for commas, semicolons and line breaks are
    // not doubled again.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char(','), QLatin1String("\\,"));
    value.replace(QLatin1Char(';'), QLatin1String("\\;"));
    value.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return value;
}

} // namespace

bool CardContact::isEmpty() const
{
    // The postcode is not tested: contactFromLines sets it only together with the city.
    return name.isEmpty() && title.isEmpty() && organisation.isEmpty() && phones.isEmpty()
        && emails.isEmpty() && urls.isEmpty() && street.isEmpty() && city.isEmpty();
}

CardContact contactFromLines(const QStringList& lines)
{
    CardContact contact;
    QStringList rest;
    for (const QString& raw : lines) {
        const QString line = raw.simplified();
        if (line.isEmpty())
            continue;
        bool used = false;
        QRegularExpressionMatchIterator emails = emailPattern().globalMatch(line);
        while (emails.hasNext()) {
            const QRegularExpressionMatch m = emails.next();
            contact.emails << withoutBlanks(m.captured(1) + QLatin1Char('@') + m.captured(2));
            used = true;
        }
        // A line with an e-mail address is not read as a web address, phone number or postcode
        // line as well.
        if (!used) {
            const QRegularExpressionMatch web = webPattern().match(line);
            if (web.hasMatch()) {
                contact.urls << withoutBlanks(web.captured(1));
                used = true;
            }
        }
        QString number;
        if (!used && phoneNumber(line, number)) {
            contact.phones << CardContact::Phone { phoneType(line), number };
            used = true;
        }
        QString postcode, city;
        // Only the first postcode line is taken; later ones stay in rest.
        if (!used && contact.city.isEmpty() && postcodeLine(line, postcode, city)) {
            contact.postcode = postcode;
            contact.city = city;
            used = true;
        }
        if (!used)
            rest << line;
    }
    QStringList free;
    for (const QString& line : rest) {
        // The order of the tests sets priority, and once a field is filled a later fitting line
        // falls through to the next test.
        if (contact.organisation.isEmpty() && organisationLine(line))
            contact.organisation = line;
        else if (contact.street.isEmpty() && streetLine(line))
            contact.street = line;
        else if (contact.title.isEmpty() && titleLine(line))
            contact.title = line;
        else if (contact.name.isEmpty() && nameLine(line))
            contact.name = line;
        else
            free << line;
    }
    // A company without legal form: the first line left after the name.
    if (contact.organisation.isEmpty() && !contact.name.isEmpty()) {
        // The name comes from rest, so after is at least 0; with rest A, B, C, B the name and A
        // and C free, C becomes the organisation.
        const int after = int(rest.indexOf(contact.name));
        for (const QString& line : std::as_const(free))
            if (rest.indexOf(line) > after) {
                contact.organisation = line;
                break;
            }
    }
    return contact;
}

QString toVCard(const CardContact& contact)
{
    QStringList out;
    out << QStringLiteral("BEGIN:VCARD") << QStringLiteral("VERSION:3.0");
    const QString full = contact.name.isEmpty() ? contact.organisation : contact.name;
    out << QStringLiteral("FN:") + escaped(full);
    // N: family;given;additional;prefixes;suffixes
    QStringList words = contact.name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList prefixes;
    // Words ending in a dot become prefixes only while more than two remain: of four words
    // starting with two titles both go, of two words none.
    while (words.size() > 2 && words.first().endsWith(QLatin1Char('.')))
        prefixes << words.takeFirst();
    // The last word is the family name and the words between the prefixes and it the given name.
    const QString family = words.isEmpty() ? QString() : words.takeLast();
    out << QStringLiteral("N:%1;%2;;%3;")
               .arg(escaped(family), escaped(words.join(QLatin1Char(' '))),
                   escaped(prefixes.join(QLatin1Char(' '))));
    if (!contact.title.isEmpty())
        out << QStringLiteral("TITLE:") + escaped(contact.title);
    if (!contact.organisation.isEmpty())
        out << QStringLiteral("ORG:") + escaped(contact.organisation);
    for (const CardContact::Phone& phone : contact.phones)
        out << QStringLiteral("TEL;TYPE=%1:%2").arg(phone.type, escaped(phone.number));
    for (const QString& email : contact.emails)
        out << QStringLiteral("EMAIL;TYPE=INTERNET:") + escaped(email);
    for (const QString& url : contact.urls)
        out << QStringLiteral("URL:") + escaped(url);
    // The address fields are post office box, extended address, street, locality, region, postcode
    // and country.
    if (!contact.street.isEmpty() || !contact.city.isEmpty())
        out << QStringLiteral("ADR;TYPE=WORK:;;%1;%2;;%3;")
                   .arg(escaped(contact.street), escaped(contact.city), escaped(contact.postcode));
    out << QStringLiteral("END:VCARD");
    // Every line, the last included, ends in CR LF.
    return out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace veldra
