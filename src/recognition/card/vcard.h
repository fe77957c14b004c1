#pragma once

#include <QString>
#include <QStringList>

namespace veldra {

// What a business card says about its owner, sorted out of its text lines by
// simple rules: e-mail and web addresses by their shape, phone numbers by
// their digits and the word before them, the postal address by its postcode
// line, the organisation by its legal form, the title by its job words, and
// the name as the first remaining line of two or three words.
struct CardContact
{
    struct Phone
    {
        QString type; // "WORK", "CELL" or "FAX"
        QString number;
    };

    QString name;
    QString title;
    QString organisation;
    QList<Phone> phones;
    QStringList emails;
    QStringList urls;
    QString street;
    QString postcode;
    QString city;

    bool isEmpty() const;
};

CardContact contactFromLines(const QStringList& lines);

// The contact as a vCard 3.0, lines ended by CR LF, values escaped.
QString toVCard(const CardContact& contact);

} // namespace veldra
