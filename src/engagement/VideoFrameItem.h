#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

class QVideoFrame;

// Paints the frames a player hands to its sink as images, filling the item and cropping what
// overflows. Unlike VideoOutput it draws under every scene graph, the software one included.
// Frames are turned into images here, on the processor, so that no graphics context is asked
// for on a machine that has none.
class VideoFrameItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // The player's video output.
    // Published as a plain object: the player takes any object as its output.
    Q_PROPERTY(QObject *videoSink READ videoSinkObject CONSTANT)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)

public:
    explicit VideoFrameItem(QQuickItem *parent = nullptr);

    QVideoSink *videoSink() const { return m_sink; }
    QObject *videoSinkObject() const;
    bool hasFrame() const { return !m_frame.isNull(); }

    void paint(QPainter *painter) override;

    // The frame as an RGB image; null for a format it cannot read.
    static QImage imageOf(const QVideoFrame &frame);

signals:
    void hasFrameChanged();

private:
    void takeFrame(const QVideoFrame &frame);

    QVideoSink *m_sink;
    QImage m_frame;
};
