/*
 * Lists the archived chats, newest first and filtered by a title search, and keeps views up to
 * date with row-by-row signals. Summaries sit in m_kept and m_readSince, an entry points at one of
 * them by position, and m_rows holds the positions of the entries now shown. reload() reads
 * everything anew, while followArchive() reads just the chats not asked for before. Both end in
 * updateRows(), which compares what is shown with what is wanted. Apart from the reset in
 * reload(), rows visible to a view change in updateRows() alone.
 */
#include "ArchivedChatsModel.h"

#include "chatactions/ChatActions.h"
#include "shell/ChatLists.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "shell/RelativeTime.h"
#include "shell/TitleMatch.h"
#include "store/ChatDataService.h"
#include "store/ProjectDataService.h"

#include <algorithm>

namespace {

std::optional<QUuid> parseId(const QString &text)
{
    // Malformed text gives the null id, so both it and a real null id end as no id.
    const QUuid id = QUuid::fromString(text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

bool newerFirst(const RecentChat &a, const RecentChat &b)
{
    return a.createdAt > b.createdAt;
}

} // namespace

// --- Rows ------------------------------------------------------------------------------------

void ArchivedChatsModel::Rows::assign(QList<qsizetype> entries)
{
    m_buffer = std::move(entries);
    m_gapAt = m_gapSize = 0;
}

void ArchivedChatsModel::Rows::keepNext()
{
    // The first row behind the gap moves to its front, so the gap slides on by one and the order
    // stays. With no gap there is nothing to move.
    if (m_gapSize > 0)
        m_buffer[m_gapAt] = m_buffer.at(m_gapAt + m_gapSize);
    ++m_gapAt;
}

void ArchivedChatsModel::Rows::insert(const QList<qsizetype> &entries)
{
    const qsizetype count = entries.size();
    if (m_gapSize < count) {
        // Widened once by at least the rows there are, so a list filled back run by run
        // moves its tail a few times, not once per run.
        const qsizetype grow = std::max(count - m_gapSize, m_buffer.size());
        // With 10 slots, no gap and 3 rows to insert, 10 slots are added: 3 are filled and 7
        // remain as gap. The -1 fillers are no rows and go away in closeGap().
        m_buffer.insert(m_gapAt, grow, qsizetype(-1));
        m_gapSize += grow;
    }
    std::copy(entries.cbegin(), entries.cend(), m_buffer.begin() + m_gapAt);
    m_gapAt += count;
    m_gapSize -= count;
}

void ArchivedChatsModel::Rows::closeGap()
{
    m_buffer.remove(m_gapAt, m_gapSize);
    m_gapSize = 0;
}

// --- the model -------------------------------------------------------------------------------

ArchivedChatsModel::ArchivedChatsModel(QObject *parent)
    : QAbstractListModel(parent), m_main(MainViewModel::shared())
{
    connect(&m_main, &MainViewModel::archivedChatIDsChanged, this,
            &ArchivedChatsModel::followArchive);
}

int ArchivedChatsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ArchivedChatsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Two steps: the row gives the position of an entry, and the entry gives its chat.
    const RecentChat &chat = chatOf(m_entries.at(m_rows.at(index.row())));
    switch (role) {
    case ChatIdRole:
        return chat.id.toString(QUuid::WithoutBraces).toUpper();
    case TitleRole:
    case Qt::DisplayRole:
        return chat.title;
    case RelativeTimeRole:
        return relativeTimeString(chat.createdAt, m_clock->now());
    case ProjectNameRole:
        return projectName(chat.projectID);
    default:
        return {};
    }
}

QHash<int, QByteArray> ArchivedChatsModel::roleNames() const
{
    // Asked for by every row a view makes.
    static const QHash<int, QByteArray> names{{ChatIdRole, "chatId"},
                                              {TitleRole, "title"},
                                              {RelativeTimeRole, "relativeTime"},
                                              {ProjectNameRole, "projectName"}};
    return names;
}

QList<RecentChat> ArchivedChatsModel::rows() const
{
    QList<RecentChat> chats;
    chats.reserve(m_rows.size());
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        chats.append(chatOf(m_entries.at(m_rows.at(row))));
    return chats;
}

void ArchivedChatsModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    // Done before the signal, so a listener already finds the rows of the new text.
    updateRows();
    emit searchTextChanged();
}

void ArchivedChatsModel::reload()
{
    m_projectNames.clear();
    for (const Project &project : ProjectDataService::shared().loadAllProjects()) {
        if (!m_projectNames.contains(project.id)) // the first of equal ids names it
            m_projectNames.insert(project.id, project.name);
    }
    const QSet<QUuid> archived = m_main.chatLists()->archivedChatIDs();
    // Every summary, newest first, and entries for the archived ones: nothing is copied.
    QList<RecentChat> chats;
    // With nothing archived the store is not asked for summaries at all.
    if (!archived.isEmpty())
        chats = ChatDataService::shared().loadChatSummaries();
    QList<Entry> entries;
    entries.reserve(std::min(chats.size(), archived.size()));
    for (qsizetype i = 0; i < chats.size(); ++i) {
        const QUuid &id = chats.at(i).id;
        if (!id.isNull() && archived.contains(id))
            entries.append({i, true, false, false, {}});
    }
    // The old rows point into lists about to be replaced, so they are dropped in a reset. Without
    // rows a view has nothing to forget, and updateRows() inserts the new ones either way.
    const bool hadRows = count() > 0;
    if (hadRows)
        beginResetModel();
    // Holds the ids asked for, including those for which the store has no summary.
    m_read = archived;
    m_kept = std::move(chats);
    m_readSince.clear();
    m_entries = std::move(entries);
    m_rows.assign({});
    if (hadRows) {
        endResetModel();
        emit countChanged();
    }
    updateRows();
}

void ArchivedChatsModel::setEntries(QList<Entry> entries)
{
    // The same rows, pointing into the new entries: nothing shown changes.
    m_entries = std::move(entries);
    // The rows are rebuilt from the shown flags without any signal. The new entries must therefore
    // flag the same chats in the same order as before, or views would go out of step.
    QList<qsizetype> shown;
    shown.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).shown)
            shown.append(i);
    }
    m_rows.assign(std::move(shown));
}

void ArchivedChatsModel::readMissingChats(const QSet<QUuid> &archived)
{
    const QSet<QUuid> missing = archived - m_read;
    if (missing.isEmpty())
        return;
    const QList<RecentChat> read = ChatDataService::shared().loadChatSummaries(missing.values());
    // Noted even when the store returned nothing, so the same ids are not asked for again until
    // reload().
    m_read.unite(missing);
    if (read.isEmpty())
        return;
    // Both newest first: merged, the chats read before go first among equal times.
    const qsizetype first = m_kept.size() + m_readSince.size();
    // Appended at the end, so positions held by existing entries stay valid. With 40 kept chats
    // and 2 read since, first is 42 and the second new chat has position 43.
    m_readSince.append(read);
    QList<Entry> merged;
    merged.reserve(m_entries.size() + read.size());
    qsizetype next = 0;
    for (const Entry &entry : std::as_const(m_entries)) {
        while (next < read.size() && newerFirst(read.at(next), chatOf(entry))) {
            // Enters neither archived nor shown, so setEntries() changes no row. followArchive()
            // then marks it and updateRows() brings it in with the proper signals.
            merged.append({first + next, false, false, false, {}});
            ++next;
        }
        merged.append(entry);
    }
    for (; next < read.size(); ++next)
        merged.append({first + next, false, false, false, {}});
    setEntries(std::move(merged));
}

void ArchivedChatsModel::followArchive()
{
    const QSet<QUuid> archived = m_main.chatLists()->archivedChatIDs();
    readMissingChats(archived);
    // Entries of chats no longer archived stay, only unmarked, so archiving such a chat again
    // needs no read.
    for (Entry &entry : m_entries)
        entry.archived = archived.contains(chatOf(entry).id);
    updateRows();
}

void ArchivedChatsModel::updateRows()
{
    const QString search = TitleMatch::searchKey(m_searchText);
    const bool searchIsEmpty = m_searchText.isEmpty();
    if (!searchIsEmpty) {
        const QLocale locale;
        for (Entry &entry : m_entries) {
            // Keys are built at the first search and kept with the entry, so further typing does
            // not build them again. They follow the title as it was read; a changed title needs
            // reload().
            if (!entry.hasKey) {
                entry.key = TitleMatch::searchKey(chatOf(entry).title, locale);
                entry.hasKey = true;
            }
        }
    }
    const auto wanted = [&](const Entry &entry) {
        return entry.archived && TitleMatch::keyMatches(entry.key, search, searchIsEmpty);
    };
    const int before = count();
    // One pass in list order: the rows shown and the rows wanted are both in that order, so
    // they differ by runs removed and runs inserted.
    m_rows.openGap();
    // The row number as views see it at this point of the pass. Take A and B shown, C hidden, and
    // A and C wanted: A is kept and row becomes 1, B is removed at 1, then C is inserted at 1 and
    // row becomes 2.
    qsizetype row = 0;
    const qsizetype total = m_entries.size();
    for (qsizetype i = 0; i < total;) {
        Entry &entry = m_entries[i];
        const bool want = wanted(entry);
        if (entry.shown && want) {
            m_rows.keepNext();
            ++row;
            ++i;
            continue;
        }
        if (!entry.shown && !want) {
            ++i;
            continue;
        }
        if (entry.shown) {
            // Rows leaving, up to the next row kept or coming.
            QList<qsizetype> leaving;
            for (; i < total; ++i) {
                Entry &e = m_entries[i];
                const bool w = wanted(e);
                if (w)
                    break;
                // Entries neither shown nor wanted are passed over without ending the run, so
                // neighbouring rows leave in one signal.
                if (e.shown)
                    leaving.append(i);
            }
            // The run holds at least the entry that led here, so the range is never empty. row
            // stays as it is, because the next row moves up to this number.
            beginRemoveRows({}, int(row), int(row + leaving.size() - 1));
            m_rows.dropNext(leaving.size());
            for (const qsizetype e : std::as_const(leaving))
                m_entries[e].shown = false;
            endRemoveRows();
            continue;
        }
        // Rows coming, up to the next row shown.
        QList<qsizetype> coming;
        for (; i < total; ++i) {
            const Entry &e = m_entries.at(i);
            if (e.shown)
                break;
            if (wanted(e))
                coming.append(i);
        }
        beginInsertRows({}, int(row), int(row + coming.size() - 1));
        m_rows.insert(coming);
        // Rows and flags change together between the begin and end calls; the next pass and
        // setEntries() rely on the flags matching the rows.
        for (const qsizetype e : std::as_const(coming))
            m_entries[e].shown = true;
        endInsertRows();
        row += coming.size();
    }
    m_rows.closeGap();
    // Compares totals only: two rows out and two rows in send no countChanged().
    if (count() != before)
        emit countChanged();
}

void ArchivedChatsModel::openChat(const QString &id)
{
    m_main.openChat(id);
}

void ArchivedChatsModel::unarchive(const QString &id)
{
    const auto uuid = parseId(id);
    if (!uuid)
        return;
    // Its summary, read when it was listed, puts it back among the recent chats.
    const auto listed = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                     [&](const Entry &entry) { return chatOf(entry).id == *uuid; });
    // Copied out before the archive changes, since followArchive() may replace the entries that
    // listed points into.
    const std::optional<RecentChat> summary =
        listed != m_entries.cend() ? std::optional(chatOf(*listed)) : std::nullopt;
    QSet<QUuid> archived = m_main.chatLists()->archivedChatIDs();
    archived.remove(*uuid);
    m_main.chatLists()->setArchivedChatIDs(archived);
    m_main.chatLists()->saveChatFlags();
    if (summary)
        m_main.chatLists()->restoreRecentChat(*summary);
    else
        m_main.chatLists()->loadRecentChats(); // not read here: the store's summaries tell
}

void ArchivedChatsModel::deleteChat(const QString &id)
{
    const auto uuid = parseId(id);
    if (!uuid)
        return;
    // The same delete as everywhere else: marks dropped, and the open chat left only when the
    // store really lost it; a failed save keeps the row.
    if (!ChatActions().remove(*uuid))
        return;
    // Its marks are gone, so is its row; its entry goes too.
    for (Entry &entry : m_entries) {
        if (chatOf(entry).id == *uuid)
            entry.archived = false;
    }
    updateRows();
    // The entry is taken out only after updateRows() has removed its row, because setEntries()
    // tells views nothing. The summary itself stays in its list, so the positions in the other
    // entries remain right.
    QList<Entry> entries = m_entries;
    entries.removeIf([&](const Entry &entry) { return chatOf(entry).id == *uuid; });
    setEntries(std::move(entries));
}

void ArchivedChatsModel::setClock(const Clock *clock)
{
    m_clock = clock ? clock : &Clock::system();
    // A new clock affects only the age texts, so just that role is announced, for all rows.
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), {RelativeTimeRole});
}

QList<RecentChat> ArchivedChatsModel::archivedChats(const QList<RecentChat> &all,
                                                    const QSet<QUuid> &archived,
                                                    const QString &search)
{
    // Works from its arguments alone and reads nothing of the model. Chats of the same time keep
    // their order from all.
    QList<RecentChat> chats;
    for (const RecentChat &chat : all) {
        if (archived.contains(chat.id))
            chats.append(chat);
    }
    std::stable_sort(chats.begin(), chats.end(), newerFirst);
    if (!search.isEmpty()) {
        const QLocale locale;
        chats.removeIf([&](const RecentChat &chat) {
            return !TitleMatch::titleMatches(chat.title, search, locale);
        });
    }
    return chats;
}

QString ArchivedChatsModel::relativeTimeString(const QDateTime &from, const QDateTime &now)
{
    return RelativeTime::lastMessageText(from, now);
}

QString ArchivedChatsModel::projectName(const std::optional<QUuid> &id) const
{
    // A chat without a project and a project id not found both give an empty name.
    return id ? m_projectNames.value(*id) : QString();
}
