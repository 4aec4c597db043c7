/*
 * Keeps the pinned and archived ids as two sets and builds the recent list from them. The set
 * setters hold the new marks and signal a difference, but storing them is a separate step in
 * saveChatFlags(), and choosing or ordering the listed chats again is another. Lists come from the
 * store's own loader or from visibleChats(), and setRecent() hands them to the model together with
 * the pins. The marks are read in the constructor because every list depends on them.
 */
#include "ChatLists.h"

#include "platform/UserDefaults.h"

#include <algorithm>
#include <cstring>

namespace {

// A text that is no id is skipped and the others stay. Texts differing only in letter case become
// one id.
QSet<QUuid> parseIds(const QStringList &texts)
{
    QSet<QUuid> ids;
    for (const QString &text : texts) {
        if (const auto id = ChatLists::parseId(text))
            ids.insert(*id);
    }
    return ids;
}

// A stored array of strings; a missing key or any other shape gives an empty list.
QStringList storedStrings(const UserDefaults &suite, const QString &key)
{
    const QVariant value = suite.value(key);
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList strings;
    for (const QVariant &item : value.toList()) {
        // One item that is no string voids the whole array, unlike a string that is no id, which
        // parseIds() drops alone.
        if (item.typeId() != QMetaType::QString)
            return {};
        strings.append(item.toString());
    }
    return strings;
}

} // namespace

ChatLists::ChatLists(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_recent(new RecentChatsModel(this))
{
    // Lets loadRecentChats() call it unchecked, as calling an empty std::function throws.
    if (!m_services.loadAllSessions)
        m_services.loadAllSessions = [] { return QList<RecentChat>(); };
    // Needs m_recent to exist: setPinnedChatIDs() reads the model's chats and sets them again.
    loadChatFlags();
}

std::optional<QUuid> ChatLists::parseId(const QString &text)
{
    // 8-4-4-4-12 hexadecimal digits and nothing else, checked by hand: every marked chat's id
    // is read at start.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        // Places 8, 13, 18 and 23 take only a hyphen and the other 32 only a hexadecimal digit.
        // QUuid::fromString() alone would be laxer, as it also reads ids in braces.
        if (hyphen ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QString ChatLists::idText(const QUuid &id)
{
    return QString::fromLatin1(id.toByteArray(QUuid::WithoutBraces).toUpper());
}

void ChatLists::setPinnedChatIDs(const QSet<QUuid> &ids)
{
    const bool differs = ids != m_pinned;
    m_pinned = ids;
    if (differs) {
        // A copy, because chats() hands out the model's own list, which setChats() is about to
        // replace. The rows keep their order here: a newly pinned chat moves up only when the list
        // is built again.
        const QList<RecentChat> listed = m_recent->chats();
        m_recent->setChats(listed, m_pinned); // the rows' pin marks
        emit pinnedChatIDsChanged();
    }
}

void ChatLists::setArchivedChatIDs(const QSet<QUuid> &ids)
{
    const bool differs = ids != m_archived;
    m_archived = ids;
    if (differs)
        emit archivedChatIDsChanged();
}

bool ChatLists::isPinned(const QString &id) const
{
    const auto uuid = parseId(id);
    return uuid && m_pinned.contains(*uuid);
}

bool ChatLists::isArchived(const QString &id) const
{
    const auto uuid = parseId(id);
    return uuid && m_archived.contains(*uuid);
}

QList<RecentChat> ChatLists::visibleChats(const QList<RecentChat> &chats) const
{
    QList<RecentChat> visible;
    for (const RecentChat &chat : chats) {
        if (!m_archived.contains(chat.id))
            visible.append(chat);
    }
    // With A created at 30, B pinned and created at 10, and C at 20, the order becomes B, A, C.
    // Equal chats compare false both ways, as the sort requires.
    std::stable_sort(visible.begin(), visible.end(),
                     [this](const RecentChat &a, const RecentChat &b) {
                         const bool aPinned = m_pinned.contains(a.id);
                         const bool bPinned = m_pinned.contains(b.id);
                         if (aPinned != bPinned)
                             return aPinned;
                         return a.createdAt > b.createdAt;
                     });
    return visible;
}

void ChatLists::setRecent(const QList<RecentChat> &chats)
{
    m_recent->setChats(chats, m_pinned);
    emit recentChatsChanged();
}

void ChatLists::dropMarksOfChatsGone()
{
    const QSet<QUuid> marked = m_pinned | m_archived;
    if (marked.isEmpty()) {
        m_marksChecked = true;
        return;
    }
    // A store that cannot be read tells nothing of what it holds: every mark stays, and it is
    // asked again at the next read.
    const std::optional<QSet<QUuid>> stored = m_services.storedChatIDs(marked);
    if (!stored)
        return;
    // Set only after the store has answered, so a failed read leaves the check due.
    m_marksChecked = true;
    // Marks on A, B and C with A and C stored leave B as gone.
    const QSet<QUuid> gone = marked - *stored;
    if (gone.isEmpty())
        return; // the file is left as it is
    setPinnedChatIDs(m_pinned - gone);
    setArchivedChatIDs(m_archived - gone);
    saveChatFlags();
}

void ChatLists::loadRecentChats()
{
    // Comes before the list is read, since the marks it cleans are what the loader and
    // visibleChats() work with.
    if (!m_marksChecked && m_services.storedChatIDs)
        dropMarksOfChatsGone();
    // The store's loader is given the limit and its result is shown as it comes. The other way
    // cuts to 20 only after sorting, so an old pinned chat is not crowded out by newer ones.
    if (m_services.loadRecentChats)
        setRecent(m_services.loadRecentChats(m_pinned, m_archived, recentChatsLimit));
    else
        setRecent(visibleChats(m_services.loadAllSessions()).mid(0, recentChatsLimit));
}

void ChatLists::addRecentChat(const RecentChat &chat)
{
    if (m_archived.contains(chat.id))
        return;
    QList<RecentChat> chats = m_recent->chats();
    // The old entry goes first, or the chat would be listed twice.
    chats.removeIf([&](const RecentChat &listed) { return listed.id == chat.id; });
    // The list holds no conversations: they are read when a chat is opened.
    RecentChat entry = chat;
    entry.messages.clear();
    // The front is not its final place: visibleChats() sorts by pin and creation time, and being
    // first only wins ties.
    chats.prepend(entry);
    chats = visibleChats(chats);
    // One chat was added, so a full list of 20 is over by one at most. The last is dropped, which
    // can be the added chat itself when 20 others rank before it.
    if (chats.size() > recentChatsLimit)
        chats.removeLast();
    setRecent(chats);
}

void ChatLists::removeRecentChats(const QSet<QUuid> &ids)
{
    // Refers to the model's own list, so it must not be read after setRecent() or
    // loadRecentChats() has replaced that list.
    const QList<RecentChat> &listed = m_recent->chats();
    QList<RecentChat> kept;
    kept.reserve(listed.size());
    for (const RecentChat &chat : listed) {
        if (!ids.contains(chat.id))
            kept.append(chat);
    }
    // None of the ids was listed: no model update and no signal.
    if (kept.size() == listed.size())
        return;
    // Chats below a full list were left out for want of room: they may show now.
    if (listed.size() >= recentChatsLimit)
        loadRecentChats();
    else
        setRecent(kept);
}

void ChatLists::restoreRecentChat(const RecentChat &summary)
{
    if (m_archived.contains(summary.id))
        return;
    QList<RecentChat> chats = m_recent->chats();
    chats.removeIf([&](const RecentChat &listed) { return listed.id == summary.id; });
    RecentChat entry = summary;
    entry.messages.clear();
    // Added at the end, so that on a tie the chats already listed stay ahead of it.
    chats.append(entry);
    setRecent(visibleChats(chats).mid(0, recentChatsLimit));
}

void ChatLists::togglePin(const QUuid &id)
{
    QSet<QUuid> pinned = m_pinned;
    // remove() is true only if the id was there, so it both unpins and tells which way to toggle.
    if (pinned.remove(id)) {
        setPinnedChatIDs(pinned);
    } else {
        pinned.insert(id);
        setPinnedChatIDs(pinned);
        QSet<QUuid> archived = m_archived;
        archived.remove(id);
        setArchivedChatIDs(archived);
    }
    saveChatFlags();
    // Follows the mark changes, which it reads. The chat gets its new place, and one from beyond
    // the 20 can come in or drop out.
    loadRecentChats();
}

void ChatLists::togglePin(const QString &id)
{
    if (const auto uuid = parseId(id))
        togglePin(*uuid);
}

void ChatLists::markArchived(const QUuid &id)
{
    QSet<QUuid> archived = m_archived;
    archived.insert(id);
    setArchivedChatIDs(archived);
    QSet<QUuid> pinned = m_pinned;
    pinned.remove(id);
    setPinnedChatIDs(pinned);
}

// A chat without marks sends no change signal, but the marks are stored all the same.
void ChatLists::removeChatFlags(const QUuid &id)
{
    QSet<QUuid> pinned = m_pinned;
    pinned.remove(id);
    setPinnedChatIDs(pinned);
    QSet<QUuid> archived = m_archived;
    archived.remove(id);
    setArchivedChatIDs(archived);
    saveChatFlags();
}

void ChatLists::removeChatFlags(const QString &id)
{
    if (const auto uuid = parseId(id))
        removeChatFlags(*uuid);
}

void ChatLists::saveChatFlags()
{
    UserDefaults *suite = m_services.settingsSuite;
    if (!suite)
        return;
    suite->setValue(pinnedChatIDsKey, idTexts(m_pinned));
    suite->setValue(archivedChatIDsKey, idTexts(m_archived));
}

void ChatLists::loadChatFlags()
{
    UserDefaults *suite = m_services.settingsSuite;
    if (!suite) {
        setPinnedChatIDs({});
        setArchivedChatIDs({});
        return;
    }
    // Goes through the setters so that the model's pin marks and the change signals follow.
    setPinnedChatIDs(parseIds(storedStrings(*suite, pinnedChatIDsKey)));
    setArchivedChatIDs(parseIds(storedStrings(*suite, archivedChatIDsKey)));
}

QStringList ChatLists::pinnedChatIDsForQml() const
{
    return idTexts(m_pinned);
}

// Replaces the whole set rather than adding to it. The result lasts in memory only until
// saveChatFlags() stores it.
void ChatLists::setPinnedChatIDsFromQml(const QStringList &ids)
{
    setPinnedChatIDs(parseIds(ids));
}

QStringList ChatLists::archivedChatIDsForQml() const
{
    return idTexts(m_archived);
}

void ChatLists::setArchivedChatIDsFromQml(const QStringList &ids)
{
    setArchivedChatIDs(parseIds(ids));
}

QStringList ChatLists::idTexts(const QSet<QUuid> &ids)
{
    // Upper-case hexadecimal digits sort as the id's bytes do, so the ids are sorted, not
    // their texts: marks run to 10,000 ids.
    QList<QUuid> sorted(ids.cbegin(), ids.cend());
    // The first three fields are compared as numbers, which matches their fixed-width text:
    // 0x0000000A comes before 0x00000010, as "0000000A" does before "00000010". The last eight
    // bytes are compared in the order they are written.
    std::sort(sorted.begin(), sorted.end(), [](const QUuid &a, const QUuid &b) {
        if (a.data1 != b.data1)
            return a.data1 < b.data1;
        if (a.data2 != b.data2)
            return a.data2 < b.data2;
        if (a.data3 != b.data3)
            return a.data3 < b.data3;
        return std::memcmp(a.data4, b.data4, sizeof a.data4) < 0;
    });
    QStringList texts;
    texts.reserve(sorted.size());
    for (const QUuid &id : std::as_const(sorted))
        texts.append(idText(id));
    return texts;
}
