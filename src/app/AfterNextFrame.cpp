/*
 * Waits for a window's swapped frame and a fallback timer at once; whichever comes first ends the
 * other wait and runs the stored work.
 */
#include "AfterNextFrame.h"

#include <QQuickWindow>
#include <utility>

AfterNextFrame::AfterNextFrame(QObject *parent, ClockTimers *clock)
    : QObject(parent),
      m_fallback((clock ? *clock : ClockTimers::system()).makeTimer([this] { runNow(); }))
{}

void AfterNextFrame::run(QQuickWindow *window, std::function<void()> work, int fallbackMs)
{
    m_work = std::move(work);
    m_hasRun = false;
    disconnect(m_swapped);
    // The signal may come from the render thread: the work is queued to this thread.
    if (window)
        m_swapped = connect(window, &QQuickWindow::frameSwapped, this, &AfterNextFrame::runNow,
                            Qt::QueuedConnection);
    m_fallback->start(std::chrono::milliseconds(fallbackMs));
}

void AfterNextFrame::runNow()
{
    if (m_hasRun)
        return;
    m_hasRun = true;
    disconnect(m_swapped);
    m_fallback->stop();
    // The member is emptied before the call, so the work may itself call run() without its new
    // work being cleared afterwards.
    if (m_work)
        std::exchange(m_work, nullptr)();
}
