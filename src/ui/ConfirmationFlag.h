#pragma once

#include "platform/ClockTimers.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

// A confirmation shown for a while after an action, such as a copy button's checkmark. Each
// trigger() raises the flag and starts a wait of its own; whichever wait ends first lowers
// it. A second trigger while the flag is up therefore does not make it last longer: it goes
// `duration` after the first. Waits are never cancelled. Main thread only.
class ConfirmationFlag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    // Milliseconds each wait lasts.
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    // Waits not yet ended.
    Q_PROPERTY(int pendingWaits READ pendingWaits NOTIFY pendingWaitsChanged)

public:
    static constexpr int defaultDuration = 1500;

    explicit ConfirmationFlag(QObject *parent = nullptr);
    ~ConfirmationFlag() override;

    // The clock the waits run on: the system's unless set before the first trigger() (it
    // must outlive this).
    void setClock(ClockTimers *clock) { m_clock = clock; }

    bool isActive() const { return m_active; }
    int duration() const { return m_duration; }
    void setDuration(int duration);
    int pendingWaits() const { return m_pendingWaits; }

    Q_INVOKABLE void trigger();

signals:
    void activeChanged();
    void durationChanged();
    void pendingWaitsChanged();

private:
    void setActive(bool active);
    void waitEnded();

    bool m_active = false;
    int m_duration = defaultDuration;
    int m_pendingWaits = 0;
    ClockTimers *m_clock = nullptr;
    // One timer per wait running at once; an ended one serves the next trigger.
    std::vector<std::unique_ptr<ClockTimers::Timer>> m_waits;
};
