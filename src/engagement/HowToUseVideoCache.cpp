/*
 * Downloads the walkthrough videos into a cache folder and answers where a local copy lies.
 * preloadAll() starts one download per address; each writes to a DownloadFile that takes its final
 * name only after every check has passed. A file found under that name therefore counts as a
 * finished copy, both for skipping a download and for localUrl(). The folder is prepared on first
 * use, and the address list, byte limit and folder can be reset for tests.
 */
#include "HowToUseVideoCache.h"

#include "backend/ReplyLimits.h"
#include "platform/ApplicationTeardown.h"
#include "platform/DeploymentSettings.h"
#include "platform/DownloadFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcVideoCache, "lanternfox.engagement.videocache")

namespace HowToUseVideoCache {

namespace {

qint64 &videoByteLimit()
{
    static qint64 limit = maxVideoBytes;
    return limit;
}

std::optional<QString> &preparedFolder()
{
    static std::optional<QString> folder;
    return folder;
}

std::optional<QList<QUrl>> &urlOverride()
{
    static std::optional<QList<QUrl>> urls;
    return urls;
}

QNetworkAccessManager &network()
{
    // The QPointer turns null when teardown deletes the manager, so a later call creates a new one
    // instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        ApplicationTeardown::deleteBeforeApplicationEnds(manager);
    }
    return *manager;
}

QString setUpFolder()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                         QStringLiteral("/HowToUseVideos");
    const QString folder = root + QStringLiteral("/v2");
    const QDir rootDir(root);
    const QFileInfoList entries = rootDir.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Everything beside the current version's folder is removed, including hidden entries and
        // folders of other versions.
        if (entry.fileName() == QLatin1String("v2"))
            continue;
        // A symbolic link to a folder is removed as a link; recursing through it would delete
        // files outside the cache.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
    QDir().mkpath(folder);
    // Downloads a killed run left half-written; this run starts its own.
    DownloadFile::removeLeftovers(folder);
    return folder;
}

QString fileFor(int index)
{
    // Indexes start at 0 and file names at 1: index 0 is "1.mp4". Asking for a path also prepares
    // the folder if that has not happened yet.
    return cacheDirectory() + QLatin1Char('/') + QString::number(index + 1) +
           QStringLiteral(".mp4");
}

void download(int index, const QUrl &url, std::function<void()> finished)
{
    const QString target = fileFor(index);
    // Nothing to fetch still counts as finished. Every path calls finished once, because
    // preloadAll() counts these calls.
    if (QFileInfo::exists(target) || !url.isValid()) {
        finished();
        return;
    }
    // Shared by the two callbacks below, so the file object lives as long as either still needs
    // it.
    auto file = std::make_shared<DownloadFile>(target);
    if (!file->open()) {
        finished();
        return;
    }
    QNetworkRequest request(url);
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // This limits only a stall of 120 seconds without data; a slow but steady transfer is bounded
    // by the whole-download limit below.
    request.setTransferTimeout(120000);
    QNetworkReply *reply = network().get(request);
    ReplyLimits::limitDuration(reply, wholeDownloadLimit, ReplyLimits::systemScheduler());
    auto failed = std::make_shared<bool>(false);
    // Written to the download's file as it arrives; a larger video aborts the reply.
    ReplyLimits::limitBody(reply, videoByteLimit(), [reply, file, failed](const QByteArray &data) {
        // The flag is set before abort(), because abort() emits finished at once and that handler
        // reads it. It also stops further writes after the first failure.
        if (!*failed && !file->write(data)) {
            *failed = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, file, failed, finished] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // With 5000 bytes announced and 4200 written, the video is cut short and not kept. Without
        // an announced length this check passes.
        const bool complete = !announced.isValid() || announced.toLongLong() == file->size();
        // putInPlace() comes last in the chain, so it runs only when all other conditions hold.
        // The status is 0 when no HTTP answer came, which fails the range.
        const bool ok = !*failed && reply->error() == QNetworkReply::NoError && status >= 200 &&
                        status < 300 && file->size() > 0 && complete && file->putInPlace();
        if (!ok) {
            qCInfo(lcVideoCache, "Not cached: %s (%d)", qPrintable(reply->url().toString()),
                   status);
            file->discard();
        }
        finished();
    });
}

} // namespace

QList<QUrl> allUrls()
{
    if (urlOverride())
        return *urlOverride();
    // Built once, at the first call without an override; later changes to the deployment settings
    // do not alter it.
    static const QList<QUrl> urls = [] {
        QList<QUrl> list;
        const QUrl host = DeploymentSettings::current().videoHostBase;
        for (int n = 1; n <= videoCount; ++n) {
            const QUrl url =
                DeploymentSettings::join(host, QStringLiteral("/dudava/howToUseNew/%1.mp4").arg(n));
            if (url.isValid())
                list.append(url);
        }
        return list;
    }();
    return urls;
}

QString cacheDirectory()
{
    if (!preparedFolder())
        preparedFolder() = setUpFolder();
    return *preparedFolder();
}

QUrl localUrl(int index)
{
    const QString path = fileFor(index);
    return QFileInfo(path).isFile() ? QUrl::fromLocalFile(path) : QUrl();
}

void preloadAll(std::function<void()> done)
{
    const QList<QUrl> urls = allUrls();
    // One more than the number of videos: the closing finishOne() below takes the extra count, so
    // an empty list still calls done. With three videos already cached, the count goes 4, 3, 2, 1
    // in the loop and reaches 0 after it, before preloadAll() returns.
    auto remaining = std::make_shared<int>(int(urls.size()) + 1);
    auto finishOne = [remaining, done] {
        if (--*remaining == 0 && done)
            done();
    };
    for (int i = 0; i < urls.size(); ++i)
        download(i, urls.at(i), finishOne);
    finishOne();
}

void resetForTesting(const QList<QUrl> &urls, qint64 byteLimit)
{
    // The next use prepares the folder again, clean-up included. An empty address list brings back
    // the deployment's own addresses.
    preparedFolder().reset();
    videoByteLimit() = byteLimit;
    if (urls.isEmpty())
        urlOverride().reset();
    else
        urlOverride() = urls;
}

} // namespace HowToUseVideoCache
