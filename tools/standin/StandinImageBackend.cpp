/*
 * Imitates an image service whose work is polled. A generate request is decrypted, recorded and
 * stored as a job with a fault chosen at that moment; fetch requests then find the job by the
 * number in its link and count polls until it finishes. Both go through answer(), which shapes the
 * reply by the job's fault. The finished reply normally links to a picture drawn on request from
 * the prompt, so no image data is kept.
 */
#include "StandinImageBackend.h"

#include "StandinCrypto.h"
#include "StandinHttp.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <array>

STANDIN_MODULE(StandinImageBackend);

namespace {

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Links are built on the Host header, so they lead back to the address the client itself used.
QString baseOf(const StandinHttpRequest &request)
{
    return QStringLiteral("http://") + QString::fromLatin1(request.header("host"));
}

// The CRC-32 that PNG uses, with its bits reflected. The table holds the effect of each byte value
// and is built once, on first use. The ASCII digits "123456789" give 0xCBF43926, a handy check
// after a change.
quint32 crc32(const QByteArray &data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    // The cast to quint8 matters: a plain char may be signed, and bytes from 0x80 up would spoil
    // the shifted sum.
    for (char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// PNG counts only the data in the length but covers type and data with the checksum. An empty IEND
// chunk is thus 12 bytes: length 0, four type bytes and the checksum.
QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + typed + bigEndian(crc32(typed));
}

} // namespace

void StandinImageBackend::install(StandinServer &server)
{
    server.addRoute("POST", QString::fromLatin1(generatePath),
                    [this](const StandinHttpRequest &request, StandinHttpResponder *responder) {
                        handleGenerate(request, responder);
                    });
    server.addRoute("POST", QString::fromLatin1(fetchPath),
                    [this](const StandinHttpRequest &request, StandinHttpResponder *responder) {
                        handleFetch(request, responder);
                    });
    server.addRoute("GET", QString::fromLatin1(outputPrefix),
                    [this](const StandinHttpRequest &request, StandinHttpResponder *responder) {
                        handleOutput(request, responder);
                    });
    server.addRoute("GET", QString::fromLatin1(libraryPrefix),
                    [this](const StandinHttpRequest &request, StandinHttpResponder *responder) {
                        handleLibrary(request, responder);
                    });
}

void StandinImageBackend::queueFault(Fault fault)
{
    m_queue.append(fault);
}

// Job numbers are not restarted, so a link handed out before the reset cannot match a job created
// after it.
void StandinImageBackend::reset()
{
    m_queue.clear();
    m_processingPolls = 2;
    m_slowDelay = 400;
    m_jobs.clear();
    m_generates.clear();
    m_fetches.clear();
    m_outputRequests = 0;
}

// Builds the lower-case text that selects a fault from within a prompt: ServerError gives
// "#fault-servererror". The match in takeFault() is case-sensitive.
QString StandinImageBackend::markerFor(Fault fault)
{
    if (fault == Fault::None)
        return {};
    const char *key = QMetaEnum::fromType<Fault>().valueToKey(int(fault));
    return QStringLiteral("#fault-") + QString::fromLatin1(key).toLower();
}

StandinImageBackend::Fault StandinImageBackend::takeFault(const QString &prompt)
{
    // The queue wins over the prompt and loses one entry per job. A queued None therefore makes a
    // job run normally even if its prompt carries a marker.
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    const QMetaEnum faults = QMetaEnum::fromType<Fault>();
    // Without a queued fault, the first marker found in enum order decides. The marker of None is
    // empty and every prompt contains it, so a scan that came to None would stop there.
    for (int i = 1; i < faults.keyCount(); ++i) {
        const Fault fault = Fault(faults.value(i));
        if (prompt.contains(markerFor(fault)))
            return fault;
    }
    return Fault::None;
}

// Decrypts the "data" member of the JSON body. If that fails, inner stays empty and decrypted is
// not set; text that decrypts but is no JSON object still counts as decrypted, with inner empty.
StandinImageBackend::Request StandinImageBackend::decode(const StandinHttpRequest &request) const
{
    Request decoded;
    decoded.path = request.path;
    const QJsonObject outer = QJsonDocument::fromJson(request.body).object();
    if (const auto plain = StandinCrypto::decryptBase64(
            outer.value(QStringLiteral("data")).toString().toLatin1())) {
        decoded.innerJson = *plain;
        decoded.inner = QJsonDocument::fromJson(*plain).object();
        decoded.decrypted = true;
    }
    return decoded;
}

// Draws a 256 by 256 picture from the MD5 of the text, so equal texts give equal pictures and
// different ones can be told apart. Red blends from left to right, green from top to bottom, and
// blue alternates in squares of 32 pixels.
QByteArray StandinImageBackend::pictureFor(const QString &text)
{
    const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
    const int size = 256;
    QByteArray raw;
    // Each row is one filter byte plus three bytes per pixel: 769 bytes, or 196864 for all 256
    // rows.
    raw.reserve((size * 3 + 1) * size);
    for (int y = 0; y < size; ++y) {
        raw.append('\0'); // no filter
        for (int x = 0; x < size; ++x) {
            const int band = ((x / 32) + (y / 32)) % 2;
            // A weighted mean of two hash bytes: at x = 0 it is exactly hash[0], and at x = 255
            // nearly hash[3]. Division by size keeps it within 0 to 255.
            raw.append(char((quint8(hash[0]) * (size - x) + quint8(hash[3]) * x) / size));
            raw.append(char((quint8(hash[1]) * (size - y) + quint8(hash[4]) * y) / size));
            raw.append(char(band ? quint8(hash[2]) : 255 - quint8(hash[2])));
        }
    }
    QByteArray header = bigEndian(size) + bigEndian(size);
    // Bit depth 8 and colour type 2, which is RGB without alpha, then the standard compression and
    // filter methods and no interlacing.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    // qCompress puts the length in front of a zlib stream; PNG wants the stream alone.
    const QByteArray zlib = qCompress(raw).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) +
           chunk("IEND", {});
}

void StandinImageBackend::handleGenerate(const StandinHttpRequest &request,
                                         StandinHttpResponder *responder)
{
    const Request decoded = decode(request);
    // Recorded before the check, so undecryptable requests show up too, and the index in the
    // signal is already valid for its receivers.
    m_generates.append(decoded);
    emit generateReceived(int(m_generates.size() - 1));
    if (!decoded.decrypted) {
        responder->respondJson(400, json({{QStringLiteral("message"),
                                           QStringLiteral("Request could not be decrypted.")}}));
        return;
    }
    Job job;
    job.id = m_nextId++;
    job.prompt = decoded.inner.value(QStringLiteral("prompt")).toString();
    // Taken only after the request was decrypted, so a refused request uses up no queued fault.
    job.fault = takeFault(job.prompt);
    m_jobs.insert(job.id, job);
    answer(responder, job, job.fault == Fault::FinishAtOnce, baseOf(request), true);
}

void StandinImageBackend::handleFetch(const StandinHttpRequest &request,
                                      StandinHttpResponder *responder)
{
    const Request decoded = decode(request);
    m_fetches.append(decoded);
    emit fetchReceived(int(m_fetches.size() - 1));
    const QString url = decoded.inner.value(QStringLiteral("url")).toString();
    const qsizetype at = url.indexOf(QLatin1String(jobPrefix));
    // A link without the job prefix gives -1, and a tail that is not a whole number gives 0.
    const qint64 id = at < 0 ? -1 : url.mid(at + qsizetype(qstrlen(jobPrefix))).toLongLong();
    if (!decoded.decrypted || !m_jobs.contains(id)) {
        responder->respondJson(404,
                               json({{QStringLiteral("success"), false},
                                     {QStringLiteral("message"), QStringLiteral("Unknown job.")}}));
        return;
    }
    // A reference, so the poll is counted in the stored job and not in a copy.
    Job &job = m_jobs[id];
    ++job.polls;
    // With m_processingPolls at 2, as reset() leaves it, fetches 1 and 2 report processing and
    // fetch 3 reports success.
    const bool finished = job.fault != Fault::ProcessingForever && job.polls > m_processingPolls;
    answer(responder, job, finished, baseOf(request), false);
}

// Since the fault belongs to the job, it shapes the generate reply and the later fetch replies
// alike. The finished flag matters only in the default branch; the faults above it answer the same
// way at each poll.
void StandinImageBackend::answer(StandinHttpResponder *responder, const Job &job, bool finished,
                                 const QString &base, bool generate)
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    const QString output =
        base + QLatin1String(outputPrefix) + QString::number(job.id) + QStringLiteral(".png");
    QJsonObject data{{QStringLiteral("id"), job.id}};
    switch (job.fault) {
    case Fault::Unsuccessful:
        body = json({{QStringLiteral("success"), false}});
        break;
    case Fault::ServerError:
        status = 500;
        body = json({{QStringLiteral("success"), false},
                     {QStringLiteral("message"), QStringLiteral("The image service is busy.")}});
        break;
    case Fault::TextBody:
        status = 500;
        contentType = "text/plain";
        body = "  Upstream exploded\n";
        break;
    case Fault::EmptyBody:
        status = 500;
        break;
    case Fault::HtmlBody:
        contentType = "text/html";
        body = "<html><body>" + QByteArray(480, 'x') + "</body></html>";
        break;
    case Fault::OtherStatus:
        data.insert(QStringLiteral("status"), QStringLiteral("failed"));
        data.insert(QStringLiteral("message"), QStringLiteral("The job was rejected."));
        break;
    default:
        if (!finished) {
            data.insert(QStringLiteral("status"), QStringLiteral("processing"));
            data.insert(QStringLiteral("eta"), 3);
            data.insert(QStringLiteral("fetch_result"),
                        base + QLatin1String(jobPrefix) + QString::number(job.id));
            break;
        }
        data.insert(QStringLiteral("status"), QStringLiteral("success"));
        data.insert(QStringLiteral("generationTime"), 2.5);
        if (job.fault == Fault::ProxyLinksOnly) {
            data.insert(QStringLiteral("output"), QJsonArray{});
            data.insert(QStringLiteral("proxy_links"), QJsonArray{output});
        } else if (job.fault == Fault::InvalidLink) {
            data.insert(QStringLiteral("output"), QJsonArray{QStringLiteral("http://[bad")});
        } else if (job.fault == Fault::FileLink) {
            data.insert(QStringLiteral("output"),
                        QJsonArray{QStringLiteral("file:///tmp/standin-image-output.png")});
        } else {
            data.insert(QStringLiteral("output"), QJsonArray{output});
        }
        // A job finished at once still names its fetch link when answering generate, next to the
        // output.
        if (generate)
            data.insert(QStringLiteral("fetch_result"),
                        base + QLatin1String(jobPrefix) + QString::number(job.id));
        break;
    }
    // The status is tested as well, so that EmptyBody keeps its empty body with status 500.
    if (body.isEmpty() && status == 200)
        body = json({{QStringLiteral("success"), true}, {QStringLiteral("data"), data}});
    if (job.fault != Fault::Slow) {
        responder->respond(status, contentType, body);
        return;
    }
    // The responder may be deleted while the timer runs, and the guarded pointer then skips the
    // reply. slowAnswerSent is emitted either way, so a waiting test goes on.
    QPointer<StandinHttpResponder> held(responder);
    QTimer::singleShot(m_slowDelay, this, [this, held, status, contentType, body] {
        if (held)
            held->respond(status, contentType, body);
        emit slowAnswerSent();
    });
}

void StandinImageBackend::handleOutput(const StandinHttpRequest &request,
                                       StandinHttpResponder *responder)
{
    // Counts requests that end in 404 as well.
    ++m_outputRequests;
    const QString name = request.path.mid(qsizetype(qstrlen(outputPrefix)));
    // The number is what stands before the first dot: "12.png" belongs to job 12.
    const qint64 id = name.section(QLatin1Char('.'), 0, 0).toLongLong();
    if (!m_jobs.contains(id) || m_jobs.value(id).fault == Fault::OutputMissing) {
        responder->respond(404, "text/plain", "Not found");
        return;
    }
    responder->respond(200, "image/png", pictureFor(m_jobs.value(id).prompt));
}

void StandinImageBackend::handleLibrary(const StandinHttpRequest &request,
                                        StandinHttpResponder *responder)
{
    const QString name = request.path.mid(qsizetype(qstrlen(libraryPrefix)));
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        responder->respond(404, "text/plain", "Not found");
        return;
    }
    // The whole name, extension included, seeds the picture, so any single-level name has one and
    // no list of known names is needed.
    responder->respond(200, "image/png", pictureFor(name));
}
