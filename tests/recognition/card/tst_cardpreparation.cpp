#include "cardtestimages.h"

#include "recognition/card/cardlocator.h"
#include "recognition/card/cardrectifier.h"
#include "recognition/card/lightingcorrector.h"
#include "recognition/card/skewcorrector.h"

#include <QPainter>
#include <QTest>

using namespace veldra;
using namespace veldra::test;

namespace {

const QStringList text { "Katharina Becker", "Hauptstraße 12", "10115 Berlin", "Tel. 030 4567" };

// A 1500 x 1000 photo of a white card with black strokes along its top and
// left sides, whose corners lie at the given points of the photo.
QImage slantedCard(const QPolygonF& corners)
{
    QImage card(800, 500, QImage::Format_RGB32);
    card.fill(qRgb(245, 245, 240));
    QPainter cardPainter(&card);
    cardPainter.setPen(QPen(QColor(20, 20, 20), 12));
    // Two strokes that do not meet, so the paper stays one region.
    cardPainter.drawLine(100, 60, 700, 60);
    cardPainter.drawLine(60, 100, 60, 440);
    cardPainter.end();
    QImage photo(1500, 1000, QImage::Format_RGB32);
    photo.fill(qRgb(60, 45, 30));
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QTransform warp;
    if (QTransform::quadToQuad(
            QPolygonF { QPointF(0, 0), QPointF(800, 0), QPointF(800, 500), QPointF(0, 500) },
            corners, warp))
        painter.setTransform(warp);
    painter.drawImage(0, 0, card);
    return photo;
}

CardImage grey(const QImage& image)
{
    CardImage card = CardImage::fromQImage(image);
    card.convertToGrey();
    return card;
}

} // namespace

class TestCardPreparation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void locatesTheCardOnTheTable_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::newRow("landscape") << QSize(1600, 1000);
        QTest::newRow("portrait") << QSize(1000, 1600);
    }
    void locatesTheCardOnTheTable()
    {
        QFETCH(QSize, photo);
        // The card covers the middle three quarters of each side.
        const CardImage image = grey(cardPhoto(text, photo.width(), photo.height(), 36));
        CardLocator locator;
        const CardImage card = locator.locate(image);
        QVERIFY(!locator.crossings().empty());
        QVERIFY2(std::abs(card.width() - photo.width() * 3 / 4) < photo.width() / 20,
            qPrintable(QString::number(card.width())));
        QVERIFY2(std::abs(card.height() - photo.height() * 3 / 4) < photo.height() / 20,
            qPrintable(QString::number(card.height())));
    }

    void skewOfTurnedText_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("logo");
        QTest::newRow("level") << 0.0 << false;
        QTest::newRow("2 degrees") << 2.0 << false;
        QTest::newRow("-3 degrees") << -3.0 << false;
        // A solid shade beside the text outweighs a text line; only the
        // text may decide the angle.
        QTest::newRow("level, logo") << 0.0 << true;
        QTest::newRow("1.5 degrees, logo") << 1.5 << true;
    }
    void skewOfTurnedText()
    {
        QFETCH(double, angle);
        QFETCH(bool, logo);
        QImage page(1000, 640, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            painter.translate(500, 320);
            painter.rotate(angle);
            painter.translate(-500, -320);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(30);
            painter.setFont(font);
            // Beside a logo fewer lines: its outline then weighs more.
            for (int i = 0; i < (logo ? 3 : 6); ++i)
                painter.drawText(
                    150, 150 + i * 60, QStringLiteral("Nordlicht Solutions GmbH %1").arg(i));
            if (logo) {
                // Its lower edge runs through the second line.
                const QRectF box(790, 60, 170, 170);
                QLinearGradient shade(box.topLeft(), box.bottomRight());
                shade.setColorAt(0, QColor(190, 80, 170));
                shade.setColorAt(1, QColor(90, 20, 70));
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(shade);
                painter.drawRoundedRect(box, 20, 20);
                painter.setBrush(Qt::white);
                painter.drawEllipse(box.center(), 20, 20);
            }
        }
        const CardImage image = grey(page);
        const double found = SkewCorrector::estimate(image);
        QVERIFY2(std::abs(found - angle) <= 0.3, qPrintable(QString::number(found)));
        if (angle != 0.0) {
            const CardImage straight = SkewCorrector::rotate(image, found);
            QVERIFY(std::abs(SkewCorrector::estimate(straight)) <= 0.3);
        }
    }

    void unevenLightIsEvenedOut()
    {
        CardImage card = grey(cardPhoto(text, 1200, 800, 36)).copy(150, 100, 900, 600);
        // A shadow from the left: paper from 120 to 240.
        for (int x = 0; x < card.width(); ++x)
            for (int y = 0; y < card.height(); ++y) {
                const double light = 0.5 + 0.5 * x / double(card.width());
                card.setPixel(x, y, CardImage::greyPixel(int(card.grey(x, y) * light)));
            }
        QVERIFY(card.grey(20, 20) < 140);
        QVERIFY(LightingCorrector::flatten(card));
        QVERIFY2(std::abs(card.grey(20, 20) - card.grey(880, 20)) < 25,
            qPrintable(QStringLiteral("%1 %2").arg(card.grey(20, 20)).arg(card.grey(880, 20))));
    }

    // A card photographed from the side: the corners are found within a
    // coarse pixel or two, and the strokes come out upright (straight along
    // a row and a column).
    void slantedCardIsRectified()
    {
        const QPolygonF corners { QPointF(250, 180), QPointF(1300, 120), QPointF(1230, 880),
            QPointF(200, 800) };
        CardRectifier rectifier;
        CardImage card;
        QVERIFY(rectifier.rectify(grey(slantedCard(corners)), card));
        for (int i = 0; i < 4; ++i) {
            const QPointF d = rectifier.corners()[size_t(i)] - corners[i];
            QVERIFY2(std::hypot(d.x(), d.y()) < 15,
                qPrintable(QStringLiteral("corner %1 off by %2, %3").arg(i).arg(d.x()).arg(d.y())));
        }
        QVERIFY(card.width() > card.height());
        // The top stroke lies on one row band and the left one on one column
        // band: sample along them.
        const int top = int(card.height() * 60.0 / 500);
        const int left = int(card.width() * 60.0 / 800);
        for (double t = 0.2; t < 0.85; t += 0.1) {
            const int x = int(card.width() * t);
            const int y = int(card.height() * t);
            QVERIFY2(card.grey(x, top) < 100 || card.grey(x, top + 2) < 100
                    || card.grey(x, top - 2) < 100,
                qPrintable(QStringLiteral("top at %1").arg(x)));
            QVERIFY2(card.grey(left, y) < 100 || card.grey(left + 2, y) < 100
                    || card.grey(left - 2, y) < 100,
                qPrintable(QStringLiteral("left at %1").arg(y)));
        }
    }

    // Nothing to rectify: an upright card (the locator's job), a card
    // running off the photo, a bright region that is no quadrilateral, a
    // blank photo and one too small to hold a card. The card is left as it
    // was.
    void rectifierLeavesOtherPhotosAlone_data()
    {
        QTest::addColumn<QImage>("photo");
        QTest::newRow("upright") << slantedCard(
            { QPointF(250, 150), QPointF(1250, 150), QPointF(1250, 850), QPointF(250, 850) });
        QTest::newRow("off the photo") << slantedCard(
            { QPointF(600, 180), QPointF(1700, 120), QPointF(1630, 880), QPointF(550, 800) });
        QImage disc(1500, 1000, QImage::Format_RGB32);
        disc.fill(qRgb(60, 45, 30));
        QPainter painter(&disc);
        painter.setBrush(QColor(245, 245, 240));
        painter.drawEllipse(QPointF(750, 500), 420, 420);
        painter.end();
        QTest::newRow("disc") << disc;
        QImage blank(1500, 1000, QImage::Format_RGB32);
        blank.fill(qRgb(200, 200, 200));
        QTest::newRow("blank") << blank;
        QImage tiny(1, 1, QImage::Format_RGB32);
        tiny.fill(qRgb(255, 255, 255));
        QTest::newRow("1 x 1") << tiny;
    }
    void rectifierLeavesOtherPhotosAlone()
    {
        QFETCH(QImage, photo);
        CardRectifier rectifier;
        CardImage card(3, 2, 0xFF123456u);
        QVERIFY(!rectifier.rectify(grey(photo), card));
        QCOMPARE(QSize(card.width(), card.height()), QSize(3, 2));
        QCOMPARE(card.pixel(0, 0), 0xFF123456u);
    }

    // A plain photo has no card edges, a blank page no skew, even light nothing to flatten.
    void plainInputIsLeftAlone()
    {
        const CardImage plain(900, 600, CardImage::greyPixel(200));
        CardLocator locator;
        const CardImage located = locator.locate(plain);
        QVERIFY(locator.crossings().empty());
        QCOMPARE(QSize(located.width(), located.height()), QSize(900, 600));
        QCOMPARE(SkewCorrector::estimate(CardImage(400, 300, 0xFFFFFFFFu)), 0.0);
        QCOMPARE(SkewCorrector::estimate(CardImage(8, 8, 0xFFFFFFFFu)), 0.0);

        CardImage card = grey(cardPhoto(text, 1200, 800, 36)).copy(150, 100, 900, 600);
        const CardImage before = card;
        QVERIFY(!LightingCorrector::flatten(card));
        QCOMPARE(card.pixel(450, 300), before.pixel(450, 300));
        CardImage tiny(10, 10, 0xFFFFFFFFu);
        QVERIFY(!LightingCorrector::flatten(tiny));
    }
};

QTEST_MAIN(TestCardPreparation)
#include "tst_cardpreparation.moc"
