#pragma once

#include "VideoFrames.h"

#include <memory>

class QThread;

// A ClipPlayback whose player and video sink live on a thread made for it: opening a clip,
// seeking it and starting it over at its end never hold up the owner's thread. Frames are
// turned into images on the thread that hands them to the sink; only the newest one not yet
// taken waits for the owner. Going away does not wait for the player: its thread stops it and
// ends by itself (the program's end waits for it a moment).
class ThreadedClipPlayback : public ClipPlayback {
public:
    explicit ThreadedClipPlayback(VideoFrames::Handlers handlers);
    ~ThreadedClipPlayback() override;
    ThreadedClipPlayback(const ThreadedClipPlayback &) = delete;
    ThreadedClipPlayback &operator=(const ThreadedClipPlayback &) = delete;

    void play(const QUrl &source) override;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QObject> m_receiver; // on the owner's thread: frames are handed over to it
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr; // on m_thread, with the player and the sink
    int m_generation = 0;        // of the clip asked for last
    bool m_asked = false;
};
