/*
 * Runs a QGuiApplication through its whole life in an inner block and records what became of the
 * object made meanwhile.
 */
#include "ApplicationTeardown.h"

#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTest>

namespace TestSupport {

ApplicationTeardown ApplicationTeardown::of(const std::function<QObject *()> &makeShared)
{
    ApplicationTeardown outcome;
    QPointer<QObject> shared;
    {
        // Declared ahead of the application, which keeps a reference to argc, so that they outlive
        // it.
        int argc = 1;
        QByteArray name = QTest::currentAppName();
        char *argv[] = {name.data(), nullptr};
        QGuiApplication app(argc, argv);
        prepareApplication();
        shared = makeShared();
        QObject::connect(shared, &QObject::destroyed, shared, [&outcome] {
            outcome.withApplication = QCoreApplication::instance() != nullptr;
        });
    }
    outcome.deleted = shared.isNull();
    return outcome;
}

} // namespace TestSupport
