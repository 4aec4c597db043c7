#pragma once

#include "PersistentContainer.h"
#include "StoreIntegrityCheck.h"
#include "StoreRecovery.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Owns the one object store: "BrindleDB.sqlite" in a folder named after the bundle
// identifier inside the XDG data folder, opened once per process, with its one
// main-thread context. A store that cannot be opened stops the program. Main thread only.
class PersistenceController {
public:
    // The process's instance, opened from disk on first use.
    static PersistenceController &shared();

    // inMemory: a store in memory that nothing outlives (tests). Otherwise the on-disk store,
    // after the one-time copy of a store left by an earlier build.
    explicit PersistenceController(bool inMemory = false);
    PersistenceController(const PersistenceController &) = delete;
    PersistenceController &operator=(const PersistenceController &) = delete;

    PersistentContainer &container() { return m_container; }
    ObjectContext &viewContext() { return m_container.viewContext(); }

    // Writes the context's pending changes, if any. On failure the changes stay pending and
    // go out with the next save (and the one at quit); the first failure after a success is
    // told to the presenter with its reason. False when changes are still pending.
    bool save();
    // For an action the user is told the outcome of, staged with nothing else pending (save()
    // first): writes it, or when that fails drops it whole and says why, so that it neither
    // reports success nor goes out later unasked. The save-failure presenter is not called:
    // the caller tells the user.
    bool saveOrDiscard(QString *reason);
    // Writes the pending changes once the frame being drawn is on screen, through the
    // scheduler the program sets, so that a save made in answer to an event does not lengthen
    // that event's frame; then on the writer thread (saveInBackground). Fetches see the changes
    // meanwhile; any save() before, or the one at quit, writes them. Without a scheduler, the same
    // as save().
    bool saveAfterFrame();
    // Writes the pending changes on the store's writer thread, through a connection of its own:
    // the main thread hands over a copy of them and goes on. Fetches see the changes meanwhile;
    // writes land in the order asked; a failed one is told to the presenter as save()'s are,
    // and its changes stay pending. A store in memory has no writer: the same as save().
    bool saveInBackground();
    // Tests: run on the writer thread before each of its writes; false (with a reason) fails
    // that write. Nothing: writes go straight on.
    using WriteGate = std::function<bool(QString *reason)>;
    static void setWriteGateForTesting(WriteGate gate);
    using SaveScheduler = std::function<void(std::function<void()> save)>;
    static void setSaveScheduler(SaveScheduler scheduler);
    // The shared instance's pending changes, written as the program ends (nothing when the
    // store was never opened). False, with the reason, when changes are still pending.
    static bool saveBeforeQuit(QString *reason = nullptr);
    // Drops the shared instance's pending changes: the user chose to quit without them.
    static void discardBeforeQuit();
    using SaveFailurePresenter = std::function<void(const QString &reason)>;
    static void setSaveFailurePresenter(SaveFailurePresenter presenter);

    static StoreModel makeModel();

    // Starts reading every page of the on-disk store's file on a thread of its own, so that
    // the check runs beside the rest of the start: while the returned check is held, the
    // shared store's opening takes its answer rather than checking the file itself, unless
    // it found the file not whole. Nothing is checked when there is no file yet. `ended` is
    // called once the check has ended (see StoreIntegrityCheck).
    static std::shared_ptr<StoreIntegrityCheck> checkStoreAhead(std::function<void()> ended = {});

    // The XDG data folder ("Application Support" of the system's other builds).
    static QString applicationSupportFolder();
    // <data folder>/<bundle id>/BrindleDB.sqlite; creates the folder (failure ignored).
    static QString stableStoreURL();

    // Older stores, first existing one wins: Brindle/BrindleDB.sqlite, Brindle/Brindle.sqlite,
    // Brindle.sqlite, then (only for a bundle name other than "Brindle")
    // <name>/BrindleDB.sqlite, <name>/<name>.sqlite and <name>.sqlite, all in dataFolder.
    static QStringList legacyStoreCandidates(const QString &dataFolder, const QString &bundleName);
    // Copies (never moves) the first legacy store and its "-shm" and "-wal" companions to
    // storePath, unless a file is already there. All or nothing: when one cannot be copied
    // (a full disk), those copied are removed again and the reason is given, so that no fresh
    // store hides the legacy one or takes a companion of it.
    static bool migrateLegacyStoreIfNeeded(const QString &storePath, QString *error = nullptr);
    static bool migrateLegacyStoreIfNeeded(const QString &storePath, const QString &dataFolder,
                                           const QString &bundleName, QString *error = nullptr);

    // Stops the program with "Unresolved Core Data error: " and the description, on
    // standard error and through the presenter (an error dialog unless replaced); a reason,
    // when given, comes first.
    [[noreturn]] static void failUnresolved(const QString &description, const QString &reason = {});
    // The reason given when the store cannot be opened: the error, and what to mend.
    static QString cannotOpenReason(PersistentContainer::OpeningFault fault, const QString &error);
    using FatalErrorPresenter = std::function<void(const QString &message)>;
    static void setFatalErrorPresenter(FatalErrorPresenter presenter);

    // A damaged store file is set aside and what could be read of it starts a fresh store;
    // the presenter hears of it once, on the event loop (nothing but a log line unless set).
    // lostChatCount: chats that could not be read (at most; see StoreRecovery::Result).
    using RecoveryPresenter =
        std::function<void(int chatCount, int lostChatCount, const QString &damagedPath)>;
    static void setRecoveryPresenter(RecoveryPresenter presenter);
    // The recovery of this controller's start, if there was one.
    bool wasRecovered() const { return !m_recovery.damagedPath.isEmpty(); }
    const StoreRecovery::Result &recovery() const { return m_recovery; }

    // Tests: the instance shared() hands out (nullptr: open from disk on next use).
    static void setSharedForTesting(std::unique_ptr<PersistenceController> controller);
    static void resetSharedForTesting() { setSharedForTesting(nullptr); }

private:
    void recoverDamagedStore(const QString &error);
    void startBackgroundWriter();
    // After every save: a failure is told once until a save succeeds again.
    void saveEnded(bool written);

    PersistentContainer m_container;
    StoreRecovery::Result m_recovery;
    bool m_failing = false; // the last save failed
    bool m_saveScheduled = false;
    // Tells a scheduled save whether this controller is still there.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
