#include "ProgramRun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

namespace TestSupport {

int runProgram(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment, QString *output)
{
    // Far longer than a start takes on a machine busy with other work: only a program that
    // hangs reaches it.
    constexpr int limitMs = 120000;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) {
        *output = QStringLiteral("[%1 did not start: %2]\n").arg(program, process.errorString());
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    bool killed = false;
    if (!finished.wait(limitMs)) {
        killed = true;
        process.kill();
        process.waitForFinished();
    }
    *output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit)
        return process.exitCode();
    // How it ended goes first: a failure message is cut to its first kilobyte or so.
    if (killed)
        output->prepend(QStringLiteral("[%1 was still running after %2 s and was killed]\n")
                            .arg(program)
                            .arg(clock.elapsed() / 1000));
    else
        output->prepend(QStringLiteral("[%1 crashed after %2 s (signal %3): %4]\n")
                            .arg(program)
                            .arg(clock.elapsed() / 1000)
                            .arg(process.exitCode())
                            .arg(process.errorString()));
    return -2;
}

} // namespace TestSupport
