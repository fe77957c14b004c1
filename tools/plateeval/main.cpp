// Evaluation kit of the number-plate detectors: composes seeded street scenes
// with known plate boxes and scores the default and classic detectors (and
// OpenCV's plate cascades when built with OpenCV) by precision, recall and F1
// at IoU 0.5.

#include "scenegenerator.h"

#include "recognition/plate/platelocator.h"

#ifdef LUMERAX_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#endif

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QTextStream>

#include <functional>

using namespace veldra;
using namespace veldra::tools;

namespace {

// Seeds of the two sets: the tuning set is for trying ideas, the evaluation
// set only for the figures reported.
constexpr quint32 EvaluationSeed = 0x5eed0000;
// Each scene i is composed from its set's seed plus i, so rerunning with the same set and count
// reproduces the same scenes.
constexpr quint32 TuningSeed = 0x70e00000;

// Gives 0 when the rectangles don't overlap. For example, (0,0,10,10) and (5,0,10,10) share 5 x 10
// = 50 pixels of a union of 100 + 100 - 50 = 150, giving 0.33, below the 0.5 that match() needs.
double iou(const QRect& a, const QRect& b)
{
    const QRect overlap = a.intersected(b);
    if (overlap.isEmpty())
        return 0;
    const double shared = double(overlap.width()) * overlap.height();
    return shared / (double(a.width()) * a.height() + double(b.width()) * b.height() - shared);
}

// Holds one detector's running totals over all scenes; match() adds the counts, and main adds the
// time and the per-tag counts.
struct Score
{
    int truePositives = 0;
    int falsePositives = 0;
    int falseNegatives = 0;
    // Sums the time spent inside the detector call only, to be divided by images for the ms/image
    // column.
    double milliseconds = 0;
    int images = 0;
    // Sums matched and total truths over every scene carrying the tag, which gives recall per
    // scene kind.
    QMap<QString, QPair<int, int>> foundByTag; // tag -> (found, plates)

    // With no detections at all, precision counts as 1.0, so a detector that finds nothing is
    // judged by recall alone.
    double precision() const
    {
        const int found = truePositives + falsePositives;
        return found ? double(truePositives) / found : 1.0;
    }
    double recall() const
    {
        // With no plates at all, recall counts as 1.0.
        const int all = truePositives + falseNegatives;
        return all ? double(truePositives) / all : 1.0;
    }
    double f1() const
    {
        const double p = precision(), r = recall();
        // Takes the harmonic mean, returning 0 when both are 0 instead of dividing by zero; p =
        // 0.8 and r = 0.5 give 0.8 / 1.3 = 0.615.
        return p + r > 0 ? 2 * p * r / (p + r) : 0;
    }
};

// Greedy one-to-one matching, best overlaps first; returns the matched truths.
QVector<bool> match(const QVector<QRect>& truth, const QVector<QRect>& found, Score& score)
{
    struct Pair
    {
        double overlap;
        int t, f;
    };
    // Only pairs at IoU 0.5 or more are candidates, and the highest overlaps are taken first, so a
    // truth claimed by two boxes goes to the closer one; boxes at 0.8 and 0.6 on one plate give
    // one TP and one FP.
    QVector<Pair> pairs;
    for (int t = 0; t < truth.size(); ++t)
        for (int f = 0; f < found.size(); ++f) {
            const double o = iou(truth[t], found[f]);
            if (o >= 0.5)
                pairs.append({ o, t, f });
        }
    std::sort(pairs.begin(), pairs.end(),
        [](const Pair& a, const Pair& b) { return a.overlap > b.overlap; });
    QVector<bool> truthUsed(truth.size()), foundUsed(found.size());
    for (const Pair& p : pairs) {
        if (truthUsed[p.t] || foundUsed[p.f])
            continue;
        truthUsed[p.t] = foundUsed[p.f] = true;
        ++score.truePositives;
    }
    // Unpaired truths are misses and unpaired boxes false alarms; each pair added one TP, so TP +
    // FN equals truth.size() and TP + FP equals found.size().
    score.falseNegatives += int(std::count(truthUsed.begin(), truthUsed.end(), false));
    score.falsePositives += int(std::count(foundUsed.begin(), foundUsed.end(), false));
    // main uses the returned flags for per-tag recall and for the misses listing.
    return truthUsed;
}

using DetectorFunction = std::function<QVector<QRect>(const QImage&)>;

#ifdef LUMERAX_HAVE_OPENCV
// Returns an empty function when the file cannot be loaded, which main tests to skip that cascade;
// the shared pointer keeps the classifier alive inside the returned lambda.
DetectorFunction cascadeDetector(const QString& file)
{
    auto cascade = std::make_shared<cv::CascadeClassifier>();
    if (!cascade->load(file.toStdString()))
        return {};
    return [cascade](const QImage& image) {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        // The Mat wraps grey's pixels without copying, so grey must live until detection ends; the
        // step is bytesPerLine because QImage pads each row to a 32-bit boundary.
        const cv::Mat mat(grey.height(), grey.width(), CV_8UC1,
            const_cast<uchar*>(grey.constBits()), size_t(grey.bytesPerLine()));
        std::vector<cv::Rect> found;
        // OpenCV's default settings.
        cascade->detectMultiScale(mat, found);
        QVector<QRect> rects;
        for (const cv::Rect& r : found)
            rects << QRect(r.x, r.y, r.width, r.height);
        return rects;
    };
}
#endif

void drawBoxes(QImage& image, const QVector<QRect>& boxes, const QColor& colour)
{
    QPainter painter(&image);
    painter.setPen(QPen(colour, 1));
    // drawRect with a one-pixel pen covers width + 1 columns, so shrinking by one keeps the
    // outline on the box's own edge pixels.
    for (const QRect& box : boxes)
        painter.drawRect(box.adjusted(0, 0, -1, -1));
}

// Each rectangle becomes [x, y, width, height].
QJsonArray toJson(const QVector<QRect>& rects)
{
    QJsonArray array;
    for (const QRect& r : rects)
        array.append(QJsonArray { r.x(), r.y(), r.width(), r.height() });
    return array;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The scene generator's fonts and painters need this application to exist before the first
    // scene is composed.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Scores the number-plate detectors on composed street scenes (640 x 480)."));
    parser.addHelpOption();
    const QCommandLineOption set(QStringLiteral("set"),
        QStringLiteral("Scene set: \"evaluation\" (default) or \"tuning\"."), QStringLiteral("SET"),
        QStringLiteral("evaluation"));
    const QCommandLineOption count(QStringLiteral("count"),
        QStringLiteral("Number of scenes (default 200)."), QStringLiteral("N"),
        QStringLiteral("200"));
    const QCommandLineOption write(QStringLiteral("write"),
        QStringLiteral("Also write each scene, its boxes (JSON) and an overlay (truth green, "
                       "default red, classic blue) to DIR."),
        QStringLiteral("DIR"));
    const QCommandLineOption cascades(QStringLiteral("cascade-dir"),
        QStringLiteral(
            "Folder of OpenCV's Haar cascades (default /usr/share/opencv4/haarcascades)."),
        QStringLiteral("DIR"), QStringLiteral("/usr/share/opencv4/haarcascades"));
    const QCommandLineOption misses(QStringLiteral("misses"),
        QStringLiteral("List the scenes where the default detector errs."));
    parser.addOptions({ set, count, write, cascades, misses });
    parser.process(app);

    QTextStream out(stdout);
    // Any value other than the two set names exits with code 2, and a folder that cannot be made
    // exits with 1.
    const bool tuning = parser.value(set) == QLatin1String("tuning");
    if (!tuning && parser.value(set) != QLatin1String("evaluation")) {
        out << "unknown set " << parser.value(set) << Qt::endl;
        return 2;
    }
    const quint32 base = tuning ? TuningSeed : EvaluationSeed;
    // A non-numeric count gives 0 scenes, which prints the table with precision and recall of 1.0.
    const int scenes = parser.value(count).toInt();
    const QString folder = parser.value(write);
    if (!folder.isEmpty() && !QDir().mkpath(folder)) {
        out << "cannot create " << folder << Qt::endl;
        return 1;
    }

    // default must stay first and classic second, because the misses listing uses index 0 and the
    // overlays use indices 0 and 1.
    QVector<QPair<QString, DetectorFunction>> detectors = {
        { QStringLiteral("default"),
            [](const QImage& image) { return PlateLocator::locate(image, Detector::Default); } },
        { QStringLiteral("classic"),
            [](const QImage& image) { return PlateLocator::locate(image, Detector::Classic); } },
    };
#ifdef LUMERAX_HAVE_OPENCV
    for (const QString& name : { QStringLiteral("haarcascade_russian_plate_number.xml"),
             QStringLiteral("haarcascade_licence_plate_rus_16stages.xml") }) {
        const QString file = QDir(parser.value(cascades)).filePath(name);
        // The label is the file name up to its first dot, e.g. "OpenCV
        // haarcascade_russian_plate_number".
        if (DetectorFunction cascade = cascadeDetector(file))
            detectors.append({ QStringLiteral("OpenCV ") + name.section(QLatin1Char('.'), 0, 0),
                std::move(cascade) });
        else
            out << "cannot load " << file << Qt::endl;
    }
#endif

    // Holds one Score per detector, in the same order as detectors.
    QVector<Score> scores(detectors.size());
    int plates = 0;
    for (int i = 0; i < scenes; ++i) {
        const StreetScene scene = composeStreetScene(base + quint32(i));
        plates += scene.plates.size();
        QVector<QVector<QRect>> results;
        for (int d = 0; d < detectors.size(); ++d) {
            QElapsedTimer timer;
            timer.start();
            const QVector<QRect> found = detectors[d].second(scene.image);
            // nsecsElapsed / 1e6 converts nanoseconds to milliseconds.
            scores[d].milliseconds += timer.nsecsElapsed() / 1e6;
            ++scores[d].images;
            // Records the errors counted before this scene, so the misses listing can tell whether
            // this scene added any.
            const int errorsBefore = scores[d].falsePositives + scores[d].falseNegatives;
            const QVector<bool> matched = match(scene.plates, found, scores[d]);
            // Scene tags carry no duplicates, so each scene adds its plates once per tag, with the
            // same matched count for every tag of the scene.
            for (const QString& tag : scene.tags) {
                auto& [hit, all] = scores[d].foundByTag[tag];
                hit += int(std::count(matched.begin(), matched.end(), true));
                all += int(scene.plates.size());
            }
            // The false count is found boxes minus matched truths, which equals the unmatched
            // boxes because each match uses exactly one box.
            if (d == 0 && parser.isSet(misses)
                && scores[d].falsePositives + scores[d].falseNegatives > errorsBefore)
                out << "scene " << i << " (" << scene.tags.join(QLatin1Char(' '))
                    << "): " << int(std::count(matched.begin(), matched.end(), false))
                    << " missed, "
                    << found.size() - int(std::count(matched.begin(), matched.end(), true))
                    << " false" << Qt::endl;
            results << found;
        }
        if (!folder.isEmpty()) {
            // Files are named scene000, scene001 and so on; past 999 the number simply grows
            // wider.
            const QString name
                = QDir(folder).filePath(QStringLiteral("scene%1").arg(i, 3, 10, QLatin1Char('0')));
            scene.image.save(name + QStringLiteral(".png"));
            QImage overlay = scene.image.copy();
            drawBoxes(overlay, scene.plates, Qt::green);
            // By the order of detectors, results[0] holds the default boxes and results[1] the
            // classic ones.
            drawBoxes(overlay, results[0], Qt::red);
            drawBoxes(overlay, results[1], Qt::blue);
            overlay.save(name + QStringLiteral("_boxes.png"));
            QJsonObject object { { QStringLiteral("plates"), toJson(scene.plates) },
                { QStringLiteral("decoys"), toJson(scene.decoys) },
                { QStringLiteral("tags"), QJsonArray::fromStringList(scene.tags) } };
            QFile file(name + QStringLiteral(".json"));
            // A JSON file that cannot be opened is skipped without a message.
            if (file.open(QIODevice::WriteOnly))
                file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
        }
    }

    out << (tuning ? "tuning" : "evaluation") << " set: " << scenes << " scenes, " << plates
        << " plates, IoU 0.5" << Qt::endl;
    // A negative field width left-aligns the detector name in 46 columns; the rows below use the
    // same widths so the columns line up.
    out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 |")
               .arg(QStringLiteral("detector"), -46)
               .arg(QStringLiteral("TP"), 4)
               .arg(QStringLiteral("FP"), 4)
               .arg(QStringLiteral("FN"), 4)
               .arg(QStringLiteral("precision"))
               .arg(QStringLiteral("recall"))
               .arg(QStringLiteral("F1"))
               .arg(QStringLiteral("ms/image"))
        << Qt::endl;
    for (int d = 0; d < detectors.size(); ++d) {
        const Score& s = scores[d];
        // max(1, images) avoids dividing by zero when no scenes ran.
        out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 |")
                   .arg(detectors[d].first, -46)
                   .arg(s.truePositives, 4)
                   .arg(s.falsePositives, 4)
                   .arg(s.falseNegatives, 4)
                   .arg(s.precision(), 9, 'f', 3)
                   .arg(s.recall(), 6, 'f', 3)
                   .arg(s.f1(), 5, 'f', 3)
                   .arg(s.milliseconds / std::max(1, s.images), 8, 'f', 2)
            << Qt::endl;
    }
    out << "recall by scene kind:";
    // The tag keys come from the default detector's map; every detector got the same tags for each
    // scene, so the keys are the same in all of them.
    for (auto it = scores[0].foundByTag.cbegin(); it != scores[0].foundByTag.cend(); ++it) {
        out << Qt::endl << "  " << it.key() << ":";
        for (int d = 0; d < detectors.size(); ++d) {
            // Only the first word of each label is printed, so both cascades appear as "OpenCV",
            // in detector order.
            const auto [hit, all] = scores[d].foundByTag.value(it.key());
            out << " " << detectors[d].first.section(QLatin1Char(' '), 0, 0) << " " << hit << "/"
                << all;
        }
    }
    out << Qt::endl;
    return 0;
}
