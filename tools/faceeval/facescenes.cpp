/*
 * Builds test pictures with known face boxes from a folder of source photographs. The one frontal
 * head is cut out of the astronaut photograph with an elliptical fade, then pasted onto face-free
 * backgrounds. composeScenes cycles through seven kinds: the whole photograph scaled, group pastes
 * (plain, tilted, three-quarter and dim) and bare backgrounds. Every random choice comes from the
 * one generator the caller seeds, so the same seed, count and photographs give the same set. group
 * places heads at random sizes and spots until they stop overlapping, and records the box each
 * paste returns; groupPhoto runs that path once at a chosen size.
 */
#include "facescenes.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTransform>

#include <cmath>

namespace faceeval {

namespace {

// The one frontal face among the free photographs: astronaut.png (public
// domain), its face box checked by eye with the box drawn on it.
const QRect astronautFace(168, 58, 108, 108);

// Photographs without faces, used alone and as backgrounds.
const char* const noFacePhotos[] = { "coffee.png", "chelsea.png", "rocket.jpg", "horse.png",
    "brick.png", "grass.png", "gravel.png", "text.png", "hubble_deep_field.jpg", "coins.png" };

// Converting to RGB32 lets the pixel loops below treat each scan line as 32-bit QRgb words. A
// missing file gives a null image, and its conversion stays null, which is what the caller checks
// to detect an unreadable folder.
QImage load(const QString& folder, const QString& name)
{
    return QImage(folder + QLatin1Char('/') + name).convertToFormat(QImage::Format_RGB32);
}

// The head with some margin, faded out to the edge of an ellipse so that no
// square seam is left for a detector to find.
QImage headPatch(const QImage& astronaut, QRect& faceInPatch)
{
    // The patch is the face box grown by 54 px on each side and 50 px above and below, then
    // clipped to the photograph: 216 x 208 when nothing is clipped.
    const QRect patchRect = astronautFace.adjusted(-54, -50, 54, 50).intersected(astronaut.rect());
    QImage patch(patchRect.size(), QImage::Format_ARGB32_Premultiplied);
    patch.fill(Qt::transparent);
    QPainter painter(&patch);
    painter.setRenderHint(QPainter::Antialiasing);
    // The radial mask is fully opaque out to 80% of half the patch width, then fades to
    // transparent at the rim of the ellipse.
    QRadialGradient fade(QPointF(patch.width() / 2.0, patch.height() / 2.0), patch.width() / 2.0);
    fade.setColorAt(0.0, Qt::black);
    fade.setColorAt(0.8, Qt::black);
    fade.setColorAt(1.0, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fade);
    painter.drawEllipse(patch.rect());
    // SourceIn keeps the photograph only where the mask already has alpha, so the head takes on
    // the fade; the mask therefore has to be drawn first.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.drawImage(0, 0, astronaut.copy(patchRect));
    painter.end();
    // With no clipping the face box lands at (54, 50) inside the patch.
    faceInPatch = astronautFace.translated(-patchRect.topLeft());
    return patch;
}

QImage background(const QString& folder, QSize size, QRandomGenerator& rng)
{
    // Each call takes a draw from rng, so the order of the calls decides which photographs a given
    // seed picks.
    const QImage photo = load(
        folder, QString::fromLatin1(noFacePhotos[rng.bounded(int(std::size(noFacePhotos)))]));
    // The photograph is scaled until it covers both sides, and the top-left part of the wanted
    // size is kept. For example, 400 x 300 scaled to 480 x 640 uses the factor 2.13, giving 853 x
    // 640, of which the left 480 columns are kept.
    return photo.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
        .copy(QRect(QPoint(0, 0), size));
}

struct Paste
{
    // Side of the face box in scene pixels before squashing.
    int side = 100;
    double tilt = 0; // degrees
    double squash = 1; // horizontal, for a face turned away
    bool mirrored = false;
    // Multipliers for red, green and blue.
    double tint[3] = { 1, 1, 1 };
};

// Pastes the head so that its face box has the given side and centre; returns
// the face box (for a tilted face, the upright square of that side around the
// face's centre).
QRect paste(QPainter& painter, const QImage& patch, const QRect& faceInPatch, QPointF centre,
    const Paste& how)
{
    QImage head = how.mirrored ? patch.mirrored(true, false) : patch;
    // The channels are clamped to alpha because premultiplied ARGB needs every colour at or below
    // alpha. For example, alpha 200 and red 190 with a factor of 1.1 gives 209, which is clamped
    // to 200.
    if (how.tint[0] != 1 || how.tint[1] != 1 || how.tint[2] != 1) {
        for (int y = 0; y < head.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(head.scanLine(y));
            for (int x = 0; x < head.width(); ++x) {
                const QRgb p = line[x];
                const auto channel
                    = [&](int v, double k) { return std::min(qAlpha(p), int(v * k)); };
                line[x] = qRgba(channel(qRed(p), how.tint[0]), channel(qGreen(p), how.tint[1]),
                    channel(qBlue(p), how.tint[2]), qAlpha(p));
            }
        }
    }
    // This scales the face box width to the wanted side: a 108 px face and a side of 54 give k =
    // 0.5.
    const double k = double(how.side) / faceInPatch.width();
    const QPointF faceCentre = QRectF(faceInPatch).center();
    // Mirroring flips x within the patch, so the face centre moves to width minus x.
    const QPointF mirroredCentre
        = how.mirrored ? QPointF(patch.width() - faceCentre.x(), faceCentre.y()) : faceCentre;
    // Points pass through these steps in reverse order. The face centre goes to the origin, is
    // scaled (squash only horizontally), rotated by the tilt, and finally moved to centre, so the
    // face centre lands exactly on centre.
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(how.tilt);
    t.scale(k * how.squash, k);
    t.translate(-mirroredCentre.x(), -mirroredCentre.y());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(t);
    painter.drawImage(0, 0, head);
    painter.restore();
    // The box ignores the tilt and narrows with the squash. For example, side 100 and squash 0.8
    // at (300, 200) give QRect(260, 150, 80, 100).
    const int width = int(std::lround(how.side * how.squash));
    return QRect(int(std::lround(centre.x() - width / 2.0)),
        int(std::lround(centre.y() - how.side / 2.0)), width, how.side);
}

// Sides from 20 to 400 pixels, spread evenly on a log scale, that fit.
int faceSide(QRandomGenerator& rng, int largest)
{
    // The largest side is capped at 400. With largest = 320, a draw of 0.5 gives exp((ln 20 + ln
    // 320) / 2) = 80, the geometric mean of the two bounds.
    const double lo = std::log(20.0), hi = std::log(double(std::min(400, largest)));
    return int(std::exp(lo + rng.generateDouble() * (hi - lo)));
}

Scene group(const QString& folder, QSize size, QRandomGenerator& rng, const QString& kind)
{
    Scene scene;
    scene.kind = kind;
    scene.image = background(folder, size, rng);
    const QImage astronaut = load(folder, QStringLiteral("astronaut.png"));
    QRect faceInPatch;
    const QImage patch = headPatch(astronaut, faceInPatch);
    QPainter painter(&scene.image);
    // Between 2 and 8 faces are wanted.
    const int wanted = 2 + rng.bounded(7);
    QVector<QRect> heads; // the pasted heads, kept apart
    // After 200 tries the loop stops even if fewer faces than wanted found room.
    for (int attempt = 0; attempt < 200 && scene.faces.size() < wanted; ++attempt) {
        Paste how;
        // The largest side is two thirds of the shorter edge: 320 for 640 x 480.
        how.side = faceSide(rng, std::min(size.width(), size.height()) * 2 / 3);
        how.mirrored = rng.bounded(2) == 1;
        for (double& c : how.tint)
            c = 0.85 + 0.3 * rng.generateDouble();
        if (kind == QLatin1String("tilted"))
            how.tilt = (rng.bounded(2) ? 1 : -1) * (8 + 14 * rng.generateDouble());
        if (kind == QLatin1String("three-quarter"))
            how.squash = 0.7 + 0.15 * rng.generateDouble();
        const int headSide = how.side * 2;
        // The centre is kept at least one side from each edge so the reserved head square fits.
        // The max(1, ...) keeps the bound positive, as bounded requires, and then the centre sits
        // exactly one side in.
        const QPointF centre(how.side + rng.bounded(std::max(1, size.width() - 2 * how.side)),
            how.side + rng.bounded(std::max(1, size.height() - 2 * how.side)));
        const QRect head(
            int(centre.x()) - headSide / 2, int(centre.y()) - headSide / 2, headSide, headSide);
        // Only the reserved squares, twice the face side, are compared; a rejected try still
        // consumed its random draws.
        bool apart = true;
        for (const QRect& other : heads)
            apart = apart && !other.intersects(head);
        if (!apart)
            continue;
        heads.append(head);
        scene.faces.append(paste(painter, patch, faceInPatch, centre, how));
    }
    painter.end();
    // Dimming runs after pasting, so the faces darken with the background, by a factor of 0.25 to
    // 0.40.
    if (kind == QLatin1String("dim")) {
        // Evening light: dark and low in contrast.
        const double k = 0.25 + 0.15 * rng.generateDouble();
        for (int y = 0; y < scene.image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(scene.image.scanLine(y));
            for (int x = 0; x < scene.image.width(); ++x)
                line[x] = qRgb(
                    int(qRed(line[x]) * k), int(qGreen(line[x]) * k), int(qBlue(line[x]) * k));
        }
    }
    return scene;
}

QSize sceneSize(QRandomGenerator& rng)
{
    const QSize sizes[]
        = { { 640, 480 }, { 800, 600 }, { 1024, 768 }, { 480, 640 }, { 1280, 960 } };
    return sizes[rng.bounded(int(std::size(sizes)))];
}

} // namespace

QString defaultDataFolder()
{
    // This is a fixed default; the evaluation tool lets its --data option replace it.
    return QStringLiteral("/usr/lib/python3/dist-packages/skimage/data");
}

Scene groupPhoto(const QString& dataFolder, QSize size, quint32 seed)
{
    // This generator is separate from composeScenes, so a group photo never shifts the composed
    // set.
    QRandomGenerator rng(seed);
    Scene scene = group(dataFolder, size, rng, QStringLiteral("group"));
    scene.name = QStringLiteral("group-%1x%2").arg(size.width()).arg(size.height());
    return scene;
}

QVector<Scene> composeScenes(const QString& dataFolder, quint32 seed, int count)
{
    QRandomGenerator rng(seed);
    // "group" is listed twice, so with 70 pictures there are 20 group pictures and 10 of each
    // other kind.
    const QStringList kinds = { QStringLiteral("photo"), QStringLiteral("group"),
        QStringLiteral("group"), QStringLiteral("tilted"), QStringLiteral("dim"),
        QStringLiteral("three-quarter"), QStringLiteral("no-face") };
    QVector<Scene> scenes;
    for (int i = 0; i < count; ++i) {
        const QString kind = kinds[i % kinds.size()];
        Scene scene;
        if (kind == QLatin1String("photo")) {
            // The whole photograph at another size.
            const QImage astronaut = load(dataFolder, QStringLiteral("astronaut.png"));
            // k lies in [0.4, 2.0). Scaling the face box by the same k lines it up only when the
            // source is 512 pixels square. For example, k = 0.5 gives 256 x 256 and the box (84,
            // 29, 54, 54).
            const double k = 0.4 + 1.6 * rng.generateDouble();
            const QSize size(int(512 * k), int(512 * k));
            scene.kind = kind;
            scene.image = astronaut.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QRectF f(astronautFace);
            scene.faces.append(QRect(int(std::lround(f.x() * k)), int(std::lround(f.y() * k)),
                int(std::lround(f.width() * k)), int(std::lround(f.height() * k))));
        } else if (kind == QLatin1String("no-face")) {
            scene.kind = kind;
            // Bare backgrounds have no face boxes, so any detection there is false.
            scene.image = background(dataFolder, sceneSize(rng), rng);
        } else {
            scene = group(dataFolder, sceneSize(rng), rng, kind);
        }
        // The index is zero-padded to three digits, e.g. "007-tilted".
        scene.name = QStringLiteral("%1-%2").arg(i, 3, 10, QLatin1Char('0')).arg(scene.kind);
        scenes.append(scene);
    }
    return scenes;
}

} // namespace faceeval
