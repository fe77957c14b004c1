#include "benchimages.h"

#include "base/integralimage.h"
#include "recognition/face/facelocalizer.h"
#include "recognition/plate/platelocator.h"

#include "plateeval/scenegenerator.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <algorithm>
#include <functional>

#ifdef LUMERAX_HAVE_OPENCV
#include <opencv2/objdetect.hpp>
#endif

using namespace veldra;

namespace {

void BM_FaceLocate(benchmark::State& state)
{
    const QImage image = bench::photoLikeImage(int(state.range(0)), int(state.range(1)));
    const FaceLocalizer localizer(25, 0.2);
    for (auto _ : state)
        benchmark::DoNotOptimize(localizer.locate(image));
}
// The face page's usual photograph and a 12-megapixel camera picture.
BENCHMARK(BM_FaceLocate)->Args({ 640, 480 })->Args({ 4000, 3000 })->Unit(benchmark::kMillisecond);

void BM_IntegralImage12MP(benchmark::State& state)
{
    const QImage image = bench::photoLikeImage(4000, 3000);
    for (auto _ : state)
        benchmark::DoNotOptimize(IntegralImage(image, false));
}
BENCHMARK(BM_IntegralImage12MP)->Unit(benchmark::kMillisecond);

// The number-plate page reduces every photograph to at most 640 x 480.
void BM_PlateLocate640x480(benchmark::State& state)
{
    const QImage image = bench::photoLikeImage(640, 480);
    for (auto _ : state)
        benchmark::DoNotOptimize(PlateLocator::locate(image));
}
BENCHMARK(BM_PlateLocate640x480)->Unit(benchmark::kMillisecond);

// Default and classic detectors (and OpenCV's plate cascade when built with
// it) on the same composed 640 x 480 street scenes, one scene per iteration.
const QVector<QImage>& streetScenes()
{
    static const QVector<QImage> scenes = [] {
        QVector<QImage> images;
        for (quint32 seed = 0; seed < 16; ++seed)
            images << tools::composeStreetScene(0xbe0c0000 + seed).image;
        return images;
    }();
    return scenes;
}

void BM_PlatesStreetScene(benchmark::State& state, Detector detector)
{
    const QVector<QImage>& scenes = streetScenes();
    qsizetype next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlateLocator::locate(scenes[next++ % scenes.size()], detector));
}
BENCHMARK_CAPTURE(BM_PlatesStreetScene, default, Detector::Default)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlatesStreetScene, classic, Detector::Classic)->Unit(benchmark::kMillisecond);

// Resident memory above what the process held before, at its peak while
// `work` runs (Linux: the peak is reset through /proc/self/clear_refs).
double peakMebibytes(const std::function<void()>& work)
{
    const auto field = [](const char* name) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1.0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(int(qstrlen(name))).trimmed().split(' ').first().toDouble() / 1024;
        return -1.0;
    };
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return -1;
    reset.close();
    const double before = field("VmRSS:");
    work();
    return field("VmHWM:") - before;
}

// A 12-megapixel street photograph: the scene scaled up, as the command line
// gets it; CPU time and peak memory of the default detector.
void BM_PlatesDefault12MP(benchmark::State& state)
{
    const QImage image
        = tools::composeStreetScene(0xbe0c0000)
              .image.scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double peak = 0;
    for (auto _ : state)
        peak = std::max(peak, peakMebibytes([&] {
            benchmark::DoNotOptimize(PlateLocator::locate(image, Detector::Default));
        }));
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_PlatesDefault12MP)->Unit(benchmark::kMillisecond);

#ifdef LUMERAX_HAVE_OPENCV
void BM_PlatesStreetSceneOpenCV(benchmark::State& state)
{
    cv::CascadeClassifier cascade;
    if (!cascade.load(LUMERAX_OPENCV_CASCADES "/haarcascade_russian_plate_number.xml")) {
        state.SkipWithError("no haarcascade_russian_plate_number.xml");
        return;
    }
    const QVector<QImage>& scenes = streetScenes();
    qsizetype next = 0;
    std::vector<cv::Rect> found;
    for (auto _ : state) {
        // The grey conversion is part of the work, as it is for our detectors.
        const QImage grey
            = scenes[next++ % scenes.size()].convertToFormat(QImage::Format_Grayscale8);
        const cv::Mat mat(grey.height(), grey.width(), CV_8UC1,
            const_cast<uchar*>(grey.constBits()), size_t(grey.bytesPerLine()));
        cascade.detectMultiScale(mat, found);
        benchmark::DoNotOptimize(found.data());
    }
}
BENCHMARK(BM_PlatesStreetSceneOpenCV)->Unit(benchmark::kMillisecond);
#endif

} // namespace
