#include "ChatFlagsWriter.h"

#include "ChatLists.h"
#include "platform/UserDefaults.h"

#include <QStringList>

namespace {

QStringList idTexts(const QSet<QUuid> &ids)
{
    QStringList texts;
    for (const QUuid &id : ids)
        texts.append(ChatLists::idText(id));
    texts.sort();
    return texts;
}

} // namespace

bool ChatFlagsWriter::write(ChatLists &lists, UserDefaults *suite, const QSet<QUuid> &pinned,
                            const QSet<QUuid> &archived, QString *reason)
{
    if (!suite) { // nowhere to keep them: they last while the program runs, as every mark
        lists.setPinnedChatIDs(pinned);
        lists.setArchivedChatIDs(archived);
        return true;
    }
    const QString pinnedKey = ChatLists::pinnedChatIDsKey;
    const QString archivedKey = ChatLists::archivedChatIDsKey;
    const QVariantMap before{{pinnedKey, suite->value(pinnedKey)},
                             {archivedKey, suite->value(archivedKey)}};
    suite->setValues({{pinnedKey, idTexts(pinned)}, {archivedKey, idTexts(archived)}});
    if (!suite->lastWriteSucceeded()) { // waits for the write
        // The file keeps the old marks: so do the settings and the lists.
        QVariantMap restore;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.value().isValid())
                restore.insert(it.key(), it.value());
            else
                suite->remove(it.key());
        }
        if (!restore.isEmpty())
            suite->setValues(restore);
        if (reason)
            *reason = QStringLiteral("%1 could not be written").arg(suite->filePath());
        return false;
    }
    lists.setPinnedChatIDs(pinned);
    lists.setArchivedChatIDs(archived);
    return true;
}
