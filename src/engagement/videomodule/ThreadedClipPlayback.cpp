#include "ThreadedClipPlayback.h"

#include "VideoFrameImage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMediaPlayer>
#include <QMutex>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>
#include <atomic>
#include <utility>

// What the owner, the player's thread and the threads that hand frames over share. A clip asked
// for is a generation: frames carry the generation the player had open as they came, and the
// owner takes only those of the clip it asked for last.
struct ThreadedClipPlayback::Shared {
    VideoFrames::Handlers handlers; // called on the owner's thread only
    std::atomic<int> wanted{0};     // the generation asked for last; -1 once the owner is gone
    std::atomic<int> playing{0};    // the generation the player has open
    int shown = 0;                  // owner's thread: the generation whose frames are taken

    QMutex mutex; // guards what follows
    QObject *receiver = nullptr;
    QImage pending;
    int pendingGeneration = 0;
    bool posted = false;
};

namespace {

using Shared = ThreadedClipPlayback::Shared;

// The players' threads still running, which the program's end waits for.
QMutex runningMutex;
QList<QThread *> running;

void waitForPlayersAtExit()
{
    QList<QThread *> threads;
    {
        QMutexLocker lock(&runningMutex);
        threads = running;
    }
    // A player stuck opening a clip from a host that does not answer is left behind.
    const QDeadlineTimer deadline(3000);
    for (QThread *thread : std::as_const(threads))
        thread->wait(deadline);
}

void track(QThread *thread)
{
    QMutexLocker lock(&runningMutex);
    static const bool registered = (qAddPostRoutine(waitForPlayersAtExit), true);
    Q_UNUSED(registered);
    running.append(thread);
    QObject::connect(
        thread, &QThread::finished, thread,
        [thread] {
            QMutexLocker removing(&runningMutex);
            running.removeOne(thread);
        },
        Qt::DirectConnection);
}

// On the thread that hands the frame to the sink (the backend's, or a test's).
void handOver(const std::shared_ptr<Shared> &shared, const QVideoFrame &video)
{
    // An invalid frame (the player stopped) keeps the last picture.
    if (!video.isValid())
        return;
    const int generation = shared->playing.load();
    if (generation != shared->wanted.load())
        return; // a clip the owner no longer wants
    QImage image = imageOfVideoFrame(video);
    if (image.isNull())
        return;
    QMutexLocker lock(&shared->mutex);
    if (!shared->receiver)
        return;
    shared->pending = std::move(image);
    shared->pendingGeneration = generation;
    if (std::exchange(shared->posted, true))
        return; // the hand-over already on its way takes this newer frame
    QMetaObject::invokeMethod(
        shared->receiver,
        [shared] {
            QMutexLocker taking(&shared->mutex);
            shared->posted = false;
            const QImage newest = std::exchange(shared->pending, QImage());
            const int ofClip = shared->pendingGeneration;
            taking.unlock();
            if (ofClip == shared->shown && !newest.isNull() && shared->handlers.frame)
                shared->handlers.frame(newest);
        },
        Qt::QueuedConnection);
}

// On the player's thread, first of all it does.
void setUp(QObject *worker, const std::shared_ptr<Shared> &shared)
{
    // No audio output at all: the walkthrough is silent, and a desktop without a sound server
    // has nothing to complain about.
    auto *player = new QMediaPlayer(worker);
    auto *sink = new QVideoSink(worker);
    player->setLoops(QMediaPlayer::Infinite);
    player->setVideoSink(sink);
    QObject::connect(
        sink, &QVideoSink::videoFrameChanged, sink,
        [shared](const QVideoFrame &video) { handOver(shared, video); }, Qt::DirectConnection);
    // Qt 6.4's media backend stops at the clip's end whatever the loop count: start over.
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                     [player](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia)
                             player->play();
                     });
    QMutexLocker lock(&shared->mutex);
    if (shared->receiver)
        QMetaObject::invokeMethod(
            shared->receiver,
            [shared, player, sink] {
                if (shared->handlers.ready)
                    shared->handlers.ready(player, sink);
            },
            Qt::QueuedConnection);
}

// On the player's thread.
void open(QObject *worker, const std::shared_ptr<Shared> &shared, const QUrl &source,
          int generation)
{
    if (shared->wanted.load() != generation)
        return; // another clip was asked for since: that one opens next
    auto *player = worker->findChild<QMediaPlayer *>(QString(), Qt::FindDirectChildrenOnly);
    if (!player)
        return;
    player->stop();
    shared->playing.store(generation);
    player->setSource(source);
    if (!source.isEmpty())
        player->play();
}

} // namespace

ThreadedClipPlayback::ThreadedClipPlayback(VideoFrames::Handlers handlers)
    : m_shared(std::make_shared<Shared>()), m_receiver(std::make_unique<QObject>())
{
    m_shared->handlers = std::move(handlers);
    m_shared->receiver = m_receiver.get();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("clip player"));
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    track(m_thread);
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(m_worker,
                              [worker = m_worker, shared = m_shared] { setUp(worker, shared); });
}

ThreadedClipPlayback::~ThreadedClipPlayback()
{
    m_shared->wanted.store(-1);
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->receiver = nullptr;
    }
    m_receiver.reset();
    // The player stops as its thread deletes it; the thread ends after.
    m_worker->deleteLater();
    m_thread->quit();
}

void ThreadedClipPlayback::play(const QUrl &source)
{
    // Before the first clip nothing played whose frames would have to be told apart.
    if (std::exchange(m_asked, true))
        ++m_generation;
    m_shared->shown = m_generation;
    m_shared->wanted.store(m_generation);
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, shared = m_shared, source, generation = m_generation] {
            open(worker, shared, source, generation);
        });
}
