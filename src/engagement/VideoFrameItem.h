#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class VideoFrames;

// Paints the frames a player hands to its sink as images, filling the item and cropping what
// overflows. Unlike VideoOutput it draws under every scene graph, the software one included.
// Frames are turned into images here, on the processor, so that no graphics context is asked
// for on a machine that has none.
class VideoFrameItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // The player's video output (a video sink, from the video module); null when that module
    // cannot be loaded. Published as a plain object: the player takes any object as its output.
    Q_PROPERTY(QObject *videoSink READ videoSinkObject CONSTANT)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)

public:
    explicit VideoFrameItem(QQuickItem *parent = nullptr);

    QObject *videoSinkObject() const;
    bool hasFrame() const { return !m_frame.isNull(); }

    // Empties the item, frames already on their way included: called at a change of clip, so
    // that the last clip's picture never stands in for the next one's.
    Q_INVOKABLE void clear();

    void paint(QPainter *painter) override;

signals:
    void hasFrameChanged();

private:
    void takeFrame(const QImage &image);

    VideoFrames *m_frames = nullptr;
    QObject *m_sink = nullptr;
    QImage m_frame;
};
