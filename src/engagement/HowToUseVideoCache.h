#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

class QNetworkAccessManager;

// The local copies of the ten walkthrough videos: "HowToUseVideos/v2" directly in the XDG
// cache folder. On its first use in a run the folder is set up and every other generation
// beside "v2" removed, and so are the temporary files a killed run left in "v2". A video is stored
// only from a 2xx answer with a body, written to a temporary file in "v2" and renamed into place,
// so no half-written or error page is ever taken for a video. Main thread only.
namespace HowToUseVideoCache {

inline constexpr int videoCount = 10;
// The largest walkthrough video taken; anything bigger is not what the host should send.
inline constexpr qint64 maxVideoBytes = qint64(200) * 1024 * 1024;
// How long one whole download may take, however slowly it trickles in: the largest video on a
// slow line.
inline constexpr std::chrono::minutes wholeDownloadLimit{15};

// "<video host>/dudava/howToUseNew/1.mp4" … "10.mp4", in step order.
QList<QUrl> allUrls();
// The cache folder (set up on first use in the run).
QString cacheDirectory();
// The cached file of a step (index 0 is "1.mp4"), or an empty URL when there is none.
QUrl localUrl(int index);

// Downloads every missing video in parallel; done runs when all have finished or failed.
// Never reports a failure.
void preloadAll(std::function<void()> done = {});

// Tests: the next use sets the folder up again (a new "run"), with these addresses and this
// largest video.
void resetForTesting(const QList<QUrl> &urls = {}, qint64 videoByteLimit = maxVideoBytes);

} // namespace HowToUseVideoCache
