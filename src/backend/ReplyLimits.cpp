#include "ReplyLimits.h"

#include "platform/ClockTimers.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace {

const char *const tooLargeProperty = "lanternfoxBodyTooLarge";
const char *const timedOutProperty = "lanternfoxTimedOut";

void refuse(QNetworkReply *reply, const QString &why)
{
    if (reply->property(tooLargeProperty).isValid())
        return;
    reply->setProperty(tooLargeProperty, why);
    reply->abort();
}

// Drains a limited reply at every readyRead. Read as it comes, the reply's read buffer never
// fills: a reply read only at its end would stall at a full buffer, and Qt 6.4 may hold back
// the last bytes of a body that does not end until something is read.
class BodyReader final : public QObject {
public:
    BodyReader(QNetworkReply *reply, qint64 maxBytes, ReplyLimits::Sink sink)
        : QObject(reply), m_reply(reply), m_maxBytes(maxBytes), m_sink(std::move(sink))
    {}

    void readAvailable()
    {
        if (!m_reply->isOpen() || m_reply->bytesAvailable() <= 0)
            return;
        const QByteArray bytes = m_reply->readAll();
        m_received += bytes.size();
        if (m_received > m_maxBytes) {
            refuse(
                m_reply,
                QStringLiteral("the answer has more than the %1 bytes accepted").arg(m_maxBytes));
            return;
        }
        if (!m_sink) {
            m_kept += bytes;
            return;
        }
        // A copy: the sink may end its owner, and the reply and this reader with it.
        const ReplyLimits::Sink sink = m_sink;
        sink(bytes);
    }

    const QByteArray &kept() const { return m_kept; }

private:
    QNetworkReply *m_reply;
    qint64 m_maxBytes;
    ReplyLimits::Sink m_sink;
    qint64 m_received = 0;
    QByteArray m_kept;
};

// Qt 6.4 hands a reply's read buffer size to the worker that reads the answer on Qt's HTTP
// thread only while that worker exists, and drops it otherwise; a worker without it reads the
// whole answer into memory as fast as the server sends it. get() creates the worker at once,
// so the size set right after it arrives before the first byte. A request with a body (post(),
// put(), sendCustomRequest()) creates its worker a turn of the event loop later, and a
// redirect creates a new one the same way: so the size is given again one and two turns
// later, once the worker exists. That still comes before the worker reads the answer: it asks
// this thread for the request's body after it starts, and reads nothing until the body is out.
void giveReadBufferAgain(QNetworkReply *reply)
{
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            reply->setReadBufferSize(ReplyLimits::readBufferBytes);
            QMetaObject::invokeMethod(
                reply, [reply] { reply->setReadBufferSize(ReplyLimits::readBufferBytes); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

BodyReader *readerOf(const QNetworkReply *reply)
{
    for (QObject *child : reply->children()) {
        if (auto *reader = dynamic_cast<BodyReader *>(child))
            return reader;
    }
    return nullptr;
}

} // namespace

ReplyLimits::Scheduler ReplyLimits::systemScheduler()
{
    return [](QObject *context, std::chrono::milliseconds delay, std::function<void()> fire) {
        QTimer::singleShot(delay, context, std::move(fire));
    };
}

ReplyLimits::Scheduler ReplyLimits::schedulerOn(ClockTimers &clock)
{
    return [&clock](QObject *context, std::chrono::milliseconds delay, std::function<void()> fire) {
        // The wait goes with its context, as a QTimer's would.
        auto *holder = new QObject(context);
        std::shared_ptr<ClockTimers::Timer> timer = clock.makeTimer(std::move(fire));
        timer->start(delay);
        QObject::connect(holder, &QObject::destroyed, [timer] { timer->stop(); });
    };
}

void ReplyLimits::limitBody(QNetworkReply *reply, qint64 maxBytes, Sink sink)
{
    reply->setReadBufferSize(readBufferBytes);
    giveReadBufferAgain(reply);
    auto *reader = new BodyReader(reply, maxBytes, std::move(sink));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reader, [reply, maxBytes] {
        // Once more for a body read from a device that Qt copies first, which starts later
        // still: late, but it stops the rest.
        reply->setReadBufferSize(ReplyLimits::readBufferBytes);
        if (isRedirect(reply))
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            refuse(reply, QStringLiteral("the answer announces %1 bytes; at most %2 are accepted")
                              .arg(length.toLongLong())
                              .arg(maxBytes));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reader, &BodyReader::readAvailable);
    // A redirect is followed by a new worker, which does not have the size either.
    QObject::connect(reply, &QNetworkReply::redirected, reader,
                     [reply] { giveReadBufferAgain(reply); });
}

QByteArray ReplyLimits::body(QNetworkReply *reply)
{
    BodyReader *reader = readerOf(reply);
    if (!reader)
        return reply->isOpen() ? reply->readAll() : QByteArray();
    reader->readAvailable();
    return reader->kept();
}

void ReplyLimits::limitDuration(QNetworkReply *reply, std::chrono::milliseconds duration,
                                const Scheduler &scheduler)
{
    QPointer<QNetworkReply> guarded(reply);
    scheduler(reply, duration, [guarded] {
        if (!guarded || guarded->isFinished())
            return;
        guarded->setProperty(timedOutProperty, true);
        guarded->abort();
    });
}

bool ReplyLimits::isRedirect(const QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 300 && status <= 399 && reply->hasRawHeader("Location");
}

QString ReplyLimits::bodyTooLarge(const QNetworkReply *reply)
{
    return reply->property(tooLargeProperty).toString();
}

bool ReplyLimits::timedOut(const QNetworkReply *reply)
{
    return reply->property(timedOutProperty).toBool();
}
