/*
 * Drives the shell's Preferences dialog (Setup), the splash screen and the About window as Qt test
 * slots. initTestCase points the native QSettings store at a temporary directory. Before every
 * test, init wipes that store and resets the configured similarity and the application's wheel
 * lines, so each test starts from the values in defaults. Settings are seeded through QSettings,
 * Config and Lumerax, then read back through the dialog's named child widgets. Dialogs that close
 * themselves are watched through QPointer, which goes null once they are deleted.
 */
#include "gui/guitest.h"
#include "shell/config.h"
#include "shell/lumerax.h"
#include "windows/about.h"
#include "windows/setup.h"
#include "windows/setupgeneral.h"
#include "windows/setupsearch.h"
#include "windows/splash.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUrl>

using namespace veldra;
using namespace veldra::test;

namespace {

// Finds a descendant by object name and aborts the whole run if it is missing, so a renamed widget
// fails loudly instead of being dereferenced as null.
template <typename T> T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

// What the dialog shows: splash, wheel lines, similarity, results per search.
QVariantList shown(QWidget* setup)
{
    // The order of the values must match defaults and every literal list compared against this
    // result.
    return { child<QCheckBox>(setup, "m_splash")->isChecked(),
        child<QSpinBox>(setup, "m_wheelLines")->value(),
        child<QSlider>(setup, "m_similarity")->value(),
        child<QSpinBox>(setup, "m_results")->value() };
}

// Splash on, 3 wheel lines, similarity 0 and 30 results: what a dialog shows over a cleared store,
// where the 3 and the 0 are the values init puts in place.
const QVariantList defaults { true, 3, 0, 30 };

} // namespace

// The windows of the shell: Preferences, the splash screen and About.
class TestWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The native store of this test lies in a private directory.
        QVERIFY(m_native.isValid());
        // The redirected user-scope path applies to QSettings objects made afterwards, which is
        // why it is set once here before any test creates one; the real preferences are neither
        // read nor overwritten.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_native.path());
        setApplicationIdentity();
    }

    void init()
    {
        // Clearing the native store, zeroing the similarity kept by Config and restoring three
        // wheel lines undo whatever a previous Save row wrote, so rows cannot leak into each
        // other.
        QSettings().clear();
        Config::instance()->setValue(QStringLiteral("Lumerax"), QStringLiteral("Similarity"), 0);
        QApplication::setWheelScrollLines(3);
    }

    void pagesReadTheirStores()
    {
        {
            // Built over the cleared store, this dialog shows defaults; its own scope destroys it
            // before the store is seeded.
            Setup fresh;
            QCOMPARE(shown(&fresh), defaults);
        }
        QSettings native;
        native.setValue(QStringLiteral("Splash"), false);
        native.setValue(QStringLiteral("WheelLines"), 7);
        native.setValue(QStringLiteral("SearchResults"), 250);
        // Similarity goes through Lumerax rather than QSettings, yet the dialog shows it, so the
        // slider is fed from a different store than the other three widgets.
        Lumerax::instance()->setSetting(SimilaritySetting, 2);
        // sync flushes the seeded values before the dialog reads them.
        native.sync();
        Setup setup;
        QCOMPARE(shown(&setup), (QVariantList { false, 7, 2, 250 }));
        // Building the dialog also applies the stored wheel lines to the application, not only to
        // the spin box.
        QCOMPARE(QApplication::wheelScrollLines(), 7);
    }

    // Save writes similarity to the settings file, the rest natively; the others nothing.
    void buttons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("result");
        QTest::newRow("Save") << int(QDialogButtonBox::Save) << true << int(QDialog::Accepted);
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << false << int(QDialog::Rejected);
        // Reset keeps the dialog open, so finished is never emitted and the expected result is the
        // -1 the test starts with.
        QTest::newRow("Reset") << int(QDialogButtonBox::Reset) << false << -1;
    }

    void buttons()
    {
        QFETCH(int, button);
        QFETCH(bool, written);
        QFETCH(int, result);
        // QPointer turns null when the dialog deletes itself, which the last branch waits for.
        QPointer<Setup> setup = new Setup;
        setup->show();
        child<QCheckBox>(setup, "m_splash")->setChecked(false);
        child<QSpinBox>(setup, "m_wheelLines")->setValue(9);
        child<QSlider>(setup, "m_similarity")->setValue(2);
        child<QSpinBox>(setup, "m_results")->setValue(77);
        // Stays -1 unless finished fires; the lambda writes through the reference while this
        // function is still running.
        int finished = -1;
        connect(setup, &QDialog::finished, this, [&finished](int r) { finished = r; });

        auto* box = setup->findChild<QDialogButtonBox*>();
        QTest::mouseClick(box->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
        QCOMPARE(finished, result);

        // Opened after the click, so it sees what Save wrote.
        const QSettings native;
        const QStringList keys { "Splash", "WheelLines", "SearchResults" };
        for (const QString& key : keys)
            QCOMPARE(native.contains(key), written);
        // No row ever puts Similarity in the native store; Config holds 2 after Save and keeps the
        // 0 from init otherwise.
        QVERIFY(!native.contains(QStringLiteral("Similarity")));
        QCOMPARE(Config::instance()->value("Lumerax", "Similarity").toInt(), written ? 2 : 0);
        if (written) {
            QCOMPARE(native.value("Splash").toBool(), false);
            QCOMPARE(QList<int>({ native.value("WheelLines").toInt(),
                         native.value("SearchResults").toInt(), QApplication::wheelScrollLines() }),
                QList<int>({ 9, 77, 9 }));
        }
        // After Reset the widgets are back at defaults, the application's wheel lines read 3, and
        // the dialog is still alive, so it is deleted here.
        if (button == QDialogButtonBox::Reset) {
            QVERIFY(setup);
            QCOMPARE(shown(setup), defaults);
            QCOMPARE(QApplication::wheelScrollLines(), 3);
            delete setup;
        } else {
            // Closed dialogs delete themselves.
            QTRY_VERIFY(!setup);
        }
    }

    // A click closes the splash.
    void splashShowsThroughAndClickCloses()
    {
        QPointer<Splash> splash = new Splash;
        QPixmap picture(100, 50);
        picture.fill(Qt::transparent);
        // Only the left 50 by 50 square is opaque blue; the right half stays transparent.
        QPainter(&picture).fillRect(0, 0, 50, 50, Qt::blue);
        splash->setPixmap(picture);
        QVERIFY(exposed(splash));
        // A release without a press is not a click.
        QTest::mouseRelease(splash, Qt::LeftButton, {}, QPoint(25, 25));
        QVERIFY(splash->isVisible());
        // The click lands on the bottom-left pixel, inside the opaque half, and the splash deletes
        // itself, which QTRY_VERIFY waits for.
        QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(0, 49));
        QTRY_VERIFY(!splash);
    }

    void years_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("text");
        QTest::newRow("first year") << 2008 << "2008";
        // A later year gives a range starting at 2008.
        QTest::newRow("the year after") << 2009 << "2008 - 2009";
        // A clock set before 2008 gives only the first year, never a reversed range.
        QTest::newRow("clock before 2008") << 1970 << "2008";
    }

    void years()
    {
        QFETCH(int, year);
        QFETCH(QString, text);
        QCOMPARE(About::yearsText(year), text);
    }

    void linkTargets_data()
    {
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QUrl>("target");
        // Any path on the maker's host is replaced by the product page over https, with a path
        // chosen by language; a link to another host comes back unchanged whatever the language.
        const QUrl maker("http://www.veldra.example/anything");
        QTest::newRow("German") << maker << "German"
                                << QUrl("https://www.veldra.example/de/lumeraxapp");
        QTest::newRow("English") << maker << "English"
                                 << QUrl("https://www.veldra.example/lumeraxapp");
        QTest::newRow("other site")
            << QUrl("http://www.qt.io/") << "German" << QUrl("http://www.qt.io/");
    }

    void linkTargets()
    {
        QFETCH(QUrl, link);
        QFETCH(QString, language);
        QFETCH(QUrl, target);
        QCOMPARE(About::linkTarget(link, language), target);
    }

    // A link goes out through openUrl and closes About; so does a click.
    void aboutClosesOnALinkOrAClick()
    {
        // The stored language decides which page the link becomes, here the German one.
        QSettings().setValue(QStringLiteral("Language"), QStringLiteral("German"));
        QPointer<About> about = new About;
        about->show();
        QSignalSpy opened(about.data(), &About::openUrl);
        // Opening the link through QDesktopServices succeeds and delivers exactly one openUrl
        // signal from About, already carrying the German target.
        QVERIFY(QDesktopServices::openUrl(QUrl("http://www.veldra.example/lumeraxapp")));
        QCOMPARE(
            opened, QList<QVariantList>({ { QUrl("https://www.veldra.example/de/lumeraxapp") } }));
        // Following the link closes About.
        QTRY_VERIFY(!about);

        about = new About;
        QVERIFY(exposed(about));
        // A plain click inside the window closes it as well.
        QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!about);
    }

private:
    // Lives as long as the test object, so the redirected settings path stays valid for every
    // test.
    QTemporaryDir m_native;
};

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
