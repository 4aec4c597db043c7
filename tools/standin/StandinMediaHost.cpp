/*
 * Serves pictures and other small files under one path prefix. A request is logged by name, then
 * either answered at once or, while holding, parked until release(). Files stored with put() come
 * before those in the sample folder, and anything else gets a 404. The lookup happens when the
 * answer is sent, so a file put while its request is held is still served.
 */
#include "StandinMediaHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

STANDIN_MODULE(StandinMediaHost);

namespace {

const QString prefix = QStringLiteral("/media/");

QByteArray contentTypeFor(const QString &name)
{
    // Only the last suffix counts, in any case: "a.b.PNG" gives image/png. Files stored with put()
    // carry their own type instead.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("svg"))
        return "image/svg+xml";
    return "application/octet-stream";
}

} // namespace

void StandinMediaHost::install(StandinServer &server)
{
    server.addRoute("GET", prefix,
                    [this](const StandinHttpRequest &request, StandinHttpResponder *responder) {
                        const QString name = request.path.mid(prefix.size());
                        m_requests.append(name);
                        if (m_holding)
                            m_held.append({QPointer<StandinHttpResponder>(responder), name});
                        else
                            answer(name, responder);
                    });
}

QString StandinMediaHost::path(const QString &name)
{
    return prefix + name;
}

void StandinMediaHost::put(const QString &name, const QByteArray &bytes,
                           const QByteArray &contentType)
{
    m_files.insert(name, File{bytes, contentType});
}

int StandinMediaHost::requestCount(const QString &name) const
{
    return name.isEmpty() ? int(m_requests.size()) : int(m_requests.count(name));
}

void StandinMediaHost::release()
{
    // The list is moved out first, so answering works on a fixed set. Holding stays on: later
    // requests wait again until setHolding(false).
    const auto held = std::move(m_held);
    m_held.clear();
    for (const auto &[responder, name] : held) {
        // The responder is null here if it was destroyed during the wait.
        if (responder)
            answer(name, responder);
    }
}

void StandinMediaHost::clear()
{
    m_files.clear();
    m_requests.clear();
    m_holding = false;
    m_held.clear();
}

void StandinMediaHost::answer(const QString &name, StandinHttpResponder *responder)
{
    if (const auto it = m_files.constFind(name); it != m_files.constEnd()) {
        responder->respond(200, it->contentType, it->bytes);
        return;
    }
    // Sample files by their plain name only: no way out of the folder.
    if (!name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'))) {
        QFile file(QStringLiteral(STANDIN_DATA_DIR "/media/") + name);
        if (file.open(QIODevice::ReadOnly)) {
            responder->respond(200, contentTypeFor(name), file.readAll());
            return;
        }
    }
    responder->respond(404, "text/plain", "not found");
}
