#include "ReplyLimits.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace {
const char *const tooLargeProperty = "lanternfoxBodyTooLarge";
const char *const timedOutProperty = "lanternfoxTimedOut";
} // namespace

ReplyLimits::Scheduler ReplyLimits::systemScheduler()
{
    return [](QObject *context, std::chrono::milliseconds delay, std::function<void()> fire) {
        QTimer::singleShot(delay, context, std::move(fire));
    };
}

void ReplyLimits::limitBody(QNetworkReply *reply, qint64 maxBytes)
{
    const auto refuse = [reply, maxBytes](qint64 bytes, bool announced) {
        if (bytes <= maxBytes || reply->property(tooLargeProperty).isValid())
            return;
        reply->setProperty(tooLargeProperty,
                           announced ? QStringLiteral("the answer announces %1 bytes; at most %2 "
                                                      "are accepted")
                                           .arg(bytes)
                                           .arg(maxBytes)
                                     : QStringLiteral("the answer has more than the %1 bytes "
                                                      "accepted")
                                           .arg(maxBytes));
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            refuse(length.toLongLong(), true);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [refuse](qint64 received, qint64) { refuse(received, false); });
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

QString ReplyLimits::bodyTooLarge(const QNetworkReply *reply)
{
    return reply->property(tooLargeProperty).toString();
}

bool ReplyLimits::timedOut(const QNetworkReply *reply)
{
    return reply->property(timedOutProperty).toBool();
}
