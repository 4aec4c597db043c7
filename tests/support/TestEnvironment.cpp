#include "TestEnvironment.h"

#include "app/AppEnvironment.h"
#include "platform/UserDefaults.h"
#include "ui/AppFonts.h"

#include <QDir>
#include <QFile>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(LanternfoxPlugin)

namespace {

std::atomic<int> outsideWarnings{0};
QtMessageHandler previousHandler = nullptr;

void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        ++outsideWarnings;
        std::fprintf(stderr, "WARNING OUTSIDE A TEST FUNCTION: %s\n", qPrintable(message));
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

namespace TestSupport {

TestEnvironment::TestEnvironment()
{
    // A child process started by a test may share its parent's folders.
    const bool inherit = qEnvironmentVariableIsSet("LANTERNFOX_TEST_INHERIT_XDG");
    const QString base = m_dir.path();
    const struct {
        const char *var;
        const char *sub;
    } folders[] = {{"XDG_DATA_HOME", "data"},      {"XDG_CONFIG_HOME", "config"},
                   {"XDG_CACHE_HOME", "cache"},    {"XDG_STATE_HOME", "state"},
                   {"XDG_RUNTIME_DIR", "runtime"}, {"HOME", "home"}};
    for (const auto &f : folders) {
        if (inherit)
            break;
        const QString path = base + QLatin1Char('/') + QLatin1String(f.sub);
        QDir().mkpath(path);
        qputenv(f.var, QFile::encodeName(path));
    }
    if (!inherit)
        QFile::setPermissions(base + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    AppEnvironment::configureProcessEnvironment();
    // Fonts are set up as the program's start does them.
    AppFonts::readConfigurationAhead();
    previousHandler = qInstallMessageHandler(countingHandler);
}

TestEnvironment::~TestEnvironment()
{
    // Settings are written on a thread of their own: a write still under way while the folders
    // are removed leaves them behind, with a warning.
    UserDefaults::flushAll();
}

int TestEnvironment::finish(int testResult)
{
    if (outsideWarnings.load() > 0) {
        std::fprintf(stderr, "FAIL: %d warning(s) outside test functions\n",
                     outsideWarnings.load());
        return testResult == 0 ? 1 : testResult;
    }
    return testResult;
}

void prepareApplication()
{
    AppEnvironment::configureApplication();
}

} // namespace TestSupport
