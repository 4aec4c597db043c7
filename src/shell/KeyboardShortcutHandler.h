#pragma once

#include "ui/WindowEventWatcher.h"

#include <QtQml/qqmlregistration.h>

class QKeyEvent;

// The main window's two key commands, Ctrl+N (new chat) and Ctrl+K (search palette). It
// draws nothing and takes no room; placed anywhere in a window, it watches that window's key
// events ahead of the focused item, so the commands work whatever has focus (text fields
// would otherwise take Ctrl+K as "delete to end of line"). What the commands do, and whether
// the chat-interaction lock blocks them, is the shared root view model's.
class KeyboardShortcutHandler : public WindowEventWatcher {
    Q_OBJECT
    QML_ELEMENT

public:
    enum class Command {
        None,
        NewChat,
        ToggleSearch
    };

    explicit KeyboardShortcutHandler(QQuickItem *parent = nullptr);

    // The command a key event asks for: exactly Ctrl with N or K.
    static Command commandFor(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
