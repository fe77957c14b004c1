/*
 * Composes a synthetic 640 x 480 street scene from a seed and records where each number plate
 * lies, along with decoy regions and tags describing the scene. All randomness comes from one
 * Dice, seeded once per scene and drawn from in a fixed order, so a seed gives the same scene on
 * the same fonts; adding, removing or reordering any dice call changes every later choice.
 * composeStreetScene paints sky, buildings, road, trees, signs and cars in that order, later
 * layers covering earlier ones, then blurs, dims and adds noise to the whole image. Decoys come
 * from buildings, signs and grilles, while plate boxes and character heights come only from
 * drawCar.
 */
#include "scenegenerator.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace veldra::tools {

namespace {

// The road, the car slots and the clipping of plate boxes all use this fixed scene size.
constexpr int SceneWidth = 640;
constexpr int SceneHeight = 480;

class Dice
{
public:
    // Each Dice owns its generator, so two Dice with the same seed give the same sequence.
    explicit Dice(quint32 seed)
        : m_rng(seed)
    { }
    // Inclusive on both ends.
    int range(int low, int high) { return low + int(m_rng.bounded(quint32(high - low + 1))); }
    // range above maps bounded(high - low + 1), which lies in [0, high - low], onto low..high, so
    // range(170, 260) picks among 91 values; real, by contrast, is half-open: [low, high).
    double real(double low, double high) { return low + (high - low) * m_rng.generateDouble(); }
    // True with probability p; p = 0 never gives true and p = 1 always does.
    bool chance(double p) { return m_rng.generateDouble() < p; }
    QColor grey(int low, int high)
    {
        // One level for all three channels gives a neutral grey.
        const int g = range(low, high);
        return QColor(g, g, g);
    }
    QColor colour(int low, int high)
    {
        // The channels are drawn independently, so any hue inside the channel box can come out.
        return QColor(range(low, high), range(low, high), range(low, high));
    }
    // items must not be empty, since range(0, -1) would not give a valid index.
    template <typename T> const T& pick(const QVector<T>& items)
    {
        return items[range(0, int(items.size()) - 1)];
    }

private:
    QRandomGenerator m_rng;
};

QString plateText(Dice& dice)
{
    // I, O and Q are left out, leaving 23 letters.
    static const QString letters = QStringLiteral("ABCDEFGHJKLMNPRSTUVWXYZ");
    static const QVector<QString> patterns
        = { QStringLiteral("LL NNNN"), QStringLiteral("LL-NNN-LL"), QStringLiteral("L LL NNN"),
              QStringLiteral("NNN LLL"), QStringLiteral("LLL NNNN"), QStringLiteral("LL NN LLL"),
              QStringLiteral("LNN LLL"), QStringLiteral("NLLL NNN") };
    QString text;
    // Each L becomes a random letter and each N a digit, and spaces and dashes are copied, so
    // "LL-NNN-LL" may give "KT-482-BW".
    for (const QChar c : dice.pick(patterns)) {
        if (c == QLatin1Char('L'))
            text += letters[dice.range(0, int(letters.size()) - 1)];
        else if (c == QLatin1Char('N'))
            text += QChar('0' + dice.range(0, 9));
        else
            text += c;
    }
    return text;
}

QFont pixelFont(const QString& family, bool bold, int pixelSize)
{
    QFont font(family);
    font.setBold(bold);
    // The pixel size must be positive, hence the floor of 1.
    font.setPixelSize(std::max(1, pixelSize));
    // Without hinting, glyph sizes scale close to linearly with pixel size, which the cap-height
    // scaling in drawFittedText relies on.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Draws `text` so that its capitals are `capHeight` high and it fits `box`,
// squeezed horizontally when it is too wide.
void drawFittedText(QPainter& painter, const QRectF& box, const QString& text,
    const QString& family, bool bold, double capHeight, const QColor& colour)
{
    QFont font = pixelFont(family, bold, 100);
    const double cap100 = QFontMetricsF(font).capHeight();
    // The cap height is measured at 100 px and the size scaled in proportion: with cap100 = 73 and
    // capHeight 20, the size is lround(2000 / 73) = 27 px.
    font.setPixelSize(std::max(1, int(std::lround(100 * capHeight / cap100))));
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    // Text is only ever narrowed; text already narrower than the box keeps squeeze 1 and is
    // centred, never stretched.
    const double squeeze = std::min(1.0, box.width() / std::max(1.0, width));
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // The origin goes to the box centre, with the baseline half a cap height below it, so the
    // capitals sit centred vertically.
    painter.translate(box.center().x(), box.center().y() + metrics.capHeight() / 2);
    painter.scale(squeeze, 1.0);
    // Drawing at -width / 2 under the x-scale centres the squeezed text on the box centre.
    painter.drawText(QPointF(-width / 2, 0), text);
    painter.restore();
}

// Holds a plate image plus its rounded cap height in pixels, which drawCar passes on to the
// scene's character heights.
struct PlateDrawing
{
    QImage image;
    int characterHeight = 0;
};

PlateDrawing drawPlate(Dice& dice, int width, int height)
{
    PlateDrawing plate;
    // fill covers every pixel, so the buffer's initial contents never show.
    plate.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // A quarter of plates are yellow and the rest light grey.
    const bool yellow = dice.chance(0.25);
    const QColor field = yellow
        ? QColor(dice.range(230, 250), dice.range(190, 215), dice.range(20, 60))
        : dice.grey(215, 250);
    plate.image.fill(field);
    QPainter painter(&plate.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    double left = 0;
    if (dice.chance(0.3)) {
        // A blue band at the left end, as on European plates.
        const double band = height * 0.32;
        painter.fillRect(QRectF(0, 0, band, height), QColor(20, 50, dice.range(130, 170)));
        left = band;
    }
    // Example: height 30 gives inset 2.4, so the text box runs from left + 3.6 to width - 3.6
    // across and from 2.4 to 27.6 down.
    const double inset = std::max(1.0, height * 0.08);
    if (dice.chance(0.85)) {
        const double pen = std::max(1.0, height * dice.real(0.04, 0.09));
        painter.setPen(QPen(dice.grey(0, 50), pen));
        painter.setBrush(Qt::NoBrush);
        // The stroke is centred on the path, so insetting it by half the pen width keeps it inside
        // the image.
        painter.drawRoundedRect(QRectF(pen / 2, pen / 2, width - pen, height - pen), pen, pen);
    }
    // Cap height is 48 to 72 percent of the plate height, e.g. 14.4 to 21.6 px on a 30 px plate.
    const double capHeight = height * dice.real(0.48, 0.72);
    plate.characterHeight = int(std::lround(capHeight));
    // Plate lettering is narrow: fixed pitch or condensed.
    static const QVector<QString> families
        = { QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Sans Condensed") };
    const QRectF textBox(left + inset * 1.5, inset, width - left - inset * 3, height - 2 * inset);
    drawFittedText(
        painter, textBox, plateText(dice), dice.pick(families), true, capHeight, dice.grey(0, 45));
    return plate;
}

void drawSky(QPainter& painter, Dice& dice, int horizon)
{
    // The gradient runs vertically from a deeper blue at the top to a paler tone at the horizon.
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(dice.range(90, 160), dice.range(140, 190), dice.range(200, 250)));
    sky.setColorAt(1, QColor(dice.range(190, 235), dice.range(200, 235), dice.range(210, 245)));
    painter.fillRect(0, 0, SceneWidth, horizon, sky);
}

void drawBuildings(QPainter& painter, Dice& dice, int horizon, StreetScene& scene)
{
    // Starting up to 40 px left of the edge lets the first wall be cut off; walls are then laid
    // side by side with 0 to 20 px gaps until the right edge is passed.
    int x = -dice.range(0, 40);
    while (x < SceneWidth) {
        const int w = dice.range(90, 220);
        // horizon is at least 170, so the upper bound is at least 110 and never below the lower
        // one.
        const int top = dice.range(20, horizon - 60);
        // Walls reach 30 px below the horizon, and the road drawn afterwards covers that part.
        const QRect wall(x, top, w, horizon - top + 30);
        painter.fillRect(wall, dice.colour(120, 220));
        // Regular rows of dark windows: equally high blobs evenly spaced.
        const int ww = dice.range(8, 22);
        const int wh = dice.range(10, 26);
        const int gapX = dice.range(6, 18);
        const int gapY = dice.range(8, 20);
        const QColor glass = dice.colour(20, 90);
        // Windows stay 10 px inside the wall's top and the horizon and 8 px inside its sides; a
        // row or column that would cross those limits is left out.
        for (int wy = top + 10; wy + wh < horizon - 10; wy += wh + gapY)
            for (int wx = x + 8; wx + ww < x + w - 8; wx += ww + gapX)
                painter.fillRect(wx, wy, ww, wh, glass);
        // About 30 percent of walls are recorded as decoys, spanning from the wall top to the
        // horizon.
        if (dice.chance(0.3))
            scene.decoys << QRect(x, top, w, horizon - top);
        x += w + dice.range(0, 20);
    }
}

void drawRoad(QPainter& painter, Dice& dice, int horizon)
{
    const QColor asphalt = dice.grey(60, 120);
    painter.fillRect(0, horizon, SceneWidth, SceneHeight - horizon, asphalt);
    painter.fillRect(0, horizon, SceneWidth, 6, dice.grey(150, 190)); // kerb
    // The lane dashes sit two thirds of the way down the road (horizon 200 puts them at y = 386)
    // and are 50 px long every 90 px.
    const int laneY = horizon + (SceneHeight - horizon) * 2 / 3;
    for (int x = dice.range(0, 40); x < SceneWidth; x += 90)
        painter.fillRect(x, laneY, 50, 5, QColor(230, 230, 220));
}

void drawTree(QPainter& painter, Dice& dice, int horizon)
{
    // The trunk spans from 40 px above to 10 px below the horizon, and 40 leaf blobs scatter
    // within r sideways and from r above to r / 2 below a point 50 px over the horizon; the pen is
    // left as NoPen, and drawSign, the next to stroke, sets its own.
    const int cx = dice.range(0, SceneWidth);
    const int r = dice.range(25, 60);
    painter.fillRect(cx - 4, horizon - 40, 8, 50, QColor(90, 60, 30));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor(dice.range(20, 70), dice.range(80, 150), dice.range(20, 60)));
        painter.drawEllipse(QPointF(cx + dice.range(-r, r), horizon - 50 + dice.range(-r, r / 2)),
            dice.range(5, 14), dice.range(5, 14));
    }
}

// A light sign with dark letters: the look-alike the plate detector must not
// take for a plate.
void drawSign(QPainter& painter, Dice& dice, int horizon, StreetScene& scene)
{
    static const QVector<QString> streets = { QStringLiteral("Elm Street"),
        QStringLiteral("Hauptstraße"), QStringLiteral("Rue de la Paix"),
        QStringLiteral("Kingsway Road"), QStringLiteral("Via Roma"), QStringLiteral("Oak Avenue") };
    static const QVector<QString> words = { QStringLiteral("BAKERY"), QStringLiteral("HOTEL"),
        QStringLiteral("PHARMACY"), QStringLiteral("GARAGE"), QStringLiteral("BOOKS"),
        QStringLiteral("TAXI"), QStringLiteral("CAFE"), QStringLiteral("MUSEUM") };
    // Kind 0 is a wide street-name sign (width 4.5 to 7.5 times height), kind 1 a word over a
    // second line (1.6 to 2.6) and kind 2 a serif word (2.5 to 5.0), the last overlapping the 3.0
    // to 5.2 ratio of plates; width 180 at ratio 6 gives height 30.
    const int kind = dice.range(0, 2);
    const int width = dice.range(90, 240);
    int height = 0;
    QString first;
    QString second;
    QString family = QStringLiteral("DejaVu Sans");
    if (kind == 0) {
        first = dice.pick(streets);
        height = int(width / dice.real(4.5, 7.5));
    } else if (kind == 1) {
        first = dice.pick(words);
        second = dice.chance(0.5) ? QStringLiteral("Open daily") : QStringLiteral("8am - 6pm");
        height = int(width / dice.real(1.6, 2.6));
    } else {
        first = dice.pick(words);
        family = QStringLiteral("DejaVu Serif");
        height = int(width / dice.real(2.5, 5.0));
    }
    const int x = dice.range(0, SceneWidth - width);
    // max(11, ...) keeps the upper bound from falling below the lower one when a tall sign leaves
    // no room above the horizon.
    const int y = dice.range(10, std::max(11, horizon - height - 10));
    const QRect sign(x, y, width, height);
    // The pole runs from the sign's bottom to 20 px below the horizon, with zero height when the
    // sign already reaches lower.
    painter.fillRect(sign.center().x() - 3, sign.bottom(), 6,
        std::max(0, horizon + 20 - sign.bottom()), dice.grey(70, 110));
    painter.setPen(QPen(dice.grey(0, 60), std::max(1, height / 14)));
    painter.setBrush(dice.grey(215, 250));
    painter.drawRect(sign.adjusted(0, 0, -1, -1));
    const QColor ink = dice.grey(0, 50);
    // A single line gets side margins of 20 percent of the sign height, and its capitals take 40
    // to 60 percent of that height.
    if (second.isEmpty()) {
        drawFittedText(painter, QRectF(sign).adjusted(height * 0.2, 0, -height * 0.2, 0), first,
            family, true, height * dice.real(0.4, 0.6), ink);
    } else {
        // The two text boxes overlap by 5 percent of the sign height; capitals fill half the top
        // box and 40 percent of the bottom one.
        const QRectF top(sign.x() + 6, sign.y(), sign.width() - 12, sign.height() * 0.55);
        const QRectF bottom(
            sign.x() + 6, sign.y() + sign.height() * 0.5, sign.width() - 12, sign.height() * 0.45);
        drawFittedText(painter, top, first, family, true, top.height() * 0.5, ink);
        drawFittedText(painter, bottom, second, family, false, bottom.height() * 0.4, ink);
    }
    // Every sign is a decoy and tags its scene; duplicate tags are removed at the end of
    // composeStreetScene.
    scene.decoys << sign;
    scene.tags << QStringLiteral("sign");
}

void drawGrille(QPainter& painter, Dice& dice, const QRect& grille, StreetScene& scene)
{
    // A dark backing goes down first, then chrome in one of three patterns, leaving 2 px of
    // backing as a border.
    painter.fillRect(grille, dice.grey(15, 50));
    const QColor chrome = dice.grey(150, 230);
    const int kind = dice.range(0, 2);
    if (kind == 0) {
        // Vertical slats: many even falling edges in every row.
        const int pitch = dice.range(4, 9);
        for (int x = grille.left() + 2; x < grille.right() - 1; x += pitch)
            painter.fillRect(
                x, grille.top() + 2, std::max(2, pitch / 2), grille.height() - 4, chrome);
    } else if (kind == 1) {
        // These are horizontal slats, half the pitch high and at least 2 px.
        const int pitch = dice.range(4, 9);
        for (int y = grille.top() + 2; y < grille.bottom() - 1; y += pitch)
            painter.fillRect(
                grille.left() + 2, y, grille.width() - 4, std::max(2, pitch / 2), chrome);
    } else {
        // A mesh of small light cells.
        const int pitch = dice.range(5, 10);
        // Each cell is pitch - 3 px square, leaving 3 px of backing between cells; rows are offset
        // by half a pitch in turn, with the parity taken from the absolute y, so the stagger
        // depends on where the grille lies.
        for (int y = grille.top() + 2; y < grille.bottom() - 2; y += pitch)
            for (int x = grille.left() + 2 + (y / pitch % 2) * pitch / 2; x < grille.right() - 2;
                 x += pitch)
                painter.fillRect(x, y, pitch - 3, pitch - 3, chrome);
    }
    // The whole grille rectangle is the decoy box.
    scene.decoys << grille;
    scene.tags << QStringLiteral("grille");
}

// A car seen from behind or in front, its plate centred on the bumper. Returns
// false when the car would hide a plate already drawn.
bool drawCar(QPainter& painter, Dice& dice, const QRect& slot, int horizon, StreetScene& scene)
{
    // Slots are at least 640 / 3 = 213 px wide, so plates are 80 to 200 px wide; height is width
    // divided by 3.0 to 5.2, floored at 14 px, so 120 px at ratio 4 gives 30 px.
    const int plateWidth = dice.range(80, std::min(200, slot.width()));
    const int plateHeight = std::max(14, int(plateWidth / dice.real(3.0, 5.2)));
    // The car is 3 to 4 plate widths wide but exceeds its slot by at most 60 px, so neighbouring
    // cars can overlap each other.
    const int carWidth = std::min(int(plateWidth * dice.real(3.0, 4.0)), slot.width() + 60);
    const int carHeight = int(carWidth * dice.real(0.55, 0.75));
    const int cx = slot.center().x() + dice.range(-slot.width() / 8, slot.width() / 8);
    // The car's bottom is clamped to 5 px above the image edge.
    const int bottom = std::min(SceneHeight - 5, horizon + dice.range(60, 220) + carHeight / 3);
    const QRect body(cx - carWidth / 2, bottom - carHeight, carWidth, carHeight);
    // Only earlier plates are tested, not earlier cars, so a new car may cover an old car but
    // never a recorded plate, and every truth box stays visible; on a clash nothing is drawn,
    // though the dice draws above are already spent.
    for (const QRect& plate : std::as_const(scene.plates))
        if (body.intersects(plate))
            return false;

    const QColor paint = dice.colour(20, 230);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paint);
    painter.drawRoundedRect(body, carWidth * 0.08, carWidth * 0.08);
    // Windscreen or rear window, tyres, lights, bumper.
    painter.setBrush(dice.colour(30, 110));
    QPolygonF glass;
    glass << QPointF(body.left() + carWidth * 0.15, body.top() + carHeight * 0.42)
          << QPointF(body.left() + carWidth * 0.22, body.top() + carHeight * 0.08)
          << QPointF(body.right() - carWidth * 0.22, body.top() + carHeight * 0.08)
          << QPointF(body.right() - carWidth * 0.15, body.top() + carHeight * 0.42);
    painter.drawPolygon(glass);
    painter.fillRect(
        body.left() + carWidth / 12, body.bottom() - 4, carWidth / 6, 10, QColor(15, 15, 15));
    painter.fillRect(body.right() - carWidth / 12 - carWidth / 6, body.bottom() - 4, carWidth / 6,
        10, QColor(15, 15, 15));
    // Front cars get pale lamps and may get a grille; rear cars get red lamps.
    const bool front = dice.chance(0.5);
    const QColor lamp = front ? QColor(235, 235, 210) : QColor(200, 30, 30);
    const int lampY = body.top() + int(carHeight * 0.5);
    painter.setBrush(lamp);
    painter.drawRoundedRect(
        QRectF(body.left() + carWidth * 0.05, lampY, carWidth * 0.16, carHeight * 0.1), 4, 4);
    painter.drawRoundedRect(
        QRectF(body.right() - carWidth * 0.21, lampY, carWidth * 0.16, carHeight * 0.1), 4, 4);
    // The bumper spans 72 to 88 percent of the car height and is darkened by a factor of 1.1 to
    // 1.6.
    const QRect bumper(
        body.left() + 4, body.top() + int(carHeight * 0.72), carWidth - 8, int(carHeight * 0.16));
    painter.fillRect(bumper, paint.darker(dice.range(110, 160)));

    // The plate is centred horizontally on the car and raised by up to a third of its height above
    // the bumper's centre line.
    const QPoint plateCentre(cx, bumper.center().y() - dice.range(0, plateHeight / 3));
    if (front && dice.chance(0.8)) {
        const int gw = int(carWidth * dice.real(0.45, 0.6));
        const int gh = std::max(12, int(carHeight * 0.16));
        // The grille is drawn before the plate, so the plate stays on top where the two meet.
        drawGrille(painter, dice, QRect(cx - gw / 2, lampY - gh / 4, gw, gh), scene);
    }

    const PlateDrawing plate = drawPlate(dice, plateWidth, plateHeight);
    // Translating to the centre, rotating, then shifting back by half the size turns the plate
    // about its own centre.
    QTransform transform;
    transform.translate(plateCentre.x(), plateCentre.y());
    if (dice.chance(0.3)) {
        transform.rotate(dice.real(3, 9) * (dice.chance(0.5) ? 1 : -1));
        scene.tags << QStringLiteral("tilt");
    }
    transform.translate(-plateWidth / 2.0, -plateHeight / 2.0);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform);
    painter.drawImage(0, 0, plate.image);
    painter.restore();
    // The truth box is the axis-aligned bounds of the turned plate, rounded outward and clipped to
    // the image; 120 x 30 turned 6 degrees spans about 122.5 x 42.4 px.
    const QRect box = transform.mapRect(QRectF(0, 0, plateWidth, plateHeight)).toAlignedRect();
    scene.plates << box.intersected(QRect(0, 0, SceneWidth, SceneHeight));
    scene.characterHeights << plate.characterHeight;
    // Cap heights below 12 px tag the scene; a 20 px plate at 55 percent gives 11.
    if (plate.characterHeight < 12)
        scene.tags << QStringLiteral("small-characters");
    return true;
}

// Horizontal motion blur: a box filter `length` pixels long along each row.
void motionBlur(QImage& image, int length)
{
    // Reads come from an untouched copy, so already-blurred pixels don't feed later ones.
    const QImage source = image.copy();
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            int r = 0, g = 0, b = 0, n = 0;
            // The window spans length / 2 on each side, so an even length and the odd one after it
            // blur alike (4 and 5 both average 5 pixels); indices past either edge repeat the edge
            // pixel.
            for (int i = x - length / 2; i <= x + length / 2; ++i) {
                const QRgb p = in[std::clamp(i, 0, image.width() - 1)];
                r += qRed(p);
                g += qGreen(p);
                b += qBlue(p);
                ++n;
            }
            // qRgb makes the pixel opaque; the loop treats rows as 32-bit pixels, as in the
            // scene's RGB32 image.
            out[x] = qRgb(r / n, g / n, b / n);
        }
    }
}

void addNoise(QImage& image, Dice& dice, int amplitude, double light)
{
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One offset per pixel is added to all three channels after scaling by light, so the
            // noise shifts brightness without tinting; light 0.6, channel 200 and offset -3 give
            // 117.
            const int n = dice.range(-amplitude, amplitude);
            auto level = [&](int v) { return std::clamp(int(v * light) + n, 0, 255); };
            line[x] = qRgb(level(qRed(line[x])), level(qGreen(line[x])), level(qBlue(line[x])));
        }
    }
}

} // namespace

StreetScene composeStreetScene(quint32 seed)
{
    Dice dice(seed);
    StreetScene scene;
    scene.image = QImage(SceneWidth, SceneHeight, QImage::Format_RGB32);
    const int horizon = dice.range(170, 260);
    {
        // The painter lives in this block, so painting ends before the pixel loops below read and
        // write scan lines.
        QPainter painter(&scene.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        drawSky(painter, dice, horizon);
        drawBuildings(painter, dice, horizon, scene);
        drawRoad(painter, dice, horizon);
        for (int i = dice.range(0, 2); i > 0; --i)
            drawTree(painter, dice, horizon);
        for (int i = dice.chance(0.75) ? dice.range(1, 2) : 0; i > 0; --i)
            drawSign(painter, dice, horizon, scene);
        const int cars = dice.range(1, 3);
        // One to three cars each get an equal slot across the width, starting at the horizon;
        // drawCar's result is ignored, so a clashing car just leaves its slot empty.
        const int slotWidth = SceneWidth / cars;
        for (int i = 0; i < cars; ++i)
            drawCar(painter, dice, QRect(i * slotWidth, horizon, slotWidth, SceneHeight - horizon),
                horizon, scene);
    }
    // Blur and dimming come after all drawing, so plates, decoys and background are degraded
    // alike.
    if (dice.chance(0.3)) {
        motionBlur(scene.image, dice.range(3, 8));
        scene.tags << QStringLiteral("blur");
    }
    double light = 1.0;
    if (dice.chance(0.2)) {
        light = dice.real(0.45, 0.75);
        scene.tags << QStringLiteral("dim");
    }
    // Noise of 1 to 8 levels is always added, even at full light.
    addNoise(scene.image, dice, dice.range(1, 8), light);
    // Signs, grilles and tilt can each add their tag more than once; keeping each tag once lets
    // main count a scene's plates once per tag.
    scene.tags.removeDuplicates();
    return scene;
}

} // namespace veldra::tools
