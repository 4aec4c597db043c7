#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace TestSupport {

// Runs a program to its end, its output and errors merged into `output`, with this process's
// event loop running meanwhile: a stand-in it talks to answers from here. Its exit code; -1
// when it did not start, -2 when it crashed or was still running after two minutes (and was
// killed). On any end but a normal exit the output ends with a line saying which, so a caller
// that prints the output on an unexpected exit code tells why.
int runProgram(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment, QString *output);

} // namespace TestSupport
