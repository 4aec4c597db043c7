#pragma once

#include "AppcastFeed.h"
#include "UpdateUserDriver.h"
#include "Updater.h"
#include "backend/ReplyLimits.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DownloadFile;
class QNetworkAccessManager;
class QNetworkReply;

// The program's updater: reads the update feed, offers the newest release newer than the
// running version, downloads its archive into the cache folder, checks its length and
// Ed25519 signature, unpacks it off the main thread and, for a program that runs from a
// release folder the user can write, swaps the folders and starts the new program. Any other
// installation learns of updates information-only. Main thread only.
class AppcastUpdater : public QObject, public Updater {
    Q_OBJECT
public:
    // The file at the top of a release folder that marks it as one.
    static inline const QString manifestName = QStringLiteral("lanternfox-release.json");
    // An archive larger than this is refused before and while it is read.
    static constexpr qint64 maxArchiveBytes = qint64(512) * 1024 * 1024;
    // Redirects followed for one request before it fails.
    static constexpr int maxRedirects = 10;

    struct Options {
        QUrl feedUrl;
        QString runningVersion;
        // The folder the running program was unpacked into; empty when it was not.
        QString releaseFolder;
        // Downloads, staging and the note the new program reads after a relaunch.
        QString cacheFolder;
        // The one key updates may be signed with (32 raw bytes); without it updates are
        // shown for information only, and keyProblem says why in the update log.
        QByteArray publicKey;
        QString keyProblem;
        qint64 archiveByteLimit = maxArchiveBytes;
        std::chrono::milliseconds checkInterval{std::chrono::hours(24)};
        std::chrono::milliseconds transferTimeout{std::chrono::seconds(60)};
        // The whole feed request, however slowly its answer trickles in, and where that wait
        // runs. The archive has none: it may take as long as it keeps coming, since the user
        // watches it come; a transfer silent for transferTimeout fails, and so does one past
        // the length the feed announces (or archiveByteLimit). The dialog offers no cancel
        // while it comes; quitting ends it.
        std::chrono::milliseconds feedDeadline{std::chrono::minutes(2)};
        ReplyLimits::Scheduler deadlines = ReplyLimits::systemScheduler();
        // Where the skipped version and the permission answer are kept.
        std::function<QString(const QString &key)> readSetting;
        std::function<void(const QString &key, const QString &value)> writeSetting;
        // Checks an archive's signature (UpdateSignature::verifyFile when empty); called on a
        // worker thread, never on the main one.
        std::function<bool(const QString &path, const QByteArray &signature,
                           const QByteArray &publicKey, qint64 maxBytes)>
            verifySignature;
        // Runs the new program; false when it could not be started.
        std::function<bool(const QString &program)> startDetached;
        // Lets go of the single-instance channel, then ends this process.
        std::function<void()> quit;

        // The deployment's feed, this build's version and release folder, the XDG cache.
        static Options standard();
    };

    // Called right before the new program starts; the program's entry closes its
    // single-instance channel here, else the new process would hand over to this one.
    static void setBeforeRelaunch(std::function<void()> hook);

    // The release folder the program at programPath belongs to: the folder (the program's
    // own or its parent) whose manifest names exactly that program, as `make release` packs
    // it; empty when there is none (a build tree, an installed program).
    static QString findReleaseFolder(const QString &programPath);
    // Only https, or http to a loopback address.
    static bool isAcceptableUrl(const QUrl &url);

    AppcastUpdater(Options options, UpdateUserDriver &driver, QObject *parent = nullptr);
    ~AppcastUpdater() override;

    bool start(QString *error) override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    void checkForUpdatesInBackground() override;
    void checkForUpdates() override;

    // Whether updates can be installed here (a writable release folder).
    bool canInstall() const;
    QString archivePath(const QString &version) const;
    QString stagingFolder() const;

private:
    enum class Phase {
        Idle,
        Checking,
        Offering,
        Downloading,
        Extracting,
        Ready,
        Installing
    };

    void check(bool userInitiated);
    void feedFinished(QNetworkReply *reply, bool userInitiated);
    void offer(const AppcastItem &item, bool userInitiated);
    void showOffer(const AppcastItem &item, bool downloaded);
    // Checks the archive's length and signature on a worker; done gets the answer on the
    // main thread unless another step came first.
    void verifyArchive(const AppcastItem &item, const QString &path,
                       std::function<void(bool verified)> done);
    void replyToOffer(const AppcastItem &item, UpdateChoice choice);
    void download(const AppcastItem &item);
    void downloadFinished(const AppcastItem &item);
    void cancelDownload();
    void extract(const AppcastItem &item);
    void extractionFinished(const AppcastItem &item, const QString &problem);
    void install(const AppcastItem &item);
    void finishPreviousInstall();
    void fail(const QString &englishDescription, const QString &detail = {});
    void reset();
    // What one GET hands on: the final answer's headers, its body as it arrives (kept for
    // ReplyLimits::body when there is no sink), at most maxBytes of it, and the final reply
    // once it has ended. The redirects on the way reach none of them.
    struct Transfer {
        qint64 maxBytes = 0;
        // How long each request of the transfer may take in all; none when unset.
        std::optional<std::chrono::milliseconds> deadline;
        ReplyLimits::Sink sink;
        std::function<void(QNetworkReply *reply)> headers;
        std::function<void(QNetworkReply *reply)> finished;
    };
    // Starts a GET and follows its redirects, each new address checked before it is asked;
    // m_reply is the request under way. The reply handed to finished is deleted afterwards.
    void get(const QUrl &url, Transfer transfer, int redirectsLeft = maxRedirects);
    // Why a transfer failed, in English: a limit, a refused redirect or the network's word.
    static QString failureDetail(const QNetworkReply *reply);
    QString setting(const QString &key) const;
    void storeSetting(const QString &key, const QString &value);

    Options m_options;
    UpdateUserDriver &m_driver;
    QNetworkAccessManager *m_network;
    QTimer m_backgroundTimer;
    Phase m_phase = Phase::Idle;
    bool m_automaticChecks = false;
    bool m_started = false;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<DownloadFile> m_download;
    quint64 m_received = 0;
    QString m_downloadProblem; // why the download was stopped, when it was
    QString m_downloadFailure; // the error's English description then
    QString m_stagedRelease;
    quint64 m_generation = 0; // stale callbacks of an earlier run compare against it
};
