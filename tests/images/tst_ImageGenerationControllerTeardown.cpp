#include "TestEnvironment.h"
#include "images/ImageGenerationController.h"

#include <QGuiApplication>
#include <QPointer>

// The shared ImageGenerationController (its client keeps a network access manager, with a thread of
// its own) is deleted while the application object still exists: deleted after it, or never, that
// thread was still delivering events while the application object was destroyed. Makes and destroys
// an application object of its own.
class TestImageGenerationControllerTeardown : public QObject {
    Q_OBJECT
private slots:
    void goneWhileTheApplicationStillExists()
    {
        QPointer<ImageGenerationController> shared;
        bool withApplication = false;
        {
            int argc = 1;
            char name[] = "tst_ImageGenerationControllerTeardown";
            char *argv[] = {name, nullptr};
            QGuiApplication app(argc, argv);
            TestSupport::prepareApplication();
            shared = &ImageGenerationController::shared();
            connect(shared, &QObject::destroyed, shared,
                    [&] { withApplication = QCoreApplication::instance() != nullptr; });
        }
        QVERIFY(shared.isNull());
        QVERIFY(withApplication);
    }
};

int main(int argc, char **argv)
{
    TestSupport::TestEnvironment environment;
    TestImageGenerationControllerTeardown test;
    return environment.finish(QTest::qExec(&test, argc, argv));
}

#include "tst_ImageGenerationControllerTeardown.moc"
