#pragma once

#include <QString>

// Writes a short report file when the process dies of a fatal signal (a crash, or an abort
// such as an uncaught C++ exception), then lets the signal end the process as before. The
// handler uses async-signal-safe calls only; everything it needs is prepared at install.
namespace CrashReporter {

// "<data folder>/<application id>/CrashReports".
QString defaultDirectory();

// Creates the folder and installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and
// SIGABRT. False when the folder cannot be made or the path is too long; the handler is
// then not installed. Installing again replaces the folder.
bool install(const QString &directory = defaultDirectory());

// Report files are named "crash-<seconds since 1970>-<process id>.txt".
inline constexpr const char *reportPrefix = "crash-";

} // namespace CrashReporter
