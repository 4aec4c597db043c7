#include "TestEnvironment.h"

#include "app/AppEnvironment.h"
#include "platform/UserDefaults.h"
#include "ui/AppFonts.h"

#include <QDir>
#include <QFile>
#include <QtQml/qqmlextensionplugin.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(LanternfoxPlugin)

namespace {

const char *const deploymentVariables[] = {"LANTERNFOX_CHAT_WS_URL",   "LANTERNFOX_BACKEND_URL",
                                           "LANTERNFOX_CONFIG_DB_URL", "LANTERNFOX_ANALYTICS_URL",
                                           "LANTERNFOX_STORE_URL",     "LANTERNFOX_UPDATE_FEED_URL",
                                           "LANTERNFOX_VIDEO_HOST_URL"};

// A loopback port bound and never listened on: a connection to it is refused at once, and no
// other program can take it while the socket is held. -1 when none could be had.
int bindRefusingPort(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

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
    // Tests wait for the frames they need, not for a screen: drawn at Qt's own quick pace.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "5");
    // What a test reaches by the built-in addresses must not depend on what else runs here:
    // a stand-in left on the built-in port by `make run` changed what the tests saw. A test
    // with a stand-in of its own sets its addresses over these.
    quint16 port = 0;
    m_refusingSocket = bindRefusingPort(&port);
    if (m_refusingSocket >= 0) {
        const QByteArray http = "http://127.0.0.1:" + QByteArray::number(port);
        const QByteArray values[] = {"ws://127.0.0.1:" + QByteArray::number(port),
                                     http,
                                     http + "/configdb",
                                     http + "/analytics",
                                     http + "/store",
                                     http + "/updates/appcast.xml",
                                     http};
        for (size_t i = 0; i < std::size(deploymentVariables); ++i) {
            if (!qEnvironmentVariableIsSet(deploymentVariables[i]))
                qputenv(deploymentVariables[i], values[i]);
        }
    }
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
    if (m_refusingSocket >= 0)
        ::close(m_refusingSocket);
}

BuiltInDeployment::BuiltInDeployment()
{
    for (const char *name : deploymentVariables) {
        if (qEnvironmentVariableIsSet(name)) {
            m_previous.append({name, qgetenv(name)});
            qunsetenv(name);
        }
    }
}

BuiltInDeployment::~BuiltInDeployment()
{
    for (const auto &[name, value] : m_previous)
        qputenv(name.constData(), value);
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
