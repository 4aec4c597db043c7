/*
 * Opens the app's chat store, keeps one shared controller for it, and decides when pending changes
 * are written and who hears of a failure. Construction picks the file's path, copies an older
 * store there if none exists, loads it, and either recovers a damaged file or ends the process.
 * Saves then go through the view context, directly or on a writer thread with its own connection,
 * and their results meet in saveEnded(). Presenters, the scheduler and the write gate live in
 * static slots, so they can be set before a controller exists. A check started ahead must likewise
 * come before construction, which picks it up.
 */
#include "PersistenceController.h"

#include "core/SharedSlot.h"
#include "store/StoreLogging.h"

#include "platform/AppConstants.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

using Slot = std::unique_ptr<PersistenceController>;

PersistenceController::RecoveryPresenter &recoveryPresenterSlot()
{
    static PersistenceController::RecoveryPresenter presenter;
    return presenter;
}

PersistenceController::SaveFailurePresenter &saveFailurePresenterSlot()
{
    static PersistenceController::SaveFailurePresenter presenter;
    return presenter;
}

PersistenceController::SaveScheduler &saveSchedulerSlot()
{
    static PersistenceController::SaveScheduler scheduler;
    return scheduler;
}

PersistenceController::FatalErrorPresenter &presenterSlot()
{
    static PersistenceController::FatalErrorPresenter presenter;
    return presenter;
}

// A message box needs a QApplication. With a plain core application, or none, the cast gives null
// and the text on stderr is all there is.
void showErrorDialog(const QString &message)
{
    // Someone who started the program from the desktop sees no terminal.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QMessageBox::critical(nullptr, QString::fromLatin1(AppConstants::displayName), message);
}

const QString storeFileName = QStringLiteral("BrindleDB.sqlite");

// Holds the check weakly, so it lives only as long as whoever started it keeps the returned
// pointer. Once that is gone, lock() gives null and the container is handed no check.
std::weak_ptr<StoreIntegrityCheck> &checkedAheadSlot()
{
    static std::weak_ptr<StoreIntegrityCheck> check;
    return check;
}

} // namespace

QString PersistenceController::cannotOpenReason(PersistentContainer::OpeningFault fault,
                                                const QString &error)
{
    using Fault = PersistentContainer::OpeningFault;
    // One literal each: the interface-table check reads them whole.
    switch (fault) {
    case Fault::DiskFull:
        return QCoreApplication::translate(
                   "PersistenceController",
                   "The chat store could not be opened (%1): the disk is full. Nothing was changed; once there is free disk space, start the app again.")
            .arg(error);
    case Fault::Unreadable:
        return QCoreApplication::translate(
                   "PersistenceController",
                   "The chat store could not be opened (%1): the disk could not be read or written. Nothing was changed; once the disk can be read again, start the app again.")
            .arg(error);
    case Fault::InUse:
        return QCoreApplication::translate(
                   "PersistenceController",
                   "The chat store could not be opened (%1): another program is using it. Nothing was changed; once that program is closed, start the app again.")
            .arg(error);
    // Leaves the switch for the general text below, which names no particular cause.
    case Fault::Other:
        break;
    }
    return QCoreApplication::translate(
               "PersistenceController",
               "The chat store could not be opened (%1). Nothing was changed; once the cause is mended (free disk space, a readable disk), start the app again.")
        .arg(error);
}

PersistenceController &PersistenceController::shared()
{
    return *sharedSlot<Slot>([] { return std::make_unique<PersistenceController>(false); });
}

// Assigning to the slot destroys the controller held before, so references taken earlier from
// shared() must not be used afterwards.
void PersistenceController::setSharedForTesting(std::unique_ptr<PersistenceController> controller)
{
    sharedSlot<Slot>() = std::move(controller);
}

PersistenceController::PersistenceController(bool inMemory)
    : m_container(QString::fromLatin1(AppConstants::storeName), makeModel())
{
    // The location has to be settled before loadStore(). An in-memory store skips the migration
    // and the check made ahead, since both concern a file.
    if (inMemory) {
        m_container.setStoreLocation(PersistentContainer::inMemoryLocation());
    } else {
        const QString location = stableStoreURL();
        // The container has not tried to open anything yet and so has no fault to report, hence
        // Other. failUnresolved() ends the process, so the lines after it run only when the
        // migration succeeded or had nothing to do.
        if (QString error; !migrateLegacyStoreIfNeeded(location, &error))
            failUnresolved(error,
                           cannotOpenReason(PersistentContainer::OpeningFault::Other, error));
        m_container.setStoreLocation(location);
        m_container.setCheckedAhead(checkedAheadSlot().lock());
    }
    QString error;
    bool damaged = false;
    if (!m_container.loadStore(&error, &damaged)) {
        // Only a damaged file can be set aside and rebuilt. Other failures, such as a full disk,
        // end the process with the file left where it is, and so does any failure in memory.
        if (!damaged || inMemory)
            failUnresolved(error, cannotOpenReason(m_container.openingFault(), error));
        recoverDamagedStore(error);
    }
    // Without a writer, saveInBackground() falls back to save(), which is how an in-memory store
    // is always written.
    if (!inMemory)
        startBackgroundWriter();
}

namespace {

std::mutex writeGateMutex;

PersistenceController::WriteGate &writeGateSlot()
{
    static PersistenceController::WriteGate gate;
    return gate;
}

// Returns a copy taken under the lock, so the gate itself runs unlocked: a gate that blocks the
// writer thread does not also block setWriteGateForTesting().
PersistenceController::WriteGate writeGate()
{
    std::lock_guard lock(writeGateMutex);
    return writeGateSlot();
}

// The writer thread's own connection to the store file, opened at its first write.
struct WriterConnection {
    QString path;
    const StoreModel *model = nullptr;
    WalCheckpointer *checkpointer = nullptr;
    SqliteDatabase db;

    bool write(const QList<ObjectContext::WriteStep> &steps, QString *error)
    {
        // An empty gate lets the write through. A gate that returns false fails the write before
        // the connection is even opened, with its own reason in error.
        if (const auto gate = writeGate(); gate && !gate(error))
            return false;
        if (!db.isOpen()) {
            // As the main connection: whole commits without a disk sync each, and a wait
            // rather than a failure while a checkpoint holds the file.
            if (!db.open(path, error) ||
                !db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"), error) ||
                !db.exec(QStringLiteral("PRAGMA busy_timeout=5000"), error)) {
                // Closing a half-prepared connection makes isOpen() false again, so the next write
                // retries the open and both settings instead of writing without them.
                db.close();
                return false;
            }
            if (checkpointer)
                checkpointer->attach(db.handle());
        }
        return ObjectContext::writeSteps(db, *model, steps, error);
    }
};

} // namespace

void PersistenceController::startBackgroundWriter()
{
    // Shared because std::function needs a copyable callable: copies of the writer then use the
    // same connection, and it is freed with the last of them.
    auto connection = std::make_shared<WriterConnection>();
    connection->path = m_container.storeLocation();
    connection->model = &m_container.model();
    connection->checkpointer = m_container.database().checkpointer();
    viewContext().setBackgroundWriter(
        [connection](const QList<ObjectContext::WriteStep> &steps, QString *error) {
            return connection->write(steps, error);
        },
        [this](bool written) { saveEnded(written); });
}

void PersistenceController::setWriteGateForTesting(WriteGate gate)
{
    std::lock_guard lock(writeGateMutex);
    writeGateSlot() = std::move(gate);
}

// Tells the user once per run of failures. With fail, fail, success, fail, the presenter is called
// for the first and the last; the second is only logged.
void PersistenceController::saveEnded(bool written)
{
    if (written) {
        m_failing = false;
        return;
    }
    const QString reason = viewContext().lastSaveError();
    qCInfo(lcStore, "The store could not be saved: %s", qUtf8Printable(reason));
    if (!m_failing && saveFailurePresenterSlot())
        saveFailurePresenterSlot()(reason);
    m_failing = true;
}

void PersistenceController::recoverDamagedStore(const QString &error)
{
    const QString location = m_container.storeLocation();
    QString asideError;
    // The damaged file must be out of the way before loadStore() runs again on the same location.
    // An empty path means it could not be moved, and then nothing further is attempted.
    const QString aside = StoreRecovery::setAside(location, &asideError);
    if (aside.isEmpty())
        failUnresolved(error, asideError);
    QString freshError;
    if (!m_container.loadStore(&freshError))
        failUnresolved(freshError);
    m_recovery =
        StoreRecovery::copyReadableRows(aside, m_container.database(), m_container.model());
    std::fprintf(stderr,
                 "The store was damaged (%s): %d chats recovered, %d could not be read, damaged "
                 "copy kept at %s\n",
                 error.toLocal8Bit().constData(), m_recovery.chatCount, m_recovery.lostChatCount,
                 aside.toLocal8Bit().constData());
    const int count = m_recovery.chatCount;
    const int lost = m_recovery.lostChatCount;
    // Told once, when the event loop runs: the store opens in the middle of other work.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // The lambda holds copies and not the controller, so it may run after the controller is
        // gone. It looks up the presenter only when it runs, so one installed after the store
        // opened is still called.
        QMetaObject::invokeMethod(
            app,
            [count, lost, aside] {
                if (recoveryPresenterSlot())
                    recoveryPresenterSlot()(count, lost, aside);
            },
            Qt::QueuedConnection);
    }
}

void PersistenceController::setRecoveryPresenter(RecoveryPresenter presenter)
{
    recoveryPresenterSlot() = std::move(presenter);
}

bool PersistenceController::save()
{
    m_saveScheduled = false; // this save writes what it was for
    ObjectContext &context = viewContext();
    if (!context.hasChanges() && !context.isSavingInBackground())
        return true;
    // (A write under way on the writer thread ends first, and is reported as it ends.)
    const bool written = context.save(); // a failure keeps the changes pending
    saveEnded(written);
    return written;
}

bool PersistenceController::saveInBackground()
{
    m_saveScheduled = false;
    ObjectContext &context = viewContext();
    if (!context.hasBackgroundWriter())
        return save();
    return context.saveInBackground();
}

// For changes that must not linger after a failure. The discard drops everything pending in the
// context, not just the caller's latest change. The reason goes back to the caller, so the failure
// presenter is not called.
bool PersistenceController::saveOrDiscard(QString *reason)
{
    m_saveScheduled = false;
    ObjectContext &context = viewContext();
    if (context.save()) {
        m_failing = false;
        return true;
    }
    // The reason is read before the discard, while it still describes this save.
    if (reason)
        *reason = context.lastSaveError();
    std::fprintf(stderr, "The store could not be saved, the change is dropped: %s\n",
                 context.lastSaveError().toLocal8Bit().constData());
    context.discardChanges();
    return false;
}

// Joins many requests into one write: five calls before the scheduler runs its callback schedule
// it once. With a scheduler set, true means the save was accepted, not that it was written; a
// later failure is reported through saveEnded().
bool PersistenceController::saveAfterFrame()
{
    const SaveScheduler &scheduler = saveSchedulerSlot();
    if (!scheduler)
        return save();
    if (!m_saveScheduled) {
        m_saveScheduled = true;
        scheduler([this, alive = std::weak_ptr<bool>(m_alive)] {
            // The alive token is tested first, because the controller may have been destroyed
            // before the callback ran. A cleared flag means another save has already taken over
            // this request, so nothing is written twice.
            if (!alive.expired() && m_saveScheduled)
                saveInBackground();
        });
    }
    return true;
}

void PersistenceController::setSaveScheduler(SaveScheduler scheduler)
{
    saveSchedulerSlot() = std::move(scheduler);
}

// Looks at the slot without creating a controller, so quitting never opens a store just to save
// it. On false the changes are still pending, and the caller can try again or call
// discardBeforeQuit().
bool PersistenceController::saveBeforeQuit(QString *reason)
{
    PersistenceController *store = sharedSlot<Slot>().get();
    if (!store || store->save())
        return true;
    if (reason)
        *reason = store->viewContext().lastSaveError();
    return false;
}

void PersistenceController::discardBeforeQuit()
{
    if (PersistenceController *store = sharedSlot<Slot>().get())
        store->viewContext().discardChanges();
}

void PersistenceController::setSaveFailurePresenter(SaveFailurePresenter presenter)
{
    saveFailurePresenterSlot() = std::move(presenter);
}

StoreModel PersistenceController::makeModel()
{
    return StoreModel::make();
}

std::shared_ptr<StoreIntegrityCheck>
PersistenceController::checkStoreAhead(std::function<void()> ended)
{
    auto check = std::make_shared<StoreIntegrityCheck>(stableStoreURL(), std::move(ended));
    checkedAheadSlot() = check;
    return check;
}

QString PersistenceController::applicationSupportFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share");
    return folder;
}

// Also creates the folder, so the path can be opened or copied to straight away. The file name is
// the same whichever folder name is used.
QString PersistenceController::stableStoreURL()
{
    QString bundle = QString::fromLatin1(AppConstants::bundleIdentifier);
    if (bundle.isEmpty())
        bundle = QString::fromLatin1(AppConstants::storeName);
    const QString folder = applicationSupportFolder() + QLatin1Char('/') + bundle;
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + storeFileName;
}

// The order is the priority, since the migration takes the first file that exists. A bundle name
// "Foo" adds Foo/BrindleDB.sqlite, Foo/Foo.sqlite and Foo.sqlite, six candidates in all; "Brindle"
// would only repeat the first three.
QStringList PersistenceController::legacyStoreCandidates(const QString &dataFolder,
                                                         const QString &bundleName)
{
    const QDir s(dataFolder);
    QStringList candidates{
        s.filePath(QStringLiteral("Brindle/BrindleDB.sqlite")),
        s.filePath(QStringLiteral("Brindle/Brindle.sqlite")),
        s.filePath(QStringLiteral("Brindle.sqlite")),
    };
    if (!bundleName.isEmpty() && bundleName != QLatin1String("Brindle")) {
        candidates << s.filePath(bundleName + QLatin1Char('/') + storeFileName)
                   << s.filePath(bundleName + QLatin1Char('/') + bundleName +
                                 QStringLiteral(".sqlite"))
                   << s.filePath(bundleName + QStringLiteral(".sqlite"));
    }
    return candidates;
}

bool PersistenceController::migrateLegacyStoreIfNeeded(const QString &storePath, QString *error)
{
    return migrateLegacyStoreIfNeeded(storePath, applicationSupportFolder(),
                                      QString::fromLatin1(AppConstants::appName), error);
}

bool PersistenceController::migrateLegacyStoreIfNeeded(const QString &storePath,
                                                       const QString &dataFolder,
                                                       const QString &bundleName, QString *error)
{
    if (QFileInfo::exists(storePath))
        return true; // an existing store is never replaced
    QString source;
    for (const QString &candidate : legacyStoreCandidates(dataFolder, bundleName)) {
        if (QFileInfo(candidate).isFile()) {
            source = candidate;
            break;
        }
    }
    if (source.isEmpty())
        return true;
    QDir().mkpath(QFileInfo(storePath).absolutePath());
    const QString suffixes[] = {QString(), QStringLiteral("-shm"), QStringLiteral("-wal")};
    // Companions left without their database belong to no store; SQLite would replay a
    // stale "-wal" into the copied file.
    for (const QString &suffix : suffixes) {
        if (!suffix.isEmpty())
            QFile::remove(storePath + suffix);
    }
    for (const QString &suffix : suffixes) {
        QFile file(source + suffix);
        // A missing companion is no error, as a cleanly closed store may have none. QFile::copy()
        // does not overwrite, so the removal above is also what lets the companions be copied.
        if (!file.exists() || file.copy(storePath + suffix))
            continue;
        if (error)
            *error = QStringLiteral("the store of an earlier version could not be copied: %1")
                         .arg(file.errorString());
        // Removes the partial copy as well. Left behind, it would count as an existing store at
        // the next start, and the older one would never be copied. Nothing else can be lost here,
        // since storePath did not exist on entry.
        for (const QString &copied : suffixes)
            QFile::remove(storePath + copied);
        return false;
    }
    return true;
}

void PersistenceController::setFatalErrorPresenter(FatalErrorPresenter presenter)
{
    presenterSlot() = std::move(presenter);
}

// Never returns, and callers rely on that. The readable reason, when given, comes first, then a
// blank line and the technical description.
void PersistenceController::failUnresolved(const QString &description, const QString &reason)
{
    QString message =
        QCoreApplication::translate("PersistenceController", "Unresolved Core Data error: %1")
            .arg(description);
    if (!reason.isEmpty())
        message = reason + QStringLiteral("\n\n") + message;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    if (presenterSlot())
        presenterSlot()(message);
    else
        showErrorDialog(message);
    // Ends at once, without destructors or exit handlers, so a half-built controller is not torn
    // down. Stdio buffers are not sure to be written either, hence the flush above.
    std::_Exit(EXIT_FAILURE);
}
