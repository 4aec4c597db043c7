/*
 * Copies text to the clipboard and opens "mailto:" links for C++ callers and QML, which share one
 * object. composeMail() builds its link with mailUrl() and passes it to a replaceable opener, and
 * replaceClipboardText() goes through a replaceable writer. Both start as the desktop functions
 * below and return to them when an empty function is set. copyText() talks to the clipboard
 * directly, so a replaced writer does not see its texts.
 */
#include "ShareService.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJSEngine>
#include <QStringList>

namespace {

bool openWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool writeSystemClipboard(const QString &text)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->clear();
    clipboard->setText(text);
    // Read back: a clipboard the system did not let us own keeps what it held.
    return clipboard->text() == text;
}

} // namespace

ShareService &ShareService::shared()
{
    // Held by a plain pointer and not deleted, so it stays usable while other statics are
    // destroyed.
    static ShareService *instance = new ShareService(nullptr);
    return *instance;
}

ShareService *ShareService::create(QQmlEngine *, QJSEngine *)
{
    ShareService *instance = &shared();
    // Otherwise the engine would own the object and delete it, leaving shared() with a dangling
    // reference.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

ShareService::ShareService(QObject *parent)
    : QObject(parent), m_opener(&openWithDesktop), m_clipboardWriter(&writeSystemClipboard)
{}

void ShareService::setUrlOpener(UrlOpener opener)
{
    m_opener = opener ? std::move(opener) : UrlOpener(&openWithDesktop);
}

void ShareService::setClipboardWriter(ClipboardWriter writer)
{
    m_clipboardWriter = writer ? std::move(writer) : ClipboardWriter(&writeSystemClipboard);
}

bool ShareService::copyText(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Only a GUI application has a clipboard.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

bool ShareService::replaceClipboardText(const QString &text)
{
    return m_clipboardWriter(text);
}

QUrl ShareService::mailUrl(const QString &recipient, const QString &subject, const QString &body)
{
    // Encode every reserved character, so "&", "=", "#" and "+" in a text stay text.
    QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(recipient, "@");
    QList<QByteArray> fields;
    if (!subject.isEmpty())
        fields.append("subject=" + QUrl::toPercentEncoding(subject));
    if (!body.isEmpty())
        fields.append("body=" + QUrl::toPercentEncoding(body));
    // An empty recipient and body with the subject "Hi & bye" give
    // "mailto:?subject=Hi%20%26%20bye"; without any field the "?" is left out too.
    if (!fields.isEmpty())
        encoded += '?' + fields.join('&');
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

bool ShareService::composeMail(const QString &body, const QString &subject,
                               const QString &recipient)
{
    const QUrl url = mailUrl(recipient, subject, body);
    return url.isValid() && m_opener(url);
}
