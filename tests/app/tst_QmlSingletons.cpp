/*
 * Checks that a type named in QML is the very object C++ holds. Small scenes are put together from
 * text, and the tests then compare pointers, watch a property that C++ changes, and call QML
 * functions that act on a shared object. Those objects belong to the process and not to a scene,
 * so what one test sets, such as the URL opener, is still there for the next unless it is cleared.
 */
#include "QmlTestHost.h"
#include "TestEnvironment.h"

#include "engagement/HowToUsePreparation.h"
#include "platform/FileRevealer.h"
#include "platform/ShareService.h"
#include "reviews/ReviewPrompt.h"
#include "ui/ColorResource.h"
#include "ui/TooltipController.h"

#include <QUrl>

using TestSupport::QmlTestHost;

// Views reach the process-wide objects by type name. Each must be the object C++ holds:
// a second instance made for QML never shows what C++ sets, and a view's action lands on it.
class TestQmlSingletons : public QObject {
    Q_OBJECT

    static QQuickItem *load(QmlTestHost &host, const QString &body)
    {
        // The body stands on lines of its own inside an Item, so it may hold several declarations
        // split by newlines. A null result means the scene did not load; callers then print the
        // host's lastError().
        return host.loadText(QStringLiteral("import QtQuick\nimport Lanternfox\nItem {\n") + body +
                             QStringLiteral("\n}\n"));
    }

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void qmlSeesTheSharedInstance_data()
    {
        QTest::addColumn<QString>("type");
        // QFETCH needs the exact type of the column, so each row casts its object to QObject *
        // whatever its class.
        QTest::addColumn<QObject *>("shared");
        QTest::newRow("share") << "ShareService" << static_cast<QObject *>(&ShareService::shared());
        QTest::newRow("review") << "ReviewPrompt"
                                << static_cast<QObject *>(&ReviewPrompt::shared());
        QTest::newRow("reveal") << "FileRevealer"
                                << static_cast<QObject *>(&FileRevealer::shared());
        QTest::newRow("tooltips") << "TooltipController"
                                  << static_cast<QObject *>(TooltipController::instance());
        QTest::newRow("colours") << "ColorResource"
                                 << static_cast<QObject *>(ColorResource::instance());
        QTest::newRow("walkthrough")
            << "HowToUsePreparation" << static_cast<QObject *>(&HowToUsePreparation::shared());
    }

    void qmlSeesTheSharedInstance()
    {
        QFETCH(QString, type);
        QFETCH(QObject *, shared);
        QmlTestHost host;
        // A bare type name as the property's value yields the singleton itself, as in "seen:
        // ShareService".
        QQuickItem *root = load(host, QStringLiteral("readonly property QtObject seen: ") + type);
        QVERIFY2(root, qPrintable(host.lastError()));
        // This compares addresses: a second instance with equal contents would still fail.
        QCOMPARE(root->property("seen").value<QObject *>(), shared);
    }

    void reviewCardShownInCppShowsInQml()
    {
        QmlTestHost host;
        QQuickItem *root =
            load(host, QStringLiteral("readonly property bool shown: "
                                      "ReviewPrompt.isShown\n"
                                      "function dismiss() { ReviewPrompt.notNow() }"));
        QVERIFY2(root, qPrintable(host.lastError()));
        QVERIFY(!root->property("shown").toBool());
        QVERIFY(ReviewPrompt::shared().requestReview());
        // No events are processed after requestReview(), so the binding has to follow within that
        // call.
        QVERIFY(root->property("shown").toBool());
        QVERIFY(QMetaObject::invokeMethod(root, "dismiss"));
        QVERIFY(!ReviewPrompt::shared().isShown());
    }

    void shareActionFromQmlReachesTheSharedService()
    {
        QList<QUrl> opened;
        ShareService::shared().setUrlOpener([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        QmlTestHost host;
        QQuickItem *root =
            load(host, QStringLiteral("function mail() { return ShareService.composeMail('hi') }"));
        QVERIFY2(root, qPrintable(host.lastError()));
        QVariant sent;
        // A QML function without declared types returns a QVariant, so the return argument must be
        // one too.
        QVERIFY(QMetaObject::invokeMethod(root, "mail", Q_RETURN_ARG(QVariant, sent)));
        // The opener refers to the local list. It is removed before the last two checks, as a
        // failing check returns from the test at once.
        ShareService::shared().setUrlOpener({});
        QVERIFY(sent.toBool());
        // Comparing whole lists also proves that the opener ran exactly once.
        QCOMPARE(opened, QList<QUrl>{ShareService::mailUrl({}, {}, QStringLiteral("hi"))});
    }
};

LANTERNFOX_TEST_MAIN(TestQmlSingletons)
#include "tst_QmlSingletons.moc"
