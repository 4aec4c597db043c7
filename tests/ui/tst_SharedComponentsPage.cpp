/*
 * Loads a QML page into a window, opens a tooltip on it, grabs the window as it starts out,
 * switches the shared ColorResource to light and grabs the same page again. A pixel near the
 * corner proves that the switch reached the screen. The two pictures are then saved singly and
 * joined. Colours and tooltip are singletons that outlive the page, so they are reset before each
 * test.
 */
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "ui/ColorResource.h"
#include "ui/TooltipController.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

// Renders every shared piece in light and dark into PNGs for a look by eye.
class TestSharedComponentsPage : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        ColorResource::instance()->resetForTesting();
        TooltipController::instance()->resetForTesting();
    }
    // The test ends in light mode, which would otherwise stay set in the singleton.
    void cleanup() { ColorResource::instance()->resetForTesting(); }

    void lightAndDark()
    {
        QFile file(TestSupport::testSourceFile("ui/SharedComponentsPage.qml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        TestSupport::QmlTestHost host;
        QQuickItem *page = host.loadText(QString::fromUtf8(file.readAll()), QSize(1000, 1400));
        QVERIFY2(page, qPrintable(host.lastError()));

        // The tooltip opened here has to stay up through the switch, so that both pictures show
        // it.
        host.hover(host.find(QStringLiteral("tooltipButton")));
        QTRY_VERIFY(TooltipController::instance()->isVisible());
        QVERIFY(TestSupport::waitForStillPicture(host.window(), TestSupport::spinnersIn(page)));
        // No mode has been set yet, so this picture relies on the appearance that init() restored.
        const QImage dark = host.window()->grabWindow();

        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        QVERIFY(TestSupport::waitForStillPicture(host.window(), TestSupport::spinnersIn(page)));
        const QImage light = host.window()->grabWindow();
        QVERIFY(TooltipController::instance()->isVisible());
        QVERIFY(light.pixelColor(5, 5) != dark.pixelColor(5, 5));
        QCOMPARE(light.pixelColor(5, 5),
                 ColorResource::value(ColorResource::IvoryDark, AppearanceMode::Light));

        // Light beside dark in one picture, next to the light one.
        const QString lightPath =
            TestSupport::saveScreenshot(host.window(), QStringLiteral("shared_components_light"));
        QVERIFY(!lightPath.isEmpty());
        const QString dir = QFileInfo(lightPath).absolutePath();
        QVERIFY(dark.save(dir + QStringLiteral("/shared_components_dark.png")));
        // Twice as wide as one grab: for a 1000 pixel wide grab, light fills x 0 to 999 and dark
        // starts at 1000.
        QImage both(light.width() * 2, light.height(), QImage::Format_RGB32);
        QPainter painter(&both);
        painter.drawImage(0, 0, light);
        painter.drawImage(light.width(), 0, dark);
        painter.end();
        QVERIFY(both.save(dir + QStringLiteral("/shared_components.png")));
    }
};

LANTERNFOX_TEST_MAIN(TestSharedComponentsPage)
#include "tst_SharedComponentsPage.moc"
