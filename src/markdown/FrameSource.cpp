/*
 * Collects callbacks and runs them together at the next frame, scheduled by the first request of
 * each batch.
 */
#include "FrameSource.h"

#include "markdown/AnimationFrameSource.h"

#include <QCoreApplication>

void FrameSource::requestFrame(QObject *context, std::function<void()> callback)
{
    const bool first = m_pending.empty();
    m_pending.emplace_back(context, std::move(callback));
    if (first)
        scheduleFrame();
}

void FrameSource::deliverFrame()
{
    // Emptied before the callbacks run, so one that requests again schedules the next frame
    // instead of growing this loop.
    auto due = std::move(m_pending);
    m_pending.clear();
    for (auto &[context, callback] : due) {
        if (context)
            callback();
    }
}

FrameSource *FrameSource::shared()
{
    // Turns null when the application deletes its child, so a later call makes a new one.
    static QPointer<FrameSource> instance;
    if (!instance)
        instance = new AnimationFrameSource(QCoreApplication::instance());
    return instance;
}
