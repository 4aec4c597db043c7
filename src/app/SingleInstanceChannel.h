#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>

class QLocalServer;
class QLocalSocket;

// Keeps the program to one running instance per user. The first start listens on a local
// socket in $XDG_RUNTIME_DIR (owner-only); a later start, such as the desktop opening a
// "lanternfox:" link, hands its link or a reopen request to the running one and exits.
//
// A message is one line: the word "reopen", or a "lanternfox:" URL of at most
// maxMessageBytes bytes of printable UTF-8 without spaces. Anything else is dropped.
class SingleInstanceChannel : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,   // this process is the running instance and listens
        Forwarded, // another instance took the message; this one should exit
        Standalone // no channel could be set up; run without one
    };

    static constexpr qsizetype maxMessageBytes = 2048;
    static inline const QByteArray reopenMessage = QByteArrayLiteral("reopen");

    // "$XDG_RUNTIME_DIR/<application id>.instance".
    static QString defaultSocketPath();

    explicit SingleInstanceChannel(QString socketPath = defaultSocketPath(),
                                   QObject *parent = nullptr);
    ~SingleInstanceChannel() override;

    // Hands message to a running instance, or becomes the running instance.
    Role claimOrForward(const QByteArray &message);

    // Whether a received line is one the running instance acts on.
    static bool isAcceptable(const QByteArray &message);

    QString socketPath() const { return m_socketPath; }
    bool isListening() const;
    // Stops answering later starts (before this process hands over to a new version).
    void stopListening();
    // Unfinished connections are dropped after this long.
    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

signals:
    // An acceptable message from another start ("reopen" or the URL text as sent).
    void messageReceived(const QString &message);

private:
    bool forward(const QByteArray &message) const;
    bool listen();
    void acceptConnections();
    void readFrom(QLocalSocket *socket);

    QString m_socketPath;
    QLocalServer *m_server;
    std::chrono::milliseconds m_readTimeout{2000};
};
