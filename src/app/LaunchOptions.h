#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a start of the program was asked for on its command line.
//   lanternfox [lanternfox:URL] [--quit-after-startup]
// The desktop passes a link as the first argument; other arguments are ignored. With
// --quit-after-startup (or LANTERNFOX_QUIT_AFTER_STARTUP=1) the program quits once the
// start-up routine has ended (and the one-time usage import, if one runs), for smoke tests.
// LANTERNFOX_REPORT_FRAMES=1 makes it print a line per swapped frame on standard output, for
// the start-up benchmark (see FrameReport).
struct LaunchOptions {
    QString url;
    bool quitAfterStartup = false;
    bool reportFrames = false;

    static inline const QString quitAfterStartupFlag = QStringLiteral("--quit-after-startup");

    // arguments[0] is the program.
    static LaunchOptions parse(const QStringList &arguments);
    // The message for a running instance: the link, or "reopen".
    QByteArray instanceMessage() const;
};
