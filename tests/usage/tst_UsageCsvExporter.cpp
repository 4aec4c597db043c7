/*
 * Checks the usage report twice over: as text from csvText(), and as an export that a user would
 * start. exportCSV() asks the shared save dialog for a path, puts up the app loader and writes
 * later from the event loop; it then either emits exported or raises an alert. The tests script
 * the dialog's answer and watch the loader, the signal, the alert and the file on disk. The dialog
 * and the file writer are set globally, so cleanup() takes both back after each test.
 */
#include "AppStateFixture.h"
#include "ManualClock.h"
#include "ScriptedSaveDialog.h"
#include "TestEnvironment.h"

#include "platform/FileWriter.h"
#include "platform/SaveDialogService.h"
#include "platform/UserDefaults.h"
#include "usage/UsageCsvExporter.h"
#include "usagecount/DudavaUsageManager.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

qint64 utc(int y, int mo, int d, int h = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

// 24 hours, 7 days and 7 weeks, the golden file's fixture.
UsageExportData fixture()
{
    UsageExportData data;
    data.eventDates = {utc(2025, 3, 5, 13)};
    // Hours from 4 March 16:00 to 5 March 15:00, with counts that repeat 0, 1, 2. They are set by
    // hand and don't follow from the single event above.
    for (int i = 0; i < 24; ++i)
        data.hourlyBuckets.append({utc(2025, 3, 4, 16) + i * 3'600'000LL, i % 3});
    // Days run from 27 February to 5 March with counts 0 to 12, and weeks from Sunday 19 January
    // to Sunday 2 March with counts 10 to 16. The distinct series make a swapped column show up.
    for (int i = 0; i < 7; ++i) {
        data.dailyBuckets.append({utc(2025, 2, 27) + i * 86'400'000LL, i * 2});
        data.weeklyBuckets.append({utc(2025, 1, 19) + i * 7 * 86'400'000LL, 10 + i});
    }
    return data;
}

} // namespace

// The usage CSV: its text and the export around it (dialog, loader, file, alert).
class TestUsageCsvExporter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock;
    // Shared, because the dialog service is handed the same object that the tests script and read.
    std::shared_ptr<TestSupport::ScriptedSaveDialog> m_dialog;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<TestSupport::AppStateFixture> m_app;
    // Works on raw pointers to m_defaults and m_clock, so both have to outlive it.
    std::unique_ptr<DudavaUsageManager> m_usage;

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // 15:40 on 5 March. Queries recorded without a time of their own are expected in the 15:00
        // row.
        m_clock.setNowMSecs(utc(2025, 3, 5, 15) + 40 * 60'000);
        m_dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        SaveDialogService::setShared(m_dialog);
        m_app = std::make_unique<TestSupport::AppStateFixture>();
        UserDefaults::flushAll();
        // m_dir lives as long as the test class, so the file of the previous test is still there.
        // It must be gone before the new UserDefaults opens that path, or old queries would be
        // counted again.
        QFile::remove(m_dir.filePath(QStringLiteral("defaults.json")));
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")),
                                                    FileWriter::standard());
        // Stored before m_usage is built, so that the manager finds the flag already set.
        m_defaults->setValue(DudavaUsageManager::didBootstrapStoreKey, true);
        m_usage = std::make_unique<DudavaUsageManager>(
            DudavaUsageManager::Services{m_defaults.get(), {}, &m_clock});
    }

    void cleanup()
    {
        // The manager goes before the defaults it points to.
        m_usage.reset();
        m_defaults.reset();
        m_app.reset();
        SaveDialogService::setShared(nullptr);
        UsageCsvExporter::setFileWriterForTesting(nullptr);
    }

    // The two locales write dates and numbers differently, yet both are compared with the same
    // golden file: the report must not depend on the user's locale.
    void theTextMatchesTheGoldenFileInEveryLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
    }

    void theTextMatchesTheGoldenFileInEveryLocale()
    {
        QFETCH(QLocale, locale);
        QFile golden(TestSupport::testSourceFile("usage/data/usage-report.csv"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QString text = UsageCsvExporter::csvText(fixture(), locale, QTimeZone::utc());
        QCOMPARE(text, QString::fromUtf8(golden.readAll()));
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2 + 24);
        // Two lines stand before the data, so row n is at index n + 1. There are 7 days and 7
        // weeks against 24 hours; from row 8 on, the four cells for day and week are empty but
        // keep their commas.
        for (int row = 8; row <= 24; ++row)
            QVERIFY(lines.at(row + 1).endsWith(QLatin1String(",,,,")));
        QVERIFY(text.contains(QLatin1String("2025-03-05 13:00,")));
        QVERIFY(!text.endsWith(QLatin1Char('\n')));
    }

    void oneQueryGivesThreeLinesInTheZonesTime()
    {
        UsageExportData data;
        const QTimeZone newYork("America/New_York");
        const qint64 bucket =
            QDateTime(QDate(2025, 3, 5), QTime(13, 0), newYork).toMSecsSinceEpoch();
        // A minute past the full hour, while the report is expected to show the bucket's start.
        // Read as UTC, 13:00 in New York would come out as 18:00, so a wrong zone can't go
        // unnoticed.
        data.eventDates = {bucket + 60'000};
        data.hourlyBuckets = {{bucket, 1}};
        data.dailyBuckets = {{QDate(2025, 3, 5).startOfDay(newYork).toMSecsSinceEpoch(), 1}};
        data.weeklyBuckets = {{QDate(2025, 3, 2).startOfDay(newYork).toMSecsSinceEpoch(), 1}};
        QCOMPARE(UsageCsvExporter::csvText(data, QLocale(QLocale::English), newYork)
                     .split(QLatin1Char('\n'))
                     .last(),
                 QStringLiteral("2025-03-05 13:00,1,2025-03-05,1,2025-03-02,1"));
    }

    void withoutQueriesOrWithTheDialogCancelledNothingHappens()
    {
        UsageCsvExporter exporter(m_usage.get(), m_app->main.get());
        QSignalSpy exported(&exporter, &UsageCsvExporter::exported);
        QSignalSpy loader(m_app->main.get(), &MainViewModel::showAppLoaderChanged);
        exporter.exportCSV(); // no data: not even the dialog
        QVERIFY(m_dialog->suggestedNames.isEmpty());

        // There is something to export now, but the dialog has no answer set, which counts as
        // cancelled. The name list below has one entry, so the first export really didn't ask.
        m_usage->recordQuery();
        exporter.exportCSV(); // cancelled
        QCOMPARE(m_dialog->suggestedNames, QStringList{"app-usage-report.csv"});
        QCOMPARE(m_dialog->extensions.first(), QStringList{"csv"});
        // Gives a wrongly queued write the chance to run before its absence is checked.
        QCoreApplication::processEvents();
        QVERIFY(exported.isEmpty());
        QVERIFY(loader.isEmpty());
        QVERIFY(!m_app->main->showAlert());
    }

    void aSuccessfulWriteHandsBackTheFileWithTheLoaderOff()
    {
        m_usage->recordQuery();
        const QString path = m_dir.filePath(QStringLiteral("report.csv"));
        m_dialog->answer = path;
        UsageCsvExporter exporter(m_usage.get(), m_app->main.get());
        QSignalSpy exported(&exporter, &UsageCsvExporter::exported);
        exporter.exportCSV();
        QVERIFY(m_app->main->showAppLoader()); // up while the write waits
        // Runs the event loop until the signal arrives; the write can't happen before that.
        QTRY_COMPARE(exported.size(), 1);
        QCOMPARE(exported.first().first().toUrl(), QUrl::fromLocalFile(path));
        QVERIFY(!m_app->main->showAppLoader());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        // The query of 15:40 counts for the hour from 15:00, for 5 March and for the week that
        // began on 2 March.
        QCOMPARE(lines.last(), QStringLiteral("2025-03-05 15:00,1,2025-03-05,1,2025-03-02,1"));
    }

    // The page (and its exporter) may go before the write runs: the loader goes with it.
    void thePageGoingBeforeTheWriteTakesTheLoaderAway()
    {
        m_usage->recordQuery();
        const QString path = m_dir.filePath(QStringLiteral("never.csv"));
        m_dialog->answer = path;
        {
            // The inner block destroys the exporter before the event loop has run, so the write is
            // still waiting at that point.
            UsageCsvExporter exporter(m_usage.get(), m_app->main.get());
            exporter.exportCSV();
            QVERIFY(m_app->main->showAppLoader());
        }
        QVERIFY(!m_app->main->showAppLoader());
        // The waiting write would run here. It must neither create the file nor bring back the
        // loader or an alert.
        TestSupport::processPendingEvents();
        QVERIFY(!m_app->main->showAppLoader());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!m_app->main->showAlert());
    }

    void aFailedWriteRaisesTheAlertAndKeepsTheOldFile()
    {
        m_usage->recordQuery();
        // A folder that is a regular file: no write can succeed, also as root.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        QFile block(blocker);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        m_dialog->answer = blocker + QStringLiteral("/app-usage-report.csv");
        UsageCsvExporter exporter(m_usage.get(), m_app->main.get());
        QSignalSpy exported(&exporter, &UsageCsvExporter::exported);
        exporter.exportCSV();
        QTRY_VERIFY(m_app->main->showAlert());
        QCOMPARE(m_app->main->alertTitle(), QStringLiteral("Export Failed"));
        QVERIFY(!m_app->main->alertMsg().isEmpty());
        QVERIFY(!m_app->main->showAppLoader());
        QVERIFY(exported.isEmpty());

        // An existing file at the destination stays as it was when the write fails.
        class Failing : public FileWriter {
        public:
            // Fails without touching the file. The text put in error has to reach the user, which
            // the comparison with alertMsg() confirms.
            bool writeFileExplaining(const QString &, const QByteArray &, QString &error) override
            {
                error = QStringLiteral("No space left on device");
                return false;
            }
        };
        UsageCsvExporter::setFileWriterForTesting(std::make_shared<Failing>());
        const QString existing = m_dir.filePath(QStringLiteral("existing.csv"));
        QFile old(existing);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // The alert of the first failure is still up. Unless it is lowered, the wait below would
        // succeed at once, before the second write has run.
        m_app->main->setShowAlert(false);
        m_dialog->answer = existing;
        exporter.exportCSV();
        QTRY_VERIFY(m_app->main->showAlert());
        QCOMPARE(m_app->main->alertMsg(), QStringLiteral("No space left on device"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }
};

LANTERNFOX_TEST_MAIN(TestUsageCsvExporter)
#include "tst_UsageCsvExporter.moc"
