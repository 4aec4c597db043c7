/*
 * Turns the bytes of an RSS update feed into a list of releases and picks the one to offer.
 * parse() walks the document with a streaming reader and hands each item at the third level to
 * readItem(), which reads on to the item's end tag, so both move the same reader and must agree on
 * how deep it stands. An item without a version is dropped, while a malformed or oversized
 * document gives an error and no items. newest() then compares the remaining items with the
 * running version.
 */
#include "AppcastFeed.h"

#include "core/VersionComparator.h"

#include <QHostAddress>
#include <QXmlStreamReader>

namespace AppcastFeed {

namespace {

bool isOurs(const QXmlStreamReader &xml)
{
    return xml.namespaceUri() == QLatin1String(namespaceUri);
}

std::optional<AppcastItem> readItem(QXmlStreamReader &xml)
{
    AppcastItem item;
    QString enclosureVersion;
    QString enclosureDisplay;
    // Depth 1 means directly inside the item: its children stand at 2, and its own end tag brings
    // 0, which ends the loop. readElementText() and skipCurrentElement() swallow the child's end
    // tag, so the branches that call them lower the depth themselves.
    const int start = 1;
    int depth = start;
    while (depth >= start && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > maxDepth)
                return std::nullopt;
            const auto name = xml.name();
            // Deeper elements are passed over, so a version nested in some other child is not
            // taken for the item's own.
            if (depth != start + 1) {
                continue;
            } else if (isOurs(xml) && name == QLatin1String("version")) {
                item.version = xml.readElementText().trimmed();
                --depth;
            } else if (isOurs(xml) && name == QLatin1String("shortVersionString")) {
                item.displayVersion = xml.readElementText().trimmed();
                --depth;
            } else if (isOurs(xml) && name == QLatin1String("informationalUpdate")) {
                item.informationOnly = true;
                xml.skipCurrentElement();
                --depth;
            } else if (xml.namespaceUri().isEmpty() && name == QLatin1String("link")) {
                item.infoUrl = QUrl(xml.readElementText().trimmed(), QUrl::StrictMode);
                --depth;
            } else if (xml.namespaceUri().isEmpty() && name == QLatin1String("enclosure")) {
                const auto attrs = xml.attributes();
                item.archiveUrl =
                    QUrl(attrs.value(QLatin1String("url")).toString().trimmed(), QUrl::StrictMode);
                bool ok = false;
                const quint64 length = attrs.value(QLatin1String("length")).toULongLong(&ok);
                // A missing or unreadable length becomes 0, which later turns off the comparison
                // with the archive's real size.
                item.length = ok ? length : 0;
                enclosureVersion =
                    attrs.value(QLatin1String(namespaceUri), QLatin1String("version")).toString();
                enclosureDisplay =
                    attrs.value(QLatin1String(namespaceUri), QLatin1String("shortVersionString"))
                        .toString();
                item.signature = QByteArray::fromBase64(
                    attrs.value(QLatin1String(namespaceUri), QLatin1String("edSignature"))
                        .toLatin1());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError())
        return std::nullopt;
    // Child elements win over the enclosure's attributes wherever each stands in the item, which
    // is why the attributes were held back until here. With version 2.1 and no display version
    // anywhere, 2.1 is also what is shown.
    if (item.version.isEmpty())
        item.version = enclosureVersion.trimmed();
    if (item.displayVersion.isEmpty())
        item.displayVersion = enclosureDisplay.trimmed();
    if (item.displayVersion.isEmpty())
        item.displayVersion = item.version;
    if (item.version.isEmpty())
        return std::nullopt;
    // An Ed25519 signature has 64 bytes, so a missing or shortened one already fails on its size.
    const bool archiveUsable = isAcceptableUrl(item.archiveUrl) && item.signature.size() == 64;
    if (!archiveUsable) {
        // Nothing to install safely: the user can still learn of it.
        item.archiveUrl = QUrl();
        item.informationOnly = true;
    }
    return item;
}

bool isLoopback(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool isAcceptableUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopback(url.host());
}

Result parse(const QByteArray &data)
{
    if (data.size() > maxFeedBytes)
        return {{}, QStringLiteral("The update feed is too large.")};
    QXmlStreamReader xml(data);
    Result result;
    bool sawRss = false;
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // Custom entities are declared in a DTD, so refusing it keeps their expansion out of the
        // feed.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return {{}, QStringLiteral("The update feed is not valid.")};
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > maxDepth)
                return {{}, QStringLiteral("The update feed is not valid.")};
            if (depth == 1) {
                if (xml.name() != QLatin1String("rss"))
                    return {{}, QStringLiteral("The update feed is not valid.")};
                sawRss = true;
            } else if (depth == 3 && xml.name() == QLatin1String("item") &&
                       xml.namespaceUri().isEmpty()) {
                --depth; // readItem consumes the end tag
                if (auto item = readItem(xml)) {
                    if (result.items.size() >= maxItems)
                        return {{}, QStringLiteral("The update feed is not valid.")};
                    result.items.append(*item);
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // An error late in the document also discards the items already read, so a feed cut off
    // halfway is not taken for a short one.
    if (xml.hasError() || !sawRss)
        return {{}, QStringLiteral("The update feed is not valid.")};
    return result;
}

std::optional<AppcastItem> newest(const QList<AppcastItem> &items, const QString &runningVersion)
{
    std::optional<AppcastItem> best;
    for (const AppcastItem &item : items) {
        if (!VersionComparator::isOlder(runningVersion, item.version))
            continue;
        // The comparison is strict, so of two items with equal versions the earlier one in the
        // feed stays.
        if (!best || VersionComparator::isOlder(best->version, item.version))
            best = item;
    }
    return best;
}

} // namespace AppcastFeed
