/*
 * Parses the citation map set on a card once into a WSCitation, from which the host, the title
 * line and the click are then worked out on demand by static helpers.
 */
#include "CitationCardViewModel.h"

#include "backend/WebUrlPolicy.h"
#include "core/Publish.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// A key missing from the map and a null value both give nullopt; an empty string stays a present
// value.
std::optional<QString> optionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

CitationCardViewModel::CitationCardViewModel(QObject *parent) : QObject(parent) {}

QString CitationCardViewModel::displayTitle(const WSCitation &citation)
{
    if (citation.title && !citation.title->isEmpty())
        return *citation.title;
    // A bare path such as "notes/a.txt" parses but has no host, so it is shown whole.
    const QString host = hostOf(citation.url);
    return host.isEmpty() ? citation.url : host;
}

QString CitationCardViewModel::hostOf(const QString &url)
{
    if (url.isEmpty())
        return {};
    // Strict mode rejects a malformed address, which QUrl's default mode would try to repair.
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() ? parsed.host() : QString();
}

bool CitationCardViewModel::openAddress(const QString &url)
{
    if (!WebUrlPolicy::isAllowed(url))
        return false;
    QDesktopServices::openUrl(QUrl(url.trimmed()));
    return true;
}

WSCitation CitationCardViewModel::citationFromMap(const QVariantMap &map)
{
    WSCitation citation;
    citation.url = map.value(QStringLiteral("url")).toString();
    citation.title = optionalText(map.value(QStringLiteral("title")));
    citation.cited_text = optionalText(map.value(QStringLiteral("cited_text")));
    return citation;
}

void CitationCardViewModel::setCitation(const QVariantMap &map)
{
    if (map == m_map)
        return;
    // Both members change before the signal, because bindings it wakes read them straight away.
    m_map = map;
    m_citation = citationFromMap(map);
    emit citationChanged();
}

void CitationCardViewModel::setIndex(int index)
{
    publish(m_index, index, this, &CitationCardViewModel::indexChanged);
}
