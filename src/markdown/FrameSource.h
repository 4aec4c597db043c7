#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

// Calls back once per frame for whoever asked since the last one. Streamed text changes
// far more often than the screen is drawn; work that only matters for what is drawn
// (re-parsing a growing reply) waits for the next frame through this.
class FrameSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Runs `callback` on the next frame unless `context` is gone by then.
    void requestFrame(QObject *context, std::function<void()> callback);
    bool hasPendingRequests() const { return !m_pending.empty(); }

    // The process-wide source, stepped by the animation timer, which Qt Quick drives in
    // step with its frames.
    static FrameSource *shared();

protected:
    // Asks for one frame; several calls before it comes ask for the same frame.
    virtual void scheduleFrame() = 0;
    // Runs and clears the requests made before this frame.
    void deliverFrame();

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_pending;
};
