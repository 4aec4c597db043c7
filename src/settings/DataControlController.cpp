/*
 * Carries out the bulk actions on stored chats and the export of all of them to one text file. An
 * action waits in m_pendingAction until confirm() hands it to perform(), which starts the matching
 * operation. Work on a worker thread never touches the controller there: its result is queued to
 * the application object and handled on the main thread. An export runs from the save dialog
 * through runExport(), which picks a source of chats, and writeExport(), which feeds the file
 * writer, to finishExport(). The flag m_exporting spans that whole path and keeps a second export
 * from starting.
 */
#include "DataControlController.h"

#include "core/Publish.h"
#include "platform/FileWriter.h"
#include "platform/SaveDialogService.h"
#include "platform/UserDefaults.h"
#include "settings/AllChatsExport.h"
#include "shell/ChatFlagsWriter.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/CDChatSession.h"
#include "store/ChatDataService.h"
#include "store/ChatStoreReader.h"
#include "store/PersistenceController.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <functional>
#include <memory>

Q_LOGGING_CATEGORY(lcDataControl, "lanternfox.settings.datacontrol")

namespace {
const QString exportFailedTitle = QStringLiteral("Export Failed");
const QString exportFailedMessage = QStringLiteral("The file could not be written.");
const QString exportUnreadableMessage =
    QStringLiteral("Your chats could not be read, so no file was written. Please try again.");
const QString deleteFailedTitle = QStringLiteral("Couldn't Delete Chats");
const QString deleteFailedMessage =
    QStringLiteral("Your chats could not be read, so nothing was deleted. Please try again.");
const QString unpinFailedTitle = QStringLiteral("Couldn't Unpin Chats");

// The result of one export, handed from the worker to the main thread. An empty reason on a
// failure is allowed: the alert then shows exportFailedMessage.
struct ExportOutcome {
    bool written = false;
    QString reason;
};

// Where an export reads its chats, on its worker: every chat without its conversation, then
// each chat whole. None when they cannot be read.
struct ExportSource {
    // Must be called before chat: for the file source this call takes the snapshot that the later
    // single reads belong to.
    std::function<std::optional<QList<RecentChat>>()> summaries;
    std::function<std::optional<RecentChat>(const QUuid &id)> chat;
};

// The store's file through a reader of its own: the chats of one moment of the store.
ExportSource fileSource(std::shared_ptr<ChatStoreReader> reader)
{
    // Both functions hold the shared reader, so it lives as long as the source does. A snapshot
    // that cannot be held counts as unreadable chats, not as an empty store.
    return {[reader] { return reader->holdSnapshot() ? reader->chatSummaries() : std::nullopt; },
            [reader](const QUuid &id) { return reader->chat(id); }};
}

// The chats as the main context holds them, changes it could not save included (main
// thread); their conversations are decoded on the worker. None when they cannot be read.
std::optional<ExportSource> heldSource()
{
    const auto rows = PersistenceController::shared().viewContext().fetch<CDChatSession>(
        FetchRequest().newestFirst());
    // A failed fetch is kept apart from an empty one: no rows still give a source, and the export
    // then consists of the header alone.
    if (!rows)
        return std::nullopt;
    // Keeps the conversation as its stored bytes, so the main thread only copies them and the
    // decoding waits until the worker asks for that chat.
    struct Held {
        RecentChat summary;
        std::optional<QByteArray> conversation;
    };
    // Shared pointers, because copies of a std::function copy what it captures: this way they
    // share one list and one hash. Nothing changes either after this function returns, so the
    // worker can read them without a lock.
    auto summaries = std::make_shared<QList<RecentChat>>();
    auto held = std::make_shared<QHash<QUuid, Held>>();
    summaries->reserve(rows->size());
    for (const CDChatSession &row : *rows) {
        RecentChat summary = ChatDataService::chatSummary(row);
        // The hash takes its copy of the summary before the next line moves it into the list; the
        // other way round the key and the copy would come from a moved-from object.
        held->insert(summary.id, {summary, row.messagesJSON()});
        summaries->append(std::move(summary));
    }
    return ExportSource{[summaries]() -> std::optional<QList<RecentChat>> { return *summaries; },
                        [held](const QUuid &id) -> std::optional<RecentChat> {
                            const auto found = held->constFind(id);
                            if (found == held->cend())
                                return std::nullopt;
                            RecentChat chat = found->summary;
                            // Unreadable bytes read empty, as the file's reader gives them.
                            if (auto messages =
                                    ChatDataService::decodeMessages(found->conversation))
                                chat.messages = std::move(*messages);
                            return chat;
                        }};
}

// Reads and writes one chat at a time, so neither the text nor the conversations are ever
// held whole.
ExportOutcome writeExport(const ExportSource &source, FileWriter &writer, const QString &path,
                          const ChatExportService::ExportDate &date)
{
    ExportOutcome outcome;
    // The writer only learns that the callback returned false. This flag records that the reading
    // failed, not the writing, so that the right reason can be given afterwards.
    bool unreadable = false;
    outcome.written = writer.writeFileInPieces(
        path,
        [&](const FileWriter::PieceSink &write) {
            const auto summaries = source.summaries();
            if (!summaries) {
                unreadable = true;
                return false;
            }
            // The header is given the number of chats, so the summaries are all read before the
            // first piece is written.
            const QList<RecentChat> chats = AllChatsExport::oldestFirst(*summaries);
            if (!write(AllChatsExport::headerPiece(chats.size(), date).toUtf8()))
                return false;
            for (qsizetype i = 0; i < chats.size(); ++i) {
                const std::optional<RecentChat> chat = source.chat(chats.at(i).id);
                // One chat that cannot be read ends the whole export: the header has already been
                // given the full count, and a file with a chat left out would not match it.
                if (!chat) {
                    unreadable = true;
                    return false;
                }
                // Chats are numbered from 1. With three chats, i = 0 gives number 1 and last =
                // false, and i = 2 gives number 3 and last = true.
                const bool last = i == chats.size() - 1;
                if (!write(AllChatsExport::chatPiece(*chat, int(i + 1), last, date).toUtf8()))
                    return false;
            }
            return true;
        },
        outcome.reason);
    // Replaces whatever reason the writer gave for the stopped write, since the cause lies in the
    // store and not in the file.
    if (unreadable)
        outcome.reason = exportUnreadableMessage;
    return outcome;
}

QList<QUuid> idsOf(const QList<RecentChat> &chats)
{
    QList<QUuid> ids;
    ids.reserve(chats.size());
    for (const RecentChat &chat : chats)
        ids.append(chat.id);
    return ids;
}

} // namespace

// The date source is a function and not a stored date, so each export takes its date when it
// starts, however long the page has been open.
DataControlController::DataControlController(QObject *parent)
    : QObject(parent), m_main(MainViewModel::shared()), m_writer(FileWriter::standard()),
      m_exportDate([] { return ChatExportService::ExportDate::current(); })
{}

void DataControlController::setPendingAction(Action action)
{
    publish(m_pendingAction, action, this, &DataControlController::pendingActionChanged);
}

// Like the three functions below, gives an empty string for NoAction. The switches have no default
// label, so a compiler that warns about unhandled enumerators can point out an action added later.
QString DataControlController::title(Action action)
{
    switch (action) {
    case ArchiveAll:
        return QStringLiteral("Archive Chats");
    case UnpinAll:
        return QStringLiteral("Unpinned Chats");
    case DeleteAll:
        return QStringLiteral("Delete Chats");
    case NoAction:
        break;
    }
    return {};
}

QString DataControlController::subtitle(Action action)
{
    switch (action) {
    case ArchiveAll:
        return QStringLiteral("Hide all chats without deleting them");
    case UnpinAll:
        return QStringLiteral("Remove all pinned chats from chats");
    case DeleteAll:
        return QStringLiteral("Permanently remove all chats");
    case NoAction:
        break;
    }
    return {};
}

QString DataControlController::confirmTitle(Action action)
{
    switch (action) {
    case ArchiveAll:
        return QStringLiteral("Archive All");
    case UnpinAll:
        return QStringLiteral("Unpin all");
    case DeleteAll:
        return QStringLiteral("Delete All");
    case NoAction:
        break;
    }
    return {};
}

QString DataControlController::icon(Action action)
{
    switch (action) {
    case ArchiveAll:
        return QStringLiteral("archive");
    case UnpinAll:
        return QStringLiteral("pin");
    case DeleteAll:
        return QStringLiteral("trash-can");
    case NoAction:
        break;
    }
    return {};
}

void DataControlController::cancel()
{
    setPendingAction(NoAction);
}

void DataControlController::confirm()
{
    // Runs before the reset, which would otherwise leave NoAction to perform. Archiving and
    // unpinning may still be under way when the confirmation closes.
    perform(m_pendingAction);
    setPendingAction(NoAction);
}

// The result of deleteAllChats() is not needed here, because that method raises its own alert when
// it fails.
void DataControlController::perform(Action action)
{
    switch (action) {
    case ArchiveAll:
        archiveAllChats();
        break;
    case UnpinAll:
        unpinAllChats();
        break;
    case DeleteAll:
        deleteAllChats();
        break;
    case NoAction:
        break;
    }
}

void DataControlController::archiveAllChats()
{
    // Ids only, the conversations unread; and read on a worker through a connection of its
    // own, so 10,000 rows do not hold a frame. The marks are taken when they come back.
    std::shared_ptr<ChatStoreReader> reader = ChatStoreReader::forSharedStore();
    if (!reader) { // a store in memory, or pending changes that cannot be written: read here
        // This path reads on the calling thread and passes the ids on before it returns, unlike
        // the worker path below.
        m_main.archiveAllChats(idsOf(ChatDataService::shared().loadChatSummaries()));
        return;
    }
    // Handed to the application object: the marks change even when this page is gone.
    QPointer<MainViewModel> main(&m_main);
    (void)QtConcurrent::run([reader, main] {
        // Unreadable chats archive nothing, as an empty store does.
        const QList<QUuid> ids = idsOf(reader->chatSummaries().value_or(QList<RecentChat>()));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ids, main] {
                // Checked inside the queued call, on the main thread, and not on the worker, where
                // the object could go away between the check and its use.
                if (main)
                    main->archiveAllChats(ids);
            },
            Qt::QueuedConnection);
    });
}

// Passes an empty pinned set together with the archived set as it stands, so the archive marks
// survive the write.
void DataControlController::unpinAllChats()
{
    // The outcome goes to the application object: it is told even when this page is gone.
    ChatFlagsWriter::write(
        *m_main.chatLists(), UserDefaults::settingsSuiteIfAvailable(), {},
        m_main.chatLists()->archivedChatIDs(), &m_main, [main = &m_main](const QString &failure) {
            // An empty failure text means that the marks were written.
            if (failure.isEmpty()) {
                main->chatLists()->loadRecentChats();
                return;
            }
            qCInfo(lcDataControl) << "the marks could not be written; nothing unpinned:" << failure;
            // The text is translated while it still holds %1, and the reason is filled in
            // afterwards; a lookup with the reason already in place would not find the constant
            // text.
            main->showAlert(
                unpinFailedTitle,
                LanguageHandler::localized(
                    QStringLiteral("Your chats could not be unpinned, so nothing changed: %1"))
                    .arg(failure));
        });
}

// The store goes first and the marks follow, so a failed deletion returns with the pinned and
// archived sets untouched.
bool DataControlController::deleteAllChats()
{
    QString saveError;
    if (!ChatDataService::shared().deleteAllSessions(&saveError)) {
        // The two failures are told apart by the text: empty when the chats could not be read,
        // filled when the deletion could not be saved.
        if (saveError.isEmpty()) {
            qCInfo(lcDataControl) << "the stored chats could not be read; nothing deleted";
            m_main.showAlert(deleteFailedTitle, deleteFailedMessage);
        } else {
            qCInfo(lcDataControl) << "the deletion could not be saved; nothing deleted:"
                                  << saveError;
            m_main.showAlert(
                deleteFailedTitle,
                LanguageHandler::localized(
                    QStringLiteral("Your chats could not be deleted, so nothing changed: %1"))
                    .arg(saveError));
        }
        return false;
    }
    m_main.chatLists()->setPinnedChatIDs({});
    m_main.chatLists()->setArchivedChatIDs({});
    // One save after both sets are emptied, so the two changes are stored together.
    m_main.chatLists()->saveChatFlags();
    m_main.setSelectedChat(std::nullopt);
    // A new random id differs from the one before, so the trigger changes even when no chat was
    // selected.
    m_main.setNewChatTrigger(QUuid::createUuid());
    m_main.chatLists()->loadRecentChats();
    return true;
}

void DataControlController::exportAllChats()
{
    if (m_exporting)
        return;
    const std::optional<QString> path = SaveDialogService::shared()->chooseSaveLocation(
        AllChatsExport::suggestedFileName, {QStringLiteral("txt")});
    // A cancelled dialog leaves the state as it was: no overlay, no signal and no exportFinished.
    if (!path)
        return;
    m_main.setShowAppLoader(true);
    // Set before runExport(), so the flag is already up when the outcome comes back and
    // finishExport() lowers it.
    m_exporting = true;
    emit isExportingChanged();
    runExport(*path);
}

void DataControlController::runExport(const QString &path)
{
    // The outcome comes back through the application object: it is told, and the loader
    // goes, even when this page is gone by then.
    QPointer<DataControlController> self(this);
    QPointer<MainViewModel> main(&m_main);
    // Can be called from either thread, since it only queues the outcome. Each export calls it
    // once: below when there is no source, or at the end of the worker's run.
    const auto report = [path, self, main](const ExportOutcome &outcome) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [outcome, path, self, main] {
                if (self) {
                    self->finishExport(path, outcome.written, outcome.reason);
                } else if (main) {
                    // Without the page there is no file link to show, so a success only removes
                    // the overlay and a failure also raises the alert.
                    main->setShowAppLoader(false);
                    if (!outcome.written)
                        main->showAlert(exportFailedTitle, outcome.reason.isEmpty()
                                                               ? exportFailedMessage
                                                               : outcome.reason);
                }
            },
            Qt::QueuedConnection);
    };
    std::optional<ExportSource> source;
    if (std::shared_ptr<ChatStoreReader> reader = ChatStoreReader::forSharedStore())
        source = fileSource(std::move(reader));
    else // changes that cannot be saved (a full disk) are exported with the rest
        source = heldSource();
    if (!source) { // told from the event loop, as a written file is
        report({false, exportUnreadableMessage});
        return;
    }
    // The worker gets its own share of the writer, so a later setFileWriter() does not affect a
    // running export. The date is taken once, here on the main thread, so every piece of the file
    // carries the same one.
    std::shared_ptr<FileWriter> writer = m_writer;
    const ChatExportService::ExportDate date = m_exportDate();
    (void)QtConcurrent::run([source = std::move(*source), writer, path, date, report] {
        report(writeExport(source, *writer, path, date));
    });
}

// The overlay and the flag are cleared before anything is announced, so a handler of these signals
// already sees isExporting as false. exportFinished comes last, when the file URL is set or the
// alert raised. A failure leaves the URL of an earlier export in place.
void DataControlController::finishExport(const QString &path, bool written, const QString &reason)
{
    m_main.setShowAppLoader(false);
    m_exporting = false;
    emit isExportingChanged();
    if (written) {
        setExportedFileURL(QUrl::fromLocalFile(path));
    } else {
        qCInfo(lcDataControl) << "export not written:" << reason;
        m_main.showAlert(exportFailedTitle, reason.isEmpty() ? exportFailedMessage : reason);
    }
    emit exportFinished(written);
}

void DataControlController::clearExportedFile()
{
    // The empty URL also turns hasExportedFile false.
    setExportedFileURL({});
}

void DataControlController::setFileWriter(std::shared_ptr<FileWriter> writer)
{
    // A null writer brings back the standard one, so m_writer can be used without a check.
    m_writer = writer ? std::move(writer) : FileWriter::standard();
}

void DataControlController::setExportDateSource(ExportDateSource source)
{
    // Must hold a callable function: runExport() calls it unchecked, and calling an empty
    // std::function throws.
    m_exportDate = std::move(source);
}

void DataControlController::setExportedFileURL(const QUrl &url)
{
    // One signal serves both exportedFileURL and hasExportedFile, as the second is worked out from
    // the first.
    publish(m_exportedFileURL, url, this, &DataControlController::exportedFileURLChanged);
}
