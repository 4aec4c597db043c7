/*
 * Carries an update from the feed request to the restarted program: check, offer, download,
 * verification, unpacking, and a swap of the release folder that is undone if it fails. Each stage
 * reports to the user driver and goes on from the handler the driver calls back, while signature
 * checks and unpacking run on the thread pool and post their results back. m_phase tells which
 * stage is under way and decides whether a new check may start. m_generation numbers the stages:
 * callbacks remember the number they were made under and do nothing once it has moved on, so
 * raising it silences whatever is still pending.
 */
#include "AppcastUpdater.h"

#include "UpdateArchive.h"
#include "UpdateLogger.h"
#include "UpdateSignature.h"
#include "platform/AppConstants.h"
#include "platform/DeploymentSettings.h"
#include "platform/DownloadFile.h"
#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"
#include "shell/LanguageHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <memory>

Q_LOGGING_CATEGORY(lcUpdater, "lanternfox.updates.updater")

namespace {

const QString errorDomain = QStringLiteral("LanternfoxUpdater");
const QString skippedVersionKey = QStringLiteral("updateSkippedVersion");
const QString permissionAskedKey = QStringLiteral("updateCheckPermissionAsked");
const QString automaticChecksKey = QStringLiteral("updateAutomaticChecks");
const QString installedNoteName = QStringLiteral("installed.json");
// Dynamic properties on a reply carry what the header handler learned about a redirect over to the
// finished handler and to failureDetail().
const char *const nextAddressProperty = "lanternfoxRedirectsTo";
const char *const refusedRedirectProperty = "lanternfoxRefusedRedirect";

// One hook for the whole process, held in a function so that it exists whenever it is first set or
// read. install() runs it just before it starts the new program.
std::function<void()> &beforeRelaunchHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

// verifySignature is left unset here, which makes verifyArchive() use UpdateSignature::verifyFile.
// An unusable key does not stop the updater: offer() then shows updates for information only and
// logs keyProblem.
AppcastUpdater::Options AppcastUpdater::Options::standard()
{
    Options options;
    options.feedUrl = DeploymentSettings::current().updateFeedUrl;
    options.runningVersion = QString::fromLatin1(AppConstants::appVersion);
    options.releaseFolder = findReleaseFolder(QCoreApplication::applicationFilePath());
    options.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QLatin1Char('/') + QString::fromLatin1(AppConstants::displayName) +
                          QStringLiteral("/Updates");
    const UpdateSignature::TrustedKey trusted = UpdateSignature::trustedKey();
    options.publicKey = trusted.key;
    options.keyProblem = trusted.problem;
    options.readSetting = [](const QString &key) {
        return UserDefaults::settingsSuite().string(key);
    };
    options.writeSetting = [](const QString &key, const QString &value) {
        UserDefaults::settingsSuite().setValue(key, value);
    };
    options.startDetached = [](const QString &program) {
        return QProcess::startDetached(program, {});
    };
    options.quit = [] { QCoreApplication::quit(); };
    return options;
}

void AppcastUpdater::setBeforeRelaunch(std::function<void()> hook)
{
    beforeRelaunchHook() = std::move(hook);
}

// Looks for the release manifest in the program's own folder and then one level up. For
// /opt/app/bin/prog it tries /opt/app/bin and /opt/app, and accepts the latter if the manifest
// there names bin/prog. The manifest must lead back to this very program, so one that belongs to
// something else is passed over. An empty result makes canInstall() false.
QString AppcastUpdater::findReleaseFolder(const QString &programPath)
{
    // Resolves symbolic links, so a program started through a link is still found in its real
    // release folder.
    const QString program = QFileInfo(programPath).canonicalFilePath();
    if (program.isEmpty())
        return {};
    QDir dir = QFileInfo(program).dir();
    for (int level = 0; level < 2; ++level) {
        QFile manifest(dir.filePath(manifestName));
        if (manifest.open(QIODevice::ReadOnly) && manifest.size() < 64 * 1024) {
            const QString executable = QJsonDocument::fromJson(manifest.readAll())
                                           .object()
                                           .value(QStringLiteral("executable"))
                                           .toString();
            if (UpdateArchive::isSafeEntryPath(executable) &&
                QFileInfo(dir.filePath(executable)).canonicalFilePath() == program)
                return dir.absolutePath();
        }
        if (!dir.cdUp())
            break;
    }
    return {};
}

bool AppcastUpdater::isAcceptableUrl(const QUrl &url)
{
    return AppcastFeed::isAcceptableUrl(url);
}

AppcastUpdater::AppcastUpdater(Options options, UpdateUserDriver &driver, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_driver(driver),
      m_network(new QNetworkAccessManager(this))
{
    // Only the interval is set here; the timer starts running in
    // setAutomaticallyChecksForUpdates().
    m_backgroundTimer.setInterval(m_options.checkInterval);
    connect(&m_backgroundTimer, &QTimer::timeout, this,
            &AppcastUpdater::checkForUpdatesInBackground);
}

AppcastUpdater::~AppcastUpdater()
{
    // Raises the generation before it aborts, so the transfer ending here reports nothing to the
    // driver during destruction.
    cancelDownload();
}

QString AppcastUpdater::setting(const QString &key) const
{
    // Without a reader each setting counts as unset, so the permission question comes up in every
    // run and no skipped version is remembered.
    return m_options.readSetting ? m_options.readSetting(key) : QString();
}

void AppcastUpdater::storeSetting(const QString &key, const QString &value)
{
    if (m_options.writeSetting)
        m_options.writeSetting(key, value);
}

bool AppcastUpdater::start(QString *error)
{
    if (m_started)
        return true;
    m_started = true;
    finishPreviousInstall();
    if (setting(permissionAskedKey).isEmpty()) {
        // Stored before the question is put, so a user who closes it without an answer is not
        // asked again at the next start.
        storeSetting(permissionAskedKey, QStringLiteral("true"));
        m_driver.showUpdatePermissionRequest([this](bool automaticChecks, bool) {
            // The answer has to be stored before the call below, which reads the setting back and
            // lets a stored "false" win.
            storeSetting(automaticChecksKey,
                         automaticChecks ? QStringLiteral("true") : QStringLiteral("false"));
            setAutomaticallyChecksForUpdates(automaticChecks);
        });
    }
    if (!isAcceptableUrl(m_options.feedUrl)) {
        if (error)
            *error = QStringLiteral("no acceptable update feed address");
        return false;
    }
    return true;
}

void AppcastUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    // The user's stored refusal outranks the caller: passing true after the user said no still
    // leaves the timer stopped.
    if (setting(automaticChecksKey) == QLatin1String("false"))
        on = false;
    m_automaticChecks = on;
    if (on)
        m_backgroundTimer.start();
    else
        m_backgroundTimer.stop();
}

void AppcastUpdater::setAutomaticallyDownloadsUpdates(bool)
{
    // Nothing is ever downloaded without the user's word.
}

bool AppcastUpdater::canInstall() const
{
    if (m_options.releaseFolder.isEmpty())
        return false;
    const QFileInfo release(m_options.releaseFolder);
    // install() renames the release folder and puts another in its place, which changes entries of
    // the parent folder, so write access to the release alone is not enough.
    const QFileInfo parent(release.absolutePath());
    return QFileInfo(QDir(m_options.releaseFolder).filePath(manifestName)).isFile() &&
           release.isWritable() && parent.isWritable();
}

QString AppcastUpdater::archivePath(const QString &version) const
{
    // The version comes from the feed and becomes part of a file name. Path separators and other
    // special characters turn into underscores, so "2.0/beta 1" gives update-2.0_beta_1.tar.gz
    // directly inside the cache folder.
    QString safe = version;
    for (QChar &c : safe) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return m_options.cacheFolder + QStringLiteral("/update-") + safe + QStringLiteral(".tar.gz");
}

QString AppcastUpdater::stagingFolder() const
{
    return m_options.cacheFolder + QStringLiteral("/staging");
}

// Starts one request under the transfer's limits and calls transfer.finished once at the end,
// after any redirects. Each hop is a new request with the same size limit and a new deadline. An
// unacceptable address is replaced by an empty one, so it comes back as an ordinary failed reply
// and callers need no second error path.
void AppcastUpdater::get(const QUrl &url, Transfer transfer, int redirectsLeft)
{
    QNetworkRequest request(isAcceptableUrl(url) ? url : QUrl());
    // Redirects are followed here: Qt sends an automatic one's request even when the
    // redirected() handler refuses it, and in Qt 6.4 a user-verified one is asked for again at
    // every later hop, so a chain fetches its target several times over.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(m_options.transferTimeout.count()));
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    ReplyLimits::limitBody(reply, transfer.maxBytes, transfer.sink);
    if (transfer.deadline)
        ReplyLimits::limitDuration(reply, *transfer.deadline, m_options.deadlines);
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, headers = transfer.headers] {
        if (reply->isFinished())
            return;
        if (ReplyLimits::isRedirect(reply)) {
            // Only where it leads counts; its body is never read.
            reply->setProperty(nextAddressProperty,
                               reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location"),
                                                                       QUrl::StrictMode)));
            reply->abort();
            return;
        }
        if (headers)
            headers(reply);
    });
    const quint64 generation = m_generation;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, transfer = std::move(transfer), redirectsLeft, generation] {
                reply->deleteLater();
                // A newer request may already have taken this place, and its pointer must stay for
                // a later abort.
                if (m_reply == reply)
                    m_reply = nullptr;
                const QUrl next = reply->property(nextAddressProperty).toUrl();
                // The property is valid even when it holds an unusable address, so a broken
                // Location is refused as a redirect. After a cancellation the generation differs
                // and the next hop is not requested.
                if (reply->property(nextAddressProperty).isValid() && generation == m_generation) {
                    if (!isAcceptableUrl(next))
                        reply->setProperty(
                            refusedRedirectProperty,
                            QStringLiteral("redirected to \"%1\", which is neither https nor on "
                                           "this computer")
                                .arg(next.toDisplayString()));
                    else if (redirectsLeft <= 0)
                        reply->setProperty(
                            refusedRedirectProperty,
                            QStringLiteral("more than %1 redirects").arg(maxRedirects));
                    else
                        return get(next, transfer, redirectsLeft - 1);
                }
                if (transfer.finished)
                    transfer.finished(reply);
            });
}

QString AppcastUpdater::failureDetail(const QNetworkReply *reply)
{
    // Limits and refused redirects end in an abort, whose own error text would only speak of a
    // cancelled operation. The specific reasons are therefore asked for first, and the network's
    // text is the last resort.
    if (const QString tooLarge = ReplyLimits::bodyTooLarge(reply); !tooLarge.isEmpty())
        return tooLarge;
    if (ReplyLimits::timedOut(reply))
        return QStringLiteral("the answer took too long");
    if (const QString refused = reply->property(refusedRedirectProperty).toString();
        !refused.isEmpty())
        return refused;
    return reply->errorString();
}

void AppcastUpdater::checkForUpdatesInBackground()
{
    // A timer tick during any stage is dropped, so it can't disturb an open offer or a running
    // download.
    if (m_phase != Phase::Idle)
        return;
    check(false);
}

void AppcastUpdater::checkForUpdates()
{
    // The user's check may replace a check that is still running, but not an offer, a download or
    // an installation.
    if (m_phase != Phase::Idle && m_phase != Phase::Checking)
        return;
    if (m_reply) {
        // Raised before the abort, so the old request's finished handler finds a stale number and
        // does not report a failure for the check being replaced.
        ++m_generation;
        m_reply->abort();
    }
    m_phase = Phase::Idle;
    const quint64 generation = ++m_generation;
    m_driver.showUserInitiatedUpdateCheck([this, generation] {
        if (generation != m_generation)
            return;
        // The same order as above: first silence the request, then abort it, so cancelling brings
        // up no error.
        ++m_generation;
        if (m_reply)
            m_reply->abort();
        reset();
    });
    check(true);
}

void AppcastUpdater::check(bool userInitiated)
{
    // A background check with a bad address ends silently; only a check the user asked for gets an
    // error.
    if (!isAcceptableUrl(m_options.feedUrl)) {
        if (userInitiated)
            fail(QStringLiteral("The update feed address is not valid."));
        return;
    }
    m_phase = Phase::Checking;
    const quint64 generation = m_generation;
    Transfer transfer;
    transfer.maxBytes = AppcastFeed::maxFeedBytes;
    transfer.deadline = m_options.feedDeadline;
    transfer.finished = [this, userInitiated, generation](QNetworkReply *reply) {
        if (generation == m_generation)
            feedFinished(reply, userInitiated);
    };
    get(m_options.feedUrl, std::move(transfer));
}

void AppcastUpdater::feedFinished(QNetworkReply *reply, bool userInitiated)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply can be free of network errors and still carry no usable feed, such as a 304, so the
    // status must be a 2xx as well.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        const QString tooLarge = ReplyLimits::bodyTooLarge(reply);
        const QString why = failureDetail(reply);
        qCInfo(lcUpdater, "Feed request failed: %s", qPrintable(why));
        if (!tooLarge.isEmpty() && userInitiated)
            fail(QStringLiteral("The update feed is too large."), why);
        else if (userInitiated)
            fail(QStringLiteral("The update feed could not be loaded."), why);
        else
            reset();
        return;
    }
    const AppcastFeed::Result feed = AppcastFeed::parse(ReplyLimits::body(reply));
    if (!feed.error.isEmpty()) {
        if (userInitiated)
            fail(QStringLiteral("The update feed could not be read."), feed.error);
        else
            reset();
        return;
    }
    const auto newest = AppcastFeed::newest(feed.items, m_options.runningVersion);
    // Skipping holds for one exact version and only in background checks. After 2.1 is skipped,
    // the timer stays quiet about 2.1 and speaks up again at 2.2, while the user's own check still
    // offers 2.1.
    if (!newest || (!userInitiated && newest->version == setting(skippedVersionKey))) {
        if (userInitiated) {
            reset();
            // Ties the acknowledgement to this result: if the user has started another check by
            // the time it arrives, it must not set that check back to idle.
            const quint64 generation = m_generation;
            m_driver.showUpdateNotFound(
                UpdateError{errorDomain,
                            1001,
                            LanguageHandler::localized(QStringLiteral("You're up to date!")),
                            {{QStringLiteral("runningVersion"), m_options.runningVersion}}},
                [this, generation] {
                    if (generation == m_generation)
                        reset();
                });
        } else {
            reset();
        }
        return;
    }
    offer(*newest, userInitiated);
}

// Checks size and signature on a pool thread and calls done back on this object's thread. The
// worker gets copies of the key, the limit and the item, so it reads no members. Callers raise
// m_generation first to retire older handlers; if it is raised again during the check, done is
// dropped without a call and the caller's stage simply ends.
void AppcastUpdater::verifyArchive(const AppcastItem &item, const QString &path,
                                   std::function<void(bool verified)> done)
{
    const quint64 generation = m_generation;
    QPointer<AppcastUpdater> self(this);
    const QByteArray key = m_options.publicKey;
    const qint64 limit = m_options.archiveByteLimit;
    const auto verify =
        m_options.verifySignature ? m_options.verifySignature : &UpdateSignature::verifyFile;
    // Reading and checking up to half a gigabyte takes seconds: never on the main thread.
    QThreadPool::globalInstance()->start([self, item, path, key, limit, generation, done, verify] {
        const QFileInfo info(path);
        // The size is compared first because it costs no reading. With a length of 0 the feed
        // announced none, and the signature alone decides.
        const bool verified = info.isFile() &&
                              (item.length == 0 || quint64(info.size()) == item.length) &&
                              verify(path, item.signature, key, limit);
        QMetaObject::invokeMethod(
            self.data(),
            [self, verified, generation, done] {
                if (self && generation == self->m_generation)
                    done(verified);
            },
            Qt::QueuedConnection);
    });
}

void AppcastUpdater::offer(const AppcastItem &found, bool)
{
    AppcastItem item = found;
    // An Ed25519 public key has 32 bytes. Without one no archive could be verified, so the user
    // only learns that the update exists.
    if (m_options.publicKey.size() != 32 && !item.informationOnly) {
        UpdateLogger::log(QStringLiteral("Update %1 is shown for information only: %2")
                              .arg(item.version, m_options.keyProblem.isEmpty()
                                                     ? QStringLiteral("no update key")
                                                     : m_options.keyProblem));
        item.informationOnly = true;
    }
    if (!canInstall())
        item.informationOnly = true;
    // Set before the archive is checked in the background, so that a further check can't start in
    // the meantime.
    m_phase = Phase::Offering;
    ++m_generation;
    const QString path = archivePath(item.version);
    // An archive of this version may remain from an earlier run, for example after the user chose
    // to install later. It is offered as downloaded only if it still verifies; otherwise the offer
    // is made as if it were absent.
    if (item.informationOnly || !QFileInfo(path).isFile()) {
        showOffer(item, false);
        return;
    }
    verifyArchive(item, path, [this, item](bool verified) { showOffer(item, verified); });
}

void AppcastUpdater::showOffer(const AppcastItem &item, bool downloaded)
{
    // Retires earlier handlers, so only the reply handed out with this offer can move things on.
    const quint64 generation = ++m_generation;
    m_driver.showUpdateFound(UpdateItem{item.displayVersion, item.version, item.informationOnly},
                             downloaded ? UpdateStage::Downloaded : UpdateStage::NotDownloaded,
                             [this, item, generation](UpdateChoice choice) {
                                 if (generation == m_generation)
                                     replyToOffer(item, choice);
                             });
}

void AppcastUpdater::replyToOffer(const AppcastItem &item, UpdateChoice choice)
{
    switch (choice) {
    case UpdateChoice::Skip:
        storeSetting(skippedVersionKey, item.version);
        reset();
        return;
    case UpdateChoice::Dismiss:
        reset();
        return;
    case UpdateChoice::Install:
        if (item.informationOnly) {
            reset();
            return;
        }
        if (!QFileInfo(archivePath(item.version)).isFile()) {
            download(item);
            return;
        }
        ++m_generation;
        // Verified again although offer() may have done so already, because the dialog can stay
        // open for long and the file may have changed meanwhile. An archive that no longer passes
        // is downloaded afresh.
        verifyArchive(item, archivePath(item.version), [this, item](bool verified) {
            if (verified)
                extract(item);
            else
                download(item);
        });
        return;
    }
}

void AppcastUpdater::download(const AppcastItem &item)
{
    if (!isAcceptableUrl(item.archiveUrl)) {
        fail(QStringLiteral("The update could not be downloaded."),
             QStringLiteral("the archive address is neither https nor on this computer"));
        return;
    }
    // Refused from the feed's announcement alone, before any connection is opened.
    if (item.length > quint64(m_options.archiveByteLimit)) {
        fail(QStringLiteral("The update is too large."),
             QStringLiteral("the feed announces %1 bytes; at most %2 are accepted")
                 .arg(item.length)
                 .arg(m_options.archiveByteLimit));
        return;
    }
    m_phase = Phase::Downloading;
    m_received = 0;
    m_downloadProblem.clear();
    m_downloadFailure = QStringLiteral("The update is too large.");
    const quint64 generation = ++m_generation;
    m_driver.showDownloadInitiated([this, generation] {
        if (generation == m_generation)
            cancelDownload();
    });
    // The driver may call the cancellation while it is still being told of the download. The phase
    // and number then differ, and no file or request may be started.
    if (m_phase != Phase::Downloading || generation != m_generation)
        return;
    // Clears an archive that failed verification as well as remains of earlier downloads before
    // the new file is opened.
    QFile::remove(archivePath(item.version));
    DownloadFile::removeLeftovers(m_options.cacheFolder);
    auto file = std::make_unique<DownloadFile>(archivePath(item.version));
    if (!file->open()) {
        fail(QStringLiteral("The update could not be saved."), file->errorString());
        return;
    }
    m_download = std::move(file);
    // Written to the download's file as it arrives, never past what the update may have.
    const quint64 limit = item.length > 0 ? item.length : quint64(m_options.archiveByteLimit);
    Transfer transfer;
    transfer.maxBytes = qint64(limit);
    transfer.sink = [this, generation](const QByteArray &data) {
        if (generation != m_generation || !m_download)
            return;
        if (!m_download->write(data)) {
            // Both texts are set before the abort, since the finished handler picks its message
            // from them.
            m_downloadProblem = m_download->errorString();
            m_downloadFailure = QStringLiteral("The update could not be saved.");
            m_reply->abort();
            return;
        }
        m_received += quint64(data.size());
        m_driver.showDownloadDidReceiveData(quint64(data.size()));
    };
    transfer.headers = [this, item, generation](QNetworkReply *reply) {
        if (generation != m_generation)
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid())
            return;
        const quint64 announced = length.toULongLong();
        // Stops at the headers instead of after a long transfer. A server that sends no length
        // passes here, and downloadFinished() compares the size actually received.
        if (item.length > 0 && announced != item.length) {
            m_downloadProblem = QStringLiteral("the server announces %1 bytes, not %2")
                                    .arg(announced)
                                    .arg(item.length);
            reply->abort();
            return;
        }
        m_driver.showDownloadDidReceiveExpectedContentLength(announced);
    };
    transfer.finished = [this, item, generation](QNetworkReply *reply) {
        if (generation != m_generation)
            return;
        // Integer division keeps the hundreds, so 200 and 206 give 2 and pass, while 404 gives 4.
        if (reply->error() != QNetworkReply::NoError ||
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 != 2) {
            m_download.reset();
            // The size limit is reported first, then a problem noted by the handlers above, and
            // only then the network's own error, because in the first two cases that error is
            // merely the result of the abort.
            if (const QString tooLarge = ReplyLimits::bodyTooLarge(reply); !tooLarge.isEmpty())
                fail(QStringLiteral("The update is too large."), tooLarge);
            else if (m_downloadProblem.isEmpty())
                fail(QStringLiteral("The update could not be downloaded."), failureDetail(reply));
            else
                fail(m_downloadFailure, m_downloadProblem);
            return;
        }
        downloadFinished(item);
    };
    get(item.archiveUrl, std::move(transfer));
}

// Also used by the destructor. The generation goes up first, so the aborted reply's handlers
// return early and the user who cancelled sees no error. Dropping m_download gives up the partial
// file.
void AppcastUpdater::cancelDownload()
{
    ++m_generation;
    if (m_reply)
        m_reply->abort();
    m_download.reset();
    reset();
}

void AppcastUpdater::downloadFinished(const AppcastItem &item)
{
    // Kept until it is checked and put in place, or refused.
    const std::shared_ptr<DownloadFile> file(std::move(m_download));
    // Closing can still fail on data not yet written out, so its result counts as much as that of
    // each write.
    const bool written = file->close();
    const qint64 size = file->size();
    const auto refuse = [this, file, size, item](const QString &problem) {
        file->discard();
        fail(problem, QStringLiteral("received %1 of %2 bytes").arg(size).arg(item.length));
    };
    if (!written) {
        refuse(QStringLiteral("The update could not be saved."));
        return;
    }
    if (item.length > 0 && quint64(size) != item.length) {
        refuse(QStringLiteral("The downloaded update is incomplete."));
        return;
    }
    ++m_generation;
    // The check runs on the download's own path, and the file moves to the archive path only after
    // it passes. A refused download therefore leaves nothing that offer() could find later.
    verifyArchive(item, file->path(), [this, item, file, refuse](bool verified) {
        if (!verified)
            refuse(QStringLiteral("The update's signature is not valid."));
        else if (!file->putInPlace())
            refuse(QStringLiteral("The update could not be saved."));
        else
            extract(item);
    });
}

void AppcastUpdater::extract(const AppcastItem &item)
{
    m_phase = Phase::Extracting;
    const quint64 generation = ++m_generation;
    m_driver.showDownloadDidStartExtractingUpdate();
    // Remains of an earlier attempt would count as further top-level entries in
    // extractionFinished() and make a good archive look wrong.
    QDir(stagingFolder()).removeRecursively();
    const QString archive = archivePath(item.version);
    const QString staging = stagingFolder();
    QPointer<AppcastUpdater> self(this);
    QThreadPool::globalInstance()->start([self, archive, staging, item, generation] {
        double reported = -1;
        const QString problem = UpdateArchive::extract(archive, staging, [&](double progress) {
            // Limits reports to steps of at least one percent. Starting from -1 lets the first one
            // through; after 0.50 a value of 0.505 is dropped and 0.52 is passed on. The final 1.0
            // is reported in any case.
            if (progress - reported < 0.01 && progress < 1.0)
                return;
            reported = progress;
            QMetaObject::invokeMethod(
                self.data(),
                [self, progress, generation] {
                    if (self && generation == self->m_generation)
                        self->m_driver.showExtractionReceivedProgress(progress);
                },
                Qt::QueuedConnection);
        });
        // Queued from the same thread to the same object as the progress reports, so it arrives
        // after them.
        QMetaObject::invokeMethod(
            self.data(),
            [self, item, problem, generation] {
                if (self && generation == self->m_generation)
                    self->extractionFinished(item, problem);
            },
            Qt::QueuedConnection);
    });
}

void AppcastUpdater::extractionFinished(const AppcastItem &item, const QString &problem)
{
    // The one folder at the top of the archive is the new release.
    const QStringList top =
        QDir(stagingFolder()).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    // With no entry or with several, it is unclear what to install, so the path stays empty and
    // the archive is refused below.
    const QString release =
        top.size() == 1 ? QDir(stagingFolder()).filePath(top.first()) : QString();
    QString why = problem;
    if (why.isEmpty() && release.isEmpty())
        why = QStringLiteral("no release folder in the archive");
    if (why.isEmpty()) {
        // The signature covers the archive but not the version the feed claims for it. An archive
        // that holds 2.0 while the feed offers 2.1 is therefore caught here, even though its
        // signature is valid.
        QFile manifest(QDir(release).filePath(manifestName));
        const QString version = manifest.open(QIODevice::ReadOnly) && manifest.size() < 64 * 1024
                                    ? QJsonDocument::fromJson(manifest.readAll())
                                          .object()
                                          .value(QStringLiteral("version"))
                                          .toString()
                                    : QString();
        if (!manifest.exists())
            why = QStringLiteral("no release manifest in the archive");
        else if (version != item.version)
            why = QStringLiteral("the archive holds version \"%1\", the feed offers \"%2\"")
                      .arg(version, item.version);
    }
    if (!why.isEmpty()) {
        QDir(stagingFolder()).removeRecursively();
        // The archive goes too, or the next check would offer the same unusable file as already
        // downloaded.
        QFile::remove(archivePath(item.version));
        fail(QStringLiteral("The update could not be unpacked."), why);
        return;
    }
    // install() moves this folder into place. reset() clears the path, so it lasts only as long as
    // this stage.
    m_stagedRelease = release;
    m_phase = Phase::Ready;
    const quint64 generation = ++m_generation;
    m_driver.showReadyToInstallAndRelaunch([this, item, generation](UpdateChoice choice) {
        if (generation != m_generation)
            return;
        if (choice == UpdateChoice::Install) {
            install(item);
        } else {
            // "Later": the verified archive stays and is offered as downloaded next time.
            QDir(stagingFolder()).removeRecursively();
            reset();
        }
    });
}

// Swaps folders by renaming: the running release becomes <release>.old, then the staged one takes
// its name. The old folder is kept until the new program has started and removes it in
// finishPreviousInstall(), so each failure before the quit can still be undone.
void AppcastUpdater::install(const AppcastItem &item)
{
    m_phase = Phase::Installing;
    ++m_generation;
    m_driver.showInstallingUpdate(false, {});
    const QString release = QDir(m_options.releaseFolder).absolutePath();
    const QString old = release + QStringLiteral(".old");
    // A folder left under this name would block the rename that follows.
    QDir(old).removeRecursively();
    QString problem;
    if (!QDir().rename(release, old)) {
        problem = QStringLiteral("could not move the running release aside");
    } else if (!QDir().rename(m_stagedRelease, release)) {
        // Puts the running release back at once. No .old folder remains then, so the recovery
        // block further down finds nothing to move.
        QDir().rename(old, release);
        problem = QStringLiteral("could not move the new release into place");
    }
    QString program;
    if (problem.isEmpty()) {
        // Read from the final location, so the program path that gets started is the one that will
        // last.
        QFile manifestFile(QDir(release).filePath(manifestName));
        if (manifestFile.open(QIODevice::ReadOnly) && manifestFile.size() < 64 * 1024) {
            const QString executable = QJsonDocument::fromJson(manifestFile.readAll())
                                           .object()
                                           .value(QStringLiteral("executable"))
                                           .toString();
            if (UpdateArchive::isSafeEntryPath(executable))
                program = QDir(release).filePath(executable);
        }
        if (program.isEmpty() || !QFileInfo(program).isExecutable())
            problem = QStringLiteral("the new release names no program");
    }
    if (problem.isEmpty()) {
        QJsonObject note{{QStringLiteral("oldFolder"), old},
                         {QStringLiteral("release"), release},
                         {QStringLiteral("version"), item.version}};
        const QString notePath = QDir(m_options.cacheFolder).filePath(installedNoteName);
        // Written before the start, because the new program looks for this note in its own start()
        // and might otherwise run before it exists. If the program does not start, the note is
        // taken away again.
        FileWriter::standard()->writeFile(notePath,
                                          QJsonDocument(note).toJson(QJsonDocument::Compact));
        if (beforeRelaunchHook())
            beforeRelaunchHook()();
        if (!m_options.startDetached || !m_options.startDetached(program)) {
            QFile::remove(notePath);
            problem = QStringLiteral("the new program did not start");
        }
    }
    if (!problem.isEmpty()) {
        // Back to the release that was running, whatever happened.
        if (QFileInfo(old).isDir()) {
            // The new release steps aside as .failed and the old one takes its name back. Deleting
            // comes last, so the working release is in place again after two renames.
            if (QFileInfo(release).exists())
                QDir().rename(release, release + QStringLiteral(".failed"));
            QDir().rename(old, release);
            QDir(release + QStringLiteral(".failed")).removeRecursively();
        }
        QDir(stagingFolder()).removeRecursively();
        // The archive is not removed on this path, so the next check can offer it as downloaded.
        fail(QStringLiteral("The update could not be installed."), problem);
        return;
    }
    // Reached only once the new program has started; until then the archive allows another attempt
    // without a download.
    QFile::remove(archivePath(item.version));
    if (m_options.quit)
        m_options.quit();
}

// Runs in the first start() after an update and does the tidying the old program could not do
// while it was still running from that folder.
void AppcastUpdater::finishPreviousInstall()
{
    QFile noteFile(QDir(m_options.cacheFolder).filePath(installedNoteName));
    if (!noteFile.exists())
        return;
    QJsonObject note;
    if (noteFile.open(QIODevice::ReadOnly) && noteFile.size() < 64 * 1024)
        note = QJsonDocument::fromJson(noteFile.readAll()).object();
    noteFile.close();
    // Removed before its content is judged, so the note takes effect once at most and an
    // unreadable one does not come back at each start.
    noteFile.remove();
    const QString release = note.value(QStringLiteral("release")).toString();
    const QString old = note.value(QStringLiteral("oldFolder")).toString();
    // Only the folder this updater moved aside, beside the release now running.
    if (release.isEmpty() || old != release + QStringLiteral(".old") ||
        QDir(release).absolutePath() != QDir(m_options.releaseFolder).absolutePath())
        return;
    QDir(old).removeRecursively();
    // Queued, so the driver hears of it only after start() has returned to the event loop.
    QMetaObject::invokeMethod(
        this, [this] { m_driver.showUpdateInstalledAndRelaunched(true, [] {}); },
        Qt::QueuedConnection);
}

void AppcastUpdater::fail(const QString &englishDescription, const QString &detail)
{
    qCInfo(lcUpdater, "%s %s", qPrintable(englishDescription), qPrintable(detail));
    // Back to idle before the driver is told, so a new check can begin while the error is still on
    // screen. The acknowledgement is tied to the current number for the same reason: it must not
    // reset a check the user has started since.
    reset();
    const quint64 generation = m_generation;
    QVariantMap info;
    if (!detail.isEmpty())
        info.insert(QStringLiteral("detail"), detail);
    m_driver.showUpdaterError(
        UpdateError{errorDomain, 1000, LanguageHandler::localized(englishDescription), info},
        [this, generation] {
            if (generation == m_generation)
                reset();
        });
}

// Ends the stage but leaves m_generation, a running request and the files on disk alone. Callers
// that need pending handlers silenced raise the number themselves.
void AppcastUpdater::reset()
{
    m_phase = Phase::Idle;
    m_stagedRelease.clear();
}
