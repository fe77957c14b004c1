// The default face detector against the classic one and, where OpenCV is
// installed, OpenCV's Haar cascade at its default settings, on the same
// composed group photos in the same run.
#include "faceeval/facescenes.h"

#include "recognition/face/facedetector.h"
#include "recognition/face/facelocalizer.h"

#include <benchmark/benchmark.h>

#ifdef LUMERAX_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#endif

using namespace veldra;

namespace {

QImage groupPhoto(const benchmark::State& state)
{
    // The same seed for every detector: the same picture.
    return faceeval::groupPhoto(
        faceeval::defaultDataFolder(), QSize(int(state.range(0)), int(state.range(1))), 7)
        .image;
}

void BM_FacesDefault(benchmark::State& state)
{
    const QImage image = groupPhoto(state);
    if (image.isNull()) {
        state.SkipWithError("the photographs of python3-skimage are missing");
        return;
    }
    const FaceDetector detector;
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.locate(image));
}

void BM_FacesClassic(benchmark::State& state)
{
    const QImage image = groupPhoto(state);
    if (image.isNull()) {
        state.SkipWithError("the photographs of python3-skimage are missing");
        return;
    }
    const FaceLocalizer localizer(25, 0.2);
    for (auto _ : state)
        benchmark::DoNotOptimize(localizer.locate(image));
}

// Both the detector and OpenCV use worker threads: the CPU column counts the
// whole process, so the comparison holds on a busy machine.
BENCHMARK(BM_FacesDefault)
    ->Args({ 640, 480 })
    ->Args({ 4000, 3000 })
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacesClassic)
    ->Args({ 640, 480 })
    ->Args({ 4000, 3000 })
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

#ifdef LUMERAX_HAVE_OPENCV
// Includes the grey conversion, as the detector's time includes its own.
void BM_FacesOpenCvHaar(benchmark::State& state)
{
    const QImage image = groupPhoto(state).convertToFormat(QImage::Format_RGB32);
    cv::CascadeClassifier haar;
    if (image.isNull()
        || !haar.load(LUMERAX_OPENCV_CASCADES "/haarcascade_frontalface_default.xml")) {
        state.SkipWithError("opencv-data or the photographs are missing");
        return;
    }
    const cv::Mat bgra(image.height(), image.width(), CV_8UC4,
        const_cast<uchar*>(image.constBits()), size_t(image.bytesPerLine()));
    for (auto _ : state) {
        cv::Mat grey;
        cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
        std::vector<cv::Rect> faces;
        haar.detectMultiScale(grey, faces);
        benchmark::DoNotOptimize(faces);
    }
}
BENCHMARK(BM_FacesOpenCvHaar)
    ->Args({ 640, 480 })
    ->Args({ 4000, 3000 })
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace
