// Proves the harness: a QML binding error inside a test function fails that test.
// CTest expects this executable to fail with the failOnWarning message.
#include "QmlTestHost.h"
#include "TestEnvironment.h"

#include <QApplication>

class TestWarningFailsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void brokenBindingFails()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *item = host.loadText("import QtQuick\nItem { width: undefinedThing.width }");
        QVERIFY(item);
    }
};

LANTERNFOX_TEST_MAIN(TestWarningFailsTest)
#include "tst_WarningFailsTest.moc"
