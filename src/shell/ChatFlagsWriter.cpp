#include "ChatFlagsWriter.h"

#include "ChatLists.h"
#include "LanguageHandler.h"
#include "ShellLogging.h"
#include "platform/UserDefaults.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

void ChatFlagsWriter::write(ChatLists &lists, UserDefaults *suite, const QSet<QUuid> &pinned,
                            const QSet<QUuid> &archived, QObject *context, Done done)
{
    QPointer<ChatLists> guardedLists(&lists);
    const auto apply = [guardedLists, pinned, archived] {
        if (!guardedLists)
            return;
        guardedLists->setPinnedChatIDs(pinned);
        guardedLists->setArchivedChatIDs(archived);
    };
    if (!suite) { // nowhere to keep them: they last while the program runs, as every mark
        apply();
        // Told from the event loop, as a written file is.
        QTimer::singleShot(0, context, [done] { done({}); });
        return;
    }
    const QString pinnedKey = ChatLists::pinnedChatIDsKey;
    const QString archivedKey = ChatLists::archivedChatIDsKey;
    const QVariantMap before{{pinnedKey, suite->value(pinnedKey)},
                             {archivedKey, suite->value(archivedKey)}};
    const QHash<QString, QStringList> written{{pinnedKey, ChatLists::idTexts(pinned)},
                                              {archivedKey, ChatLists::idTexts(archived)}};
    suite->setValues({{pinnedKey, written[pinnedKey]}, {archivedKey, written[archivedKey]}});
    QPointer<UserDefaults> guardedSuite(suite);
    suite->whenWritten(context, [guardedSuite, before, written, apply, done](bool ok) {
        if (ok) {
            apply();
            done({});
            return;
        }
        if (!guardedSuite) {
            done(LanguageHandler::localized(failureText));
            return;
        }
        qCInfo(lcShell, "The chat marks could not be written to %s; nothing changed",
               qPrintable(guardedSuite->filePath()));
        // The file keeps the old marks: so do the settings, unless the marks were changed
        // again meanwhile, and the lists, which never took these.
        QVariantMap restore;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (guardedSuite->value(it.key()).toStringList() != written.value(it.key()))
                continue;
            if (it.value().isValid())
                restore.insert(it.key(), it.value());
            else
                guardedSuite->remove(it.key());
        }
        if (!restore.isEmpty())
            guardedSuite->setValues(restore);
        done(LanguageHandler::localized(failureText));
    });
}
