/*
 * Checks that recognised card lines become contact fields and that a contact becomes vCard text.
 * contactFromLines takes the lines of one card and returns a CardContact; toVCard writes a
 * CardContact out as CRLF-separated lines. One test reads a whole German card and checks every
 * field, phone order and types included. A data-driven test gives each row one or two lines and
 * compares the single field it names. A last test checks the written card, its escaping and the
 * card for an empty contact.
 */
#include "recognition/card/vcard.h"

#include <QTest>

using namespace veldra;

class TestVCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void germanCard()
    {
        // Lines come in card order; the phones come back in the order of their lines, each typed
        // by the label in front of it.
        const CardContact c = contactFromLines(
            { "Jürgen Weiß", "Geschäftsführer", "Fuchs & Partner GmbH", "Hauptstraße 12",
                "10115 Berlin", "Tel. +49 (0)30 123 4567", "Fax +49 (0)30 123 4568",
                "Mobil 0171 765 4321", "juergen.weiss@fuchs.de", "www.fuchs.de" });
        QCOMPARE(c.name, QStringLiteral("Jürgen Weiß"));
        QCOMPARE(c.title, QStringLiteral("Geschäftsführer"));
        QCOMPARE(c.organisation, QStringLiteral("Fuchs & Partner GmbH"));
        QCOMPARE(c.street, QStringLiteral("Hauptstraße 12"));
        // Postcode and city come from one line, "10115 Berlin", split at the blank.
        QCOMPARE(c.postcode, QStringLiteral("10115"));
        QCOMPARE(c.city, QStringLiteral("Berlin"));
        QCOMPARE(c.phones.size(), 3);
        QCOMPARE(c.phones[0].type, QStringLiteral("WORK"));
        // The number keeps its label out: "Tel." is dropped, the "(0)" and blanks stay.
        QCOMPARE(c.phones[0].number, QStringLiteral("+49 (0)30 123 4567"));
        QCOMPARE(c.phones[1].type, QStringLiteral("FAX"));
        QCOMPARE(c.phones[2].type, QStringLiteral("CELL"));
        QCOMPARE(c.emails, QStringList { "juergen.weiss@fuchs.de" });
        QCOMPARE(c.urls, QStringList { "www.fuchs.de" });
    }

    // Each rule on single lines, among lines it must leave alone.
    void rules_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("mail with blanks read in")
            << QStringList { "anna.lange @ nordlicht . com" } << "email"
            << "anna.lange@nordlicht.com";
        QTest::newRow("mail after a word") << QStringList { "E-Mail: info@veldra.de" } << "email"
                                           << "info@veldra.de";
        QTest::newRow("web with scheme") << QStringList { "https://www.veldra.de" } << "url"
                                         << "https://www.veldra.de";
        QTest::newRow("phone with slash") << QStringList { "Telefon 030 / 1234567" } << "phone"
                                          << "030 / 1234567";
        QTest::newRow("english phone") << QStringList { "Phone +49 89 123-4567" } << "phone"
                                       << "+49 89 123-4567";
        // With no phone found the rules test reads an empty string, so an empty value here means
        // the line must give no phone at all.
        QTest::newRow("too few digits for a phone") << QStringList { "Tel. 1234" } << "phone"
                                                    << "";
        // The country prefix "D-" belongs to neither the postcode nor the city.
        QTest::newRow("postcode with country") << QStringList { "D-80331 München" } << "city"
                                               << "München";
        // A lone short number after words is read as a house number, so this line is a street and
        // sets no postcode.
        QTest::newRow("house number is no postcode") << QStringList { "Am Mühlbach 7" } << "street"
                                                     << "Am Mühlbach 7";
        QTest::newRow("title beside a name")
            << QStringList { "Anna Lange", "Head of Sales" } << "title"
            << "Head of Sales";
        QTest::newRow("name with a degree") << QStringList { "Dr. Anna Lange" } << "name"
                                            << "Dr. Anna Lange";
        QTest::newRow("company without legal form follows the name")
            << QStringList { "Anna Lange", "Blaue Möwe" } << "organisation"
            << "Blaue Möwe";
        // The line with a legal form (GmbH) is the organisation even though a free line stands
        // between it and the name.
        QTest::newRow("legal form wins over a free line before it")
            << QStringList { "Anna Berger", "Image Processing", "VELDRA Technologies GmbH" }
            << "organisation"
            << "VELDRA Technologies GmbH";
        QTest::newRow("noise is no name") << QStringList { "x-.,1" } << "name"
                                          << "";
    }
    void rules()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, field);
        QFETCH(QString, value);
        const CardContact c = contactFromLines(lines);
        QString found;
        // An unknown field name leaves found empty; value(0) also gives an empty string on an
        // empty list, so rows expecting "" pass only when nothing was found.
        if (field == "email")
            found = c.emails.value(0);
        else if (field == "url")
            found = c.urls.value(0);
        else if (field == "phone")
            found = c.phones.isEmpty() ? QString() : c.phones[0].number;
        else if (field == "city")
            found = c.city;
        else if (field == "street")
            found = c.street;
        else if (field == "title")
            found = c.title;
        else if (field == "name")
            found = c.name;
        else if (field == "organisation")
            found = c.organisation;
        QCOMPARE(found, value);
    }

    void vCardText()
    {
        CardContact c;
        c.name = "Dr. Anna Maria Lange";
        c.title = "Leiterin; Marketing";
        c.organisation = "Lange, Vogel & Co. KG";
        c.phones << CardContact::Phone { "CELL", "0171 765 4321" };
        c.emails << "anna@lange.de";
        c.urls << "www.lange.de";
        c.street = "Rosenstraße 3";
        c.postcode = "28195";
        c.city = "Bremen";
        const QString text = toVCard(c);
        QVERIFY(text.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
        QVERIFY(text.endsWith("END:VCARD\r\n"));
        const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
        QVERIFY(lines.contains("FN:Dr. Anna Maria Lange"));
        // N is split from the full name: family name first, then the given names, then an empty
        // additional-names field and the degree as prefix.
        QVERIFY(lines.contains("N:Lange;Anna Maria;;Dr.;"));
        // Separators inside values are escaped.
        QVERIFY(lines.contains("TITLE:Leiterin\\; Marketing"));
        QVERIFY(lines.contains("ORG:Lange\\, Vogel & Co. KG"));
        QVERIFY(lines.contains("TEL;TYPE=CELL:0171 765 4321"));
        QVERIFY(lines.contains("EMAIL;TYPE=INTERNET:anna@lange.de"));
        QVERIFY(lines.contains("URL:www.lange.de"));
        // ADR keeps its seven fields in order: post box, extended address, street, city, region,
        // postcode, country; unknown ones stay empty.
        QVERIFY(lines.contains("ADR;TYPE=WORK:;;Rosenstraße 3;Bremen;;28195;"));

        // Nothing known: still a valid card with an empty name.
        const QString empty = toVCard(CardContact());
        QVERIFY(CardContact().isEmpty());
        // An empty contact still yields FN and N lines with empty fields, and no TEL, EMAIL, URL
        // or ADR lines.
        QCOMPARE(
            empty, QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\r\nN:;;;;\r\nEND:VCARD\r\n"));
    }
};

QTEST_APPLESS_MAIN(TestVCard)
#include "tst_vcard.moc"
