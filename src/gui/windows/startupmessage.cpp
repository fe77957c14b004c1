/*
 * The last argument after index 0 that starts with "www" wins, because each later match overwrites
 * the message.
 */
#include "startupmessage.h"

namespace veldra {

QString startupMessage(const QStringList& arguments)
{
    QString message;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).startsWith(QLatin1String("www")))
            message = QStringLiteral("http://") + arguments.at(i);
    }
    return message;
}

} // namespace veldra
