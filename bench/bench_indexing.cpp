// Indexing against its lower bound, decoding: the features of one 12-megapixel
// photograph against Qt's decode of it, and indexing a library against
// decoding the same files on the same cores. Real photographs: those in the
// sources' samples and scikit-image's sample data (Debian's python3-skimage,
// public domain NASA pictures), or the JPEGs of the directory named by
// LUMERAX_BENCH_PHOTOS. None of them has 12 megapixels, so the 12-megapixel
// pictures are those photographs scaled up smoothly and saved as JPEG
// (quality 90), as a camera would.
#include "features/featurevector.h"
#include "indexing/imageloader.h"
#include "shell/lumerax.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sys/resource.h>
#include <time.h>

using namespace veldra;

namespace {

// Processor time, which a machine busy with other work inflates far less
// than the time on the clock.
double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double processSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QStringList realPhotos()
{
    QStringList files;
    const QString chosen = qEnvironmentVariable("LUMERAX_BENCH_PHOTOS");
    const QStringList dirs = chosen.isEmpty()
        ? QStringList { QStringLiteral(LUMERAX_SOURCE_DIR "/samples/Images"),
              QStringLiteral("/usr/lib/python3/dist-packages/skimage/data") }
        : QStringList { chosen };
    for (const QString& dir : dirs) {
        QDirIterator it(
            dir, { "*.jpg", "*.jpeg", "*.JPG" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Photographs only: scikit-image also ships a truncated JPEG.
            if (!loadImage(file).isNull())
                files << file;
        }
    }
    files.sort();
    return files;
}

// Photograph i of the real ones as a 12-megapixel JPEG.
QByteArray photo12MP(int i)
{
    static QList<QByteArray> cache;
    static const QStringList photos = realPhotos();
    if (photos.isEmpty())
        return QByteArray();
    if (cache.isEmpty())
        cache.resize(photos.size());
    const int index = i % int(photos.size());
    if (cache[index].isEmpty()) {
        const QImage source(photos[index]);
        const QSize size
            = source.width() >= source.height() ? QSize(4000, 3000) : QSize(3000, 4000);
        const QImage large = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(source.isGrayscale() ? QImage::Format_Grayscale8
                                                                       : QImage::Format_RGB32);
        QBuffer buffer(&cache[index]);
        buffer.open(QIODevice::WriteOnly);
        large.save(&buffer, "JPEG", 90);
    }
    return cache[index];
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

double megapixels(const QString& path)
{
    const QSize size = QImageReader(path).size();
    return size.width() * double(size.height()) / 1e6;
}

// Features of a 12-megapixel photograph, next to Qt's decode of the same
// file in the same run: the counter "features/decode" is the ratio of the
// processor times, "wall features/decode" that of the times on the clock.
void BM_FeaturesVsDecode12MP(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("photo.jpg"), photo12MP(int(state.range(0))));
    double decodeSeconds = 0, featureSeconds = 0, loadSeconds = 0;
    double decodeWall = 0, featureWall = 0;
    // The fastest of the iterations too: what other work on the machine left
    // least disturbed.
    double decodeBest = 1e9, featureBest = 1e9;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        double start = threadSeconds();
        const QImage decoded(path);
        const double decode = threadSeconds() - start;
        decodeSeconds += decode;
        decodeBest = std::min(decodeBest, decode);
        decodeWall += timer.nsecsElapsed() / 1e9;
        start = threadSeconds();
        const QImage loaded = loadImage(path);
        loadSeconds += threadSeconds() - start;
        timer.restart();
        start = threadSeconds();
        benchmark::DoNotOptimize(FeatureVector(path, loaded));
        const double features = threadSeconds() - start;
        featureSeconds += features;
        featureBest = std::min(featureBest, features);
        featureWall += timer.nsecsElapsed() / 1e9;
    }
    const double n = double(state.iterations());
    state.counters["decode_ms"] = decodeSeconds / n * 1e3;
    state.counters["load_ms"] = loadSeconds / n * 1e3;
    state.counters["features_ms"] = featureSeconds / n * 1e3;
    state.counters["features/decode"] = featureSeconds / decodeSeconds;
    state.counters["load/decode"] = loadSeconds / decodeSeconds;
    state.counters["wall features/decode"] = featureWall / decodeWall;
    state.counters["best features/decode"] = featureBest / decodeBest;
}
BENCHMARK(BM_FeaturesVsDecode12MP)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->UseRealTime();

// A library of N pictures, the real photographs as they are and scaled up to
// 12 megapixels, indexed (decode, features, thumbnail, rows) and decoded by
// Qt on as many threads as the processor has cores, one after the other in
// the same run: the counter "index/decode" is the ratio of the times on the
// clock, "cpu index/decode" that of the processor times.
void BM_IndexVsDecode(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QStringList photos = realPhotos();
    QStringList files;
    double totalMegapixels = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        if (i % 2 == 0 || photos.isEmpty()) {
            writeFile(name, photo12MP(i / 2));
        } else {
            QFile::copy(photos[(i / 2) % photos.size()], name);
        }
        files << name;
        totalMegapixels += megapixels(name);
    }

    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    double decodeSeconds = 0, indexSeconds = 0, decodeCpu = 0, indexCpu = 0;
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        double cpu = processSeconds();
        QtConcurrent::blockingMap(
            &pool, files, [](const QString& file) { benchmark::DoNotOptimize(QImage(file)); });
        decodeSeconds += timer.nsecsElapsed() / 1e9;
        decodeCpu += processSeconds() - cpu;

        qputenv("LUMERAX_DATA_DIR",
            QFile::encodeName(dir.filePath(QStringLiteral("data%1").arg(round++))));
        Lumerax lumerax;
        lumerax.setSetting(ThumbnailSizeSetting, 250);
        lumerax.openDatabase();
        QEventLoop loop;
        QObject::connect(&lumerax, &Lumerax::indexFinished, &loop, &QEventLoop::quit);
        timer.restart();
        cpu = processSeconds();
        lumerax.analyze(files);
        loop.exec();
        indexSeconds += timer.nsecsElapsed() / 1e9;
        indexCpu += processSeconds() - cpu;
    }
    const double n = double(state.iterations());
    state.counters["decode_s"] = decodeSeconds / n;
    state.counters["index_s"] = indexSeconds / n;
    state.counters["index/decode"] = indexSeconds / decodeSeconds;
    state.counters["cpu index/decode"] = indexCpu / decodeCpu;
    state.counters["pictures/s"] = count * n / indexSeconds;
    state.counters["MP/s"] = totalMegapixels * n / indexSeconds;
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}
BENCHMARK(BM_IndexVsDecode)->Arg(48)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
