#pragma once

#include <QImage>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

// A silent player of one clip at a time, on a thread of its own: Qt's media backend opens,
// seeks and restarts a clip on the thread that asks, which froze the window for up to seconds.
// Made by the video module (see VideoFrames); used from one thread, its owner's.
class ClipPlayback {
public:
    virtual ~ClipPlayback() = default;
    // Plays source from its start and starts it over at its end; an empty URL stops. Returns at
    // once. No frame of a clip asked for before reaches the owner after this call.
    virtual void play(const QUrl &source) = 0;
};

// What the video module does for the program (see VideoFrameItem): Qt Multimedia and the media
// backend load only when a video is first wanted.
class VideoFrames {
public:
    static constexpr const char *interfaceName = "VideoFrames/3";

    struct Handlers {
        // Each valid frame of the clip playing, as an RGB image, on the owner's thread; frames
        // of a format it cannot read are dropped, and a frame not taken yet gives way to a newer.
        std::function<void(const QImage &)> frame;
        // Once the player exists, on the owner's thread: the player and its video sink, which
        // live on the player's thread (for tests, which hand frames to the sink).
        std::function<void(QObject *player, QObject *sink)> ready;
    };

    virtual ~VideoFrames() = default;
    // A playback owned by the calling thread, whose handlers run there.
    virtual std::unique_ptr<ClipPlayback> createPlayback(Handlers handlers) = 0;
    // Loads the media backend on the calling thread, so that a player made later, anywhere,
    // finds it loaded: a player made and dropped.
    virtual void loadMediaBackend() = 0;
};
