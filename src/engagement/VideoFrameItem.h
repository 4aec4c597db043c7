#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ClipPlayback;

// Plays one silent clip at a time over and over and paints its frames as images, filling the
// item and cropping what overflows. Unlike VideoOutput it draws under every scene graph, the
// software one included. The player lives on a thread of its own (see ClipPlayback), and frames
// are turned into images there, on the processor, so that no graphics context is asked for on
// a machine that has none.
class VideoFrameItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // The player and its video sink, once the player's thread made them; they live on that
    // thread. Null while it has not, or when the video module cannot be loaded. For tests.
    Q_PROPERTY(QObject *mediaPlayer READ mediaPlayer NOTIFY playerReady)
    Q_PROPERTY(QObject *videoSink READ videoSink NOTIFY playerReady)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)

public:
    explicit VideoFrameItem(QQuickItem *parent = nullptr);
    ~VideoFrameItem() override;

    QObject *mediaPlayer() const { return m_player; }
    QObject *videoSink() const { return m_sink; }
    bool hasFrame() const { return !m_frame.isNull(); }

    // Empties the item, frames already on their way included, and plays source from its start;
    // an empty URL only stops. The last clip's picture never stands in for the next one's,
    // which may be slow to come or never come.
    void play(const QUrl &source);

    void paint(QPainter *painter) override;

    // Loads the video module and the media backend on a thread of their own, so that the first
    // item made later loads nothing on the main thread. Returns at once.
    static void prepareAhead();

signals:
    void hasFrameChanged();
    void playerReady();

private:
    void takeFrame(const QImage &image);

    std::unique_ptr<ClipPlayback> m_playback;
    QObject *m_player = nullptr;
    QObject *m_sink = nullptr;
    QImage m_frame;
};
