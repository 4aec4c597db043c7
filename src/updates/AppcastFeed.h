#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// One release of the update feed: an RSS 2.0 item whose enclosure names the archive, with the
// versions and the signature in the namespace below.
struct AppcastItem {
    QString version;        // compared with the running version
    QString displayVersion; // shown; the version when the feed gives none
    QUrl archiveUrl;        // empty for an information-only item
    quint64 length = 0;     // the archive's size in bytes; 0 when the feed gives none
    QByteArray signature;   // Ed25519 over the archive, decoded from base64
    bool informationOnly = false;
    QUrl infoUrl; // the item's <link>
};

// Reads the update feed. The input is hostile: it is bounded in size, depth and item count,
// and an item missing what it needs is left out rather than guessed at.
namespace AppcastFeed {

inline constexpr const char *namespaceUri = "https://lanternfox.invalid/xml/appcast";
inline constexpr qsizetype maxFeedBytes = 1024 * 1024;
inline constexpr int maxItems = 500;
inline constexpr int maxDepth = 16;

struct Result {
    QList<AppcastItem> items;
    QString error; // empty when the feed was read
};

Result parse(const QByteArray &xml);

// Every address the updater fetches (feed, redirects, archives): https, or http to this
// computer only.
bool isAcceptableUrl(const QUrl &url);

// The newest item that is newer than the running version, skipping none.
std::optional<AppcastItem> newest(const QList<AppcastItem> &items, const QString &runningVersion);

} // namespace AppcastFeed
