/*
 * Checks how face names and sizes become QFont objects, with the bundled font files present or
 * absent. The tests share one AppFonts instance, and Qt Test runs them in the order they are
 * declared. That order matters: the check of what was loaded at start comes before the test that
 * unloads the fonts, and that test loads them again for the ones after it. Checks that need the
 * real files are skipped or left out when the files aren't there.
 */
#include "QmlTestHost.h"
#include "TestEnvironment.h"
#include "ui/AppFonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

class TestAppFonts : public QObject {
    Q_OBJECT

    static bool bundled()
    {
        // The regular face stands for the whole set: if it exists, the tests expect all the faces
        // to be there.
        return QFile::exists(AppFonts::defaultDirectory() +
                             QStringLiteral("/GoogleSansFlex-Regular.ttf"));
    }

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void facesMapOntoWeights_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("weight");
        QTest::newRow("regular") << "GoogleSansFlex120pt-Regular" << 400;
        QTest::newRow("medium") << "GoogleSansFlex120pt-Medium" << 500;
        QTest::newRow("semibold") << "GoogleSansFlex120pt-SemiBold" << 600;
        QTest::newRow("bold") << "GoogleSansFlex120pt-Bold" << 700;
    }
    void facesMapOntoWeights()
    {
        QFETCH(QString, face);
        QFETCH(int, weight);
        QCOMPARE(AppFonts::weightOf(face), weight);
        const QFont font = AppFonts::instance()->font(face, 14);
        QCOMPARE(font.weight(), weight);
        QCOMPARE(font.pixelSize(), 14);
        QCOMPARE(font.family(), AppFonts::instance()->family());
        // QFont holds just what was asked for, while QFontInfo reports the font that was really
        // matched, so this part needs the installed files.
        if (bundled()) {
            // The file's own family names differ per face; the weight picks the face.
            const QFontInfo info(font);
            QCOMPARE(info.family(), QStringLiteral("Google Sans Flex"));
            QCOMPARE(info.weight(), weight);
            // The part after the hyphen is the style: "GoogleSansFlex120pt-SemiBold" gives
            // "SemiBold".
            QCOMPARE(info.styleName(), face.section(QLatin1Char('-'), 1));
        }
    }

    void bundledFilesAreLoadedAtStart()
    {
        if (!bundled())
            QSKIP(
                "fonts not fetched (scripts/install-deps.sh); the fallback test covers this build");
        QVERIFY(AppFonts::instance()->bundledFontsLoaded());
        QCOMPARE(AppFonts::instance()->family(), QStringLiteral("Google Sans Flex"));
        QVERIFY(QFile::exists(AppFonts::defaultDirectory() + QStringLiteral("/OFL.txt")));
        // One style for each of the four faces listed in facesMapOntoWeights_data(), all under a
        // single family.
        QCOMPARE(QFontDatabase::styles(QStringLiteral("Google Sans Flex")).size(), 4);
    }

    void missingFilesFallBackToTheSystemFontQuietly()
    {
        AppFonts *fonts = AppFonts::instance();
        // The fonts may be loaded since the start, so they are dropped first. The spy is made
        // afterwards and counts just the changes caused by the loads below.
        fonts->unloadForTesting();
        QTemporaryDir empty;
        QSignalSpy changed(fonts, &AppFonts::familyChanged);
        QVERIFY(!fonts->loadBundledFonts(empty.path()));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!fonts->bundledFontsLoaded());
        // With nothing loaded the family is the system's general font, yet the requested weight
        // must still come through.
        QCOMPARE(fonts->family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        const QFont bold = fonts->font(AppFonts::bold, 20);
        QCOMPARE(bold.weight(), 700);
        QVERIFY(QFontInfo(bold).family() != QStringLiteral("Google Sans Flex"));

        // A folder with only some of the faces does not half-load the family.
        if (bundled()) {
            QTemporaryDir partial;
            QVERIFY(QFile::copy(AppFonts::defaultDirectory() + "/GoogleSansFlex-Regular.ttf",
                                partial.filePath("GoogleSansFlex-Regular.ttf")));
            // One face out of four counts as a failure, and the face that was there must not stay
            // registered with Qt either.
            QVERIFY(!fonts->loadBundledFonts(partial.path()));
            QVERIFY(!QFontDatabase::families().contains(QStringLiteral("Google Sans Flex")));
            // Loads from the default folder and so restores the fonts for the tests that follow.
            // The failed partial load sent no signal, so the spy stands at exactly 1.
            QVERIFY(fonts->loadBundledFonts());
            QCOMPARE(changed.count(), 1);
            QCOMPARE(fonts->family(), QStringLiteral("Google Sans Flex"));
        }
    }

    void oddRequestsGetSaneFonts_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("pixels");
        // An unknown face gets the regular weight, 400, even though its name ends in "Bold".
        QTest::newRow("unknown face") << "Helvetica-Bold" << 12.0 << 400 << 12;
        // Pixel sizes are whole numbers, so 13.5 is rounded up to 14.
        QTest::newRow("half point") << AppFonts::medium << 13.5 << 500 << 14;
        // Sizes are held between 1 and 1000 pixels: zero and NaN end at 1, and 1e9 ends at 1000.
        QTest::newRow("zero size") << AppFonts::regular << 0.0 << 400 << 1;
        QTest::newRow("nan size") << AppFonts::regular << qQNaN() << 400 << 1;
        QTest::newRow("huge size") << AppFonts::semiBold << 1e9 << 600 << 1000;
    }
    void oddRequestsGetSaneFonts()
    {
        QFETCH(QString, face);
        QFETCH(qreal, size);
        QFETCH(int, weight);
        QFETCH(int, pixels);
        const QFont font = AppFonts::instance()->font(face, size);
        QCOMPARE(font.weight(), weight);
        QCOMPARE(font.pixelSize(), pixels);
    }

    void qmlTextTakesTheFace()
    {
        TestSupport::QmlTestHost host;
        // Calls font() from a QML binding, so the face name and size pass through the QML engine
        // and the result lands in a Text item's font property.
        QQuickItem *root = host.loadText(
            QStringLiteral("import QtQuick\nimport Lanternfox\nText { text: \"Hi\"; "
                           "font: AppFonts.font(\"GoogleSansFlex120pt-SemiBold\", 18) }"));
        QVERIFY2(root, qPrintable(host.lastError()));
        const QFont font = root->property("font").value<QFont>();
        QCOMPARE(font.weight(), 600);
        QCOMPARE(font.pixelSize(), 18);
        QCOMPARE(font.family(), AppFonts::instance()->family());
    }
};

LANTERNFOX_TEST_MAIN(TestAppFonts)
#include "tst_AppFonts.moc"
