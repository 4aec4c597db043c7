#include "DataControlController.h"

#include "core/Publish.h"
#include "platform/FileWriter.h"
#include "platform/SaveDialogService.h"
#include "platform/UserDefaults.h"
#include "settings/AllChatsExport.h"
#include "shell/ChatFlagsWriter.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcDataControl, "lanternfox.settings.datacontrol")

namespace {
const QString exportFailedTitle = QStringLiteral("Export Failed");
const QString exportFailedMessage = QStringLiteral("The file could not be written.");
const QString deleteFailedTitle = QStringLiteral("Couldn't Delete Chats");
const QString deleteFailedMessage =
    QStringLiteral("Your chats could not be read, so nothing was deleted. Please try again.");
const QString unpinFailedTitle = QStringLiteral("Couldn't Unpin Chats");
} // namespace

DataControlController::DataControlController(QObject *parent)
    : QObject(parent), m_main(MainViewModel::shared()), m_writer(FileWriter::standard()),
      m_exportDate([] { return ChatExportService::ExportDate::current(); })
{}

void DataControlController::setPendingAction(Action action)
{
    publish(m_pendingAction, action, this, &DataControlController::pendingActionChanged);
}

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
    perform(m_pendingAction);
    setPendingAction(NoAction);
}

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

bool DataControlController::archiveAllChats()
{
    QList<QUuid> ids;
    const QList<RecentChat> chats = ChatDataService::shared().loadAllSessions();
    ids.reserve(chats.size());
    for (const RecentChat &chat : chats)
        ids.append(chat.id);
    m_main.archiveAllChats(ids);
    return m_main.archivedChatIDs().contains(QSet<QUuid>(ids.cbegin(), ids.cend()));
}

bool DataControlController::unpinAllChats()
{
    QString reason;
    if (!ChatFlagsWriter::write(*m_main.chatLists(), UserDefaults::settingsSuiteIfAvailable(), {},
                                m_main.archivedChatIDs(), &reason)) {
        qCInfo(lcDataControl) << "the marks could not be written; nothing unpinned:" << reason;
        m_main.showAlert(
            unpinFailedTitle,
            LanguageHandler::localized(
                QStringLiteral("Your chats could not be unpinned, so nothing changed: %1"))
                .arg(reason));
        return false;
    }
    m_main.loadRecentChats();
    return true;
}

bool DataControlController::deleteAllChats()
{
    QString saveError;
    if (!ChatDataService::shared().deleteAllSessions(&saveError)) {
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
    m_main.setPinnedChatIDs({});
    m_main.setArchivedChatIDs({});
    m_main.saveChatFlags();
    m_main.setSelectedChat(std::nullopt);
    m_main.setNewChatTrigger(QUuid::createUuid());
    m_main.loadRecentChats();
    return true;
}

void DataControlController::exportAllChats()
{
    const std::optional<QString> path = SaveDialogService::shared()->chooseSaveLocation(
        AllChatsExport::suggestedFileName, {QStringLiteral("txt")});
    if (!path)
        return;
    m_main.setShowAppLoader(true);
    // The overlay gets its frame before the main thread is busy with the export.
    QTimer::singleShot(0, this, [this, chosen = *path] { runExport(chosen); });
}

void DataControlController::runExport(const QString &path)
{
    const QList<RecentChat> chats =
        AllChatsExport::oldestFirst(ChatDataService::shared().loadAllSessions());
    const QString text = AllChatsExport::buildStructuredChatText(chats, m_exportDate());
    QString reason;
    const bool written = m_writer->writeFileExplaining(path, text.toUtf8(), reason);
    m_main.setShowAppLoader(false);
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
    setExportedFileURL({});
}

void DataControlController::setFileWriter(std::shared_ptr<FileWriter> writer)
{
    m_writer = writer ? std::move(writer) : FileWriter::standard();
}

void DataControlController::setExportDateSource(ExportDateSource source)
{
    m_exportDate = std::move(source);
}

void DataControlController::setExportedFileURL(const QUrl &url)
{
    publish(m_exportedFileURL, url, this, &DataControlController::exportedFileURLChanged);
}
