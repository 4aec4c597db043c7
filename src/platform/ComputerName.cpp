/*
 * Finds the computer's display name by scanning a machine-info file line by line, falling back to
 * the host name when the file cannot be opened or yields no name.
 */
#include "ComputerName.h"

#include <QFile>
#include <QSysInfo>
#include <QTextStream>

namespace ComputerName {

namespace {

// machine-info is an env-style file: KEY=value, the value optionally quoted.
QString prettyHostName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.startsWith(QStringLiteral("PRETTY_HOSTNAME=")))
            continue;
        QString value = line.mid(int(qstrlen("PRETTY_HOSTNAME="))).trimmed();
        // Strips one pair of matching quotes. The size check keeps a lone quote character from
        // counting as both ends.
        if (value.size() >= 2 &&
            (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // Undoes escaped double quotes only: "Den \"PC\"" in the file becomes Den "PC". Other
        // escapes stay as written.
        value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        // The first matching line decides, even when its value is empty; the caller then uses the
        // host name.
        return value.trimmed();
    }
    return {};
}

} // namespace

QString fromMachineInfo(const QString &machineInfoPath)
{
    const QString pretty = prettyHostName(machineInfoPath);
    return pretty.isEmpty() ? QSysInfo::machineHostName() : pretty;
}

QString current()
{
    return fromMachineInfo(QStringLiteral("/etc/machine-info"));
}

} // namespace ComputerName
