/*
 * Filters the watched window's events in two steps: a ShortcutOverride for a known command is
 * claimed, and the KeyPress after it runs the command on the shared root view model. Both steps
 * ask commandFor, so they agree on which keys count; other events pass on untouched.
 */
#include "KeyboardShortcutHandler.h"

#include "RootViewModel.h"

#include <QKeyEvent>
#include <QQuickWindow>

KeyboardShortcutHandler::KeyboardShortcutHandler(QQuickItem *parent) : WindowEventWatcher(parent)
{
    setVisible(false);
}

KeyboardShortcutHandler::Command KeyboardShortcutHandler::commandFor(const QKeyEvent &event)
{
    // The keypad flag is ignored, but the rest must be Ctrl alone: Ctrl+Shift+N gives None.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::ControlModifier)
        return Command::None;
    switch (event.key()) {
    case Qt::Key_N:
        return Command::NewChat;
    case Qt::Key_K:
        return Command::ToggleSearch;
    default:
        return Command::None;
    }
}

bool KeyboardShortcutHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != watchedWindow())
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const Command command = commandFor(*key);
    if (command == Command::None)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed here so that neither the focused item nor another shortcut takes it; the
        // key press that follows comes to the window first.
        event->accept();
        return true;
    }
    // A held key acts once.
    if (!key->isAutoRepeat()) {
        RootViewModel &model = RootViewModel::shared();
        if (command == Command::NewChat)
            model.newChatShortcut();
        else
            model.searchShortcut();
    }
    // Repeats are consumed too, or a held Ctrl+K would reach the focused text field.
    event->accept();
    return true;
}
