/*
 * Writes timed lines about a window's frames to a stream, and reports when the start-up screen has
 * given way to the loaded content. watch() hooks into the window's rendering, and watchSettled()
 * follows the splash and the root loader. "settled" passes through two flags: checkSettled() sets
 * the pending one, the next scene synchronisation turns it into the armed one, and the swap after
 * that writes the line.
 */
#include "FrameReport.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <time.h>

namespace {

// Loader.Ready
constexpr int loaderReady = 1;

} // namespace

FrameReport::FrameReport(std::FILE *stream, QObject *parent) : QObject(parent), m_stream(stream) {}

qint64 FrameReport::monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const char *FrameReport::rendererName(QQuickWindow *window)
{
    const QSGRendererInterface *renderer = window ? window->rendererInterface() : nullptr;
    if (!renderer)
        return "none";
    switch (renderer->graphicsApi()) {
    case QSGRendererInterface::Software:
        return "software";
    case QSGRendererInterface::OpenGL:
        return "opengl";
    case QSGRendererInterface::Vulkan:
        return "vulkan";
    default:
        return "other";
    }
}

void FrameReport::watch(QQuickWindow *window)
{
    if (!window)
        return;
    m_window = window;
    // Sent on the render thread where there is one: write from there, at once.
    connect(
        window, &QQuickWindow::frameSwapped, this, [this] { frameSwapped(); },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::beforeSynchronizing, this,
        [this] {
            // A frame synchronised before the request may still be swapped after it and would show
            // the old scene, so only a synchronisation arms the report. The GUI thread is blocked
            // meanwhile, so checkSettled() cannot run between the two flags.
            if (m_settlePending.exchange(false))
                m_settleArmed = true;
        },
        Qt::DirectConnection);
}

void FrameReport::reportStartupFinished()
{
    line("startup-finished");
}

void FrameReport::watchSettled(QQuickItem *splash, QObject *rootLoader,
                               std::function<StartupSequence::Waits()> waits)
{
    m_splash = splash;
    m_rootLoader = rootLoader;
    m_waits = std::move(waits);
    if (splash)
        connect(splash, &QQuickItem::visibleChanged, this, &FrameReport::checkSettled);
    // Connected by name because the loader is known only as a QObject; checkSettled() must
    // therefore stay a slot.
    if (rootLoader)
        connect(rootLoader, SIGNAL(statusChanged()), this, SLOT(checkSettled()));
    // Both conditions may already hold, and then no change signal would follow.
    checkSettled();
}

void FrameReport::checkSettled()
{
    // A missing or destroyed splash or loader counts as not settled, so nothing is reported then.
    if (m_settled || m_settlePending || m_settleArmed || !m_splash || !m_rootLoader ||
        m_splash->isVisible() || m_rootLoader->property("status").toInt() != loaderReady)
        return;
    if (m_waits) {
        const StartupSequence::Waits waits = m_waits();
        std::fprintf(m_stream, "waits %lld %lld %lld\n",
                     static_cast<long long>(waits.configuration.count()),
                     static_cast<long long>(waits.pause.count()),
                     static_cast<long long>(waits.fade.count()));
        std::fflush(m_stream);
    }
    m_settlePending = true;
    // The next frame to take in the scene shows the settled window.
    if (m_window)
        m_window->update();
}

void FrameReport::frameSwapped()
{
    if (!m_rendererReported) {
        m_rendererReported = true;
        std::fprintf(m_stream, "renderer %s\n", rendererName(m_window));
    }
    line("frame");
    if (m_settleArmed.exchange(false)) {
        m_settled = true;
        line("settled");
        // Emitted on the thread that swapped the frame, which may be the render thread.
        emit settled();
    }
}

void FrameReport::line(const char *what)
{
    std::fprintf(m_stream, "%s %lld\n", what, static_cast<long long>(monotonicNs()));
    // Flushed at once, so a reader at the other end of a pipe gets each line without waiting for a
    // full buffer.
    std::fflush(m_stream);
}
