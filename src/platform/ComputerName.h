#pragma once

#include <QString>

// The computer's user-visible name: PRETTY_HOSTNAME from /etc/machine-info when set,
// else the network host name of the process.
namespace ComputerName {

QString current();
// The same, reading the given machine-info file (tests).
QString fromMachineInfo(const QString &machineInfoPath);

} // namespace ComputerName
