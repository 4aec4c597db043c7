#include "ConfirmationFlag.h"

#include <QTimer>

ConfirmationFlag::ConfirmationFlag(QObject *parent) : QObject(parent) {}

void ConfirmationFlag::setDuration(int duration)
{
    duration = qMax(0, duration);
    if (duration == m_duration)
        return;
    m_duration = duration;
    emit durationChanged();
}

void ConfirmationFlag::trigger()
{
    setActive(true);
    ++m_pendingWaits;
    emit pendingWaitsChanged();
    QTimer::singleShot(m_duration, Qt::PreciseTimer, this, [this] {
        --m_pendingWaits;
        emit pendingWaitsChanged();
        setActive(false);
    });
}

void ConfirmationFlag::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}
