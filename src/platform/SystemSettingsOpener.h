#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Opens the desktop's settings for what dictation needs. Linux has no privacy panes for the
// microphone or speech recognition, so both lead to the desktop's sound settings, where the
// input device is chosen; nothing opens when no sound settings program is installed.
class SystemSettingsOpener {
public:
    enum class Pane {
        SpeechRecognition,
        Microphone
    };
    using Opener = std::function<bool(Pane pane)>;
    using ProgramFinder = std::function<bool(const QString &program)>;

    // True when a settings program was started.
    static bool open(Pane pane);
    // Whether open() has a settings program to start.
    static bool canOpen(Pane pane);
    // Tests: capture what would be opened (and whether anything could be). An empty opener
    // restores the desktop's.
    static void setOpener(Opener opener, std::function<bool(Pane pane)> available = {});

    // The sound settings command (program and arguments) for the desktops named in
    // currentDesktop (as in XDG_CURRENT_DESKTOP): the current desktop's own first, then any
    // other that isInstalled finds; empty when none is installed.
    static QStringList soundSettingsCommand(const QString &currentDesktop,
                                            const ProgramFinder &isInstalled);
};
