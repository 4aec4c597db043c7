#pragma once

#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace TestSupport {

// Gives a test process fresh XDG data, config, cache and runtime folders, the headless
// platform, deployment addresses that nothing answers (unless already set), and counts Qt warnings
// raised outside test functions (those fail the run).
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const { return m_dir.path(); }
    // Combines the test result with warnings seen outside test functions.
    int finish(int testResult);

private:
    QTemporaryDir m_dir;
    int m_refusingSocket = -1;
};

// Removes the deployment addresses from the environment while it lives, so that what the
// program has built in shows; then puts back what was there.
class BuiltInDeployment {
public:
    BuiltInDeployment();
    ~BuiltInDeployment();
    BuiltInDeployment(const BuiltInDeployment &) = delete;
    BuiltInDeployment &operator=(const BuiltInDeployment &) = delete;

private:
    QList<std::pair<QByteArray, QByteArray>> m_previous;
};

// A file kept beside the tests' sources, by its path under tests/.
inline QString testSourceFile(const QString &underTests)
{
    return QStringLiteral(LANTERNFOX_TESTS_DIR "/") + underTests;
}

// Call in every test's init(): any Qt or QML warning fails the current test function.
inline void failOnAnyWarning()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
}

// Delivers every event already posted (queued calls, deferred deletes), as the next turns of
// the event loop would: a "nothing more happened" check after it does not race a queued call.
inline void processPendingEvents()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Sets up what every GUI-capable test process needs after the application exists.
void prepareApplication();

} // namespace TestSupport

#define LANTERNFOX_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestSupport::TestEnvironment environment;                                                  \
        QApplication app(argc, argv);                                                              \
        TestSupport::prepareApplication();                                                         \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return environment.finish(QTest::qExec(&tc, argc, argv));                                  \
    }
