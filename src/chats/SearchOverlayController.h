#pragma once

#include "chats/ChatListModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MainViewModel;

// The search palette's list and actions. The visible chats are taken once, when the palette
// appears; marks and chats changed while it is shown do not reach it. Opening a result or
// starting a new chat does nothing while chat interaction is locked; otherwise the palette is
// asked to close first. Main thread only.
class SearchOverlayController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatListModel *chats READ chats CONSTANT)
    // What the results area shows: "noChats", "results" or "emptySearch".
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    // The results area grows with its rows up to this height, then scrolls.
    Q_PROPERTY(int maxResultsHeight READ maxResultsHeight CONSTANT)

public:
    static constexpr int resultsHeightLimit = 420;

    explicit SearchOverlayController(QObject *parent = nullptr);

    ChatListModel *chats() const { return m_chats; }
    QString content() const;
    int maxResultsHeight() const { return resultsHeightLimit; }

    // Takes the visible chats of the store.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void openChat(const QString &id);
    Q_INVOKABLE void createNewChat();

signals:
    void contentChanged();
    // The palette closes now, without animation, before the chat opens.
    void closeRequested();

private:
    MainViewModel &main() const;

    QPointer<MainViewModel> m_main;
    ChatListModel *m_chats;
};
