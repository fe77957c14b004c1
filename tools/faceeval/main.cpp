// Scores the face detectors on composed photographs with known boxes:
// precision, recall and F1 at IoU 0.3 for the default detector, the classic
// one and OpenCV's Haar cascade at its default settings.
#include "facescenes.h"

#include "recognition/face/facedetector.h"
#include "recognition/face/facelocalizer.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>

#include <cstdio>
#include <functional>

using namespace faceeval;

namespace {

struct Score
{
    int truePositives = 0;
    int falsePositives = 0;
    int faces = 0;
    // Counted only for scenes of kind "group", not for tilted, dim or three-quarter ones.
    int missedLargeInGroups = 0; // faces of 40 px or more in frontal group photos
    double milliseconds = 0;

    // With nothing found, precision counts as perfect rather than dividing by zero.
    double precision() const
    {
        const int found = truePositives + falsePositives;
        return found ? double(truePositives) / found : 1.0;
    }
    // Pictures without faces give a recall of 1, so no-face scenes do not lower it.
    double recall() const { return faces ? double(truePositives) / faces : 1.0; }
    // This is the harmonic mean: p 0.8 and r 0.5 give 0.615.
    double f1() const
    {
        const double p = precision(), r = recall();
        return p + r > 0 ? 2 * p * r / (p + r) : 0;
    }
};

// Disjoint boxes intersect in an empty rectangle, so common is 0. For two 100 px squares offset by
// 50 px, common is 5000 and all is 15000, giving 0.333, just above the 0.3 threshold.
double iou(const QRect& a, const QRect& b)
{
    const QRect i = a.intersected(b);
    const double common = double(i.width()) * i.height();
    const double all = double(a.width()) * a.height() + double(b.width()) * b.height() - common;
    return all > 0 ? common / all : 0;
}

// Greedy matching, best overlap first; each box matches at most once.
void score(const Scene& scene, const QVector<QRect>& found, Score& s)
{
    // Each flag marks a truth box or a detection that is already matched.
    QVector<bool> faceUsed(scene.faces.size()), foundUsed(found.size());
    struct Pair
    {
        double overlap;
        qsizetype face, hit;
    };
    QVector<Pair> pairs;
    for (qsizetype f = 0; f < scene.faces.size(); ++f)
        for (qsizetype h = 0; h < found.size(); ++h)
            if (const double o = iou(scene.faces[f], found[h]); o >= 0.3)
                pairs.append({ o, f, h });
    // Sorting best first means a detection touching two faces goes to the one it overlaps most.
    std::sort(pairs.begin(), pairs.end(),
        [](const Pair& a, const Pair& b) { return a.overlap > b.overlap; });
    for (const Pair& p : pairs) {
        if (faceUsed[p.face] || foundUsed[p.hit])
            continue;
        faceUsed[p.face] = foundUsed[p.hit] = true;
        ++s.truePositives;
    }
    s.faces += int(scene.faces.size());
    // Detections left unmatched count as false; unmatched truth boxes lower recall through faces.
    s.falsePositives += int(found.size() - foundUsed.count(true));
    if (scene.kind == QLatin1String("group")) {
        for (qsizetype f = 0; f < scene.faces.size(); ++f)
            if (!faceUsed[f] && scene.faces[f].height() >= 40)
                ++s.missedLargeInGroups;
    }
}

QVector<QRect> openCvFaces(cv::CascadeClassifier& haar, const QImage& image)
{
    // On a little-endian machine RGB32 bytes lie in memory as B, G, R, A, hence BGRA2GRAY. The Mat
    // wraps rgb's buffer with its row stride, so rgb must outlive bgra, which it does here.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const cv::Mat bgra(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.constBits()),
        size_t(rgb.bytesPerLine()));
    cv::Mat grey;
    cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
    std::vector<cv::Rect> faces;
    // The cascade runs at its default scale factor, neighbour count and sizes.
    haar.detectMultiScale(grey, faces);
    QVector<QRect> result;
    for (const cv::Rect& r : faces)
        result.append(QRect(r.x, r.y, r.width, r.height));
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Face detector evaluation"));
    parser.addHelpOption();
    const QCommandLineOption tuneOption(QStringLiteral("tune"),
        QStringLiteral("Score the tuning set instead of the evaluation set."));
    const QCommandLineOption dataOption(QStringLiteral("data"),
        QStringLiteral("Folder of the source photographs."), QStringLiteral("folder"),
        defaultDataFolder());
    const QCommandLineOption haarOption(QStringLiteral("haar"),
        QStringLiteral("OpenCV's Haar cascade."), QStringLiteral("file"),
        QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml"));
    const QCommandLineOption countOption(QStringLiteral("count"),
        QStringLiteral("Number of pictures."), QStringLiteral("n"), QStringLiteral("70"));
    const QCommandLineOption writeOption(QStringLiteral("write"),
        QStringLiteral("Write every picture with its boxes (green: truth, red: default, "
                       "blue: OpenCV) to this folder."),
        QStringLiteral("folder"));
    const QCommandLineOption boxesOption(QStringLiteral("boxes"),
        QStringLiteral("Write every picture's boxes, one line per picture and detector, to this "
                       "file (for comparing two builds)."),
        QStringLiteral("file"));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
        QStringLiteral("Run only this detector (default, classic or haar)."),
        QStringLiteral("name"));
    parser.addOptions(
        { tuneOption, dataOption, haarOption, countOption, writeOption, boxesOption, onlyOption });
    parser.process(app);

    cv::CascadeClassifier haar;
    if (!haar.load(parser.value(haarOption).toStdString())) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(parser.value(haarOption)));
        return 1;
    }
    // The run stops when the default detector reports an error, before any picture is scored.
    if (!veldra::FaceDetector::error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(veldra::FaceDetector::error()));
        return 1;
    }
    // Seeds: the evaluation set is never used for tuning.
    const quint32 seed = parser.isSet(tuneOption) ? 20261 : 90417;
    // A --count that is not a number reads as 0, which gives an empty set and the error below.
    const QVector<Scene> scenes
        = composeScenes(parser.value(dataOption), seed, parser.value(countOption).toInt());
    // The first scene is always a "photo" scene, so a null image means the astronaut photograph
    // was not read.
    if (scenes.isEmpty() || scenes.first().image.isNull()) {
        std::fprintf(
            stderr, "cannot read the photographs in %s\n", qPrintable(parser.value(dataOption)));
        return 1;
    }

    struct Detector
    {
        const char* name;
        std::function<QVector<QRect>(const QImage&)> run;
        Score total;
        QMap<QString, Score> byKind;
    };
    // The default and classic detectors are constructed inside their lambdas, so their timing
    // includes construction. The Haar lambda holds haar by reference, which lives until main
    // returns.
    QVector<Detector> detectors = {
        { "default", [](const QImage& i) { return veldra::FaceDetector().locate(i); }, {}, {} },
        { "classic", [](const QImage& i) { return veldra::FaceLocalizer(25, 0.2).locate(i); }, {},
            {} },
        { "OpenCV Haar", [&](const QImage& i) { return openCvFaces(haar, i); }, {}, {} },
    };
    if (parser.isSet(onlyOption)) {
        const QString only = parser.value(onlyOption);
        // Names match by case-insensitive prefix ("d" keeps default, "class" keeps classic), and
        // "haar" also keeps the detector whose name starts with 'O'.
        detectors.removeIf([&](const Detector& d) {
            return !QString::fromLatin1(d.name).startsWith(only, Qt::CaseInsensitive)
                && !(only == QLatin1String("haar") && d.name[0] == 'O');
        });
        if (detectors.isEmpty()) {
            std::fprintf(stderr, "no detector named %s\n", qPrintable(only));
            return 1;
        }
    }
    // The file keeps an empty name when the option is unset and is never opened, so isOpen below
    // decides whether boxes are written.
    QFile boxes(parser.value(boxesOption));
    if (parser.isSet(boxesOption) && !boxes.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(boxes.fileName()));
        return 1;
    }
    const QString writeTo = parser.value(writeOption);
    if (!writeTo.isEmpty())
        QDir().mkpath(writeTo);
    int faces = 0;
    for (const Scene& scene : scenes) {
        faces += int(scene.faces.size());
        QImage drawn = scene.image;
        // The painter is begun only when pictures are written, and isActive gates every drawing
        // step.
        QPainter painter;
        if (!writeTo.isEmpty())
            painter.begin(&drawn);
        for (Detector& d : detectors) {
            QElapsedTimer timer;
            timer.start();
            const QVector<QRect> found = d.run(scene.image);
            const double ms = timer.nsecsElapsed() / 1e6;
            d.total.milliseconds += ms;
            score(scene, found, d.total);
            // byKind creates a kind's Score the first time it is used.
            score(scene, found, d.byKind[scene.kind]);
            if (boxes.isOpen()) {
                // Each line reads like "003-tilted default: 120,80,64,64 ...", with one group of
                // numbers per box.
                QString line
                    = scene.name + QLatin1Char(' ') + QLatin1String(d.name) + QLatin1Char(':');
                for (const QRect& r : found)
                    line += QStringLiteral(" %1,%2,%3,%4")
                                .arg(r.x())
                                .arg(r.y())
                                .arg(r.width())
                                .arg(r.height());
                boxes.write(line.toUtf8() + '\n');
            }
            // The classic detector is not drawn; the first letter of the name chooses red for
            // default and blue for Haar.
            if (painter.isActive() && d.name[0] != 'c') {
                painter.setPen(QPen(d.name[0] == 'd' ? Qt::red : Qt::blue, 2));
                for (const QRect& r : found)
                    painter.drawRect(r);
            }
        }
        // The truth boxes are drawn last, so they lie on top of the detections.
        if (painter.isActive()) {
            painter.setPen(QPen(Qt::green, 1));
            for (const QRect& r : scene.faces)
                painter.drawRect(r);
            painter.end();
            drawn.save(writeTo + QLatin1Char('/') + scene.name + QStringLiteral(".jpg"));
        }
    }

    std::printf("%s set: %lld pictures, %d faces, IoU 0.3\n\n",
        parser.isSet(tuneOption) ? "tuning" : "evaluation", qlonglong(scenes.size()), faces);
    std::printf("| detector | precision | recall | F1 | missed >= 40 px in group photos | ms per "
                "picture |\n|---|---|---|---|---|---|\n");
    for (const Detector& d : detectors)
        std::printf("| %s | %.3f | %.3f | %.3f | %d | %.1f |\n", d.name, d.total.precision(),
            d.total.recall(), d.total.f1(), d.total.missedLargeInGroups,
            d.total.milliseconds / scenes.size());
    std::printf("\nF1 by kind of picture (no-face: false detections)\n\n| kind |");
    for (const Detector& d : detectors)
        std::printf(" %s |", d.name);
    std::printf("\n|---|");
    for (qsizetype i = 0; i < detectors.size(); ++i)
        std::printf("---|");
    std::printf("\n");
    // The rows come from the first detector's map. Every detector scored the same scenes, so the
    // keys match, and QMap lists them alphabetically.
    for (auto it = detectors.first().byKind.cbegin(); it != detectors.first().byKind.cend(); ++it) {
        std::printf("| %s |", qPrintable(it.key()));
        for (const Detector& d : detectors) {
            const Score& s = d.byKind[it.key()];
            // A no-face scene has no faces, so its F1 is 0 as soon as anything is found; the count
            // of false detections says more there.
            if (it.key() == QLatin1String("no-face"))
                std::printf(" %d |", s.falsePositives);
            else
                std::printf(" %.3f |", s.f1());
        }
        std::printf("\n");
    }
    return 0;
}
