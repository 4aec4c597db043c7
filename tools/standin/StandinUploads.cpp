/*
 * Imitates a presigned upload store in memory, with faults that tests can script. A presign
 * request picks its fault, makes a random key and signature and files them in m_uploads and
 * m_objects; the PUT that follows is checked against those entries, and a GET finds the bytes only
 * after a PUT was accepted. The presign and PUT handlers log the request first, then either call
 * their answer method or park that call in m_held until releaseHeld() runs it.
 */
#include "StandinUploads.h"

#include <QJsonDocument>
#include <QMetaEnum>
#include <QRandomGenerator>
#include <QUrl>
#include <QUuid>

STANDIN_MODULE(StandinUploads);

namespace {

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Takes the host from the client's own request, so the addresses handed out lead back to the name
// and port the client used.
QString baseOf(const StandinHttpRequest &request)
{
    return QStringLiteral("http://") + QString::fromLatin1(request.header("host"));
}

} // namespace

void StandinUploads::install(StandinServer &server)
{
    server.addRoute("POST", QString::fromLatin1(presignPath),
                    [this](const StandinHttpRequest &request, StandinHttpResponder *responder) {
                        handlePresign(request, responder);
                    });
    server.addRoute("PUT", QString::fromLatin1(putPrefix),
                    [this](const StandinHttpRequest &request, StandinHttpResponder *responder) {
                        handlePut(request, responder);
                    });
    server.addRoute("GET", QString::fromLatin1(publicPrefix),
                    [this](const StandinHttpRequest &request, StandinHttpResponder *responder) {
                        handleGet(request, responder);
                    });
}

// Faults are used up in the order queued, one for each valid presign request. Queueing None makes
// that upload plain even if its file name has a marker.
void StandinUploads::queueFault(Fault fault)
{
    m_queue.append(fault);
}

void StandinUploads::releaseHeld()
{
    // The list is emptied before the answers run, so a request held meanwhile waits for the next
    // release and no answer runs twice.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto &answer : held)
        answer();
}

int StandinUploads::heldCount() const
{
    return int(m_held.size());
}

void StandinUploads::reset()
{
    m_queue.clear();
    m_presigns.clear();
    m_puts.clear();
    m_objects.clear();
    m_uploads.clear();
    // Held requests are dropped unanswered; a held PUT left behind would index into the emptied
    // m_puts.
    m_held.clear();
    m_failureMessage = QStringLiteral("Upload quota exceeded.");
}

QString StandinUploads::markerFor(Fault fault)
{
    if (fault == Fault::None)
        return {};
    // The name comes from the Q_ENUM data, so a new fault gets its marker without further code:
    // PutRefused becomes "#fault-putrefused".
    const char *key = QMetaEnum::fromType<Fault>().valueToKey(int(fault));
    return QStringLiteral("#fault-") + QString::fromLatin1(key).toLower();
}

StandinUploads::Fault StandinUploads::takeFault(const QString &fileName)
{
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    const QMetaEnum faults = QMetaEnum::fromType<Fault>();
    // The first match in declaration order wins, so a fault whose name begins another's would hide
    // it if declared earlier.
    for (int i = 0; i < faults.keyCount(); ++i) {
        const Fault fault = Fault(faults.value(i));
        if (fault != Fault::None && fileName.contains(markerFor(fault), Qt::CaseInsensitive))
            return fault;
    }
    return Fault::None;
}

void StandinUploads::handlePresign(const StandinHttpRequest &request,
                                   StandinHttpResponder *responder)
{
    PresignRequest record{request.header("content-type"), request.body, {}, {}};
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (body.value(QLatin1String("fileName")).isString())
        record.fileName = body.value(QLatin1String("fileName")).toString();
    if (body.value(QLatin1String("fileType")).isString())
        record.fileType = body.value(QLatin1String("fileType")).toString();
    // Logged before the checks, so tests also see requests that get a 400.
    m_presigns.append(record);
    emit presignReceived(int(m_presigns.size()) - 1);

    if (!record.contentType.startsWith("application/json") || record.fileName.isEmpty() ||
        record.fileType.isEmpty()) {
        responder->respondJson(400,
                               json({{QStringLiteral("success"), false},
                                     {QStringLiteral("message"),
                                      QStringLiteral("fileName and fileType are required.")}}));
        return;
    }
    // Taken only once the request is valid, so a 400 leaves the queue untouched.
    const Fault fault = takeFault(record.fileName);
    if (fault == Fault::HoldPresign) {
        // If the responder is destroyed while held, the QPointer turns null and the answer is
        // skipped.
        QPointer<StandinHttpResponder> held(responder);
        // The request is copied into the closure, which outlives this call. Passing None makes the
        // late answer an ordinary success.
        m_held.append([this, request, held] {
            if (held)
                answerPresign(request, held, Fault::None);
        });
        emit requestHeld();
        return;
    }
    answerPresign(request, responder, fault);
}

void StandinUploads::answerPresign(const StandinHttpRequest &request,
                                   StandinHttpResponder *responder, Fault fault)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString fileName = body.value(QLatin1String("fileName")).toString();
    const QString fileType = body.value(QLatin1String("fileType")).toString();
    // The two refusals return before a key is made, so they leave nothing in either map. Other
    // faults change the answer below or wait in m_uploads for the PUT.
    switch (fault) {
    case Fault::PresignRefused:
        responder->respondJson(403, json({{QStringLiteral("success"), false},
                                          {QStringLiteral("message"), m_failureMessage}}));
        return;
    case Fault::PresignUnsuccessful:
        responder->respondJson(200, json({{QStringLiteral("success"), false}}));
        return;
    default:
        break;
    }

    // Keys need no escaping in a path, and still end in the file's own extension.
    QString safeName = fileName;
    // The ASCII test is needed because isLetterOrNumber() also accepts letters such as é. "My clip
    // (1).mp4" becomes "My_clip__1_.mp4".
    for (QChar &c : safeName)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') &&
            c != QLatin1Char('-'))
            c = QLatin1Char('_');
    const QString key =
        QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('/') + safeName;
    const QString signature = QString::number(QRandomGenerator::global()->generate64(), 16);
    // Both maps get the key together; answerPut relies on this when it finds the key in one and
    // then uses the other.
    m_objects.insert(key, StoredObject{fileName, fileType, {}, false});
    m_uploads.insert(key, Upload{signature, fault});

    const QString base = baseOf(request);
    QString presignedUrl = base + QString::fromLatin1(putPrefix) + key +
                           QStringLiteral("?X-Standin-Signature=") + signature;
    if (fault == Fault::FileAddress)
        presignedUrl = QUrl::fromLocalFile(m_badAddressPath).toString();
    QJsonObject data{{QStringLiteral("presignedUrl"), presignedUrl},
                     {QStringLiteral("objectKey"), key}};
    if (fault != Fault::MissingPublicUrl)
        data.insert(QStringLiteral("publicUrl"), base + QString::fromLatin1(publicPrefix) + key);

    // The inner object is turned into text, so a client must parse the string under "body" as JSON
    // again.
    if (fault == Fault::BodyWrapped) {
        const QJsonObject inner{{QStringLiteral("success"), true},
                                {QStringLiteral("message"), QStringLiteral("ok")},
                                {QStringLiteral("data"), data}};
        responder->respondJson(200,
                               json({{QStringLiteral("success"), QStringLiteral("true")},
                                     {QStringLiteral("body"), QString::fromUtf8(json(inner))}}));
        return;
    }
    responder->respondJson(200, json({{QStringLiteral("success"), true},
                                      {QStringLiteral("message"), QStringLiteral("Presigned.")},
                                      {QStringLiteral("data"), data}}));
}

void StandinUploads::handlePut(const StandinHttpRequest &request, StandinHttpResponder *responder)
{
    const QString key = request.path.mid(qsizetype(qstrlen(putPrefix)));
    // Logged as not accepted; answerPut sets the flag later through the index, which stays right
    // because PUTs are only appended.
    m_puts.append(PutRequest{key, request.header("content-type"), request.body.size(), false});
    const int index = int(m_puts.size()) - 1;
    emit putReceived(index);
    // An unknown key yields a default Upload here without being inserted, and gets its 403 in
    // answerPut.
    if (m_uploads.value(key).fault == Fault::HoldPut) {
        // Cleared so that a repeated PUT to the same address is answered at once instead of being
        // held too.
        m_uploads[key].fault = Fault::None;
        QPointer<StandinHttpResponder> held(responder);
        m_held.append([this, request, held, index] {
            if (held)
                answerPut(request, held, index);
        });
        emit requestHeld();
        return;
    }
    answerPut(request, responder, index);
}

void StandinUploads::answerPut(const StandinHttpRequest &request, StandinHttpResponder *responder,
                               int index)
{
    const QString key = m_puts.at(index).objectKey;
    const auto upload = m_uploads.constFind(key);
    const QString signature = request.query.queryItemValue(QStringLiteral("X-Standin-Signature"));
    // The end test must come first, as the later ones dereference the iterator. The type is
    // compared byte for byte, so "text/plain; charset=utf-8" does not match an announced
    // "text/plain".
    if (upload == m_uploads.constEnd() || upload->signature != signature ||
        upload->fault == Fault::PutRefused ||
        request.header("content-type") != m_objects.value(key).fileType.toUtf8()) {
        responder->respond(403, "application/xml",
                           "<Error><Code>SignatureDoesNotMatch</Code></Error>");
        return;
    }
    // The signature is not used up, so a repeated PUT to the same address replaces the bytes.
    StoredObject &object = m_objects[key];
    object.bytes = request.body;
    object.uploaded = true;
    m_puts[index].accepted = true;
    responder->respond(200, "text/plain", QByteArray());
}

void StandinUploads::handleGet(const StandinHttpRequest &request, StandinHttpResponder *responder)
{
    const QString key = request.path.mid(qsizetype(qstrlen(publicPrefix)));
    const auto object = m_objects.constFind(key);
    // A key that was presigned but never filled answers 404 just like an unknown one.
    if (object == m_objects.constEnd() || !object->uploaded) {
        responder->respond(404, "text/plain", "no such object");
        return;
    }
    responder->respond(200, object->fileType.toUtf8(), object->bytes);
}
