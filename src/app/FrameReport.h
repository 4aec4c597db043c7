#pragma once

#include "app/StartupSequence.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdio>
#include <functional>

class QQuickItem;
class QQuickWindow;

// For benchmarks: one line on the given stream per swapped frame of the window ("frame
// <ns>"), one when the start-up routine has ended ("startup-finished <ns>"), the renderer the
// window draws with, before its first frame ("renderer software|opengl|..."), the routine's own
// waits in milliseconds
// ("waits <configuration> <pause> <fade>") and the first frame of the settled window, the
// splash gone and the root view built ("settled <ns>"). Times are the system's monotonic
// clock, which the measuring process reads too.
// Enabled by LANTERNFOX_REPORT_FRAMES=1 (see LaunchOptions).
class FrameReport : public QObject {
    Q_OBJECT
public:
    explicit FrameReport(std::FILE *stream, QObject *parent = nullptr);

    void watch(QQuickWindow *window);
    void reportStartupFinished();
    // Settled once `splash` is hidden and `rootLoader` (a Loader) is ready; the waits are
    // read then and reported before the settled frame.
    void watchSettled(QQuickItem *splash, QObject *rootLoader,
                      std::function<StartupSequence::Waits()> waits);
    bool hasSettled() const { return m_settled; }

    // The monotonic clock in nanoseconds.
    static qint64 monotonicNs();
    // The name of the renderer the window draws with once it has drawn: "software", "opengl", ...
    static const char *rendererName(QQuickWindow *window);

signals:
    // On the thread that swapped the settled frame.
    void settled();

private slots:
    void checkSettled();

private:
    void line(const char *what);
    void frameSwapped();

    std::FILE *m_stream;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_splash;
    QPointer<QObject> m_rootLoader;
    std::function<StartupSequence::Waits()> m_waits;
    // Pending once the settled state is reached; armed when a frame takes that state in.
    std::atomic<bool> m_settlePending = false;
    std::atomic<bool> m_settleArmed = false;
    std::atomic<bool> m_settled = false;
    bool m_rendererReported = false; // where frames are swapped
};
