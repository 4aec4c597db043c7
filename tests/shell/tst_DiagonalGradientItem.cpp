#include "TestEnvironment.h"

#include "shell/DiagonalGradientItem.h"

#include <QApplication>
#include <QQuickWindow>
#include <QTest>

namespace {

// The gradient's colour at a point: how far along the diagonal the point's line square to it
// crosses, through the stops at even steps.
QColor expectedAt(QPointF point, QSizeF size, const QList<QColor> &colors)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal t = std::clamp((point.x() * w + point.y() * h) / (w * w + h * h), 0.0, 1.0);
    const qreal step = t * qreal(colors.size() - 1);
    const int from = std::min(int(step), int(colors.size()) - 2);
    const qreal f = step - from;
    const auto mix = [f](int a, int b) { return int(std::lround(a + (b - a) * f)); };
    const QColor a = colors[from];
    const QColor b = colors[from + 1];
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

} // namespace

class TestDiagonalGradientItem : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // On screen: the end colours in the corners, the middle one across the centre on the line
    // square to the diagonal, evenly between; again after the colours and the size change.
    void theWindowShowsTheGradientSquareToTheDiagonal()
    {
        const QList<QColor> dark{QColor(20, 20, 20), QColor(220, 200, 180), QColor(20, 20, 20)};
        const QList<QColor> bright{QColor(250, 250, 250), QColor(0, 90, 200)};
        QQuickWindow window;
        window.setColor(Qt::magenta);
        window.resize(400, 150);
        DiagonalGradientItem item(window.contentItem());
        item.setSize(QSizeF(400, 150));
        item.setColors({dark[0], dark[1], dark[2]});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto shows = [&](const QList<QColor> &colors) {
            const QImage shot = window.grabWindow();
            const QSizeF size = item.size();
            // The corners, the centre, a point on the centre's line square to the diagonal
            // (along (h, -w) from it) and points between.
            const QPointF centre(size.width() / 2, size.height() / 2);
            const QPointF across = centre + 0.1 * QPointF(size.height(), -size.width());
            for (const QPointF at : {QPointF(1, 1), centre, across, QPointF(120, 100),
                                     QPointF(size.width() - 1, size.height() - 1)}) {
                if (!near(shot.pixelColor(at.toPoint()), expectedAt(at, size, colors)))
                    return false;
            }
            return near(shot.pixelColor(across.toPoint()), colors[colors.size() / 2]) ==
                   (colors.size() == 3);
        };
        QTRY_VERIFY(shows(dark));

        item.setColors({bright[0], bright[1]});
        QTRY_VERIFY(shows(bright));
        window.resize(400, 450);
        item.setSize(QSizeF(400, 450));
        QTRY_VERIFY(shows(bright));
    }

    void nothingIsDrawnWithoutColoursOrSize()
    {
        QVERIFY(DiagonalGradientItem::render(QSize(10, 10), {}).isNull());
        QVERIFY(DiagonalGradientItem::render(QSize(0, 10), {Qt::red}).isNull());
        QCOMPARE(DiagonalGradientItem::render(QSize(4, 4), {Qt::red}).pixelColor(3, 3),
                 QColor(Qt::red));
    }
};

LANTERNFOX_TEST_MAIN(TestDiagonalGradientItem)
#include "tst_DiagonalGradientItem.moc"
