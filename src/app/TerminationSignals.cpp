/*
 * Carries signals from the handler to the event loop through a pipe. The constructor makes the
 * pipe before it installs the handler, and the destructor restores the earlier actions before it
 * closes the pipe, so that the handler does not meet a closed end. This state is file-wide because
 * a plain signal handler takes no object.
 */
#include "TerminationSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcTermination, "lanternfox.app.signals")

namespace {

constexpr std::array<int, 3> watchedSignals{SIGTERM, SIGINT, SIGHUP};

// What the handler touches: set up before it is installed.
int pipeEnds[2] = {-1, -1};
std::array<struct sigaction, watchedSignals.size()> previousActions{};
std::array<bool, watchedSignals.size()> installed{};

// Async-signal-safe calls only.
void handleTermination(int signal)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int savedErrno = errno;
    const char byte = char(signal);
    // A full pipe already holds a signal for the event loop.
    while (::write(pipeEnds[1], &byte, 1) < 0 && errno == EINTR) {
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> received, QObject *parent)
    : QObject(parent), m_received(std::move(received))
{
    // Non-blocking at both ends: a full pipe cannot stall the handler, and readPipe's loop ends
    // once the pipe is empty.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcTermination, "No pipe for the termination signals: %s", std::strerror(errno));
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    struct sigaction action {};
    action.sa_handler = handleTermination;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < watchedSignals.size(); ++i) {
        struct sigaction &previous = previousActions[i];
        // The first call only queries, so an ignored signal is left as it was and its flag stays
        // false.
        installed[i] = ::sigaction(watchedSignals[i], nullptr, &previous) == 0 &&
                       previous.sa_handler != SIG_IGN &&
                       ::sigaction(watchedSignals[i], &action, nullptr) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    for (size_t i = 0; i < watchedSignals.size(); ++i) {
        if (std::exchange(installed[i], false))
            ::sigaction(watchedSignals[i], &previousActions[i], nullptr);
    }
    // Deleted here, not left to QObject, so that it does not watch a descriptor already closed.
    delete m_notifier;
    for (int &end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void TerminationSignals::readPipe()
{
    char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1) {
        qCInfo(lcTermination, "Signal %d: quitting", int(byte));
        if (m_received)
            m_received(int(byte));
    }
}
