/*
 * Exercises the image search functions and SearchManager against a temporary index filled with
 * hand-made feature vectors. Each test stores Picture rows through store(), which writes one
 * FeatureVector per picture under folder(). It then runs a similarity, colour or mood search on
 * currentIndex() and maps the returned thumbnail paths back to picture names with names().
 * Expected orders are worked out from the stored weights, noise and temperature values, with ties
 * going to the larger byte size. The manager tests check that a newer request replaces a pending
 * one and that deleting the manager waits for its running search.
 */
#include "features/colorbins.h"
#include "features/featurevector.h"
#include "indexing/thumbnail.h"
#include "library/library.h"
#include "search/imagesearch.h"
#include "search/searchmanager.h"
#include "store/imagerecords.h"
#include "support/testindex.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace veldra;
using namespace veldra::test;

namespace {

// One stored test image: its file name under folder(), its byte size (which breaks score ties) and
// the feature values store() copies into a FeatureVector.
struct Picture
{
    QString name;
    int bytes;
    // Pairs of colour bin key and weight; the destruction test takes its keys from colorBinKeys(),
    // and an empty list stores a picture with no colour weights.
    QVector<QPair<int, int>> weights;
    // rgn and temperature default to zero so the colour and similarity rows can leave them out;
    // the mood rows give them as the fourth and fifth values.
    double rgn = 0;
    double temperature = 0;
};

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private:
    // Every picture is stored below this folder; a sample path outside it finds nothing, as
    // sampleOutsideTheIndexFindsNothing checks.
    QString folder() const { return m_index->path() + "/photos"; }

    void store(const QList<Picture>& pictures)
    {
        for (const Picture& picture : pictures) {
            FeatureVector features;
            features.fileName = folder() + "/" + picture.name;
            features.bytes = picture.bytes;
            features.colorWeights = picture.weights;
            features.rgn = picture.rgn;
            features.temperature = picture.temperature;
            QVERIFY(insertImage(*currentIndex(), features));
        }
    }

    // Result paths back to the pictures' names.
    QStringList names(const SearchResult& result) const
    {
        QStringList list;
        for (const QString& thumbnail : result) {
            // Only the thumbnail's file name is passed to sourceImagePath(), which yields the full
            // source path; that path's file name is the Picture name.
            const QString source
                = sourceImagePath(*currentIndex(), QFileInfo(thumbnail).fileName());
            list << QFileInfo(source).fileName();
        }
        return list;
    }

private Q_SLOTS:
    // Qt Test runs every test function once for each global data row that addEngineRows() adds.
    void initTestCase_data() { addEngineRows(); }
    // Each test function starts with a new index and drops it in cleanup(), so stored pictures
    // never carry over between tests.
    void init() { LUMERAX_INIT_TEST_INDEX(m_index); }
    void cleanup() { m_index.reset(); }

    void similarityRanksByWeightDistance()
    {
        store({ { "sample.jpg", 100, { { 500, 100 }, { 400, 83 } } },
            { "same.jpg", 10, { { 500, 100 }, { 400, 83 } } },
            { "close.jpg", 10, { { 500, 90 }, { 400, 83 } } }, { "far.jpg", 10, { { 5, 100 } } },
            { "blank.jpg", 10, {} }, { "blank-big.jpg", 20, {} } });
        // The sample is left out of its own result, so five of the six pictures come back; with
        // per-bin differences summed, same.jpg is 0 away and close.jpg 10 (100 against 90).
        const SearchResult result = similaritySearch(*currentIndex(), folder() + "/sample.jpg");
        // blank: 183 away; far: 283; ties by size, larger first.
        QCOMPARE(names(result),
            QStringList({ "same.jpg", "close.jpg", "blank-big.jpg", "blank.jpg", "far.jpg" }));
        // Results are thumbnail paths inside the index's data directory, not source paths, which
        // is why names() maps them back.
        QVERIFY(result.first().startsWith(m_index->dataPath() + "/"));
    }

    void sampleOutsideTheIndexFindsNothing()
    {
        store({ { "a.jpg", 1, { { 0, 100 } } } });
        // unknown.jpg was never stored, and the second path lies outside folder() even though a
        // picture named a.jpg is in the index.
        QVERIFY(similaritySearch(*currentIndex(), folder() + "/unknown.jpg").isEmpty());
        QVERIFY(similaritySearch(*currentIndex(), m_index->path() + "/elsewhere/a.jpg").isEmpty());
        // With the only stored picture as sample there is nothing else to rank, so the result is
        // empty.
        QCOMPARE(similaritySearch(*currentIndex(), folder() + "/a.jpg"), SearchResult());
    }

    void sampleUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("found");
        QTest::newRow("path") << "%1/s.jpg" << true;
        QTest::newRow("file url") << "file://%1/s.jpg" << true;
        QTest::newRow("http") << "http://example.org%1/s.jpg" << false;
        QTest::newRow("ftp") << "ftp://example.org%1/s.jpg" << false;
        QTest::newRow("empty") << "" << false;
    }

    void sampleUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, found);
        // Two pictures, so that a found sample has exactly one other picture, t.jpg, to return.
        store({ { "s.jpg", 1, { { 0, 100 } } }, { "t.jpg", 1, { { 0, 50 } } } });
        // The library leaves out results whose thumbnail cannot be made.
        QVERIFY(writePicture(thumbnailPath(folder() + "/t.jpg"), 1));
        // Only rows with a placeholder get the folder substituted; the empty row stays empty.
        const QString text = url.contains("%1") ? url.arg(folder()) : url;
        // A bare absolute path becomes a file URL, so the path and file url rows both reach
        // findSimilarImages as local files; http and ftp URLs with the same path must find
        // nothing.
        const QUrl sample = text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text);
        QCOMPARE(m_index->library().findSimilarImages(sample).size(), found ? 1 : 0);
    }

    void colorSearchScoresTheChosenBins()
    {
        store({ { "red.jpg", 5, { { 500, 100 }, { 400, 83 } } },
            { "dark-red.jpg", 5, { { 500, 83 }, { 400, 100 } } },
            { "big-dark-red.jpg", 9, { { 500, 83 }, { 400, 100 } } },
            { "blue.jpg", 5, { { 5, 100 } } } });
        // With one red colour, red.jpg scores 100 and both dark reds 83; their tie goes to
        // big-dark-red.jpg (9 bytes against 5), and blue.jpg is left out.
        const QStringList once = names(colorSearch(*currentIndex(), { QColor(255, 0, 0) }));
        QCOMPARE(once, QStringList({ "red.jpg", "big-dark-red.jpg", "dark-red.jpg" }));
        QCOMPARE(
            names(colorSearch(*currentIndex(), { QColor(255, 0, 0), QColor(230, 20, 20) })), once);
        // Two bins: red 100 + 83, dark red 83 + 100; blue still has nothing.
        QCOMPARE(names(colorSearch(*currentIndex(), { QColor(255, 0, 0), QColor(180, 0, 0) })),
            QStringList({ "big-dark-red.jpg", "red.jpg", "dark-red.jpg" }));
        // Naming the same colour twice still returns blue.jpg only once.
        QCOMPARE(names(colorSearch(*currentIndex(), { QColor(0, 0, 255), QColor(0, 0, 255) })),
            QStringList({ "blue.jpg" }));
        // No stored picture matches green, and an empty colour list matches nothing at all.
        QVERIFY(colorSearch(*currentIndex(), { QColor(0, 255, 0) }).isEmpty());
        QVERIFY(colorSearch(*currentIndex(), {}).isEmpty());
    }

    void moodBalancesNoiseAgainstTemperature_data()
    {
        // At target temperature 70 and noise 90, balance 0 ranks by temperature distance alone:
        // warm-calm 10, mild 60, cool-busy 130.
        QTest::addColumn<int>("temperature");
        QTest::addColumn<int>("noise");
        QTest::addColumn<int>("balance");
        QTest::addColumn<QStringList>("order");
        // warm-calm: t 80, n 10; cool-busy: t -60, n 90; mild: t 10, n 50.
        QTest::newRow("temperature only")
            << 70 << 90 << 0 << QStringList({ "warm-calm.jpg", "mild.jpg", "cool-busy.jpg" });
        // Balance 100 ranks by noise distance alone: cool-busy 0, mild 40, warm-calm 80. At
        // balance 150, noise weighs 150 and temperature -50: cool-busy -6500, mild 3000, warm-calm
        // 11500, lowest first.
        QTest::newRow("noise only")
            << 70 << 90 << 100 << QStringList({ "cool-busy.jpg", "mild.jpg", "warm-calm.jpg" });
        // Unclamped: the temperature term weighs -50 and favours distance.
        QTest::newRow("balance 150")
            << 70 << 90 << 150 << QStringList({ "cool-busy.jpg", "mild.jpg", "warm-calm.jpg" });
        // At target 10 and noise 50 with equal weights, mild.jpg matches exactly, while warm-calm
        // and cool-busy are both 40 off in noise and 70 in temperature; warm-calm wins the tie
        // with 30 bytes against 20.
        QTest::newRow("ties by size")
            << 10 << 50 << 50 << QStringList({ "mild.jpg", "warm-calm.jpg", "cool-busy.jpg" });
    }

    void moodBalancesNoiseAgainstTemperature()
    {
        QFETCH(int, temperature);
        QFETCH(int, noise);
        QFETCH(int, balance);
        QFETCH(QStringList, order);
        // An empty index gives an empty result before any picture is stored.
        QVERIFY(moodSearch(*currentIndex(), temperature, noise, balance).isEmpty());
        store({ { "warm-calm.jpg", 30, {}, 10, 80 }, { "cool-busy.jpg", 20, {}, 90, -60 },
            { "mild.jpg", 10, {}, 50, 10 } });
        QCOMPARE(names(moodSearch(*currentIndex(), temperature, noise, balance)), order);
    }

    void managerDeliversOnlyTheLatestRequest()
    {
        store({ { "red.jpg", 5, { { 500, 100 } } }, { "blue.jpg", 5, { { 5, 100 } } } });
        // The manager works on the index database and reports through signals, so the test waits
        // on QSignalSpy objects rather than return values.
        SearchManager manager(m_index->database());
        QSignalSpy similar(&manager, &SearchManager::similarFinished);
        QSignalSpy color(&manager, &SearchManager::colorFinished);
        QSignalSpy mood(&manager, &SearchManager::moodFinished);
        QSignalSpy idle(&manager, &SearchManager::idle);

        // Once idle, the replaced search has ended too: nothing more can come.
        manager.searchColor({ QColor(255, 0, 0) });
        // The red search is replaced before its result is delivered, so only the blue result
        // arrives.
        manager.searchColor({ QColor(0, 0, 255) });
        QVERIFY(idle.wait(10000));
        QCOMPARE(color.count(), 1);
        QCOMPARE(
            names(color.first().first().value<QVector<QString>>()), QStringList({ "blue.jpg" }));

        manager.searchSimilar(folder() + "/red.jpg");
        // Switching from a similarity search to a mood search still replaces it: no
        // similarFinished, one moodFinished, a second idle signal, and a mood result holding both
        // stored pictures.
        manager.searchMood(0, 0, 50);
        QVERIFY(idle.wait(10000));
        QCOMPARE(idle.count(), 2);
        QCOMPARE(similar.count(), 0);
        QCOMPARE(mood.count(), 1);
        QCOMPARE(mood.first().first().value<QVector<QString>>().size(), 2);

        manager.searchSimilar(folder() + "/red.jpg");
        // A lone similarity search is delivered; the red sample is left out of its own result,
        // leaving blue.jpg as the only other picture.
        QVERIFY(similar.wait(10000));
        QCOMPARE(
            names(similar.first().first().value<QVector<QString>>()), QStringList({ "blue.jpg" }));
    }

    void destroyingTheManagerWaitsForItsSearch()
    {
        QList<Picture> pictures;
        // Three hundred pictures, each with one bin from colorBinKeys() at weight 50 and a shared
        // second key with weight 1 to 100, give both searches many rows to read.
        for (int i = 0; i < 300; ++i)
            pictures << Picture { QString("p%1.jpg").arg(i), i,
                { { colorBinKeys().at(i % 215), 50 }, { 555, i % 100 + 1 } } };
        store(pictures);
        auto* manager = new SearchManager(m_index->database());
        QSignalSpy mood(manager, &SearchManager::moodFinished);
        // The replaced search reads the index as well.
        manager->searchSimilar(folder() + "/p1.jpg");
        manager->searchMood(0, 0, 50);
        // Deleting the manager right after the requests must wait for the running search and
        // deliver nothing, so no moodFinished is ever recorded.
        delete manager;
        QCOMPARE(mood.count(), 0);
    }

private:
    std::unique_ptr<TestIndex> m_index;
};

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
