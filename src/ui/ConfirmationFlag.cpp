#include "ConfirmationFlag.h"

#include "core/Publish.h"

#include <QTimer>

ConfirmationFlag::ConfirmationFlag(QObject *parent) : QObject(parent) {}

void ConfirmationFlag::setDuration(int duration)
{
    duration = qMax(0, duration);
    publish(m_duration, duration, this, &ConfirmationFlag::durationChanged);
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
    publish(m_active, active, this, &ConfirmationFlag::activeChanged);
}
