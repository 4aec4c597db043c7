/*
 * Turns a fatal signal into a small text report and then lets the signal take its default course.
 * install() does the work that may allocate: it makes the folder, stores its path in a static
 * buffer, loads the unwinder and sets up a separate stack, and only then registers the handler.
 * The handler builds the file name in a stack buffer and writes piece by piece to a file
 * descriptor, using the small text helpers here instead of Qt or stdio.
 */
#include "CrashReporter.h"

#include "platform/AppConstants.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Everything the handler reads is prepared here, so that it needs no allocation.
constexpr size_t pathCapacity = 1024;
char reportDirectory[pathCapacity];
// Static because the kernel keeps using this memory after install() has returned.
char alternateStack[64 * 1024];

// A signal added here also needs a case in signalName(), or its report says "unknown signal".
constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (abort, such as an uncaught exception)";
    default:
        return "unknown signal";
    }
}

void writeText(int fd, const char *text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        // Any other error, such as a full disk, gives up on this text, so the handler cannot loop
        // here for ever.
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

// Writes value in the given base into buffer (at least 24 bytes), terminated.
void formatNumber(char *buffer, unsigned long long value, unsigned base = 10)
{
    char digits[24];
    size_t count = 0;
    do {
        const unsigned digit = unsigned(value % base);
        // Digits come out lowest first and are reversed below: 26 in base 16 gives 'a', then '1',
        // and ends as "1a".
        digits[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value > 0 && count < sizeof digits);
    for (size_t i = 0; i < count; ++i)
        buffer[i] = digits[count - 1 - i];
    buffer[count] = '\0';
}

void appendText(char *buffer, size_t &length, size_t capacity, const char *text)
{
    // One byte is kept for the terminator; text that does not fit is cut off, and length stays the
    // index of the terminator for the next call.
    while (*text && length + 1 < capacity)
        buffer[length++] = *text++;
    buffer[length] = '\0';
}

// Only async-signal-safe calls from here on: the time is ::time's, not the clock's.
void handleFatalSignal(int signal, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    char number[24];
    // The folder takes at most 1023 bytes and the rest of the name at most 52 (two numbers of up
    // to 20 digits, 12 fixed characters), so the 1088 bytes hold the whole path.
    char path[pathCapacity + 64];
    size_t length = 0;
    path[0] = '\0';
    appendText(path, length, sizeof path, reportDirectory);
    appendText(path, length, sizeof path, "/");
    appendText(path, length, sizeof path, CrashReporter::reportPrefix);
    formatNumber(number, static_cast<unsigned long long>(::time(nullptr)));
    appendText(path, length, sizeof path, number);
    appendText(path, length, sizeof path, "-");
    formatNumber(number, static_cast<unsigned long long>(::getpid()));
    appendText(path, length, sizeof path, number);
    appendText(path, length, sizeof path, ".txt");

    // Only the user may read the report. If the file cannot be opened, the report is skipped but
    // the signal is still raised below.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeText(fd, AppConstants::displayName);
        writeText(fd, " crash report\nversion: ");
        writeText(fd, AppConstants::appVersion);
        writeText(fd, "\nsignal: ");
        writeText(fd, signalName(signal));
        writeText(fd, "\nsignal number: ");
        formatNumber(number, static_cast<unsigned long long>(signal));
        writeText(fd, number);
        // For these two signals si_addr is the memory address whose access failed; an abort has no
        // such address.
        if (info && (signal == SIGSEGV || signal == SIGBUS)) {
            writeText(fd, "\nfault address: 0x");
            formatNumber(number, reinterpret_cast<unsigned long long>(info->si_addr), 16);
            writeText(fd, number);
        }
        writeText(fd, "\nprocess: ");
        formatNumber(number, static_cast<unsigned long long>(::getpid()));
        writeText(fd, number);
        writeText(fd, "\ntime: ");
        formatNumber(number, static_cast<unsigned long long>(::time(nullptr)));
        writeText(fd, number);
        writeText(fd, " (seconds since 1970)\nbacktrace:\n");
        // At most 64 frames are kept, on the stack. backtrace_symbols_fd() writes them straight to
        // the file, where backtrace_symbols() would allocate its result.
        void *frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);

        writeText(STDERR_FILENO, "The program crashed; a report was written to ");
        writeText(STDERR_FILENO, path);
        writeText(STDERR_FILENO, "\n");
    }
    errno = savedErrno;
    // The handler was reset on entry (SA_RESETHAND): the signal ends the process as it
    // would have without us, with its usual exit status and core dump.
    ::raise(signal);
}

} // namespace

namespace CrashReporter {

QString defaultDirectory()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share");
    return folder + QLatin1Char('/') + QString::fromLatin1(AppConstants::bundleIdentifier) +
           QStringLiteral("/CrashReports");
}

bool install(const QString &directory)
{
    // The handler passes these bytes to ::open() as they are, so the name is put into the file
    // system's encoding here.
    const QByteArray encoded = QFile::encodeName(QDir::cleanPath(directory));
    // A path of 1023 bytes is the longest accepted, as the terminator needs the last one.
    if (encoded.isEmpty() || size_t(encoded.size()) >= pathCapacity || !QDir().mkpath(directory))
        return false;
    std::memcpy(reportDirectory, encoded.constData(), size_t(encoded.size()));
    reportDirectory[encoded.size()] = '\0';

    // The first backtrace loads the unwinder, which allocates; do that now, not in a crash.
    void *frames[4];
    ::backtrace(frames, 4);

    // A stack of its own, so that a stack overflow can still be reported.
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    // No further signals are blocked while the handler runs. The handled one is blocked by
    // default, so the one raised at its end takes effect when the handler returns.
    sigemptyset(&action.sa_mask);
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
    return true;
}

} // namespace CrashReporter
