#include "ProgramRun.h"

#include <QProcess>
#include <QSignalSpy>

namespace TestSupport {

int runProgram(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment, QString *output)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    if (!finished.wait(60000)) {
        process.kill();
        process.waitForFinished();
    }
    *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

} // namespace TestSupport
