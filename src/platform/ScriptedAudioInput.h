#pragma once

#include "AudioInput.h"

// An input that a test drives: start succeeds or fails as set, and the test hands buffers
// to the tap as if they had been recorded.
class ScriptedAudioInput : public AudioInput {
    Q_OBJECT
public:
    explicit ScriptedAudioInput(QObject *parent = nullptr);

    void setStartSucceeds(bool succeeds) { m_startSucceeds = succeeds; }

    void installTap(Tap tap) override;
    void removeTap() override;
    bool start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }

    bool hasTap() const { return bool(m_tap); }
    int startCount() const { return m_starts; }
    int stopCount() const { return m_stops; }
    int tapInstallCount() const { return m_tapInstalls; }
    int tapRemoveCount() const { return m_tapRemovals; }

    // Hands the buffer to the tap, if one is installed, whether running or not.
    void deliver(const QByteArray &pcm);
    // Stops as a lost device would, and says so.
    void interrupt();

private:
    Tap m_tap;
    bool m_startSucceeds = true;
    bool m_running = false;
    int m_starts = 0;
    int m_stops = 0;
    int m_tapInstalls = 0;
    int m_tapRemovals = 0;
};
