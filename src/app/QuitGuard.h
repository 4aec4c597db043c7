#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class MainViewModel;

// Holds the program's end back while changes it was told to keep cannot be written: every
// quit (the quit buttons, the tray, an update's relaunch) first writes the store's pending
// changes; when that fails, the program's alert says so before anything ends and offers to
// try again or to quit without them. Main thread only.
class QuitGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program owns its quit guard.")
    // True while a quit waits for the user's answer; the alert then offers both ways.
    Q_PROPERTY(bool isHoldingQuit READ isHoldingQuit NOTIFY isHoldingQuitChanged)

public:
    // Writes what is pending: nothing when written (or nothing was pending), else why not.
    using Save = std::function<std::optional<QString>()>;
    // Drops what is pending.
    using Discard = std::function<void()>;

    // The store's save and discard; `showWindow` brings the window (and so the alert) forward.
    QuitGuard(MainViewModel &state, std::function<void()> showWindow, QObject *parent = nullptr);
    // Tests: what a quit writes and drops.
    void setStore(Save save, Discard discard);

    // Watches the application's quits from now on.
    void install();

    bool isHoldingQuit() const { return m_holding; }
    // The alert's answers: write again and quit when that works (else the alert comes back),
    // or drop the changes and quit.
    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void quitWithoutSaving();
    // A quit no one answers (a signal from the session): nothing is asked, what is pending is
    // written at the last save where it can be, and what cannot is logged.
    void quitUnattended();
    // Once the loop has ended: writes what is still pending (a failed or scheduled save, or
    // what was kept as the loop ended), or drops it when the user chose to quit without it.
    void writeWhatIsLeft();

    static inline const QString alertTitle = QStringLiteral("Couldn't Save");

signals:
    void isHoldingQuitChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hold(const QString &reason);
    void setHolding(bool holding);

    MainViewModel &m_state;
    std::function<void()> m_showWindow;
    Save m_save;
    Discard m_discard;
    bool m_holding = false;
    bool m_releasing = false;  // the user chose to quit without the changes
    bool m_unattended = false; // no one is there to answer
};
