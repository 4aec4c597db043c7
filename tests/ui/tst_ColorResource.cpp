/*
 * Checks the colour palette that C++ and QML share: the raw values of the two appearance modes,
 * the table of named colours, the switch between light and dark, and the scaling of a colour's
 * alpha. The palette is one process-wide object, so each test starts by resetting it, which puts
 * it back in dark mode. The tests compare its ways of reading a colour, by property, by name and
 * by the static table, and one of them loads QML built from the list of names to see that bindings
 * follow a mode change.
 */
#include "QmlTestHost.h"
#include "TestEnvironment.h"
#include "ui/AppearanceMode.h"
#include "ui/ColorResource.h"

#include <QApplication>
#include <QMetaProperty>
#include <QSignalSpy>

class TestColorResource : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // Tests switch the mode of the shared instance and leave it switched. The reset brings
        // back dark mode, which the tests below take as their starting point.
        ColorResource::instance()->resetForTesting();
    }

    void appearanceModeRawValues()
    {
        QCOMPARE(AppearanceMode::rawValue(AppearanceMode::Light), QStringLiteral("light-mode"));
        QCOMPARE(AppearanceMode::rawValue(AppearanceMode::Dark), QStringLiteral("dark-mode"));
        QCOMPARE(AppearanceMode::fromRawValue(QStringLiteral("light-mode")), AppearanceMode::Light);
        QCOMPARE(AppearanceMode::fromRawValue(QStringLiteral("dark-mode")), AppearanceMode::Dark);
        // Parsing accepts the exact text only: no other case, no shortened form, no trailing
        // space. Other input gives an empty optional and not a default mode.
        for (const char *bad : {"", "Light-mode", "light", "dark-mode ", "system"})
            QVERIFY(!AppearanceMode::fromRawValue(QString::fromLatin1(bad)).has_value());
        QCOMPARE(ColorResource::instance()->appearanceMode(), AppearanceMode::Dark);
    }

    void everyNamedColourHasAProperty()
    {
        const QStringList names = ColorResource::colorNames();
        // The count is fixed on purpose: a colour that is added or removed has to be changed here
        // as well.
        QCOMPARE(names.size(), 14);
        const QMetaObject *meta = ColorResource::instance()->metaObject();
        for (const QString &name : names) {
            // Properties are looked up by the same text that colorNames returns, and a name
            // without a property gives -1. A name listed without its property would otherwise go
            // unnoticed until QML tried to use it.
            const int index = meta->indexOfProperty(name.toLatin1().constData());
            QVERIFY2(index >= 0, qPrintable(name));
            const QMetaProperty property = meta->property(index);
            // The notify signal is what makes QML bindings read the colour again after a mode
            // switch. The property is read-only, since colours change through the mode alone.
            QVERIFY2(property.hasNotifySignal(), qPrintable(name));
            QVERIFY2(!property.isWritable(), qPrintable(name));
            for (auto mode : {AppearanceMode::Light, AppearanceMode::Dark})
                QVERIFY2(ColorResource::value(name, mode).isValid(), qPrintable(name));
        }
        // Names are case-sensitive, and an unknown one gives an invalid QColor, from the static
        // table as well as from the instance.
        QVERIFY(!ColorResource::value(QStringLiteral("brandbase"), AppearanceMode::Dark).isValid());
        QVERIFY(!ColorResource::instance()->color(QStringLiteral("nope")).isValid());
    }

    void switchingTheModeSwitchesEveryColour()
    {
        ColorResource *palette = ColorResource::instance();
        QSignalSpy colours(palette, &ColorResource::colorsChanged);
        QSignalSpy mode(palette, &ColorResource::appearanceModeChanged);

        palette->setAppearanceMode(AppearanceMode::Light);
        // One switch emits colorsChanged once for the whole palette, not once per colour.
        QCOMPARE(colours.count(), 1);
        QCOMPARE(mode.count(), 1);
        QVERIFY(!palette->isDark());
        for (const QString &name : ColorResource::colorNames()) {
            const QColor light = palette->property(name.toLatin1().constData()).value<QColor>();
            QCOMPARE(light, ColorResource::value(name, AppearanceMode::Light));
            QCOMPARE(palette->color(name), light);
        }

        palette->setAppearanceMode(AppearanceMode::Light); // unchanged: no signal
        QCOMPARE(colours.count(), 1);

        palette->setAppearanceMode(AppearanceMode::Dark);
        QCOMPARE(colours.count(), 2);
        for (const QString &name : ColorResource::colorNames()) {
            const QColor dark = palette->property(name.toLatin1().constData()).value<QColor>();
            QCOMPARE(dark, ColorResource::value(name, AppearanceMode::Dark));
            const QColor light = ColorResource::value(name, AppearanceMode::Light);
            // Text on accent fills stays white and the backdrop black in both modes.
            const bool fixed =
                name == QLatin1String("miscWhite") || name == QLatin1String("miscBlack");
            // Comparing two booleans with != acts as an exclusive or. A fixed colour passes when
            // light equals dark, and the others pass when the two differ, so a changed "fixed"
            // colour fails just like an unchanged ordinary one.
            QVERIFY2((light != dark) != fixed, qPrintable(name));
        }
    }

    void primaryTextReadsOnTheBackgroundInBothModes()
    {
        // Guards the palette against a swapped light/dark pair.
        for (auto mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            const QColor background = ColorResource::value(ColorResource::IvoryDark, mode);
            const QColor text = ColorResource::value(ColorResource::SlateLight, mode);
            // Lightness runs from 0 to 1, so a gap of 0.6 needs one colour near each end of the
            // scale. The absolute value lets either of the two be the lighter one.
            QVERIFY(qAbs(background.lightnessF() - text.lightnessF()) > 0.6);
        }
    }

    void withOpacityScalesAlpha_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("alpha");
        QTest::newRow("opaque at 0.2") << QColor(Qt::red) << 0.2 << 0.2;
        // The opacity multiplies the alpha that is already there, 0.5 * 0.5 = 0.25, and does not
        // replace it. The rows below show the factor held between 0 and 1, with NaN taken as 0.
        QTest::newRow("half at 0.5") << QColor::fromRgbF(0, 0, 0, 0.5) << 0.5 << 0.25;
        QTest::newRow("above one") << QColor(Qt::red) << 3.0 << 1.0;
        QTest::newRow("negative") << QColor(Qt::red) << -1.0 << 0.0;
        QTest::newRow("nan") << QColor(Qt::red) << qQNaN() << 0.0;
    }
    void withOpacityScalesAlpha()
    {
        QFETCH(QColor, colour);
        QFETCH(qreal, opacity);
        QFETCH(qreal, alpha);
        const QColor result = ColorResource::instance()->withOpacity(colour, opacity);
        QVERIFY(qAbs(result.alphaF() - alpha) < 0.01);
        // QColor::rgb() leaves alpha out, so this checks that only the alpha was touched.
        QCOMPARE(result.rgb(), colour.rgb());
    }

    void qmlBindingsFollowTheMode()
    {
        // One bound property per named colour: each must update through its NOTIFY.
        QString qml = QStringLiteral("import QtQuick\nimport Lanternfox\nItem {\n");
        // Each name adds a property such as c_miscWhite bound to ColorResource.miscWhite. The
        // prefix keeps the test's own property apart from the palette's, and the list drives the
        // text, so new colours are covered without editing it.
        for (const QString &name : ColorResource::colorNames())
            qml += QStringLiteral("    property color c_%1: ColorResource.%1\n").arg(name);
        qml += QStringLiteral("    property bool dark: ColorResource.dark\n"
                              "    function makeLight() { ColorResource.appearanceMode = "
                              "AppearanceMode.Light }\n}\n");
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(qml);
        QVERIFY2(root, qPrintable(host.lastError()));
        QCOMPARE(root->property("dark").toBool(), true);

        // The mode is set from inside QML, which also proves that the property can be written
        // there and that the AppearanceMode enum is known to the module.
        QMetaObject::invokeMethod(root, "makeLight");
        QCOMPARE(ColorResource::instance()->appearanceMode(), AppearanceMode::Light);
        QCOMPARE(root->property("dark").toBool(), false);
        for (const QString &name : ColorResource::colorNames()) {
            // Read after the switch, so a binding that missed its signal would still hold the dark
            // value here.
            const QColor bound =
                root->property(("c_" + name).toLatin1().constData()).value<QColor>();
            QCOMPARE(bound, ColorResource::value(name, AppearanceMode::Light));
        }
    }
};

LANTERNFOX_TEST_MAIN(TestColorResource)
#include "tst_ColorResource.moc"
