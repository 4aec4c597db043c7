/*
 * Filters the application's Quit event and lets it through once the pending changes are saved. A
 * failed save swallows the event and raises the alert; tryAgain() and quitWithoutSaving() answer
 * it by queueing a new quit, which meets the same filter. m_releasing and m_unattended are never
 * reset, so once either is set, later quits pass without a save. writeWhatIsLeft() then deals with
 * the rest after the event loop.
 */
#include "QuitGuard.h"

#include "core/Publish.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/PersistenceController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcQuit, "lanternfox.app.quit")

QuitGuard::QuitGuard(MainViewModel &state, std::function<void()> showWindow, QObject *parent)
    : QObject(parent), m_state(state), m_showWindow(std::move(showWindow)),
      m_save([]() -> std::optional<QString> {
          QString reason;
          if (PersistenceController::saveBeforeQuit(&reason))
              return std::nullopt;
          return reason;
      }),
      m_discard([] { PersistenceController::discardBeforeQuit(); })
{}

void QuitGuard::setStore(Save save, Discard discard)
{
    m_save = std::move(save);
    m_discard = std::move(discard);
}

void QuitGuard::install()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool QuitGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || m_releasing ||
        m_unattended)
        return QObject::eventFilter(watched, event);
    const std::optional<QString> failure = m_save();
    if (!failure) {
        // Ends the hold an earlier failure left, when a second try has worked.
        setHolding(false);
        return QObject::eventFilter(watched, event);
    }
    hold(*failure);
    // Returning true keeps the event from the application, which would otherwise exit on it.
    event->ignore();
    return true; // the program goes on until the user answers
}

void QuitGuard::hold(const QString &reason)
{
    qCInfo(lcQuit, "The quit waits: the changes could not be saved (%s)", qUtf8Printable(reason));
    // The window comes first, because the alert is shown in it and may be hidden in the tray.
    if (m_showWindow)
        m_showWindow();
    m_state.showAlert(
        alertTitle,
        LanguageHandler::localized(
            QStringLiteral(
                "Your changes could not be saved (%1). Try again once there is room, or quit and lose them."))
            .arg(reason));
    setHolding(true);
}

void QuitGuard::tryAgain()
{
    m_state.setShowAlert(false);
    // From the event loop: the alert's click has ended by then.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

void QuitGuard::quitWithoutSaving()
{
    qCInfo(lcQuit, "Quitting without the changes that could not be saved");
    // Set before the quit is queued; otherwise the filter would try to save again and hold the
    // program once more.
    m_releasing = true;
    if (m_discard)
        m_discard();
    m_state.setShowAlert(false);
    setHolding(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

void QuitGuard::quitUnattended()
{
    m_unattended = true;
    // Takes down an alert no one will answer. Nothing is discarded, so writeWhatIsLeft() still
    // tries to save.
    if (m_holding) {
        m_state.setShowAlert(false);
        setHolding(false);
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

void QuitGuard::writeWhatIsLeft()
{
    // Discards again, for changes that became pending after the user's answer; saving here would
    // go against that choice.
    if (m_releasing) {
        if (m_discard)
            m_discard();
        return;
    }
    if (!m_save)
        return;
    if (const std::optional<QString> failure = m_save())
        qCWarning(lcQuit, "The changes that could not be saved are lost (%s)",
                  qUtf8Printable(*failure));
}

void QuitGuard::setHolding(bool holding)
{
    publish(m_holding, holding, this, &QuitGuard::isHoldingQuitChanged);
}
