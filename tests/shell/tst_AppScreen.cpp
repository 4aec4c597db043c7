/*
 * Checks that the enum values of the screens and of the settings pages, counted from zero, match
 * fixed lists of raw strings in both directions, and that a string outside a list gives no value.
 * The place in each list stands for the enum's number, so reordering an enum fails here just as a
 * changed string does.
 */
#include "TestEnvironment.h"

#include "shell/AppScreen.h"
#include "shell/SettingsOptions.h"

#include <QApplication>

class TestAppScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void screensRoundTripTheirRawValues()
    {
        const QStringList expected = {"newChat",        "search",          "projects",  "chats",
                                      "dudavaControls", "imageGeneration", "artifacts", "settings"};
        for (int i = 0; i < expected.size(); ++i) {
            const auto screen = static_cast<AppScreen::Value>(i);
            QCOMPARE(AppScreen::rawValue(screen), expected.at(i));
            QCOMPARE(AppScreen::fromRawValue(expected.at(i)), std::optional(screen));
        }
        // The match is case-sensitive: the capital N is enough to make the name unknown.
        QCOMPARE(AppScreen::fromRawValue("NewChat"), std::nullopt);
        QCOMPARE(AppScreen::fromRawValue(""), std::nullopt);
    }

    void settingsPagesAreTheirTitles()
    {
        const QStringList expected = {"Personalization", "Archived", "Data Control",
                                      "Usage History", "Miscellaneous"};
        for (int i = 0; i < expected.size(); ++i) {
            const auto page = static_cast<SettingsOptions::Value>(i);
            QCOMPARE(SettingsOptions::rawValue(page), expected.at(i));
            QCOMPARE(SettingsOptions::fromRawValue(expected.at(i)), std::optional(page));
        }
        // A page's raw value is its title, here "Usage History", so a camel-case name finds
        // nothing.
        QCOMPARE(SettingsOptions::fromRawValue("usageHistory"), std::nullopt);
    }
};

LANTERNFOX_TEST_MAIN(TestAppScreen)
#include "tst_AppScreen.moc"
