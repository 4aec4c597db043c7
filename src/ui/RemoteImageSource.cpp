/*
 * Turns an address into a loading state: refused, found in the cache, or fetched by a job whose
 * end settles it. Every outcome goes through set(), and a new address drops interest in the job
 * before it.
 */
#include "RemoteImageSource.h"

#include "backend/WebUrlPolicy.h"
#include "core/Publish.h"

RemoteImageSource::RemoteImageSource(QObject *parent) : QObject(parent) {}

RemoteImageCache &RemoteImageSource::cache() const
{
    // A cache that was set and later destroyed reads as null here, so the shared one takes over.
    return m_cache ? *m_cache : RemoteImageCache::shared();
}

void RemoteImageSource::setUrl(const QString &url)
{
    if (!publish(m_url, url, this, &RemoteImageSource::urlChanged))
        return;
    load();
}

void RemoteImageSource::set(Status status, const QUrl &localUrl, bool animated,
                            const QString &error)
{
    // One signal serves all four values, so it is held back only when none of them changed.
    if (status == m_status && localUrl == m_localUrl && animated == m_animated && error == m_error)
        return;
    m_status = status;
    m_localUrl = localUrl;
    m_animated = animated;
    m_error = error;
    emit statusChanged();
}

void RemoteImageSource::load()
{
    // Without this, a late finish for the previous address would overwrite the state of the new
    // one.
    if (m_job)
        disconnect(m_job, nullptr, this, nullptr);
    m_job = nullptr;
    if (m_url.trimmed().isEmpty()) {
        set(Null, {}, false, {});
        return;
    }
    if (!WebUrlPolicy::isAllowed(m_url)) {
        set(Error, {}, false, QStringLiteral("Only http and https addresses are loaded"));
        return;
    }
    if (const auto entry = cache().cached(m_url)) {
        set(Ready, QUrl::fromLocalFile(entry->filePath), entry->animated, {});
        return;
    }
    m_job = cache().fetch(m_url);
    set(Loading, {}, false, {});
    connect(m_job, &RemoteImageJob::finished, this, [this](bool ok, const QString &error) {
        m_job = nullptr;
        // The job reports only success, so the file is looked up again; an entry gone by then ends
        // in Error.
        const auto entry = ok ? cache().cached(m_url) : std::nullopt;
        if (entry)
            set(Ready, QUrl::fromLocalFile(entry->filePath), entry->animated, {});
        else
            set(Error, {}, false, ok ? QStringLiteral("The image went missing") : error);
    });
}
