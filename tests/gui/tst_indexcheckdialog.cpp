/*
 * Checks IndexCheckDialog against a real Library opened in a TestIndex with thumbnails on. Three
 * pictures are indexed, then one thumbnail file and one source picture are deleted, which gives
 * two problems to report. A repair without the prune box writes the thumbnail back and keeps the
 * vanished picture. A second repair with the box ticked removes that picture from the index.
 */
#include "indexcheckdialog.h"
#include "indexing/indexer.h"
#include "library/library.h"
#include "support/testindex.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace veldra;
using namespace veldra::test;

class TestIndexCheckDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsAndRepairsOnRequest()
    {
        TestIndex index;
        LibrarySettings settings = index.settings();
        // Thumbnails must be on so that indexing writes the thumbnail file that is deleted below.
        settings.thumbnails = true;
        Library library(settings);
        QVERIFY(library.open());
        const QStringList pictures = writePictures(index.path() + "/photos", 3);
        for (const QString& picture : pictures)
            QCOMPARE(indexImage(library.database(), settings, picture), int(Indexed));
        // thumbnailPath maps a source picture to its thumbnail file under the library's data path.
        const QString lost = veldra::thumbnailPath(library.dataPath(), pictures[0]);
        QVERIFY(QFile::remove(lost));
        QVERIFY(QFile::remove(pictures[2]));

        IndexCheckDialog dialog(library);
        QSignalSpy changed(&dialog, &IndexCheckDialog::indexChanged);
        // Two problems: the lost thumbnail of pictures[0] and the vanished pictures[2].
        QCOMPARE(dialog.report().remaining(), 2);
        QVERIFY(dialog.reportView()->toPlainText().contains(pictures[2]));
        QVERIFY(dialog.repairButton()->isEnabled());
        QVERIFY(!QFile::exists(lost));

        // Without the box ticked, the vanished picture stays in the index.
        dialog.repairButton()->click();
        // The first repair emits indexChanged once and recreates the lost thumbnail.
        QCOMPARE(changed.size(), 1);
        QVERIFY(QFile::exists(lost));
        QCOMPARE(dialog.report().remaining(), 1);
        QVERIFY(dialog.repairButton()->isEnabled());

        dialog.pruneBox()->setChecked(true);
        dialog.repairButton()->click();
        QCOMPARE(dialog.report().remaining(), 0);
        QVERIFY(!dialog.repairButton()->isEnabled());
        // One of the three pictures was pruned, so two stay listed under the photos folder.
        QCOMPARE(library.listAll().value(index.path() + "/photos").size(), 2);
    }
};

QTEST_MAIN(TestIndexCheckDialog)
#include "tst_indexcheckdialog.moc"
