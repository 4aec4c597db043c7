/*
 * Runs the Qt Quick Test cases inside the shared test environment. The runner calls Setup's slot
 * by name for each engine before test files load, so the import path and the singleton are ready
 * in time.
 */
#include "SettledScene.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        qmlRegisterSingletonInstance("LanternfoxTest", 1, 0, "SettledScene", &m_settledScene);
    }

private:
    TestSupport::SettledScene m_settledScene;
};

int main(int argc, char **argv)
{
    TestSupport::TestEnvironment environment;
    QApplication app(argc, argv);
    TestSupport::prepareApplication();
    Setup setup;
    return environment.finish(quick_test_main_with_setup(argc, argv, "tst_qml", nullptr, &setup));
}

#include "tst_qml.moc"
