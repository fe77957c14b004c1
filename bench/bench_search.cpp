/*
 * Times similarity, colour and mood searches of a picture index. The SQL searches run on SQLite
 * and, when a MariaDB server can be started, on MariaDB; the in-memory searches and the in-memory
 * feature index run on larger SQLite indexes. openGenerated and openLargeGenerated create each
 * index on first request and keep it in a static map for the whole run, keyed by engine and size
 * or by size alone. Later benchmarks with the same arguments therefore reuse the open database,
 * and the time spent generating rows falls outside every timed loop. A failed open is remembered
 * too: the entry keeps its directory with no database, and every later request gets null and is
 * skipped.
 */
#include "features/colorbins.h"
#include "search/featureindex.h"
#include "search/imagesearch.h"
#include "store/indexdatabase.h"
#include "support/mariadbserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace veldra;

namespace {

// Indexes of generated rows, kept for the whole run: engine and size -> data.
struct GeneratedIndex
{
    // Declared before the database, so it is destroyed after it: the database is closed before its
    // data directory is removed.
    std::unique_ptr<QTemporaryDir> dir;
    QString database;
    QString sample;
    std::unique_ptr<IndexDatabase> opened;
};

QString engineName(int engine)
{
    // Engine 0 is SQLite; any other value selects the MySQL driver, which serves MariaDB.
    return engine == 0 ? QStringLiteral("QSQLITE") : QStringLiteral("QMYSQL");
}

// Opens (generating on first use) an index of `images` rows. Null when the
// engine cannot run here.
const IndexDatabase* openGenerated(int engine, int images, QString* sample)
{
    // One entry per (engine, images) pair; operator[] default-constructs an empty entry on first
    // request.
    static std::map<std::pair<int, int>, GeneratedIndex> indexes;
    GeneratedIndex& index = indexes[{ engine, images }];
    // An entry is new when it has no directory yet. After a failed open the directory stays set,
    // so the early return below hands out the null pointer again without retrying.
    const bool fresh = !index.dir;
    if (fresh) {
        index.dir = std::make_unique<QTemporaryDir>();
        // For example, engine 1 with 10000 images gives the database name bench_1_10000.
        index.database = QStringLiteral("bench_%1_%2").arg(engine).arg(images);
    }
    if (!fresh) {
        *sample = index.sample;
        return index.opened.get();
    }
    LibrarySettings settings;
    settings.dataPath = index.dir->path();
    settings.engine = engineName(engine);
    settings.databaseName = index.database;
    if (engine == 1) {
        test::MariaDbServer* server = test::MariaDbServer::instance();
        // No server instance means MariaDB cannot run here, and the caller skips.
        if (!server)
            return nullptr;
        settings.server.socket = server->socket();
    }
    index.opened = std::make_unique<IndexDatabase>(settings);
    if (!index.opened->open()) {
        index.opened.reset();
        return nullptr;
    }
    QSqlDatabase db = index.opened->connection();
    {
        // Rows written directly: 100 pictures a folder, about 30 coloured bins
        // each, with the spread of real photographs' sizes and moods.
        QRandomGenerator random(images);
        const QVector<int>& bins = colorBinKeys();
        // All inserts go in one transaction, committed at the end.
        Transaction transaction(db);
        QSqlQuery query(db);
        // (images + 99) / 100 rounds up: 1000 images give 10 folders, 1001 would give 11.
        for (int folder = 1; folder <= (images + 99) / 100; ++folder)
            query.exec(QStringLiteral("insert into folder ( id, path ) values ( %1, '/bench/%1' )")
                           .arg(folder));
        // Image rows are inserted 500 at a time, as one multi-row statement per chunk.
        constexpr int chunk = 500;
        for (int start = 0; start < images; start += chunk) {
            QStringList imageRows;
            QStringList colorStatements;
            for (int id = start + 1; id <= std::min(images, start + chunk); ++id) {
                // In column order: id, folder (id − 1) / 100 + 1, name p<id>.jpg, thumbnail as id
                // in 32 hex digits, byte count from 500000 up to but excluding 8000000, 4000 ×
                // 3000, rgn below 100, rcn 0, temperature from −100 to under 100, and sequence (id
                // − 1) % 100. For example, id 101 lands in folder 2 with sequence 0 and thumbnail
                // …0065.jpg.
                imageRows << QStringLiteral(
                    "( %1, %2, 'p%1.jpg', '%3.jpg', %4, 4000, 3000, %5, 0, %6, %7 )")
                                 .arg(id)
                                 .arg((id - 1) / 100 + 1)
                                 .arg(id, 32, 16, QLatin1Char('0'))
                                 .arg(random.bounded(500000, 8000000))
                                 .arg(random.bounded(100.0))
                                 .arg(random.bounded(200.0) - 100)
                                 .arg((id - 1) % 100);
                QStringList columns { QStringLiteral("id") };
                QStringList values { QString::number(id) };
                // Starting at a random bin and stepping by 7 modulo 216 picks 30 distinct bins,
                // because 7 shares no factor with 216. Each picked bin gets a value from 1 to 100.
                const int base = int(random.bounded(216));
                for (int i = 0; i < 30; ++i) {
                    columns << colorColumnName(bins.at((base + i * 7) % 216));
                    values << QString::number(random.bounded(1, 101));
                }
                colorStatements << QStringLiteral("insert into colors ( %1 ) values ( %2 )")
                                       .arg(columns.join(QStringLiteral(", ")),
                                           values.join(QStringLiteral(", ")));
            }
            query.exec(
                QStringLiteral(
                    "insert into images ( id, fid, img, timg, bytes, width, height, rgn, rcn, "
                    "temperature, sequence ) values ")
                + imageRows.join(QStringLiteral(", ")));
            // Colour rows go one statement each, because each row names a different set of
            // columns.
            for (const QString& statement : colorStatements)
                query.exec(statement);
        }
        transaction.commit();
        // No file is written at this path; it is only the name handed to the similarity search.
        index.sample = QCoreApplication::applicationDirPath() + QStringLiteral("/bench/1/p1.jpg");
    }
    *sample = index.sample;
    return index.opened.get();
}

void searchArguments(benchmark::internal::Benchmark* benchmark)
{
    // Six combinations: each engine at 1000, 10000 and 100000 images. The first argument is shown
    // as "mariadb", 0 or 1.
    for (int engine : { 0, 1 })
        for (int images : { 1000, 10000, 100000 })
            benchmark->Args({ engine, images });
    benchmark->ArgNames({ "mariadb", "images" })->Unit(benchmark::kMillisecond);
}

void BM_SimilaritySearch(benchmark::State& state)
{
    QString sample;
    // The first benchmark to ask for an engine and size pays for generating its rows, outside the
    // timed loop.
    const IndexDatabase* index = openGenerated(int(state.range(0)), int(state.range(1)), &sample);
    if (!index) {
        state.SkipWithError("engine not available");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(similaritySearchBySql(*index, sample));
}
BENCHMARK(BM_SimilaritySearch)->Apply(searchArguments);

void BM_ColorSearch(benchmark::State& state)
{
    QString sample;
    const IndexDatabase* index = openGenerated(int(state.range(0)), int(state.range(1)), &sample);
    if (!index) {
        state.SkipWithError("engine not available");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(colorSearchBySql(
            *index, { QColor(255, 0, 0), QColor(0, 90, 200), QColor(0, 90, 200) }));
}
BENCHMARK(BM_ColorSearch)->Apply(searchArguments);

void BM_MoodSearch(benchmark::State& state)
{
    QString sample;
    const IndexDatabase* index = openGenerated(int(state.range(0)), int(state.range(1)), &sample);
    if (!index) {
        state.SkipWithError("engine not available");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(moodSearchBySql(*index, 40, 30, 50));
}
BENCHMARK(BM_MoodSearch)->Apply(searchArguments);

// An SQLite index of `images` generated by one statement per table, for the
// sizes the row-by-row generator above would take too long to write. Null
// when it cannot be opened; sample is set to an indexed picture.
const IndexDatabase* openLargeGenerated(int images, QString* sample = nullptr)
{
    // No database name or sample is stored here: the name comes from the size, and the sample path
    // is the same fixed path for every size.
    struct LargeIndex
    {
        std::unique_ptr<QTemporaryDir> dir;
        std::unique_ptr<IndexDatabase> opened;
    };
    static std::map<int, LargeIndex> indexes;
    LargeIndex& index = indexes[images];
    // The sample is filled on every call, before the early return, so cached and fresh indexes
    // report the same path.
    if (sample)
        *sample = QCoreApplication::applicationDirPath() + QStringLiteral("/bench/p1.jpg");
    // As in openGenerated, an entry whose open failed keeps its directory, and its null database
    // is returned from here on.
    if (index.dir)
        return index.opened.get();
    index.dir = std::make_unique<QTemporaryDir>();
    LibrarySettings settings;
    settings.dataPath = index.dir->path();
    settings.engine = QStringLiteral("QSQLITE");
    settings.databaseName = QStringLiteral("large_%1").arg(images);
    index.opened = std::make_unique<IndexDatabase>(settings);
    if (!index.opened->open()) {
        index.opened.reset();
        return nullptr;
    }
    {
        QSqlDatabase db = index.opened->connection();
        QSqlQuery query(db);
        QStringList names;
        QStringList values;
        // Every bin gets a column. The expression is evaluated per row, so about one row in seven
        // has a value from 1 to 100 in a bin, and the rest have 0.
        for (int key : colorBinKeys()) {
            names << colorColumnName(key);
            values << QStringLiteral("case when abs( random() ) % 7 = 0 then 1 + abs( random() ) "
                                     "% 100 else 0 end");
        }
        // A recursive series of 1 to images, placed in front of both inserts so each table is
        // filled by a single statement.
        const QString series = QStringLiteral("with recursive n( i ) as ( select 1 union all "
                                              "select i + 1 from n where i < %1 ) ")
                                   .arg(images);
        Transaction transaction(db);
        query.exec(QStringLiteral("insert into folder ( id, path ) values ( 1, '/bench' )"));
        // Every picture goes in folder 1. The byte count is 500000 plus a remainder below 7500000,
        // rgn is 0 to 99.99, temperature is −100 to 99.99, and sequence is i − 1.
        query.exec(series
            + QStringLiteral("insert into images ( id, fid, img, timg, bytes, width, height, rgn, "
                             "rcn, temperature, sequence ) select i, 1, 'p' || i || '.jpg', "
                             "printf( '%032x.jpg', i ), 500000 + abs( random() ) % 7500000, 4000, "
                             "3000, abs( random() ) % 10000 / 100.0, 0, abs( random() ) % 20000 / "
                             "100.0 - 100, i - 1 from n"));
        query.exec(series
            + QStringLiteral("insert into colors ( id, %1 ) select i, %2 from n")
                  .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        transaction.commit();
    }
    return index.opened.get();
}

void largeArguments(benchmark::internal::Benchmark* benchmark)
{
    // Four sizes up to a million pictures; the million-row index only exists on this path.
    for (int images : { 1000, 10000, 100000, 1000000 })
        benchmark->Args({ images });
    benchmark->ArgNames({ "images" })->Unit(benchmark::kMillisecond);
}

// The ranking alone, from the in-memory index, with the fastest kernel and
// with each of the others.
void BM_FeatureIndexSimilarity(benchmark::State& state)
{
    const IndexDatabase* database = openLargeGenerated(int(state.range(0)));
    if (!database) {
        state.SkipWithError("index not available");
        return;
    }
    QSqlDatabase db = database->connection();
    FeatureIndex index;
    if (!index.build(db)) {
        state.SkipWithError("index not usable");
        return;
    }
    // The second argument is the integer value of a DistanceKernel, taken from the product list
    // below.
    const auto kernel = DistanceKernel(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(index.similar(1, kernel));
    // Memory of the built index divided by its entry count.
    state.counters["bytes_per_image"] = double(index.memoryBytes()) / double(index.size());
}
BENCHMARK(BM_FeatureIndexSimilarity)
    ->ArgsProduct({ { 1000, 10000, 100000, 1000000 },
        { int(DistanceKernel::Automatic), int(DistanceKernel::Sse2),
            int(DistanceKernel::Scalar) } })
    ->ArgNames({ "images", "kernel" })
    ->Unit(benchmark::kMillisecond);

// Whole searches as the application runs them: the change log is checked,
// the ranking made and every thumbnail path built.
void BM_InMemorySimilaritySearch(benchmark::State& state)
{
    QString sample;
    const IndexDatabase* index = openLargeGenerated(int(state.range(0)), &sample);
    if (!index) {
        state.SkipWithError("index not available");
        return;
    }
    // One search runs before timing starts, so the loop measures repeated searches and not the
    // first one.
    similaritySearch(*index, sample);
    for (auto _ : state)
        benchmark::DoNotOptimize(similaritySearch(*index, sample));
}
BENCHMARK(BM_InMemorySimilaritySearch)->Apply(largeArguments);

// The same search as a view shows it: ranked in full, paths built only for
// the first screenful of results.
void BM_InMemorySimilaritySearchShown(benchmark::State& state)
{
    QString sample;
    const IndexDatabase* index = openLargeGenerated(int(state.range(0)), &sample);
    if (!index) {
        state.SkipWithError("index not available");
        return;
    }
    // Built once outside the loop, so each shown result costs only the concatenation.
    const QString prefix = index->dataPath() + QLatin1Char('/');
    for (auto _ : state) {
        SearchResult shown;
        // 200 is passed as the number of results to show. The callback receives each name as a
        // byte pointer and length, decodes it as UTF-8 and appends it to the data path.
        similaritySearch(*index, sample, 200, [&](const char* name, std::size_t size) {
            shown << prefix + QString::fromUtf8(name, qsizetype(size));
        });
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_InMemorySimilaritySearchShown)->Apply(largeArguments);

void BM_InMemoryColorSearch(benchmark::State& state)
{
    const IndexDatabase* index = openLargeGenerated(int(state.range(0)));
    if (!index) {
        state.SkipWithError("index not available");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            colorSearch(*index, { QColor(255, 0, 0), QColor(0, 90, 200), QColor(0, 90, 200) }));
}
BENCHMARK(BM_InMemoryColorSearch)->Apply(largeArguments);

void BM_InMemoryMoodSearch(benchmark::State& state)
{
    const IndexDatabase* index = openLargeGenerated(int(state.range(0)));
    if (!index) {
        state.SkipWithError("index not available");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(moodSearch(*index, 40, 30, 50));
}
BENCHMARK(BM_InMemoryMoodSearch)->Apply(largeArguments);

// Grouping every picture with those within a small distance of it.
void BM_NearDuplicateGroups(benchmark::State& state)
{
    const IndexDatabase* database = openLargeGenerated(int(state.range(0)));
    if (!database) {
        state.SkipWithError("index not available");
        return;
    }
    QSqlDatabase db = database->connection();
    FeatureIndex index;
    // The feature index is built from the database before timing starts.
    index.build(db);
    for (auto _ : state)
        benchmark::DoNotOptimize(index.nearGroups(
            40, [](int) { return true; }, DistanceKernel::Automatic));
}
// Only 10000 and 100000 pictures are grouped, not the full range of sizes.
BENCHMARK(BM_NearDuplicateGroups)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
