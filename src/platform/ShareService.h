#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;

// Our stand-in for a system share picker, which the Linux desktop does not have: a text
// or link goes to the clipboard or into a new message of the user's mail program.
class ShareService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Opens a URL with the desktop's handler; true when one took it.
    using UrlOpener = std::function<bool(const QUrl &url)>;
    // Empties the clipboard and puts the text on it; true when it then holds that text.
    using ClipboardWriter = std::function<bool(const QString &text)>;

    static ShareService &shared();
    static ShareService *create(QQmlEngine *, QJSEngine *);

    // No default parent: QML would build an instance of its own instead of asking create().
    explicit ShareService(QObject *parent);

    // Replaces the clipboard's text; false for an empty text, which is left out.
    Q_INVOKABLE bool copyText(const QString &text);
    // Empties the clipboard, then puts the text on it as plain text, an empty text too; true
    // only when the clipboard holds the whole text afterwards.
    bool replaceClipboardText(const QString &text);
    // Opens a new mail message (a "mailto:" link) with the text as its body.
    Q_INVOKABLE bool composeMail(const QString &body, const QString &subject = QString(),
                                 const QString &recipient = QString());

    // "mailto:<recipient>?subject=…&body=…", every part percent-encoded; empty parts left out.
    static QUrl mailUrl(const QString &recipient, const QString &subject, const QString &body);

    // Tests: capture what would be opened. An empty opener restores the desktop's.
    void setUrlOpener(UrlOpener opener);
    // Tests: a clipboard that refuses a text. An empty writer restores the system's.
    void setClipboardWriter(ClipboardWriter writer);

private:
    UrlOpener m_opener;
    ClipboardWriter m_clipboardWriter;
};
