/*
 * Checks the soft shadow first as a plain image and then in a live window. The image tests fill a
 * Shape, pass it to the static render() and read single pixels back, so they need no window. The
 * window test sets the same kind of values through the item's setters and polls grabbed frames
 * until a change shows.
 */
#include "TestEnvironment.h"

#include "ui/SoftShadowItem.h"

#include <QApplication>
#include <QQuickWindow>
#include <QTest>

class TestSoftShadowItem : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void theShadowFallsWhereTheCardIsMoved_data()
    {
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("edgeTolerance");
        // The splash card's own shadow, on a plain and a doubled screen, and one cast sideways.
        QTest::newRow("splash") << 28.0 << QPointF(0, 18) << 1.0 << 4;
        QTest::newRow("splash, scale 2") << 28.0 << QPointF(0, 18) << 2.0 << 4;
        QTest::newRow("sideways") << 12.0 << QPointF(10, -6) << 1.0 << 4;
    }

    // The picture is the card plus a margin on every side: 96 + 2 * 64 = 224 points, so 448 pixels
    // at scale 2. Only the size is given in pixels; margin, radius, blur and offset stay in
    // points.
    void theShadowFallsWhereTheCardIsMoved()
    {
        QFETCH(qreal, blur);
        QFETCH(QPointF, offset);
        QFETCH(qreal, scale);
        QFETCH(int, edgeTolerance);
        constexpr qreal margin = 64;
        constexpr qreal card = 96;
        SoftShadowItem::Shape shape;
        shape.size = (QSizeF(card + 2 * margin, card + 2 * margin) * scale).toSize();
        shape.margin = margin;
        shape.radius = 24;
        shape.blur = blur;
        shape.offset = offset;
        shape.color = QColor::fromRgbF(0, 0, 0, 0.22f);
        shape.scale = scale;
        const QImage picture = SoftShadowItem::render(shape);
        QCOMPARE(picture.size(), shape.size);

        // 0.22 * 255 = 56.1, so 56 is full strength and 28 is half; with a tolerance of 4 an edge
        // may read 24 to 32.
        const int full = qRound(0.22 * 255);
        // Takes a position in points and scales it to a pixel, so the checks below read alike at
        // both scales.
        const auto alphaAt = [&](QPointF points) {
            return qAlpha(picture.pixel((points * scale).toPoint()));
        };
        // For the splash row this is (112, 112) + (0, 18) = (112, 130).
        const QPointF centre = QPointF(margin + card / 2, margin + card / 2) + offset;
        // Full strength under the moved card's middle, nothing at the picture's corners.
        QVERIFY2(qAbs(alphaAt(centre) - full) <= 1, qPrintable(QString::number(alphaAt(centre))));
        QCOMPARE(alphaAt(QPointF(0, 0)), 0);
        QCOMPARE(qAlpha(picture.pixel(picture.width() - 1, picture.height() - 1)), 0);
        // Half strength on the middle of the moved card's straight edges, falling outwards.
        const QPointF left(margin + offset.x(), centre.y());
        // One pixel back from the edge, to land on the card's last column: x is 159 at scale 1,
        // and 159.5, pixel 319, at scale 2.
        const QPointF right(margin + card + offset.x() - 1 / scale, centre.y());
        QVERIFY2(qAbs(alphaAt(left) - full / 2) <= edgeTolerance,
                 qPrintable(QString::number(alphaAt(left))));
        QVERIFY2(qAbs(alphaAt(right) - full / 2) <= edgeTolerance,
                 qPrintable(QString::number(alphaAt(right))));
        QVERIFY(alphaAt(left - QPointF(blur / 2 + 1, 0)) < alphaAt(left));
        // Black throughout: premultiplied colour channels stay at zero.
        QCOMPARE(qRed(picture.pixel((centre * scale).toPoint())), 0);
    }

    // Alpha 0.5 becomes 128, and each channel is stored multiplied by it: full red gives 128, half
    // green 64. Away from the middle the same ratio must hold, or the soft edge would change hue.
    void aColouredShadowIsPremultipliedEverywhere()
    {
        SoftShadowItem::Shape shape;
        shape.size = QSize(160, 160);
        shape.margin = 32;
        shape.radius = 12;
        shape.blur = 16;
        shape.color = QColor::fromRgbF(1, 0.5f, 0, 0.5f);
        const QImage picture = SoftShadowItem::render(shape);
        const QRgb middle = picture.pixel(80, 80);
        QCOMPARE(qAlpha(middle), 128);
        QCOMPARE(qRed(middle), 128);
        QCOMPARE(qGreen(middle), 64);
        QCOMPARE(qBlue(middle), 0);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                QVERIFY(qRed(pixel) <= qAlpha(pixel));
                // Green is half of red, but both are whole numbers: red 3 with green 1 or 2 is off
                // by one, which is allowed.
                QVERIFY(qAbs(2 * qGreen(pixel) - qRed(pixel)) <= 1);
            }
        }
    }

    // On screen: drawn where the card is, and again where it moves, without a stale picture.
    void theWindowShowsTheShadowAndItsChanges()
    {
        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(200, 200);
        // Declared after the window, so it is destroyed before the window that shows it.
        SoftShadowItem item(window.contentItem());
        item.setSize(QSizeF(200, 200));
        item.setMargin(60);
        item.setRadius(8);
        item.setBlur(8);
        item.setColor(Qt::black);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto shaded = [&](QPoint at) { return window.grabWindow().pixelColor(at).value(); };
        QTRY_VERIFY(shaded(QPoint(100, 100)) < 20);
        QCOMPARE(shaded(QPoint(5, 5)), 255);

        // The card spans 200 - 2 * 60 = 80, from x 60 to 140. Moved by -50 it spans 10 to 90, so x
        // 135 turns light while x 50 turns dark.
        item.setOffsetX(-50);
        QTRY_VERIFY(shaded(QPoint(135, 100)) > 235);
        QVERIFY(shaded(QPoint(50, 100)) < 20);
        item.setVisible(false);
        QTRY_COMPARE(shaded(QPoint(50, 100)), 255);
    }

    // The shape keeps its default size, and a blur alone must not produce a picture: the result is
    // a null image.
    void anEmptyItemDrawsNothing()
    {
        SoftShadowItem::Shape shape;
        shape.blur = 28;
        QVERIFY(SoftShadowItem::render(shape).isNull());
    }
};

LANTERNFOX_TEST_MAIN(TestSoftShadowItem)
#include "tst_SoftShadowItem.moc"
