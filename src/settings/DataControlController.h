#pragma once

#include "chatexport/ChatExportService.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class FileWriter;
class MainViewModel;

// The bulk operations of the settings page "Data Control": archive, unpin or delete every
// chat after a confirmation, and export every chat to one text file. Holds which
// confirmation and which finished export are shown. Main thread only.
class DataControlController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        Action pendingAction READ pendingAction WRITE setPendingAction NOTIFY pendingActionChanged)
    // The written export file while its dialog is shown; empty otherwise.
    Q_PROPERTY(QUrl exportedFileURL READ exportedFileURL NOTIFY exportedFileURLChanged)
    Q_PROPERTY(bool hasExportedFile READ hasExportedFile NOTIFY exportedFileURLChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY isExportingChanged)

public:
    enum Action {
        NoAction,
        ArchiveAll,
        UnpinAll,
        DeleteAll,
    };
    Q_ENUM(Action)

    using ExportDateSource = std::function<ChatExportService::ExportDate()>;

    explicit DataControlController(QObject *parent = nullptr);

    Action pendingAction() const { return m_pendingAction; }
    void setPendingAction(Action action);
    QUrl exportedFileURL() const { return m_exportedFileURL; }
    bool hasExportedFile() const { return !m_exportedFileURL.isEmpty(); }
    bool isExporting() const { return m_exporting; }

    // The English texts and the image of an action's confirmation.
    Q_INVOKABLE static QString title(Action action);
    Q_INVOKABLE static QString subtitle(Action action);
    Q_INVOKABLE static QString confirmTitle(Action action);
    Q_INVOKABLE static QString icon(Action action);
    Q_INVOKABLE static bool isDestructive(Action action) { return action == DeleteAll; }

    // The confirmation's answers: cancel drops the pending action; confirm runs it first.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void confirm();
    void perform(Action action);

    // Archives every stored chat (already archived ones too) through the state object, once
    // their ids are read on a worker; the outcome arrives later, from the event loop.
    void archiveAllChats();
    // Empties the pinned set, stores the marks and refreshes the recent chats once the marks
    // are in the file; the outcome arrives later, from the event loop.
    void unpinAllChats();
    // Deletes every stored chat, empties both sets and moves the chat screen to a new chat.
    // When the chats cannot be read or the deletion cannot be saved, nothing changes and
    // the state object's alert says why; then it returns false. Archive All and Unpin All
    // do the same once their marks have failed to reach the file.
    bool deleteAllChats();

    // Asks for the file in the shared save dialog, then, under the loading overlay, writes
    // every chat, oldest first, on a worker that reads the store through its own connection
    // and writes chat by chat (the file replaced at the end). Success shows the written file;
    // a failed write raises the alert "Export Failed" with the reason. An export outlives
    // the page: the overlay goes and a failure is told all the same.
    Q_INVOKABLE void exportAllChats();
    Q_INVOKABLE void clearExportedFile();

    // Tests: where the export writes through, and its date, locale and zone.
    void setFileWriter(std::shared_ptr<FileWriter> writer);
    void setExportDateSource(ExportDateSource source);

signals:
    void pendingActionChanged();
    void exportedFileURLChanged();
    void isExportingChanged();
    // An export started by exportAllChats() ended (written or failed).
    void exportFinished(bool written);

private:
    void runExport(const QString &path);
    void finishExport(const QString &path, bool written, const QString &reason);
    void setExportedFileURL(const QUrl &url);

    MainViewModel &m_main;
    Action m_pendingAction = NoAction;
    QUrl m_exportedFileURL;
    std::shared_ptr<FileWriter> m_writer;
    ExportDateSource m_exportDate;
    bool m_exporting = false;
};
