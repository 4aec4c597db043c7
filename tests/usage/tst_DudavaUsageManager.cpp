/*
 * Checks the counting of queries over the last day and week, the signals that go with it, and the
 * link that opens the app. The manager under test is a shared instance, so init() resets it before
 * each test and the counts start from zero.
 */
#include "TestEnvironment.h"

#include "usage/DudavaUsageManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QUrl>

// Stands in for the system's URL opener. QDesktopServices calls the handler by its method name, so
// open() has to be a slot of a QObject.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class TestDudavaUsageManager : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        DudavaUsageManager::resetForTesting();
    }

    void countsQueriesOfTheLastDayAndWeek()
    {
        DudavaUsageManager &usage = DudavaUsageManager::shared();
        QSignalSpy changed(&usage, &DudavaUsageManager::changed);
        QSignalSpy dayChanged(&usage, &DudavaUsageManager::currentSessionCountChanged);
        const QDateTime now = QDateTime::currentDateTime();
        usage.recordQuery();
        // A minute inside the 24 hours, so it still counts for the day. With the entries of now, 3
        // days ago and 8 days ago, that makes 2 for the day and 3 for the week.
        usage.recordQuery(now.addSecs(-86400 + 60));
        usage.recordQuery(now.addDays(-3));
        usage.recordQuery(now.addDays(-8));
        QCOMPARE(usage.currentSessionCount(), 2);
        QCOMPARE(usage.weeklyCount(), 3);
        QCOMPARE(changed.size(), 4);
        // Four records but two day signals: the entries 3 and 8 days old leave the day's count at
        // 2.
        QCOMPARE(dayChanged.size(), 2);

        usage.recomputeUsage(true); // nothing new: announced, counts unchanged
        QCOMPARE(changed.size(), 5);
        QCOMPARE(dayChanged.size(), 2);
    }

    void openAppGoesThroughTheAppsOwnScheme()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("lanternfox", &catcher, "open");
        DudavaUsageManager::shared().openApp();
        // The registration is global and points at the local catcher, so it must be undone before
        // the catcher is destroyed.
        QDesktopServices::unsetUrlHandler("lanternfox");
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl("lanternfox://openApp")});
    }
};

LANTERNFOX_TEST_MAIN(TestDudavaUsageManager)
#include "tst_DudavaUsageManager.moc"
