/*
 * Serves numbered MP4 clips from memory and fakes the failures of a broken host. A request is
 * counted, its number is checked, and most scripted faults are answered before a clip is needed. A
 * clip that m_clips lacks is made by makeClip() and kept there, so one given through put()
 * beforehand is served without running ffmpeg.
 */
#include "StandinVideoHost.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

STANDIN_MODULE(StandinVideoHost);

QByteArray StandinVideoHost::makeClip(int seconds)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("clip.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc=size=320x180:rate=25:duration=%1").arg(seconds),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), out});
    // waitForFinished() also returns false when ffmpeg cannot be started, so that case gives an
    // empty clip like a timeout after 60 seconds.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void StandinVideoHost::install(StandinServer &server)
{
    server.addRoute(
        "GET", prefix, [this](const StandinHttpRequest &request, StandinHttpResponder *responder) {
            ++m_requests;
            QString name = request.path.mid(prefix.size());
            bool ok = false;
            // "3.mp4" gives 3; without the suffix ok stays false and the answer is 404, as it is
            // for 0 or 11.
            const int n = name.endsWith(QLatin1String(".mp4")) ? name.chopped(4).toInt(&ok) : 0;
            if (!ok || n < 1 || n > 10 || m_fault == Fault::NotFound) {
                responder->respond(404, "text/plain", "not found");
                return;
            }
            if (m_fault == Fault::ServerError) {
                responder->respond(500, "text/html", "<html><body>Internal error</body></html>");
                return;
            }
            if (m_fault == Fault::EmptyBody) {
                responder->respond(200, "video/mp4", {});
                return;
            }
            // makeClip() blocks until ffmpeg ends, so the first request for a number takes longer.
            if (!m_clips.contains(n))
                m_clips.insert(n, makeClip());
            const QByteArray clip = m_clips.value(n);
            if (m_fault == Fault::CutShort) {
                // The whole length is announced, half of it sent.
                responder->startStream(200, "video/mp4\r\nContent-Length: " +
                                                QByteArray::number(clip.size()));
                // Of a 1001-byte clip, 500 bytes are written before the abort.
                responder->write(clip.left(clip.size() / 2));
                responder->abort();
                return;
            }
            responder->respond(200, "video/mp4", clip);
        });
}
