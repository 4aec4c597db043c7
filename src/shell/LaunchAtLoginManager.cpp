/*
 * Reads, writes and removes one autostart entry; the file itself is the only state, so isEnabled
 * parses it afresh on each call. setEnabled asks isEnabled first, then either writes entryContents
 * through the file writer or deletes the file. The program path passes through quoteExecArgument
 * on its way into the entry.
 */
#include "LaunchAtLoginManager.h"

#include "core/SharedSlot.h"
#include "platform/AppConstants.h"
#include "platform/FileWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

using Slot = std::unique_ptr<LaunchAtLoginManager>;

QString runningProgram()
{
    // Without an application object there is no path, and setEnabled(true) then returns false.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

bool isTrue(const QString &value)
{
    return value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

LaunchAtLoginManager &LaunchAtLoginManager::shared()
{
    return *sharedSlot<Slot>([] {
        return std::make_unique<LaunchAtLoginManager>(FileWriter::standard(), runningProgram());
    });
}

void LaunchAtLoginManager::setSharedForTesting(std::shared_ptr<FileWriter> writer,
                                               QString programPath)
{
    sharedSlot<Slot>() = std::make_unique<LaunchAtLoginManager>(
        writer ? std::move(writer) : FileWriter::standard(),
        programPath.isEmpty() ? runningProgram() : std::move(programPath));
}

LaunchAtLoginManager::LaunchAtLoginManager(std::shared_ptr<FileWriter> writer, QString programPath)
    : m_writer(writer ? std::move(writer) : FileWriter::standard()),
      m_programPath(std::move(programPath))
{}

QString LaunchAtLoginManager::entryPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + QString::fromLatin1(AppConstants::bundleIdentifier) +
           QStringLiteral(".desktop");
}

bool LaunchAtLoginManager::isEnabled() const
{
    QFile file(entryPath());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Keys count only inside "[Desktop Entry]"; the same key in another group, such as an
    // action's, is passed over.
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        // The two keys lean opposite ways: Hidden switches the entry off only when it is true,
        // while the enabled key switches it off with anything but true. An entry with neither key
        // is on.
        if (key == QLatin1String("Hidden") && isTrue(value))
            return false;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && !isTrue(value))
            return false;
    }
    return true;
}

bool LaunchAtLoginManager::setEnabled(bool enabled)
{
    // An entry that is already on stays as it is, its Exec line included.
    if (isEnabled() == enabled)
        return true;
    if (enabled)
        return !m_programPath.isEmpty() && m_writer->writeFile(entryPath(), entryContents());
    // Off but present means a hidden or disabled entry, which isEnabled() already counts as off.
    return QFile::remove(entryPath()) || !QFileInfo::exists(entryPath());
}

QByteArray LaunchAtLoginManager::entryContents() const
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + QString::fromLatin1(AppConstants::displayName) +
            QLatin1Char('\n');
    text += QStringLiteral("Exec=") + quoteExecArgument(m_programPath) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

QString LaunchAtLoginManager::quoteExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs quotes too, or it would disappear from the command line.
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    QString quoted;
    if (needsQuotes) {
        quoted += QLatin1Char('"');
        // Inside double quotes these four characters keep a special meaning and need a backslash;
        // the other reserved ones are covered by the quotes.
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
    } else {
        quoted = argument;
    }
    // A literal percent sign is written "%%" (field codes), and the value is a string value
    // whose own escapes apply on top of the quoting.
    QString value;
    // This second pass must follow the quoting, because it doubles the backslashes added there.
    // The path /opt/a$b 5% becomes "/opt/a\$b 5%" with its quotes after the first pass and
    // "/opt/a\\$b 5%%" after this one.
    for (const QChar c : quoted) {
        if (c == QLatin1Char('%'))
            value += QStringLiteral("%%");
        else if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}
