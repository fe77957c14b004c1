#include "lumeraxgui.h"
#include "proxystyle.h"
#include "shell/config.h"
#include "shell/startup.h"
#include "windows/singleinstance.h"
#include "windows/splash.h"
#include "windows/startupmessage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSettings>
#include <QTranslator>

using namespace veldra;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    setApplicationIdentity();
    QCoreApplication::addLibraryPath(
        QStringLiteral("%1/plugins").arg(QCoreApplication::applicationDirPath()));
    QApplication::setStyle(new ProxyStyle);

    // Pictures named on the command line (as the desktop's "Open with" gives
    // them) are indexed by whichever instance runs; relative paths are made
    // absolute here, where they mean something.
    const QStringList arguments = QCoreApplication::arguments();
    QStringList paths;
    const QStringList named = commandLinePaths(arguments, QDir::currentPath());
    for (const QString& path : named) {
        if (QFileInfo::exists(path))
            paths << path;
        else
            qWarning("lumerax: no such file or directory: %s", qPrintable(path));
    }
    const QString message = handOverMessage(startupMessage(arguments), paths);
    SingleInstance instance(QStringLiteral("lumerax"));
    if (instance.sendMessage(message, 5000))
        return 0;
    instance.listen(true);
    takeOverLegacyStores();

    QSettings settings;
    QPointer<Splash> splash;
    if (settings.value(QStringLiteral("Splash"), true).toBool()) {
        splash = new Splash;
        splash->setPixmap(QPixmap(QStringLiteral(":/lumerax")));
        splash->show();
        QCoreApplication::processEvents();
    }

    const QString locale = QLocale::system().name();
    QTranslator qtTranslator;
    (void)qtTranslator.load(QStringLiteral(":/i18n/qt_") + locale);
    QCoreApplication::installTranslator(&qtTranslator);
    QTranslator lumeraxTranslator;
    // Any other language gets at least the English plural forms.
    if (!lumeraxTranslator.load(QStringLiteral(":/i18n/lumerax_") + locale))
        (void)lumeraxTranslator.load(QStringLiteral(":/i18n/lumerax_en"));
    QCoreApplication::installTranslator(&lumeraxTranslator);

    auto* window = new LumeraxGUI;
    // The user may have clicked the splash away already.
    if (splash)
        splash->close();
    instance.setActivationWindow(window);
    QObject::connect(&instance, &SingleInstance::messageReceived, window,
        [](const QString& received) { indexPaths(handedOverPaths(received)); });
    indexPaths(paths);
    return QApplication::exec();
}
