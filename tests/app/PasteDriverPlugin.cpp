// Loaded into the real program as a generic plugin, it acts as a user. With
// QT_QPA_GENERIC_PLUGINS=pastedriver it clicks through the welcome card, clicks into the new
// chat's composer, pastes a long text with Ctrl+V, waits for the alert that follows, dismisses
// it with Return and quits; with updatewatch it waits for the update alert and quits; with
// senddriver it sends a message and says when the reply shows a given word, then leaves the
// program to the test. Each step is printed on standard output; a warning on
// the way aborts the program (QT_FATAL_WARNINGS).
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtGui/qgenericplugin.h>

#include <algorithm>
#include <cstdio>

namespace {

// What is pasted: 16 KB in lines, more than a pasted-text card keeps.
QString longText()
{
    QString text;
    for (int line = 0; text.size() < 16 * 1024; ++line)
        text += QStringLiteral("Line %1 of a long pasted text for the composer.\n").arg(line);
    return text.left(16 * 1024);
}

void report(const QString &line)
{
    std::printf("paste driver: %s\n", qPrintable(line));
    std::fflush(stdout);
}

QQuickItem *findVisible(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findVisible(child, name))
            return found;
    return nullptr;
}

// The shown window holding a visible item of that name, and the item.
QQuickWindow *windowWith(const QString &name, QQuickItem **found)
{
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (quick && quick->isVisible())
            if ((*found = findVisible(quick->contentItem(), name)))
                return quick;
    }
    return nullptr;
}

// Whether a visible item below shows the word in its text.
bool showsWord(QQuickItem *item, const QString &word)
{
    if (!item || !item->isVisible())
        return false;
    if (item->property("text").toString().contains(word))
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(),
                       [&word](QQuickItem *child) { return showsWord(child, word); });
}

void click(QQuickWindow *window, QQuickItem *item)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = window->mapToGlobal(at.toPoint());
    QMouseEvent down(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(window, &up);
}

void press(QQuickWindow *window, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &up);
}

// Clicks into the new chat's composer once it takes input; true when it did.
bool clickComposer()
{
    QQuickItem *field = nullptr;
    QQuickWindow *window = windowWith(QStringLiteral("composerField"), &field);
    if (!window || !field->isEnabled())
        return false;
    click(window, field);
    return true;
}

// Pastes `text` with Ctrl+V once the composer has the keyboard; true when it did.
bool pasteIntoComposer(const QString &text)
{
    QQuickItem *field = nullptr;
    QQuickWindow *window = windowWith(QStringLiteral("composerField"), &field);
    if (!window || !field->hasActiveFocus())
        return false;
    QGuiApplication::clipboard()->setText(text);
    press(window, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    return true;
}

class PasteDriver : public QObject {
    Q_OBJECT

public:
    PasteDriver()
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &PasteDriver::step);
        m_timer.start();
    }

private:
    enum class Step {
        Welcome,
        WelcomeGone,
        FocusField,
        Paste,
        Alert,
        Dismissal
    };

    void next(Step step, const QString &line)
    {
        report(line);
        m_step = step;
    }

    void step()
    {
        // A minute in all: the program is not answering as it should.
        if (++m_ticks > 1200) {
            report(QStringLiteral("gave up at step %1").arg(int(m_step)));
            QCoreApplication::exit(3);
            return;
        }
        QQuickItem *item = nullptr;
        QQuickWindow *window = nullptr;
        switch (m_step) {
        case Step::Welcome:
            if ((window = windowWith(QStringLiteral("continueButton"), &item))) {
                click(window, item);
                next(Step::WelcomeGone, QStringLiteral("welcome card continued"));
            }
            break;
        case Step::WelcomeGone:
            if (!windowWith(QStringLiteral("continueButton"), &item))
                next(Step::FocusField, QStringLiteral("welcome card gone"));
            break;
        case Step::FocusField:
            if (clickComposer())
                m_step = Step::Paste;
            break;
        case Step::Paste:
            if (pasteIntoComposer(longText()))
                next(Step::Alert, QStringLiteral("pasted %1 characters").arg(longText().size()));
            break;
        case Step::Alert:
            if ((window = windowWith(QStringLiteral("appAlert"), &item))) {
                QQuickItem *title = findVisible(item, QStringLiteral("alertTitle"));
                report(QStringLiteral("alert \"%1\"")
                           .arg(title ? title->property("text").toString() : QString()));
                press(window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                m_step = Step::Dismissal;
            }
            break;
        case Step::Dismissal:
            if (!windowWith(QStringLiteral("appAlert"), &item)) {
                QQuickItem *cards = nullptr;
                windowWith(QStringLiteral("pastedTextCards"), &cards);
                report(QStringLiteral("alert dismissed, %1")
                           .arg(cards ? QStringLiteral("card shown") : QStringLiteral("no card")));
                m_timer.stop();
                QCoreApplication::exit(0);
            }
            break;
        }
    }

    QTimer m_timer;
    Step m_step = Step::Welcome;
    int m_ticks = 0;
};

// Waits for the update alert the start-up's check brings up, then quits.
class UpdateWatch : public QObject {
    Q_OBJECT

public:
    UpdateWatch()
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &UpdateWatch::step);
        m_timer.start();
    }

private:
    void step()
    {
        QQuickItem *card = nullptr;
        if (windowWith(QStringLiteral("updateCard"), &card)) {
            QQuickItem *title = findVisible(card, QStringLiteral("updateTitle"));
            std::printf("update watch: update alert shown\nupdate watch: \"%s\"\n",
                        qPrintable(title ? title->property("text").toString() : QString()));
            std::fflush(stdout);
            m_timer.stop();
            QCoreApplication::exit(0);
        } else if (++m_ticks > 1200) {
            std::printf("update watch: no update alert\n");
            std::fflush(stdout);
            QCoreApplication::exit(3);
        }
    }

    QTimer m_timer;
    int m_ticks = 0;
};

// Sends a message from the new chat (the welcome card acknowledged before) and says when a
// window shows the word the test's reply ends in (SEND_DRIVER_WORD); the program then runs on.
class SendDriver : public QObject {
    Q_OBJECT

public:
    SendDriver() : m_word(qEnvironmentVariable("SEND_DRIVER_WORD"))
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &SendDriver::step);
        m_timer.start();
    }

private:
    enum class Step {
        FocusField,
        Paste,
        Send,
        Reply
    };

    void step()
    {
        if (++m_ticks > 1200) {
            std::printf("send driver: gave up at step %d\n", int(m_step));
            std::fflush(stdout);
            QCoreApplication::exit(3);
            return;
        }
        QQuickItem *item = nullptr;
        QQuickWindow *window = nullptr;
        switch (m_step) {
        case Step::FocusField:
            if (clickComposer())
                m_step = Step::Paste;
            break;
        case Step::Paste:
            // A click that something still coming up took (a notice, the window not yet
            // active) is made again until the field has the keyboard.
            if (pasteIntoComposer(QStringLiteral("Tell me about lanterns")))
                m_step = Step::Send;
            else
                clickComposer();
            break;
        case Step::Send:
            // Return sends once the field has taken the pasted text; the field empties then.
            if ((window = windowWith(QStringLiteral("composerField"), &item))) {
                if (item->property("text").toString().isEmpty()) {
                    std::printf("send driver: message sent\n");
                    std::fflush(stdout);
                    m_step = Step::Reply;
                } else if (item->hasActiveFocus()) {
                    press(window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                }
            }
            break;
        case Step::Reply:
            const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
            for (QWindow *shown : windows) {
                auto *quick = qobject_cast<QQuickWindow *>(shown);
                if (quick && showsWord(quick->contentItem(), m_word)) {
                    std::printf("send driver: reply on screen\n");
                    std::fflush(stdout);
                    m_timer.stop();
                    return;
                }
            }
            break;
        }
    }

    const QString m_word;
    QTimer m_timer;
    Step m_step = Step::FocusField;
    int m_ticks = 0;
};

} // namespace

class PasteDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "PasteDriverPlugin.json")

public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key.compare(QLatin1String("pastedriver"), Qt::CaseInsensitive) == 0)
            return new PasteDriver;
        if (key.compare(QLatin1String("updatewatch"), Qt::CaseInsensitive) == 0)
            return new UpdateWatch;
        if (key.compare(QLatin1String("senddriver"), Qt::CaseInsensitive) == 0)
            return new SendDriver;
        return nullptr;
    }
};

#include "PasteDriverPlugin.moc"
