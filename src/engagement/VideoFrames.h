#pragma once

#include <QImage>
#include <QObject>
#include <functional>

// What the video module does for the program (see VideoFrameItem): Qt Multimedia and the sound
// system load only when a video is first shown.
class VideoFrames {
public:
    static constexpr const char *interfaceName = "VideoFrames/2";

    virtual ~VideoFrames() = default;
    // A video sink (a player's output) owned by parent, which hands each valid frame to frame
    // as an RGB image, on parent's thread; frames of a format it cannot read are dropped.
    virtual QObject *createSink(QObject *parent, std::function<void(const QImage &)> frame) = 0;
    // Drops the frames of sink that are on their way to parent's thread and not handed over
    // yet: after a change of clip, none of the last clip's frames shows any more.
    virtual void dropPendingFrames(QObject *sink) = 0;
};
