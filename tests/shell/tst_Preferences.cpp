/*
 * Runs Preferences over a UserDefaults domain whose file sits in a temporary directory, so each
 * test begins with nothing stored. Values are written either through the typed setters or straight
 * into the domain, and the checks confirm that both routes reach the getters and the change
 * signals.
 */
#include "TestEnvironment.h"

#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"
#include "shell/Preferences.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void readsDefaultsThenStoredValues()
    {
        QTemporaryDir dir;
        UserDefaults domain(dir.filePath("prefs.json"), FileWriter::standard());
        Preferences prefs(domain);
        QCOMPARE(prefs.showMenuBar(), true);
        QCOMPARE(prefs.launchAtLogin(), true);
        QCOMPARE(prefs.userLanguageCode(), QStringLiteral("en"));
        QCOMPARE(prefs.selectedAppearanceMode(), AppearanceMode::defaultValue);
        QCOMPARE(prefs.appLaunchCounter(), 0);

        prefs.setShowMenuBar(false);
        prefs.setAppLaunchCounter(7);
        prefs.setUserLanguageCode(QStringLiteral("de"));
        // Reads by key from the domain, not through the getter, to show that the setter writes
        // through to the store.
        QCOMPARE(domain.value(Preferences::showMenuBarKey), QVariant(false));
        QCOMPARE(prefs.appLaunchCounter(), 7);
        QCOMPARE(prefs.userLanguageCode(), QStringLiteral("de"));
        // A wrongly typed stored value reads as the default.
        domain.setValue(Preferences::appLaunchCounterKey, QStringLiteral("many"));
        // The stored 7 was overwritten by text, so this 0 is the default and not a leftover
        // number.
        QCOMPARE(prefs.appLaunchCounter(), 0);
    }

    void announcesEachKeyOnItsOwnSignal()
    {
        QTemporaryDir dir;
        UserDefaults domain(dir.filePath("prefs.json"), FileWriter::standard());
        Preferences prefs(domain);
        QSignalSpy menuBar(&prefs, &Preferences::showMenuBarChanged);
        QSignalSpy counter(&prefs, &Preferences::appLaunchCounterChanged);

        prefs.setShowMenuBar(false);
        QCOMPARE(menuBar.size(), 1);
        QCOMPARE(counter.size(), 0);

        // Another writer of the same domain is heard too; keys that are not preferences are not.
        domain.setValue(Preferences::appLaunchCounterKey, qint64(3));
        domain.setValue(QStringLiteral("somethingElse"), true);
        // Only the write of 3 counts here: "somethingElse" adds nothing, and the menu bar spy
        // keeps its earlier 1.
        QCOMPARE(counter.size(), 1);
        QCOMPARE(menuBar.size(), 1);
    }
};

LANTERNFOX_TEST_MAIN(TestPreferences)
#include "tst_Preferences.moc"
