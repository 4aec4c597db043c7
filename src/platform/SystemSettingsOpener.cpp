/*
 * Picks an installed sound settings program that suits the running desktop and starts it. open()
 * and canOpen() use the same lookup, so they agree as long as the environment and the installed
 * programs stay the same. An opener set with setOpener() diverts both of them for the whole
 * process.
 */
#include "SystemSettingsOpener.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

struct SoundSettings {
    const char *desktop; // as XDG_CURRENT_DESKTOP names it, lower case
    QStringList command;
};

const QList<SoundSettings> &knownSoundSettings()
{
    // Outside a known desktop the stand-alone mixers come first: they run anywhere.
    static const QList<SoundSettings> known = {
        {"xfce", {"pavucontrol"}},
        {"lxqt", {"pavucontrol-qt"}},
        {"gnome", {"gnome-control-center", "sound"}},
        {"kde", {"systemsettings", "kcm_pulseaudio"}},
        {"mate", {"mate-volume-control"}},
        {"x-cinnamon", {"cinnamon-settings", "sound"}},
        {"budgie", {"gnome-control-center", "sound"}},
        {"unity", {"gnome-control-center", "sound"}},
    };
    return known;
}

SystemSettingsOpener::Opener &openerSlot()
{
    // Empty until setOpener() fills it; an empty slot means that the desktop's own program is
    // used.
    static SystemSettingsOpener::Opener opener;
    return opener;
}

std::function<bool(SystemSettingsOpener::Pane)> &availableSlot()
{
    static std::function<bool(SystemSettingsOpener::Pane)> available;
    return available;
}

QStringList desktopSoundSettingsCommand()
{
    return SystemSettingsOpener::soundSettingsCommand(
        qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        [](const QString &program) { return !QStandardPaths::findExecutable(program).isEmpty(); });
}

bool openDesktopSoundSettings()
{
    const QStringList command = desktopSoundSettingsCommand();
    if (command.isEmpty())
        return false;
    // Started detached, so it outlives this program; {"gnome-control-center", "sound"} runs the
    // first entry with the second as its argument.
    return QProcess::startDetached(command.first(), command.mid(1));
}

} // namespace

bool SystemSettingsOpener::open(Pane pane)
{
    if (const Opener &opener = openerSlot())
        return opener(pane);
    return openDesktopSoundSettings();
}

bool SystemSettingsOpener::canOpen(Pane pane)
{
    // With an opener but no availability function, every pane counts as openable.
    if (openerSlot())
        return !availableSlot() || availableSlot()(pane);
    return !desktopSoundSettingsCommand().isEmpty();
}

void SystemSettingsOpener::setOpener(Opener opener, std::function<bool(Pane pane)> available)
{
    openerSlot() = std::move(opener);
    availableSlot() = std::move(available);
}

QStringList SystemSettingsOpener::soundSettingsCommand(const QString &currentDesktop,
                                                       const ProgramFinder &isInstalled)
{
    QList<SoundSettings> candidates;
    // The variable may hold several names: "ubuntu:GNOME" becomes "ubuntu" and "gnome", of which
    // only the second matches an entry.
    const QStringList desktops = currentDesktop.toLower().split(u':', Qt::SkipEmptyParts);
    for (const QString &desktop : desktops) {
        for (const SoundSettings &entry : knownSoundSettings()) {
            if (desktop == QLatin1String(entry.desktop))
                candidates.append(entry);
        }
    }
    // The whole table follows as a fallback. Entries of the current desktop then occur twice,
    // which changes nothing, as the first installed program wins.
    candidates += knownSoundSettings();
    for (const SoundSettings &entry : std::as_const(candidates)) {
        if (isInstalled(entry.command.first()))
            return entry.command;
    }
    return {};
}
