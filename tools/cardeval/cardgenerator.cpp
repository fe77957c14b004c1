/*
 * Generates synthetic photographs of German-style business cards, each with the text it shows, for
 * evaluating card reading. One seeded random generator drives everything. makeText draws the nine
 * text lines, makePhoto renders them on a card, lays the card on a wood-like table and applies the
 * distortion of the chosen variant, and write stores a JPEG plus a .txt of the lines. Because
 * every choice, down to per-pixel noise, comes from that one generator, the same seed with the
 * same sequence of variants and widths reproduces the same cards. Changing the order or number of
 * draws anywhere changes every later card. writeExifJpeg stores a picture turned with an
 * orientation tag.
 */
#include "cardgenerator.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veldra::tools {

namespace {

const QStringList firstNames = { "Anna", "Jürgen", "Sören", "Käthe", "Maximilian", "Lena", "Björn",
    "Sabine", "Thomas", "Özlem", "Jörg", "Claudia", "Felix", "Marie", "Günther", "Petra",
    "Katharina", "Stefan", "Julia", "Matthias" };
const QStringList lastNames = { "Müller", "Schäfer", "Weiß", "Köhler", "Becker", "Hoffmann",
    "Krüger", "Schröder", "Wagner", "Böhm", "Neumann", "Fischer", "Lührs", "Zimmermann", "Jäger",
    "Hartmann", "Vogel", "Brandt", "Kühn", "Lange" };
const QStringList titles = { "Geschäftsführer", "Dipl.-Ing. Maschinenbau", "Vertriebsleiterin",
    "Software Engineer", "Steuerberater", "Leiterin Marketing", "Projektmanager", "Rechtsanwältin",
    "Head of Sales", "Prokurist", "Senior Consultant", "Architektin" };
const QStringList companyStems
    = { "Nordlicht", "Bäckerei Schön", "Grünwald", "Alpenblick", "Fuchs & Partner", "Weber Systeme",
          "Blaue Möwe", "Hansen Logistik", "Südwind", "Lindenhof", "Kraft Elektro", "Rosengarten" };
const QStringList companyForms = { "GmbH", "AG", "KG", "GmbH & Co. KG", "e.K.", "Solutions GmbH" };
const QStringList streets = { "Hauptstraße", "Königsallee", "Schillerstraße", "Am Mühlbach",
    "Gartenweg", "Lindenstraße", "Bahnhofstraße", "Goethestraße", "Friedrichstraße", "Marktplatz",
    "Rosenstraße", "Dorfstraße" };
const QStringList cities = { "10115 Berlin", "40212 Düsseldorf", "80331 München", "20095 Hamburg",
    "50667 Köln", "70173 Stuttgart", "04109 Leipzig", "90402 Nürnberg", "28195 Bremen",
    "01067 Dresden", "60311 Frankfurt", "97070 Würzburg" };
const QStringList areaCodes = { "30", "211", "89", "40", "221", "711", "341", "911" };

// Umlauts and ß become two-letter spellings, and then everything but letters, digits and hyphens
// is dropped. For example, "Bäckerei" gives "Baeckerei" and "Özlem" gives "Oezlem". The result is
// used for e-mail addresses and domains.
QString ascii(QString text)
{
    text.replace(QStringLiteral("ä"), QStringLiteral("ae"));
    text.replace(QStringLiteral("ö"), QStringLiteral("oe"));
    text.replace(QStringLiteral("ü"), QStringLiteral("ue"));
    text.replace(QStringLiteral("Ä"), QStringLiteral("Ae"));
    text.replace(QStringLiteral("Ö"), QStringLiteral("Oe"));
    text.replace(QStringLiteral("Ü"), QStringLiteral("Ue"));
    text.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    QString out;
    for (const QChar c : text)
        if (c.isLetterOrNumber() || c == QLatin1Char('-'))
            out += c;
    return out;
}

// Box blur along rows (and columns when both is set): three passes come
// close to a Gaussian, one along rows alone is a horizontal shake.
void boxBlur(QImage& image, int radius, bool both = true)
{
    const int w = image.width();
    const int h = image.height();
    // The buffer is sized for the longer side so one allocation serves both passes.
    std::vector<QRgb> line(size_t(std::max(w, h)));
    auto blurLine = [&](auto get, auto set, int n) {
        // Each line is copied out first, so writing blurred values back in place cannot feed into
        // the sums still to come.
        for (int i = 0; i < n; ++i)
            line[size_t(i)] = get(i);
        int r = 0, g = 0, b = 0;
        const int window = 2 * radius + 1;
        // Pre-loads the running sum with the 2r+1 samples from -r-1 to r-1, clamped to the edges.
        // The first step of the loop below then adds sample r and drops sample -r-1, leaving the
        // window -r..r centred on 0. With radius 2, output 0 averages line[0] three times plus
        // line[1] and line[2].
        for (int i = -radius - 1; i < radius; ++i) {
            const QRgb p = line[size_t(std::clamp(i, 0, n - 1))];
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
        for (int i = 0; i < n; ++i) {
            const QRgb in = line[size_t(std::min(i + radius, n - 1))];
            const QRgb out = line[size_t(std::max(i - radius - 1, 0))];
            r += qRed(in) - qRed(out);
            g += qGreen(in) - qGreen(out);
            b += qBlue(in) - qBlue(out);
            set(i, qRgb(r / window, g / window, b / window));
        }
    };
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        blurLine([&](int i) { return row[i]; }, [&](int i, QRgb v) { row[i] = v; }, w);
    }
    // Columns are blurred after rows, on the row-blurred image, so two passes give a square box.
    for (int x = 0; both && x < w; ++x)
        blurLine([&](int i) { return reinterpret_cast<QRgb*>(image.scanLine(i))[x]; },
            [&](int i, QRgb v) { reinterpret_cast<QRgb*>(image.scanLine(i))[x] = v; }, h);
}

} // namespace

CardGenerator::CardGenerator(quint32 seed)
    : m_random(seed)
{ }

// variant must lie in 0..VariantCount-1, and the static_assert keeps the name table the same
// length as the variant list.
QString CardGenerator::variantName(int variant)
{
    static const char* names[] = { "clean", "rotated", "blurred", "noisy", "uneven", "mixed",
        "portrait", "exif", "serif", "mono", "condensed", "bold", "small", "smallblur", "motion",
        "perspective", "falloff", "logo" };
    static_assert(std::size(names) == VariantCount);
    return QString::fromLatin1(names[variant]);
}

QStringList CardGenerator::variantFonts(int variant)
{
    // Debian's fonts-dejavu-core, fonts-liberation2, fonts-freefont-ttf,
    // fonts-linuxlibertine, fonts-roboto, fonts-open-sans, fonts-lato,
    // fonts-croscore and fonts-crosextra-carlito.
    const QStringList sans = { "DejaVu Sans", "Liberation Sans", "FreeSans", "Roboto", "Open Sans",
        "Lato", "Arimo", "Carlito" };
    const QStringList serif
        = { "DejaVu Serif", "Liberation Serif", "FreeSerif", "Linux Libertine O", "Tinos" };
    // Serif, Mono and Condensed draw only from their own families, and Clean and Small only from
    // the sans list. Every other variant mixes sans and serif, 13 families in all. A ":condensed"
    // suffix is split off in makePhoto and turns into a condensed stretch.
    switch (variant) {
    case Serif:
        return serif;
    case Mono:
        return { "DejaVu Sans Mono", "Liberation Mono", "FreeMono", "Cousine" };
    case Condensed:
        return { "Roboto Condensed", "DejaVu Sans:condensed", "DejaVu Serif:condensed" };
    case Clean:
    case Small:
        return sans;
    default:
        return sans + serif;
    }
}

void CardGenerator::drawLogo(QPainter& painter, const QSize& card)
{
    // save and restore keep the logo's pen and brush from leaking into the text drawn afterwards
    // on the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The logo is a square of 16 to 22 % of the card height, its right edge at 93 % of the card
    // width and its top at 7 % of the height. makePhoto narrows the text by 24 % of the card
    // height to keep lines clear of it.
    const double side = card.height() * (0.16 + 0.06 * m_random.generateDouble());
    const QRectF box(card.width() * 0.93 - side, card.height() * 0.07, side, side);
    // Random hue, saturation 160 to 249 and value 120 to 219, shaded from lighter to darker along
    // the diagonal.
    const QColor colour = QColor::fromHsv(int(m_random.bounded(360)),
        160 + int(m_random.bounded(90)), 120 + int(m_random.bounded(100)));
    painter.setPen(Qt::NoPen);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, colour.lighter(130));
    gradient.setColorAt(1, colour.darker(130));
    painter.setBrush(gradient);
    switch (m_random.bounded(3)) {
    case 0:
        painter.drawEllipse(box);
        break;
    case 1:
        painter.drawRoundedRect(box, side * 0.15, side * 0.15);
        break;
    default:
        painter.drawPolygon(QPolygonF {
            QPointF(box.center().x(), box.top()), box.bottomRight(), box.bottomLeft() });
        break;
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(box.center(), side * 0.15, side * 0.15);
    painter.restore();
}

QString CardGenerator::pick(const QStringList& list)
{
    // list must not be empty, and every entry is equally likely.
    return list[int(m_random.bounded(quint32(list.size())))];
}

QStringList CardGenerator::makeText()
{
    const QString first = pick(firstNames);
    const QString last = pick(lastNames);
    const QString stem = pick(companyStems);
    // The domain comes from the first word of the company stem, e.g. "Fuchs & Partner" gives
    // "fuchs.de" or "fuchs.com". The same domain is reused for the e-mail and web lines.
    const QString domain = ascii(stem.section(QLatin1Char(' '), 0, 0)).toLower()
        + (m_random.bounded(2) ? QStringLiteral(".de") : QStringLiteral(".com"));
    const QString area = pick(areaCodes);
    // Appends count random decimal digits as characters.
    auto digits = [this](int count) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar(u'0' + char16_t(m_random.bounded(10)));
        return s;
    };
    // Always nine lines, in this order: name, title, company, street, city, phone, fax or mobile,
    // e-mail and web. makePhoto relies on indices 0, 2 and 3 being name, company and street.
    QStringList lines;
    lines << first + QLatin1Char(' ') + last;
    lines << pick(titles);
    lines << stem + QLatin1Char(' ') + pick(companyForms);
    lines << pick(streets) + QLatin1Char(' ') + QString::number(1 + m_random.bounded(120));
    lines << pick(cities);
    switch (m_random.bounded(3)) {
    case 0:
        // All three phone formats, and the fax line, share one area code, so every number on a
        // card agrees.
        lines << QStringLiteral("Tel. +49 (0)%1 %2 %3").arg(area, digits(3), digits(4));
        break;
    case 1:
        lines << QStringLiteral("Telefon 0%1 / %2%3").arg(area, digits(3), digits(4));
        break;
    default:
        lines << QStringLiteral("Phone +49 %1 %2-%3").arg(area, digits(3), digits(4));
        break;
    }
    if (m_random.bounded(2))
        lines << QStringLiteral("Fax +49 (0)%1 %2 %3").arg(area, digits(3), digits(4));
    else
        lines << QStringLiteral("Mobil 0171 %1 %2").arg(digits(3), digits(4));
    lines << ascii(first).toLower() + QLatin1Char('.') + ascii(last).toLower() + QLatin1Char('@')
            + domain;
    lines << QStringLiteral("www.") + domain;
    return lines;
}

QImage CardGenerator::makePhoto(const QStringList& lines, int variant, int photoWidth)
{
    const bool portrait = variant == Portrait;
    // Small type: the card photographed from further away.
    const bool small = variant == Small || variant == SmallBlur || variant == Motion;
    // For example, a width of 2000 becomes 900, and the photo is then 900 × 600, or 600 × 900 for
    // Portrait.
    if (small)
        photoWidth = photoWidth * 9 / 20;
    const int longSide = photoWidth;
    const int shortSide = photoWidth * 2 / 3;
    const int width = portrait ? shortSide : longSide;
    const int height = portrait ? longSide : shortSide;

    // The card itself, upright.
    const double cardLong = longSide * (0.62 + 0.1 * m_random.generateDouble());
    // The card's sides keep the 85:55 proportion of a business card, and it covers 62 to 72 % of
    // the photo's long side.
    const double cardShort = cardLong * 55.0 / 85.0;
    const int cardW = int(portrait ? cardShort : cardLong);
    const int cardH = int(portrait ? cardLong : cardShort);
    QImage card(cardW, cardH, QImage::Format_RGB32);
    // A third of the cards are printed pure black on pure white.
    const bool pure = m_random.bounded(3) == 0;
    const int paper = pure ? 255 : 236 + int(m_random.bounded(18));
    card.fill(pure ? qRgb(255, 255, 255)
                   : qRgb(paper, paper, std::max(0, paper - int(m_random.bounded(12)))));
    {
        QPainter painter(&card);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // A non-empty m_fonts replaces the variant's own font list.
        const QString fontChoice = pick(m_fonts.isEmpty() ? variantFonts(variant) : m_fonts);
        const QString family = fontChoice.section(QLatin1Char(':'), 0, 0);
        const bool condensed = fontChoice.endsWith(QLatin1String(":condensed"));
        const bool allBold = variant == Bold;
        const int ink = pure ? 0 : int(m_random.bounded(50));
        painter.setPen(pure ? QColor(0, 0, 0) : QColor(ink, ink, ink + int(m_random.bounded(30))));
        // Body type of 6 to 12 point (6 to 8 for the small variants); the
        // name is set larger, up to 14 point. One point is 0.3528 mm of the
        // card's 85 mm.
        const double point = 0.3528 * cardLong / 85.0;
        const double bodyPoints
            = small ? 6 + 2 * m_random.generateDouble() : 6.5 + 5.5 * m_random.generateDouble();
        // Points become a pixel size through the card's scale. With cardLong 1000, point is about
        // 4.15 pixels, and a 9-point body gives size of about 49.8 pixels.
        double size = bodyPoints * point / 0.75;
        const double margin = cardW * 0.08;
        if (variant == Logo)
            drawLogo(painter, card.size());
        const double textWidth = cardW - 2 * margin - (variant == Logo ? cardH * 0.24 : 0);
        auto makeFont = [&](int line, double pixels) {
            QFont font(family);
            font.setPixelSize(std::max(1, int(pixels)));
            // The name and company lines are bold on every card, and every line is bold for the
            // Bold variant.
            font.setBold(allBold || line == 0 || line == 2);
            if (condensed)
                font.setStretch(QFont::Condensed);
            return font;
        };
        // Shrink until every line fits.
        for (;;) {
            double y = cardH * 0.1;
            bool fits = true;
            for (int i = 0; i < lines.size(); ++i) {
                const double s = i == 0 ? size * 1.6 : (i == 2 ? size * 1.15 : size);
                const QFontMetrics metrics(makeFont(i, s));
                y += s * (i == 3 ? 2.2 : 1.45);
                if (metrics.horizontalAdvance(lines[i]) > textWidth)
                    fits = false;
            }
            // Each failed try shrinks all sizes by 5 %, until the last baseline lies above 93 % of
            // the card height and no line is wider than textWidth.
            if (y < cardH * 0.93 && fits)
                break;
            size *= 0.95;
        }
        // Drawing repeats the fitting loop's layout exactly, so the lines that were measured are
        // the lines that get drawn.
        double y = cardH * 0.1;
        for (int i = 0; i < lines.size(); ++i) {
            const double s = i == 0 ? size * 1.6 : (i == 2 ? size * 1.15 : size);
            painter.setFont(makeFont(i, s));
            y += s * (i == 3 ? 2.2 : 1.45);
            // The baseline is raised by 0.3 sizes from the advanced y.
            painter.drawText(QPointF(margin, y - s * 0.3), lines[i]);
        }
    }

    // The table under it.
    QImage photo(width, height, QImage::Format_RGB32);
    const int r0 = 40 + int(m_random.bounded(100));
    const int g0 = 30 + int(m_random.bounded(80));
    const int b0 = 20 + int(m_random.bounded(80));
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        const double t = double(y) / height;
        for (int x = 0; x < width; ++x) {
            // The grain is a wavy sine pattern added to red and green only, while t darkens
            // nothing and adds a little warmth towards the bottom.
            const double grain = 12 * std::sin(x * 0.004 + 3 * std::sin(y * 0.01));
            row[x] = qRgb(std::clamp(int(r0 + 30 * t + grain), 0, 255),
                std::clamp(int(g0 + 20 * t + grain), 0, 255), std::clamp(int(b0 + 10 * t), 0, 255));
        }
    }
    double angle = 0;
    // Rotated tilts by 1 to 3 degrees and Mixed by 0.5 to 2 degrees, either way round.
    if (variant == Rotated)
        angle = (m_random.bounded(2) ? 1 : -1) * (1.0 + 2.0 * m_random.generateDouble());
    else if (variant == Mixed)
        angle = (m_random.bounded(2) ? 1 : -1) * (0.5 + 1.5 * m_random.generateDouble());
    {
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        // The card's centre is placed within ±3 % of the photo's width and height from the middle.
        const double cx = width * (0.5 + 0.06 * (m_random.generateDouble() - 0.5));
        const double cy = height * (0.5 + 0.06 * (m_random.generateDouble() - 0.5));
        painter.translate(cx, cy);
        painter.rotate(angle);
        if (variant == Perspective) {
            // The camera looked at the card from the side: each corner moves
            // by up to 7 % of the card's size.
            auto jitter = [this](double extent) {
                return extent * 0.07 * (2 * m_random.generateDouble() - 1);
            };
            const double hw = cardW / 2.0;
            const double hh = cardH / 2.0;
            // Corners are given around the card's centre, which sits at the painter's origin after
            // the translation. The warp therefore maps the card's own pixel rectangle straight
            // onto them, and the card is drawn at 0,0.
            const QPolygonF to { QPointF(-hw + jitter(cardW), -hh + jitter(cardH)),
                QPointF(hw + jitter(cardW), -hh + jitter(cardH)),
                QPointF(hw + jitter(cardW), hh + jitter(cardH)),
                QPointF(-hw + jitter(cardW), hh + jitter(cardH)) };
            // Four corners: QPolygonF(QRectF) would close the polygon with a
            // fifth point, which quadToQuad refuses, leaving the card unwarped
            // with its corner at the photo's centre.
            const QPolygonF from { QPointF(0, 0), QPointF(cardW, 0), QPointF(cardW, cardH),
                QPointF(0, cardH) };
            QTransform warp;
            if (QTransform::quadToQuad(from, to, warp))
                painter.setTransform(warp, true);
            painter.drawImage(QPointF(0, 0), card);
        } else {
            // Without a warp the card is centred on the origin, so the rotation turns it about its
            // middle.
            painter.drawImage(QPointF(-cardW / 2.0, -cardH / 2.0), card);
        }
    }

    // Blurred uses one two-way box of radius 2 or 3, and Mixed one of radius 1.
    if (variant == Blurred)
        boxBlur(photo, 2 + int(m_random.bounded(2)));
    if (variant == Mixed)
        boxBlur(photo, 1);
    if (variant == SmallBlur) {
        // Out of focus: a Gaussian of sigma 1.4 to 2.4.
        const int radius = 1 + int(m_random.bounded(2));
        // Three box passes of radius r give a variance of r(r+1). Radius 1 gives a sigma of about
        // 1.41 and radius 2 about 2.45.
        for (int pass = 0; pass < 3; ++pass)
            boxBlur(photo, radius);
    }
    // A row-only pass smears the picture sideways by radius 2 to 4.
    if (variant == Motion)
        boxBlur(photo, 2 + int(m_random.bounded(3)), false);
    // Every variant gets some noise, ±2 levels per pixel, Mixed ±8 and Noisy ±14. Because a value
    // is drawn per pixel, the photo size changes how far the random sequence advances before the
    // next card.
    const int noise = variant == Noisy ? 14 : (variant == Mixed ? 8 : 2);
    const bool uneven = variant == Uneven || variant == Mixed;
    const bool falloff = variant == Falloff;
    const double darkest = variant == Uneven ? 0.5 : 0.7;
    const double lightX = m_random.generateDouble();
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < width; ++x) {
            double light = 1.0;
            // A light factor of 1 minus 0.3 times the squared distance from the centre leaves the
            // middle at 1, edge midpoints at 0.7 and corners at 0.4.
            if (falloff) {
                // Lens vignetting: dark corners, bright middle.
                const double dx = 2.0 * x / width - 1;
                const double dy = 2.0 * y / height - 1;
                light = 1.0 - 0.3 * (dx * dx + dy * dy);
            } else if (uneven) {
                // The light sits at a random x and at 30 % of the height. Brightness falls
                // linearly with distance to darkest at a distance of 1 and beyond, so in Uneven a
                // point 0.5 away gets 1 − 0.5 × 0.5 = 0.75.
                const double dx = double(x) / width - lightX;
                const double dy = double(y) / height - 0.3;
                light = 1.0 - (1.0 - darkest) * std::min(1.0, std::sqrt(dx * dx + dy * dy) / 1.0);
            }
            // The same offset is added to all three channels, so the noise is grey.
            const int n = int(m_random.bounded(2 * noise + 1)) - noise;
            const QRgb p = row[x];
            row[x] = qRgb(std::clamp(int(qRed(p) * light) + n, 0, 255),
                std::clamp(int(qGreen(p) * light) + n, 0, 255),
                std::clamp(int(qBlue(p) * light) + n, 0, 255));
        }
    }
    return photo;
}

bool CardGenerator::write(const QString& basePath, int variant, int photoWidth)
{
    const QStringList lines = makeText();
    const QImage photo = makePhoto(lines, variant, photoWidth);
    bool ok;
    if (variant == Exif) {
        // Orientation 6 is written without the JFIF segment and 8 with it, so both header layouts
        // occur.
        const bool six = m_random.bounded(2);
        ok = writeExifJpeg(photo, basePath + QStringLiteral(".jpg"), six ? 6 : 8, !six);
    } else {
        ok = photo.save(basePath + QStringLiteral(".jpg"), "JPG", 90);
    }
    QFile text(basePath + QStringLiteral(".txt"));
    if (!ok || !text.open(QIODevice::WriteOnly))
        return false;
    // The text file holds the card's lines in drawing order, one per line and ending with a
    // newline. false is returned when the image could not be saved or the text file could not be
    // opened.
    text.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    return true;
}

// Stores the picture turned against orientation, so a viewer that applies the tag shows it upright
// again. The encoder writes to path first, the bytes are read back, and path is then overwritten
// with a copy that has an Exif segment added.
bool writeExifJpeg(const QImage& upright, const QString& path, int orientation, bool withJfif)
{
    // Orientation 6 shows the stored pixels turned clockwise, 8 counter-clockwise.
    QTransform turn;
    // For 6 the stored pixels are turned counter-clockwise, which a clockwise display turn undoes.
    // Any other value is treated like 8.
    turn.rotate(orientation == 6 ? -90 : 90);
    const QImage stored = upright.transformed(turn);
    QByteArray jpeg;
    {
        QFile temp(path);
        if (!stored.save(path, "JPG", 90) || !temp.open(QIODevice::ReadOnly))
            return false;
        jpeg = temp.readAll();
    }
    // Requires the encoder's output to have the APP0 segment directly after the two start bytes.
    // Its length field counts itself but not the two marker bytes.
    if (jpeg.size() < 20 || uchar(jpeg[2]) != 0xFF || uchar(jpeg[3]) != 0xE0)
        return false;
    const int app0Length = (uchar(jpeg[4]) << 8) | uchar(jpeg[5]);
    QByteArray tiff;
    // The TIFF block comes to 26 bytes, with orientation as its only variable byte.
    tiff.append("MM\x00\x2A", 4);
    tiff.append("\x00\x00\x00\x08", 4);
    tiff.append("\x00\x01", 2);
    tiff.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8);
    tiff.append(char(0));
    tiff.append(char(orientation));
    tiff.append("\x00\x00", 2);
    tiff.append("\x00\x00\x00\x00", 4);
    QByteArray app1;
    app1.append("\xFF\xE1", 2);
    // The segment length counts its own two bytes, the six bytes of the Exif header and the TIFF
    // block, so 2 + 6 + 26 = 34.
    const int length = 2 + 6 + int(tiff.size());
    app1.append(char(length >> 8));
    app1.append(char(length & 0xFF));
    app1.append("Exif\x00\x00", 6);
    app1.append(tiff);
    // The result is the start bytes, then APP0 only when withJfif is set, then the new segment,
    // then everything after APP0. The Exif segment follows JFIF when both are present.
    QByteArray out = jpeg.left(2);
    if (withJfif)
        out += jpeg.mid(2, 2 + app0Length);
    out += app1;
    out += jpeg.mid(2 + 2 + app0Length);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(out) == out.size();
}

} // namespace veldra::tools
