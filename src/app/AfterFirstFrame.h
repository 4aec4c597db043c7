#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QQuickWindow;

// Runs start-up work the first frame does not need once that frame is on screen: after the
// window's first swapped frame, or after a fallback delay when no frame comes (a window
// that never shows). The work runs once, on this object's thread.
class AfterFirstFrame : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultFallbackMs = 3000;

    explicit AfterFirstFrame(QObject *parent = nullptr);

    void run(QQuickWindow *window, std::function<void()> work, int fallbackMs = defaultFallbackMs);
    bool hasRun() const { return m_hasRun; }

private:
    void runNow();

    std::function<void()> m_work;
    QTimer m_fallback;
    QMetaObject::Connection m_swapped;
    bool m_hasRun = false;
};
