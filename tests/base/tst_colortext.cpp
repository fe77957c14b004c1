/*
 * Checks colorFromText against QColor on the same text: whether a colour results must agree, and
 * when one does, the RGBA values must be equal. Named colours in several spellings, fixed
 * hexadecimal rows, random hexadecimal strings and rows meant as non-colours all go through the
 * one compare helper, so QColor's answer is the reference, not a hand-written expectation.
 */
#include "base/colortext.h"

#include <QColor>
#include <QRandomGenerator>
#include <QTest>

using namespace veldra;

// The command line reads colours without the toolkit's GUI module; it must
// read every text exactly as QColor does, valid or not.
class TestColorText : public QObject
{
    Q_OBJECT

    static void compare(const QString& text)
    {
        const QColor expected(text); // as the command line read colours before
        const std::optional<std::uint32_t> actual = colorFromText(text);
        // Validity is compared first, so a text one side accepts and the other rejects fails here,
        // and the value comparison is skipped.
        QVERIFY2(actual.has_value() == expected.isValid(), qPrintable(text));
        if (actual)
            QVERIFY2(*actual == expected.rgba(), qPrintable(text));
    }

private Q_SLOTS:
    void everyNamedColourAsWrittenAndInOtherCase()
    {
        const QStringList names = QColor::colorNames();
        // Guards against an empty or short name list, which would let the loop below pass without
        // checking anything.
        QVERIFY(names.size() > 140);
        for (const QString& name : names) {
            compare(name);
            compare(name.toUpper());
            compare(name.left(1).toUpper() + name.mid(1));
            // Spaces before, inside and after the name; whether such a text is a colour is left to
            // QColor, and only the same answer is demanded.
            compare(QLatin1Char(' ') + name.left(3) + QLatin1Char(' ') + name.mid(3)
                + QLatin1Char(' '));
        }
        compare(QStringLiteral("transparent"));
        compare(QStringLiteral("Transparent"));
    }

    void hexadecimalForms_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* text : { "#fff", "#FfF", "#f00", "#0000ff", "#80ff0000", "#123456789",
                 "#123456789abc", "#fffffffff", "#000000000000", "#", "#12", "#12345", "#1234567",
                 "#1234567890", "#12345678901", "#1234567890abc", "#gggggg", "#12 456", "# 123",
                 "fff", "ff0000", "#-12", "#+12" })
            QTest::newRow(text) << QString::fromLatin1(text);
    }

    void hexadecimalForms()
    {
        QFETCH(QString, text);
        compare(text);
    }

    void randomHexadecimalOfEveryLength()
    {
        // A fixed seed gives the same 750 texts (15 lengths, 50 each) on every run, so a failure
        // can be repeated.
        QRandomGenerator random(18);
        const QString digits = QStringLiteral("0123456789abcdefABCDEF");
        for (int length = 0; length <= 14; ++length)
            for (int i = 0; i < 50; ++i) {
                QString text = QStringLiteral("#");
                for (int k = 0; k < length; ++k)
                    text += digits.at(random.bounded(int(digits.size())));
                compare(text);
            }
    }

    // The row names say what these texts are meant to be, but compare only requires agreement with
    // QColor, not that both reject them.
    void textsThatAreNoColour_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("   ");
        QTest::newRow("unknown name") << QStringLiteral("reddish");
        QTest::newRow("name with digit") << QStringLiteral("red1");
        QTest::newRow("name with hyphen") << QStringLiteral("light-blue");
        QTest::newRow("long name") << QStringLiteral("a").repeated(40);
        QTest::newRow("non-latin letters") << QStringLiteral("r\u00e9d");
        QTest::newRow("prefix of a name") << QStringLiteral("lightgoldenrodyello");
    }

    void textsThatAreNoColour()
    {
        QFETCH(QString, text);
        compare(text);
    }
};

QTEST_GUILESS_MAIN(TestColorText)
#include "tst_colortext.moc"
