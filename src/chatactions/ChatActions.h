#pragma once

#include "chatexport/ChatExportFormat.h"
#include "chatexport/ExportResult.h"
#include "core/ChatMessage.h"
#include "core/RecentChat.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class MainViewModel;

// The actions on one stored chat that the chat screen, the chats screen and the project pages
// offer (the archived chats' delete too), over the application state and the data services. Each
// change refreshes the sidebar's recent chats and the project model; the caller reloads its
// own list. The export's outcome becomes this object's export alert. Main thread only.
class ChatActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The export alert's text (already in the interface language), undefined while no alert.
    Q_PROPERTY(
        QVariant exportAlertMessage READ exportAlertMessageValue NOTIFY exportAlertMessageChanged)
    // Chooses the alert's title: "Export Complete" or "Export Failed".
    Q_PROPERTY(bool exportAlertIsSuccess READ exportAlertIsSuccess NOTIFY exportAlertMessageChanged)
    // Raw values of the export formats in menu order: "Markdown", "PDF", "Plain Text".
    Q_PROPERTY(QStringList exportFormats READ exportFormats CONSTANT)
    // A note after sharing, in the interface language; "" when none.
    Q_PROPERTY(QString shareNotice READ shareNotice WRITE setShareNotice NOTIFY shareNoticeChanged)

public:
    // A mail link longer than this (in encoded bytes) is not handed to the mail program; the
    // text is copied instead. Desktop handlers get the link as one command-line argument.
    static constexpr qsizetype mailLinkLimit = 32'000;

    explicit ChatActions(QObject *parent = nullptr);

    // Stores the title exactly as given. False, with nothing changed, when no stored chat has
    // that id (deleted meanwhile) or the store cannot be read.
    bool rename(const QUuid &id, const QString &title);
    // Unpins a pinned chat; pins (and un-archives) any other.
    void togglePin(const QUuid &id);
    // Archives and unpins; the chat screen's selection is cleared when it is this chat.
    void archive(const QUuid &id);
    // Deletes the stored chat, then drops its pin and archive marks; when it was the selected
    // chat, the selection is cleared and a new chat begins. A delete the store could not save
    // changes nothing and raises the application's alert "Couldn't Delete Chat"; false then.
    bool remove(const QUuid &id);
    void moveToProject(const QUuid &chatId, const QUuid &projectId);
    void removeFromProject(const QUuid &chatId);

    // Exports on the event loop's next turn (after a popover has closed) through the shared
    // save dialog; the outcome goes to handleExportResult. The chat is exported as given.
    void exportChat(const RecentChat &chat, ChatExportFormat format);
    // The same for a stored chat, whose conversation is read only now; a chat gone from the
    // store is reported as a failure rather than exported empty.
    void exportStoredChat(const QUuid &id, ChatExportFormat format);
    // Success and failure raise the export alert; cancelled changes nothing. Each outcome
    // ends with exportFinished().
    void handleExportResult(const ExportResult &result);

    std::optional<QString> exportAlertMessage() const { return m_exportAlertMessage; }
    bool exportAlertIsSuccess() const { return m_exportAlertIsSuccess; }
    static QStringList exportFormats();
    QString shareNotice() const { return m_shareNotice; }
    void setShareNotice(const QString &notice);

    // The chat as shareable text: "You: …" and "Brindle: …" turns, a blank line between.
    static QString shareText(const QList<ChatMessage> &messages);
    // The share menu's two ways for any text: the whole chat's or one reply's.
    bool copyText(const QString &text);
    // Opens a mail message with the text; a text too long for a mail link is copied instead
    // and shareNotice says so (naming the chat or the reply). False when nothing was handed on.
    bool mailText(const QString &text, bool wholeChat);

    // The same for QML, with chats named by their id text and formats by their raw value
    // ("Markdown", "PDF", "Plain Text"); a malformed id or format does nothing.
    Q_INVOKABLE bool rename(const QString &id, const QString &title);
    Q_INVOKABLE void togglePin(const QString &id);
    Q_INVOKABLE void archive(const QString &id);
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE void moveToProject(const QString &chatId, const QString &projectId);
    Q_INVOKABLE void removeFromProject(const QString &chatId);
    Q_INVOKABLE void exportStoredChat(const QString &id, const QString &rawFormat);
    Q_INVOKABLE void dismissExportAlert();

signals:
    void exportAlertMessageChanged();
    // After an export has been reported (or cancelled).
    void exportFinished();
    void shareNoticeChanged();
    // Sent after every change of stored chats or marks made here.
    void chatsChanged();

private:
    MainViewModel &main() const;
    void refreshAfterStoreChange();
    QVariant exportAlertMessageValue() const;

    QPointer<MainViewModel> m_main;
    std::optional<QString> m_exportAlertMessage;
    bool m_exportAlertIsSuccess = true;
    QString m_shareNotice;
};
