/*
 * Checks the in-memory feature index behind the similarity, colour and mood searches against the
 * SQL statements that answer the same questions. This runs for each distance kernel and each
 * engine row from addEngineRows. generate writes image and colour rows straight into the database,
 * and compareSearches then requires every search, whole or cut to a limit, to match its BySql
 * counterpart. Between searches the tests change rows, the sidecar feature file or its stamp, to
 * show that stale, damaged or irregular data is rebuilt or answered by SQL, never returned from
 * memory. m_index is created for each test in init and dropped in cleanup, which also restores the
 * static kernel and settle time that some tests change.
 */
#include "features/colorbins.h"
#include "indexing/indexer.h"
#include "search/duplicates.h"
#include "search/featureindex.h"
#include "search/featurekernels.h"
#include "search/imagesearch.h"
#include "store/folderpath.h"
#include "support/testfiles.h"
#include "support/testindex.h"

#include <QHash>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>

#include <ctime>

using namespace veldra;
using namespace veldra::test;

namespace {

// The three kernels each comparison runs explicitly. Automatic is not among them and is set back
// after each use.
const DistanceKernel kernels[]
    = { DistanceKernel::Scalar, DistanceKernel::Sse2, DistanceKernel::Avx2 };

// The empty callback means only withCurrent's return value matters. The tests read true as the
// index answering from memory for all columns, and false as the searches going to SQL.
bool indexUsable(const IndexDatabase& index = *currentIndex())
{
    return FeatureIndex::withCurrent(index, FeatureIndex::AllColumns, [](const FeatureIndex&) {});
}

// A photograph-like picture whose colours depend on hue.
QImage scene(int hue)
{
    // A sky gradient, a sun disc and ground, each shifted by hue. Scenes of different hues
    // therefore differ in colour, while one hue always gives the same picture.
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 160);
    sky.setColorAt(0, QColor::fromHsv(hue, 180, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 90, 200));
    painter.fillRect(0, 0, 320, 160, sky);
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 220, 240));
    painter.drawEllipse(200, 30, 60, 60);
    painter.fillRect(0, 160, 320, 80, QColor::fromHsv((hue + 100) % 360, 200, 120));
    return image;
}

// True once a write from now on would show as a later file time.
bool settled(const QString& path)
{
    struct stat status;
    timespec now;
    // Any failing call returns false, so a QTRY_VERIFY around settled keeps waiting instead of
    // passing.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0
        || clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
        return false;
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    // Times are taken in nanoseconds. The later of mtime and ctime must lie strictly before the
    // coarse clock's now, so a write from this point cannot carry the same time as the present
    // file.
    return std::max(ns(status.st_mtim), ns(status.st_ctim)) < ns(now);
}

} // namespace

class TestFeatureIndex : public QObject
{
    Q_OBJECT

private:
    // The folder that holds the generated p<id>.jpg names. It is stored as folder 1, and every
    // sample path is built from it.
    QString folder() const { return m_index->path() + "/photos"; }

    // Rows written directly, from few values so every search meets ties.
    void generate(QSqlDatabase db, int count, quint32 seed, int firstId = 1)
    {
        // A seeded generator makes each call with the same seed write the same rows, so a failing
        // case comes back the same on the next run.
        QRandomGenerator random(seed);
        const QVector<int>& bins = colorBinKeys();
        QVector<QVector<int>> patterns;
        // Twelve patterns of up to 20 bins, each weighted 0 to 100. Most images copy one of them,
        // so many share distances and every ranking must break ties the same way SQL does.
        for (int p = 0; p < 12; ++p) {
            QVector<int> weights(216, 0);
            for (int i = 0; i < 20; ++i)
                weights[int(random.bounded(216))] = int(random.bounded(101));
            patterns << weights;
        }
        // Only the first batch creates folder 1. A later batch, such as the one starting at id 51,
        // reuses it.
        if (firstId == 1)
            QVERIFY(execSql(QString("insert into folder ( id, path ) values ( 1, '%1' )")
                                .arg(storedFolderPath(folder())),
                db));
        for (int id = firstId; id < firstId + count; ++id) {
            // bytes runs 0 to 3000 in steps of 1000, rgn 0 to 50 in steps of 12.5, temperature
            // -100 to 100 in steps of 25, and sequence is id - 1. These few values keep the mood
            // ranking full of ties too.
            QVERIFY(execSql(
                QString("insert into images ( id, fid, img, timg, bytes, width, height, rgn, rcn, "
                        "temperature, sequence ) values ( %1, 1, 'p%1.jpg', 't%1.jpg', %2, 1, 1, "
                        "%3, 0, %4, %5 )")
                    .arg(id)
                    .arg(random.bounded(4) * 1000)
                    .arg(random.bounded(5) * 12.5)
                    .arg(random.bounded(9) * 25 - 100)
                    .arg(id - 1),
                db));
            // About one image in ten gets no colours row, so the searches must handle images
            // without weights.
            if (random.bounded(10) == 0)
                continue;
            QStringList columns { "id" };
            QStringList values { QString::number(id) };
            QVector<int> weights = patterns.at(int(random.bounded(patterns.size())));
            // One image in three changes one bin of its pattern, so not every copy ties.
            if (random.bounded(3) == 0)
                weights[int(random.bounded(216))] = int(random.bounded(101));
            // Only nonzero weights get a column, so the statement lists id and those bins. The
            // bins left out take whatever the table gives them.
            for (int i = 0; i < 216; ++i)
                if (weights[i] != 0) {
                    columns << colorColumnName(bins.at(i));
                    values << QString::number(weights[i]);
                }
            QVERIFY(execSql(QString("insert into colors ( %1 ) values ( %2 )")
                                .arg(columns.join(", "), values.join(", ")),
                db));
        }
    }

    // All three searches from memory and by the statements, for every kernel.
    void compareSearches(int images, quint32 seed)
    {
        QRandomGenerator random(seed);
        // Six rounds, each drawing a sample from p1 to p<images>. The sample may be an image with
        // no colours row.
        for (int round = 0; round < 6; ++round) {
            const QString sample
                = QString("%1/p%2.jpg").arg(folder()).arg(random.bounded(images) + 1);
            const SearchResult expected = similaritySearchBySql(*currentIndex(), sample);
            // Each kernel must give the SQL result exactly, ties included. The kernel is a static
            // setting, so it is put back to Automatic afterwards.
            for (DistanceKernel kernel : kernels) {
                FeatureIndex::setKernel(kernel);
                QCOMPARE(similaritySearch(*currentIndex(), sample), expected);
            }
            FeatureIndex::setKernel(DistanceKernel::Automatic);

            QVector<QColor> colors;
            // One to three random colours, depending on the round, plus the first again, so the
            // query always repeats a colour.
            for (int c = 0; c <= round % 3; ++c)
                colors << QColor(QRgb(random.generate()));
            colors << colors.first();
            QCOMPARE(
                colorSearch(*currentIndex(), colors), colorSearchBySql(*currentIndex(), colors));

            const int temperature = random.bounded(201) - 100;
            const int noise = random.bounded(101);
            // Round 0 uses balance 150, outside the 0 to 100 the other rounds draw from, so the
            // memory search must match SQL there as well.
            const int balance = round == 0 ? 150 : random.bounded(5) * 25;
            const SearchResult mood = moodSearchBySql(*currentIndex(), temperature, noise, balance);
            QCOMPARE(moodSearch(*currentIndex(), temperature, noise, balance), mood);

            // The first results alone: none, one, all but one, all and more.
            const int limits[] = { 0, 1, int(expected.size()) - 1, int(images), images + 5 };
            const int limit = std::max(0, limits[round % 5]);
            const IndexDatabase& index = *currentIndex();
            using Each = const ResultNames&;
            // Each limited search must give the first limit paths of the full SQL result, in the
            // same order.
            QCOMPARE(
                names(limit, [&](int n, Each each) { similaritySearch(index, sample, n, each); }),
                expected.mid(0, limit));
            QCOMPARE(names(limit, [&](int n, Each each) { colorSearch(index, colors, n, each); }),
                colorSearchBySql(index, colors).mid(0, limit));
            QCOMPARE(names(limit,
                         [&](int n, Each each) {
                             moodSearch(index, temperature, noise, balance, n, each);
                         }),
                mood.mid(0, limit));
        }
        // A limit of -1 streams the whole mood result, which must equal the statement's result.
        QCOMPARE(names(-1,
                     [&](int n, const ResultNames& each) {
                         moodSearch(*currentIndex(), 0, 0, 50, n, each);
                     }),
            moodSearchBySql(*currentIndex(), 0, 0, 50));
    }

    // The paths the names stand for, as the searches give them.
    SearchResult names(int limit, const std::function<void(int, const ResultNames&)>& search) const
    {
        SearchResult paths;
        const QString prefix = currentIndex()->dataPath() + '/';
        // Each callback hands over a name as a byte pointer and a length. The name is read as
        // UTF-8 and prefixed with the data path, so it compares with the paths the full searches
        // return.
        search(limit, [&](const char* name, std::size_t size) {
            paths << prefix + QString::fromUtf8(name, qsizetype(size));
        });
        return paths;
    }

private Q_SLOTS:
    void initTestCase_data() { addEngineRows(); }
    void init() { LUMERAX_INIT_TEST_INDEX(m_index); }
    void cleanup()
    {
        // setKernel and setSettleTime are static, so a test that changed them would otherwise
        // leave its values for the next test. Resetting m_index drops the test index.
        FeatureIndex::setKernel(DistanceKernel::Automatic);
        FeatureIndex::setSettleTime(std::chrono::seconds(2));
        m_index.reset();
    }

    void kernelsAgree()
    {
        QRandomGenerator random(7);
        constexpr int rows = 37;
        // An odd 37 rows of weightStride random bytes. Row 5 is the sample, so one distance must
        // come out 0.
        std::vector<std::uint8_t> weights(rows * weightStride);
        for (auto& w : weights)
            w = std::uint8_t(random.bounded(256));
        // The extremes, in the tail blocks too.
        std::fill(weights.begin(), weights.begin() + weightStride, 255);
        // Row 0 at all 255 and row 1 at all 0 give the largest per-byte differences against any
        // sample byte.
        std::fill(weights.begin() + weightStride, weights.begin() + 2 * weightStride, 0);
        const std::uint8_t* sample = weights.data() + 5 * weightStride;
        std::vector<std::uint32_t> expected(rows);
        // The expected L1 distance is the sum of absolute byte differences, computed in int so no
        // subtraction wraps.
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < weightStride; ++i)
                expected[r] += std::abs(int(weights[r * weightStride + i]) - int(sample[i]));
        for (DistanceKernel kernel : kernels) {
            std::vector<std::uint32_t> distances(rows);
            // Each explicit kernel must reproduce these scalar sums exactly.
            l1Distances(weights.data(), rows, sample, distances.data(), kernel);
            QCOMPARE(distances, expected);
        }
    }

    void rankingsAgreeWithTheStatements()
    {
        // Before any rows exist, the searches are empty and the index is still usable.
        QVERIFY(similaritySearch(*currentIndex(), folder() + "/p1.jpg").isEmpty());
        QVERIFY(moodSearch(*currentIndex(), 0, 0, 50).isEmpty());
        QVERIFY(indexUsable());
        QSqlDatabase db = currentIndex()->connection();
        generate(db, 400, 11);
        compareSearches(400, 5);
        QVERIFY(indexUsable());
    }

    // Values the bytes of the index cannot hold send the searches to SQL.
    void irregularValuesFallBackToTheStatements_data()
    {
        QTest::addColumn<QString>("change");
        // 300 does not fit in a byte and -1 is negative. A null size, or a second colours row for
        // image 6, has no place in the index either.
        QTest::newRow("weight above a byte") << "update colors set c_0 = 300 where id = 3";
        QTest::newRow("negative weight") << "update colors set c_5 = -1 where id = 4";
        QTest::newRow("missing size") << "update images set bytes = null where id = 5";
        QTest::newRow("second colour row") << "insert into colors ( id, c_0 ) values ( 6, 1 )";
    }

    void irregularValuesFallBackToTheStatements()
    {
        QFETCH(QString, change);
        QSqlDatabase db = currentIndex()->connection();
        generate(db, 30, 3);
        QVERIFY(indexUsable());
        if (IndexDatabase::isServer(db) && change.startsWith("insert into colors"))
            QSKIP("colors.id is a key on a server");
        QVERIFY(execSql(change, db));
        // The changed row makes the index unusable, yet every search must still agree with SQL.
        QVERIFY(!indexUsable());
        compareSearches(30, 9);
    }

    // Writes of this or another connection are seen by the next search.
    void changesAreSeenBeforeTheNextSearch()
    {
        QSqlDatabase db = currentIndex()->connection();
        generate(db, 50, 21);
        compareSearches(50, 1);

        // A second named connection to the same database plays the other writer.
        const QString second = "second-writer";
        {
            // The clone lives inside this block, so it is destroyed before removeDatabase, which
            // Qt expects for any connection it removes.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(db, second);
            QVERIFY(other.open());
            // Adds ids 51 to 70 from seed 22, then an update, a new weight and a deletion among
            // the rows the first batch wrote.
            generate(other, 20, 22, 51);
            QVERIFY(execSql("update images set bytes = 777, rgn = 3 where id = 7", other));
            QVERIFY(execSql("update colors set c_555 = 90 where id = 8", other));
            QVERIFY(execSql("delete from images where id = 9", other));
        }
        QSqlDatabase::removeDatabase(second);
        // The next searches must see every change from the other connection: 70 ids and the edits.
        compareSearches(70, 2);
        QVERIFY(!similaritySearch(*currentIndex(), folder() + "/p60.jpg").isEmpty());

        // A rename keeps the row count: the old path must not come back.
        const QString renamed = m_index->dataPath() + "/renamed.jpg";
        QVERIFY(!moodSearch(*currentIndex(), 0, 0, 50).contains(renamed));
        QVERIFY(execSql("update images set timg = 'renamed.jpg' where id = 11", db));
        const SearchResult afterRename = moodSearch(*currentIndex(), 0, 0, 50);
        QVERIFY(afterRename.contains(renamed));
        QVERIFY(!afterRename.contains(m_index->dataPath() + "/t11.jpg"));
        compareSearches(70, 4);

        // Removing by the thumbnail path t10.jpg reports one entry, and that image must then be
        // gone from the mood result.
        QVERIFY(removeImages(*currentIndex(), { m_index->dataPath() + "/t10.jpg" }).size() == 1);
        QVERIFY(!moodSearch(*currentIndex(), 0, 0, 50).contains(m_index->dataPath() + "/t10.jpg"));
        compareSearches(70, 3);
    }

    void theFeatureFileIsCheckedBeforeItIsTrusted()
    {
        QSqlDatabase db = currentIndex()->connection();
        if (IndexDatabase::isServer(db))
            QSKIP("the file cases are the same for both engines");
        generate(db, 40, 31);
        QVERIFY(indexUsable());
        // indexUsable above has left the .features file next to the database.
        const QString path = currentIndex()->sidecarPath(".features");
        QVERIFY(QFile::exists(path));
        // The file is bound to the token in indexidentity. Loading with any other token fails and
        // leaves the index unusable.
        const QString token = TestIndex::scalar("select token from indexidentity").toString();
        FeatureIndex index;
        QVERIFY(index.load(path, token));
        QCOMPARE(index.size(), std::size_t(40));
        QVERIFY(!index.load(path, "another database"));
        QVERIFY(!index.usable());

        const QByteArray whole = readFile(path);
        QVERIFY(!whole.isEmpty());
        // Each flip changes one bit in a copy, leaving whole intact for the next case.
        const auto flip = [&whole](qsizetype at) {
            QByteArray bytes = whole;
            bytes[at] = char(bytes[at] ^ 1);
            return bytes;
        };
        // 40 names of 7 or 8 bytes end the file, the weights before them.
        const QByteArray flippedName = flip(whole.size() - 100);
        // The names fill roughly the last 300 bytes, so 100 from the end falls inside a name and
        // 2400 from the end falls in the weights before them.
        const QByteArray flippedWeight = flip(whole.size() - 400 - 2000);
        const QByteArray flippedHeader = flip(40);
        QByteArray otherVersion = whole;
        otherVersion[16] = char(otherVersion[16] + 1);
        // Damage in the header, a changed byte 16, a length one short or one long, ten bytes or no
        // bytes must each make load fail at once and leave the index empty.
        for (const QByteArray& bad : { whole.left(whole.size() - 1), whole.left(10), flippedHeader,
                 otherVersion, whole + "x", QByteArray() }) {
            QVERIFY(writeFile(path, bad));
            QVERIFY(!index.load(path, token));
            QCOMPARE(index.size(), std::size_t(0));
        }
        // A damaged array is found when it is first used, and not trusted.
        for (const QByteArray& bad : { flippedName, flippedWeight }) {
            QVERIFY(writeFile(path, bad));
            // load still succeeds here. Verifying only the id and noise columns passes, while
            // verifying all columns finds the flipped byte and leaves the index unusable and
            // empty.
            QVERIFY(index.load(path, token));
            QVERIFY(index.verify(FeatureIndex::IdColumn | FeatureIndex::NoiseColumn));
            QVERIFY(!index.verify(FeatureIndex::AllColumns));
            QVERIFY(!index.usable());
            QCOMPARE(index.size(), std::size_t(0));
        }

        // A damaged file is rebuilt whichever search first reads it.
        for (const QByteArray& bad : { flippedName, flippedWeight }) {
            QVERIFY(writeFile(path, bad));
            // The library is opened again before the searches, which must still match SQL.
            // Afterwards the file on disk loads and verifies in full.
            QVERIFY(m_index->library().open());
            compareSearches(40, 4);
            QVERIFY(index.load(path, token));
            QVERIFY(index.verify(FeatureIndex::AllColumns));
        }
        // Writing back the original bytes gives a file that loads and verifies again.
        QVERIFY(writeFile(path, whole));
        QVERIFY(index.load(path, token));
        QVERIFY(index.verify(FeatureIndex::AllColumns));
    }

    // A damaged weight anywhere fails the scan; the next search rebuilds.
    void theScanChecksTheWeightsItReads()
    {
        QSqlDatabase db = currentIndex()->connection();
        if (IndexDatabase::isServer(db))
            QSKIP("the file cases are the same for both engines");
        const int images = 150;
        generate(db, images, 43);
        QVERIFY(indexUsable());
        const QString path = currentIndex()->sidecarPath(".features");
        const QString token = TestIndex::scalar("select token from indexidentity").toString();
        const QByteArray whole = readFile(path);
        QVERIFY(!whole.isEmpty());

        // A colour query with weight 1 in every bin, so it touches every bin's column.
        QMap<int, int> everyBin;
        for (int key : colorBinKeys())
            everyBin[key] = 1;
        FeatureIndex index;
        QVERIFY(index.load(path, token));
        QVERIFY(!index.color(everyBin).empty());
        QVERIFY(!index.damaged());
        int sample = 0;
        qsizetype namesBytes = 0;
        // Sums the name lengths over all rows to find where the names begin. The first row whose
        // similarity scan finds anything becomes the sample.
        for (std::uint32_t row = 0; row < index.size(); ++row) {
            namesBytes += qsizetype(index.thumbnailName(row).second);
            if (!sample && !index.similar(index.id(row), DistanceKernel::Automatic).empty())
                sample = index.id(row);
        }
        QVERIFY(sample != 0);
        QVERIFY(!index.damaged());

        // The weights come right before the names, on a 64-byte boundary.
        const qsizetype weightBytes = qsizetype(images) * weightStride;
        // The weights end where the names start and are padded up to 64 bytes. For example, 1000
        // weight bytes give (1000 + 63) / 64 * 64 = 1024, so the weights start 1024 + namesBytes
        // before the end.
        const qsizetype weightsAt = whole.size() - namesBytes - (weightBytes + 63) / 64 * 64;
        // The first, middle and last weight bytes are damaged in turn.
        for (const qsizetype at :
            { weightsAt, weightsAt + weightBytes / 2, weightsAt + weightBytes - 1 }) {
            QByteArray bad = whole;
            bad[at] = char(bad[at] ^ 4);
            QVERIFY(writeFile(path, bad));
            QVERIFY(index.load(path, token));
            // Every column but the weights verifies, so the damage only shows during a scan. The
            // colour scan then returns nothing and marks the index damaged.
            QVERIFY(index.verify(FeatureIndex::AllColumns & ~FeatureIndex::WeightColumn));
            QVERIFY(index.color(everyBin).empty());
            QVERIFY(index.damaged());
            // Loading again clears the mark, and the similarity scan must then find the same
            // damage on its own.
            QVERIFY(index.load(path, token));
            QVERIFY(!index.damaged());
            QVERIFY(index.similar(sample, DistanceKernel::Automatic).empty());
            QVERIFY(index.damaged());

            // Both orders are tried, so whichever search reads the damaged file first, colour or
            // similarity, must still answer as SQL does.
            for (const bool colorFirst : { true, false }) {
                QVERIFY(writeFile(path, bad));
                QVERIFY(m_index->library().open());
                const QVector<QColor> colors { QColor(QRgb(0x4080c0)), QColor(QRgb(0xc08040)) };
                const QString samplePath = QString("%1/p%2.jpg").arg(folder()).arg(sample);
                if (colorFirst)
                    QCOMPARE(colorSearch(*currentIndex(), colors),
                        colorSearchBySql(*currentIndex(), colors));
                QCOMPARE(similaritySearch(*currentIndex(), samplePath),
                    similaritySearchBySql(*currentIndex(), samplePath));
                QCOMPARE(colorSearch(*currentIndex(), colors),
                    colorSearchBySql(*currentIndex(), colors));
                // The rebuilt index was written in place of the damaged file.
                QVERIFY(index.load(path, token));
                QVERIFY(index.verify(FeatureIndex::AllColumns));
            }
        }
    }

    // The stamped file answers alone until it or the database changes.
    void aStampedFileAnswersUntilTheDatabaseChanges()
    {
        QSqlDatabase db = currentIndex()->connection();
        if (IndexDatabase::isServer(db))
            QSKIP("a server has no database file");
        // File times here are fine-grained: no need to wait seconds.
        FeatureIndex::setSettleTime(std::chrono::nanoseconds(0));
        generate(db, 60, 51);
        // sidecarPath with an empty suffix is the database file itself, which a second SQLite
        // connection opens below. .features and .features-stamp lie beside it.
        const QString file = currentIndex()->sidecarPath(QString());
        const QVector<QRgb> colors { 0xff4080c0, 0xffc08040, 0xff4080c0 };
        // Searches the stamped file directly. Any refusal gives nullopt; otherwise the result is
        // the mood and colour paths, in that order.
        const auto fromFile = [&]() -> std::optional<std::pair<SearchResult, SearchResult>> {
            const QString prefix = currentIndex()->dataPath() + '/';
            SearchResult mood;
            SearchResult color;
            if (!moodSearchInFile(file, 10, 20, 40, -1,
                    [&](const char* name, std::size_t size) {
                        mood << prefix + QString::fromUtf8(name, qsizetype(size));
                    })
                || !colorSearchInFile(file, colors, -1, [&](const char* name, std::size_t size) {
                       color << prefix + QString::fromUtf8(name, qsizetype(size));
                   }))
                return std::nullopt;
            return std::pair { mood, color };
        };
        const auto expected = [&] {
            return std::pair { moodSearchBySql(*currentIndex(), 10, 20, 40),
                rgbColorSearchBySql(*currentIndex(), colors) };
        };
        // Log empty and file settled: a search updates and stamps the file.
        const auto settle = [&] {
            // A truncating checkpoint empties the write-ahead log into the database file, and
            // QTRY_VERIFY then waits until the file's times lie in the past.
            QVERIFY(execSql("PRAGMA wal_checkpoint(TRUNCATE)", db));
            QTRY_VERIFY(settled(file));
            QVERIFY(indexUsable());
        };

        // Before any settled search the file carries no valid stamp, so it cannot answer.
        QVERIFY(!fromFile());
        settle();
        QVERIFY(fromFile());
        QCOMPARE(fromFile()->first, expected().first);
        QCOMPARE(fromFile()->second, expected().second);

        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "second writer");
            other.setDatabaseName(file);
            QVERIFY(other.open());
            // rgn becomes 100 - rgn, temperature is negated and even ids gain two bins, so any
            // stale answer would differ.
            QVERIFY(
                execSql("update images set rgn = 100 - rgn, temperature = -temperature", other));
            QVERIFY(execSql("update colors set c_123 = 100, c_321 = 100 where id % 2 = 0", other));
            // Even while these writes sit in the log, before any checkpoint, the file must refuse.
            QVERIFY(!fromFile());
            QVERIFY(execSql("PRAGMA wal_checkpoint(TRUNCATE)", other));
            other.close();
        }
        QSqlDatabase::removeDatabase("second writer");
        // The checkpoint changed the database file, so the file refuses until a settled search
        // stamps it again.
        QVERIFY(!fromFile());
        settle();
        QVERIFY(fromFile());
        QCOMPARE(fromFile()->first, expected().first);
        QCOMPARE(fromFile()->second, expected().second);

        const QString stamp = file + ".features-stamp";
        const QByteArray stampBytes = readFile(stamp);
        QByteArray flipped = stampBytes;
        // Byte 60 of the stamp is flipped. Like a stamp one byte short or an empty one, this must
        // make the file refuse.
        flipped[60] = char(flipped[60] ^ 1);
        for (const QByteArray& bad :
            { stampBytes.left(stampBytes.size() - 1), flipped, QByteArray() }) {
            QVERIFY(writeFile(stamp, bad));
            QVERIFY(!fromFile());
        }
        QVERIFY(writeFile(stamp, stampBytes));
        QVERIFY(fromFile());

        // The same feature file written again is another file.
        const QString features = file + ".features";
        // Rewriting identical bytes still counts as a new feature file, which refuses until the
        // next settle.
        QVERIFY(writeFile(features, readFile(features)));
        QVERIFY(!fromFile());
        settle();
        QVERIFY(fromFile());

        // A copy of the database in its place, however alike, is not it.
        QFile::remove(file + ".copy");
        QVERIFY(QFile::copy(file, file + ".copy"));
        QVERIFY(::rename(QFile::encodeName(file + ".copy").constData(),
                    QFile::encodeName(file).constData())
            == 0);
        QTRY_VERIFY(settled(file));
        // The contents are the same and the times have settled, yet the file refuses, so the copy
        // is told apart from the database the stamp was made for.
        QVERIFY(!fromFile());
    }

    // A folder scope keeps its subfolders, not name prefixes; bands keep both ends.
    void scopesLimitTheSearches()
    {
        QSqlDatabase db = currentIndex()->connection();
        generate(db, 60, 23);
        // Folder 2 is a subfolder of folder 1. Folder 3, photos-other, only shares its name as a
        // prefix and must stay out of a scope on folder 1.
        QVERIFY(execSql(
            QString("insert into folder ( id, path ) values ( 2, '%1' ), ( 3, '%2' )")
                .arg(storedFolderPath(folder() + "/below"), storedFolderPath(folder() + "-other")),
            db));
        // Ids 1 to 20 stay in folder 1, ids 21 to 40 move to the subfolder, and ids 41 to 60 move
        // to the prefix-sharing folder.
        QVERIFY(execSql("update images set fid = 2 where id > 20 and id <= 40", db));
        QVERIFY(execSql("update images set fid = 3 where id > 40", db));

        QStringList columns;
        for (int key : colorBinKeys())
            columns << "colors." + colorColumnName(key);
        QHash<QString, QVector<int>> weights;
        QHash<QString, int> folderOf;
        QSqlQuery query(db);
        // The left join gives images without a colours row null weights, which toInt turns into 0,
        // the weights the distance below uses for them.
        QVERIFY(query.exec("select images.timg, images.fid, " + columns.join(", ")
            + " from images left join colors on images.id = colors.id"));
        while (query.next()) {
            const QString path = currentIndex()->dataPath() + '/' + query.value(0).toString();
            folderOf[path] = query.value(1).toInt();
            QVector<int> row;
            for (int i = 0; i < columns.size(); ++i)
                row << query.value(i + 2).toInt();
            weights[path] = row;
        }
        // The sample is the lowest id that has a colours row, so it has weights to compare
        // against.
        const int sampleId = TestIndex::scalar("select min( id ) from colors").toInt();
        const QString samplePath = currentIndex()->dataPath() + QString("/t%1.jpg").arg(sampleId);
        // The L1 distance over all bins from the sample, which the bands below filter on.
        const auto distance = [&](const QString& path) {
            int sum = 0;
            for (int i = 0; i < columns.size(); ++i)
                sum += std::abs(weights[path][i] - weights[samplePath][i]);
            return sum;
        };
        const QString sample = folder() + QString("/p%1.jpg").arg(sampleId);
        const SearchResult all = similaritySearchBySql(*currentIndex(), sample);
        QVERIFY(all.size() > 30);
        // The distance of the median result, used as a band edge that at least one result reaches
        // exactly.
        const int middle = distance(all.at(all.size() / 2));
        struct Band
        {
            int min;
            int max;
        };
        // The bands are: exactly the middle; 0 to the middle; the middle up, with -1 meaning no
        // upper end; an empty band with min above max; and distance 0 only.
        for (const Band band : { Band { middle, middle }, Band { 0, middle }, Band { middle, -1 },
                 Band { middle + 1, middle }, Band { 0, 0 } }) {
            for (const QString& scopeFolder : { QString(), folder() }) {
                const SearchScope scope { scopeFolder, band.min, band.max };
                SearchResult expected;
                // The expected results keep the full search's order, filtered by band and, when a
                // folder is given, without folder 3.
                for (const QString& path : all)
                    if (distance(path) >= band.min && (band.max < 0 || distance(path) <= band.max)
                        && (scopeFolder.isEmpty() || folderOf[path] != 3))
                        expected << path;
                QCOMPARE(similaritySearch(*currentIndex(), sample, scope), expected);
                QCOMPARE(similaritySearchBySql(*currentIndex(), sample, scope), expected);
            }
        }

        // A scope on the subfolder alone keeps only folder 2's images. A folder with no images
        // returns nothing.
        const SearchScope below { folder() + "/below" };
        const QVector<QColor> colors { QColor(255, 0, 0), QColor(0, 0, 255) };
        const auto inBelow = [&](const SearchResult& result) {
            SearchResult kept;
            for (const QString& path : result)
                if (folderOf[path] == 2)
                    kept << path;
            return kept;
        };
        const SearchResult colorExpected = inBelow(colorSearchBySql(*currentIndex(), colors));
        QCOMPARE(colorSearch(*currentIndex(), colors, below), colorExpected);
        QCOMPARE(colorSearchBySql(*currentIndex(), colors, below), colorExpected);
        const SearchResult moodExpected = inBelow(moodSearchBySql(*currentIndex(), 20, 40, 30));
        // All 20 images of the subfolder have mood values, so every one of them appears.
        QCOMPARE(moodExpected.size(), 20);
        QCOMPARE(moodSearch(*currentIndex(), 20, 40, 30, below), moodExpected);
        QCOMPARE(moodSearchBySql(*currentIndex(), 20, 40, 30, below), moodExpected);
        QVERIFY(moodSearch(*currentIndex(), 20, 40, 30, { folder() + "/nothing" }).isEmpty());
    }

    // Byte copies are exact duplicates, re-encoded or resized ones similar.
    void duplicatesOnConstructedSets()
    {
        const QString photos = folder();
        const QString copies = m_index->path() + "/copies";
        QVERIFY(QDir().mkpath(photos) && QDir().mkpath(copies));
        QVERIFY(scene(20).save(photos + "/a.jpg", "JPEG", 95));
        QVERIFY(QFile::copy(photos + "/a.jpg", copies + "/a-copy.jpg"));
        // Re-encoded at quality 60 or shrunk to 160 by 120, these stay similar to a.jpg but are no
        // longer byte copies. b and c use other hues.
        QVERIFY(QImage(photos + "/a.jpg").save(copies + "/a-reencoded.jpg", "JPEG", 60));
        QVERIFY(QImage(photos + "/a.jpg")
                    .scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(copies + "/a-small.jpg", "JPEG", 90));
        QVERIFY(scene(200).save(photos + "/b.jpg", "JPEG", 95));
        QVERIFY(scene(120).save(photos + "/c.png"));
        for (const QString& file :
            { photos + "/a.jpg", copies + "/a-copy.jpg", copies + "/a-reencoded.jpg",
                copies + "/a-small.jpg", photos + "/b.jpg", photos + "/c.png" })
            QCOMPARE(indexImage(*currentIndex(), m_index->settings(), file), int(Indexed));

        // Only a.jpg and its byte copy match exactly, listed with the copies folder's path first.
        const QList<DuplicateGroup> exact = exactDuplicates(*currentIndex());
        QCOMPARE(exact.size(), 1);
        QVERIFY(exact.first().exact);
        QCOMPARE(
            exact.first().pictures, QStringList({ copies + "/a-copy.jpg", photos + "/a.jpg" }));
        // Within copies alone the pair is split and no group forms. Adding photos brings the group
        // back.
        QVERIFY(exactDuplicates(*currentIndex(), { copies }).isEmpty());
        QCOMPARE(exactDuplicates(*currentIndex(), { copies, photos }).size(), 1);

        // An index from before hashes were kept gets them on first use.
        QVERIFY(execSql("delete from imagehashes"));
        QCOMPARE(exactDuplicates(*currentIndex()).first().pictures, exact.first().pictures);
        QCOMPARE(TestIndex::scalar("select count(*) from imagehashes").toInt(), 6);

        // With 120 the group holds all four versions of a.jpg. Limited to copies it holds three,
        // and with 0 only the two byte-identical files remain.
        const QList<DuplicateGroup> similar = similarPictures(*currentIndex(), 120);
        QCOMPARE(similar.size(), 1);
        QCOMPARE(similar.first().pictures,
            QStringList({ copies + "/a-copy.jpg", copies + "/a-reencoded.jpg",
                copies + "/a-small.jpg", photos + "/a.jpg" }));
        QCOMPARE(similarPictures(*currentIndex(), 120, { copies }).first().pictures.size(), 3);
        QCOMPARE(similarPictures(*currentIndex(), 0).first().pictures.size(), 2);
    }

    // Two open indexes answer each from its own rows.
    void eachIndexHasItsOwnFeatures()
    {
        const IndexDatabase& first = m_index->database();
        generate(first.connection(), 30, 41);
        QVERIFY(indexUsable(first));
        // Each index keeps its own feature data: the first shows its 30 images, the second its 12
        // under its own data path.
        QCOMPARE(moodSearch(first, 0, 0, 50).size(), 30);
        {
            TestIndex second(m_index->settings().engine);
            QVERIFY(second.valid());
            generate(second.database().connection(), 12, 42);
            QVERIFY(indexUsable(second.database()));
            const SearchResult seconds = moodSearch(second.database(), 0, 0, 50);
            QCOMPARE(seconds.size(), 12);
            QVERIFY(seconds.first().startsWith(second.dataPath() + "/"));
            // Deleting from the first index changes only its answers. The second still gives what
            // it gave before.
            QVERIFY(execSql("delete from images where id > 20", first.connection()));
            QCOMPARE(moodSearch(first, 0, 0, 50).size(), 20);
            QVERIFY(moodSearch(first, 0, 0, 50).first().startsWith(m_index->dataPath() + "/"));
            QCOMPARE(moodSearch(second.database(), 0, 0, 50), seconds);
        }
        // currentIndex() is pointed back at the first index once the second is gone, so later
        // calls that read it do not reach the destroyed one.
        currentIndex() = &first;
        QCOMPARE(moodSearch(first, 0, 0, 50).size(), 20);
    }

private:
    // Created fresh in init for each test and reset in cleanup. folder(), the file tests and the
    // duplicate test take their paths from it.
    std::unique_ptr<TestIndex> m_index;
};

QTEST_GUILESS_MAIN(TestFeatureIndex)
#include "tst_featureindex.moc"
