#include "ApplicationTeardown.h"
#include "TestEnvironment.h"
#include "updates/AppUpdateManager.h"

// The shared AppUpdateManager (its updater keeps a network access manager, with a thread of its
// own) is deleted while the application object still exists: deleted after it, or never, that
// thread was still delivering events while the application object was destroyed. Makes and destroys
// an application object of its own.
class TestAppUpdateManagerTeardown : public QObject {
    Q_OBJECT
private slots:
    void goneWhileTheApplicationStillExists()
    {
        const auto teardown =
            TestSupport::ApplicationTeardown::of([] { return &AppUpdateManager::shared(); });
        QVERIFY(teardown.deleted);
        QVERIFY(teardown.withApplication);
    }
};

int main(int argc, char **argv)
{
    TestSupport::TestEnvironment environment;
    TestAppUpdateManagerTeardown test;
    return environment.finish(QTest::qExec(&test, argc, argv));
}

#include "tst_AppUpdateManagerTeardown.moc"
