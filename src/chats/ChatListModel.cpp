#include "ChatListModel.h"

#include "ChatTitleKeys.h"
#include "core/Publish.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"

#include <algorithm>

ChatListModel::ChatListModel(bool followMarks, QObject *parent)
    : QAbstractListModel(parent), m_followMarks(followMarks), m_main(&MainViewModel::shared())
{
    makeAgeTimer();
    if (m_followMarks) {
        connect(m_main, &MainViewModel::pinnedChatIDsChanged, this, &ChatListModel::followMarks);
        connect(m_main, &MainViewModel::archivedChatIDsChanged, this, &ChatListModel::followMarks);
    }
}

MainViewModel &ChatListModel::main() const
{
    return m_main ? *m_main : MainViewModel::shared();
}

QDateTime ChatListModel::now() const
{
    return m_clock->now();
}

QString ChatListModel::ageText(qsizetype chat, qint64 nowMSecs) const
{
    const QDateTime &created = filteredChat(chat).createdAt;
    if (!created.isValid())
        return ChatListRules::relativeTimeString(created, now());
    // A difference of instants: as local times, each row shown would look the system's zone up.
    return ChatListRules::relativeTimeString(
        QDateTime::fromMSecsSinceEpoch(m_chatInstants.at(m_filtered.at(chat)), Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(nowMSecs, Qt::UTC));
}

void ChatListModel::makeAgeTimer()
{
    m_ageTimer = m_clock->makeTimer([this] {
        refreshAges();
        m_ageTimer->start(ageRefreshInterval);
    });
    if (m_agesLive)
        m_ageTimer->start(ageRefreshInterval);
}

void ChatListModel::setAgesLive(bool live)
{
    if (!publish(m_agesLive, live, this, &ChatListModel::agesLiveChanged))
        return;
    if (live) {
        // What was shown before the list was hidden may have aged meanwhile.
        refreshAges();
        m_ageTimer->start(ageRefreshInterval);
    } else {
        m_ageTimer->stop();
    }
}

void ChatListModel::refreshAges()
{
    if (m_shownAges.isEmpty())
        return;
    const qint64 now = m_clock->nowMSecs();
    QList<int> changed;
    // Rows move on a search without a reset, so the shown texts are kept by chat, not by row.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        if (row.isHeading)
            continue;
        const RecentChat &chat = filteredChat(row.chat);
        const auto shown = m_shownAges.find(chat.id);
        if (shown == m_shownAges.end())
            continue;
        const QString age = ageText(row.chat, now);
        if (age != shown.value()) {
            shown.value() = age;
            changed.append(int(i));
        }
    }
    std::sort(changed.begin(), changed.end());
    // Neighbouring rows are reported together.
    for (qsizetype i = 0; i < changed.size();) {
        qsizetype j = i;
        while (j + 1 < changed.size() && changed.at(j + 1) == changed.at(j) + 1)
            ++j;
        emit dataChanged(index(changed.at(i)), index(changed.at(j)), {RelativeTimeRole});
        i = j + 1;
    }
}

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    if (role == IsHeadingRole)
        return row.isHeading;
    if (role == IsFirstHeadingRole)
        return row.isFirstHeading;
    if (row.isHeading) {
        if (role == TitleRole || role == Qt::DisplayRole)
            return row.title;
        if (role == IsPinnedRole)
            return false;
        if (role >= ChatIdRole && role <= ProjectIdRole)
            return QString();
        return {};
    }
    const RecentChat &chat = filteredChat(row.chat);
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return chat.title.isEmpty() ? LanguageHandler::localized(QStringLiteral("Untitled Chat"))
                                    : chat.title;
    case ChatIdRole:
        return chat.id.toString(QUuid::WithoutBraces).toUpper();
    case RelativeTimeRole: {
        // Read when the row is shown, not when the list was built: a row scrolled to later,
        // or a list left open, shows its age as of now.
        const QString age = ageText(row.chat, m_clock->nowMSecs());
        m_shownAges.insert(chat.id, age);
        return age;
    }
    case DateTextRole:
        if (!chat.createdAt.isValid())
            return QString();
        // In the zone and locale of the last build, which the sections show.
        return m_monthLocale.toString(
            QDateTime::fromMSecsSinceEpoch(m_chatInstants.at(m_filtered.at(row.chat)), m_zone)
                .date(),
            QStringLiteral("MMM d"));
    case ProjectNameRole:
        return chat.projectID ? m_projectNames.value(*chat.projectID) : QString();
    case ProjectIdRole:
        return chat.projectID ? chat.projectID->toString(QUuid::WithoutBraces).toUpper()
                              : QString();
    case IsPinnedRole:
        return main().chatLists()->pinnedChatIDs().contains(chat.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatListModel::roleNames() const
{
    return {{IsHeadingRole, "isHeading"},
            {TitleRole, "title"},
            {ChatIdRole, "chatId"},
            {RelativeTimeRole, "relativeTime"},
            {DateTextRole, "dateText"},
            {ProjectNameRole, "projectName"},
            {ProjectIdRole, "projectId"},
            {IsPinnedRole, "isPinned"},
            {IsFirstHeadingRole, "isFirstHeading"}};
}

void ChatListModel::setSearchText(const QString &text)
{
    if (!publish(m_searchText, text, this, &ChatListModel::searchTextChanged))
        return;
    rebuild(true, {}, true);
}

int ChatListModel::sourceCount() const
{
    return int(m_visible.size());
}

void ChatListModel::setChats(const QList<RecentChat> &chats)
{
    // The titles' search keys are made on a worker meanwhile: most openings search nothing,
    // and the first key typed in one that does finds them made.
    ChatTitleKeys::makeAhead(chats, QLocale());
    if (reuseLastBuild(chats))
        return;
    m_chats = chats;
    m_chatKeys.clear();
    m_keyLocale = QLocale();
    m_chatInstants.clear();
    m_chatInstants.reserve(chats.size());
    for (const RecentChat &chat : chats)
        m_chatInstants.append(ChatListRules::instantOf(chat.createdAt));
    applyMarks();
    rebuild();
    if (m_searchText.isEmpty())
        keepAsLastBuild();
}

void ChatListModel::prepare(const QList<RecentChat> &chats)
{
    ChatListModel(false).setChats(chats);
}

ChatListModel::Build &ChatListModel::lastBuild()
{
    static Build build;
    return build;
}

QStringList ChatListModel::sectionNames()
{
    return {LanguageHandler::localized(QStringLiteral("Today")),
            LanguageHandler::localized(QStringLiteral("Yesterday")),
            LanguageHandler::localized(QStringLiteral("This Week"))};
}

bool ChatListModel::reuseLastBuild(const QList<RecentChat> &chats)
{
    const Build &last = lastBuild();
    if (!m_searchText.isEmpty() || chats.isEmpty() || !chats.isSharedWith(last.chats))
        return false;
    const ChatListRules::Calendar calendar = this->calendar();
    if (calendar.timeZone != last.zone || calendar.monthLocale != last.monthLocale)
        return false;
    const ChatListRules::Calendar::Boundaries bounds = calendar.boundaries();
    if (bounds.startOfTomorrow != last.bounds.startOfTomorrow ||
        bounds.startOfToday != last.bounds.startOfToday ||
        bounds.startOfYesterday != last.bounds.startOfYesterday ||
        bounds.weekAgo.isValid() != last.bounds.weekAgo.isValid())
        return false;
    if (bounds.weekAgo.isValid() && bounds.weekAgo != last.bounds.weekAgo) {
        // The week moved on: a chat it passed leaves "This Week".
        const qint64 from = last.bounds.weekAgo.toMSecsSinceEpoch();
        const qint64 to = bounds.weekAgo.toMSecsSinceEpoch();
        for (const qint64 instant : last.instants) {
            if (instant > from && instant <= to)
                return false;
        }
    }
    if (main().chatLists()->pinnedChatIDs() != last.pinned ||
        main().chatLists()->archivedChatIDs() != last.archived ||
        sectionNames() != last.sectionNames)
        return false;

    m_chats = chats;
    m_chatKeys.clear();
    m_keyLocale = QLocale();
    m_chatInstants = last.instants;
    m_pinned = last.pinned;
    m_archived = last.archived;
    m_visible = last.visible;
    beginResetModel();
    m_shownAges.clear();
    m_filtered = last.filtered;
    m_rows = last.rows;
    m_zone = last.zone;
    m_monthLocale = last.monthLocale;
    endResetModel();
    m_filteredIsCurrent = true;
    m_filteredAll = true;
    m_filteredKey.clear();
    emit listChanged();
    return true;
}

void ChatListModel::keepAsLastBuild()
{
    Build &last = lastBuild();
    last.chats = m_chats;
    last.pinned = m_pinned;
    last.archived = m_archived;
    last.zone = m_zone;
    last.monthLocale = m_monthLocale;
    last.bounds = m_bounds;
    last.sectionNames = sectionNames();
    last.instants = m_chatInstants;
    last.visible = m_visible;
    last.filtered = m_filtered;
    last.rows = m_rows;
}

void ChatListModel::makeSearchKeys()
{
    if (m_chatKeys.size() == m_chats.size())
        return;
    m_chatKeys = ChatTitleKeys::keys(m_chats, m_keyLocale);
}

QList<RecentChat> ChatListModel::filteredChats() const
{
    QList<RecentChat> chats;
    chats.reserve(m_filtered.size());
    for (const qsizetype chat : m_filtered)
        chats.append(m_chats.at(chat));
    return chats;
}

void ChatListModel::setProjectNames(const QHash<QUuid, QString> &names)
{
    m_projectNames = names;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {ProjectNameRole});
}

std::optional<RecentChat> ChatListModel::chat(const QUuid &id) const
{
    for (const qsizetype chat : m_filtered) {
        if (m_chats.at(chat).id == id)
            return m_chats.at(chat);
    }
    return std::nullopt;
}

void ChatListModel::setClock(ClockTimers *clock)
{
    m_clock = clock ? clock : &ClockTimers::system();
    makeAgeTimer();
    rebuild();
}

ChatListRules::Calendar ChatListModel::calendar() const
{
    return {m_clock->now(), m_clock->timeZone(), m_clock->locale()};
}

namespace {

// The order of the visible list: pinned first, then the later creation time, then the order
// the chats were given in (a stable sort's ties).
struct VisibleOrder {
    const QList<qint64> &instants;
    const QList<bool> &pinned;
    bool operator()(qsizetype a, qsizetype b) const
    {
        if (pinned.at(a) != pinned.at(b))
            return pinned.at(a);
        if (instants.at(a) != instants.at(b))
            return instants.at(a) > instants.at(b);
        return a < b;
    }
};

} // namespace

void ChatListModel::applyMarks()
{
    // The marks' rule is the state object's (ChatLists::visibleChats), worked on positions.
    m_filteredIsCurrent = false;
    m_pinned = main().chatLists()->pinnedChatIDs();
    m_archived = main().chatLists()->archivedChatIDs();
    QList<bool> pinned(m_chats.size(), false);
    m_visible.clear();
    m_visible.reserve(m_chats.size());
    for (qsizetype i = 0; i < m_chats.size(); ++i) {
        const QUuid &id = m_chats.at(i).id;
        if (m_archived.contains(id))
            continue;
        pinned[i] = m_pinned.contains(id);
        m_visible.append(i);
    }
    std::sort(m_visible.begin(), m_visible.end(), VisibleOrder{m_chatInstants, pinned});
}

void ChatListModel::followMarks()
{
    const QSet<QUuid> &pinnedNow = main().chatLists()->pinnedChatIDs();
    const QSet<QUuid> &archivedNow = main().chatLists()->archivedChatIDs();
    const QSet<QUuid> changed = (pinnedNow - m_pinned) | (m_pinned - pinnedNow) |
                                (archivedNow - m_archived) | (m_archived - archivedNow);
    if (changed.isEmpty())
        return;
    m_filteredIsCurrent = false;
    QList<qsizetype> moved; // the listed chats whose marks changed
    for (qsizetype i = 0; i < m_chats.size() && moved.size() < changed.size(); ++i) {
        if (changed.contains(m_chats.at(i).id))
            moved.append(i);
    }
    // A few chats (a pin, an archive) leave and come back at their place; many sort afresh.
    constexpr qsizetype fewChats = 16;
    if (moved.size() > fewChats) {
        applyMarks();
    } else {
        m_pinned = pinnedNow;
        m_archived = archivedNow;
        m_visible.removeIf([&](qsizetype chat) { return moved.contains(chat); });
        QList<bool> pinned(m_chats.size(), false);
        for (const qsizetype chat : std::as_const(m_visible))
            pinned[chat] = m_pinned.contains(m_chats.at(chat).id);
        for (const qsizetype chat : std::as_const(moved)) {
            if (m_archived.contains(m_chats.at(chat).id))
                continue;
            pinned[chat] = m_pinned.contains(m_chats.at(chat).id);
            const VisibleOrder order{m_chatInstants, pinned};
            m_visible.insert(std::lower_bound(m_visible.begin(), m_visible.end(), chat, order) -
                                 m_visible.begin(),
                             chat);
        }
    }
    rebuild(true, moved);
}

void ChatListModel::rebuild(bool sameChats, const QList<qsizetype> &refreshed, bool newSearch)
{
    const ChatListRules::Calendar calendar = this->calendar();
    const bool searchIsEmpty = m_searchText.isEmpty();
    const QString searchKey = ChatListRules::searchKey(m_searchText);

    // A search that contains the last one finds only chats the last one found.
    const bool narrowing = sameChats && m_filteredIsCurrent && !searchIsEmpty &&
                           (m_filteredAll || searchKey.contains(m_filteredKey));
    QList<qsizetype> &filtered = m_spareFiltered;
    QList<qint64> &instants = m_spareInstants;
    filtered.clear();
    instants.clear();
    const QList<qsizetype> &candidates = narrowing ? m_filtered : m_visible;
    instants.reserve(candidates.size());
    if (searchIsEmpty) {
        filtered = candidates; // shared, not copied
        for (const qsizetype chat : candidates)
            instants.append(m_chatInstants.at(chat));
    } else {
        makeSearchKeys();
        filtered.reserve(candidates.size());
        for (const qsizetype chat : candidates) {
            if (ChatListRules::keyMatches(m_chatKeys.at(chat), searchKey, false)) {
                filtered.append(chat);
                instants.append(m_chatInstants.at(chat));
            }
        }
    }
    // The visible chats are already pinned first and newest first, and the search keeps their
    // order, so no second sort is needed.
    const ChatListRules::Calendar::Boundaries bounds = calendar.boundaries();
    const QList<ChatListRules::PositionSection> sections =
        ChatListRules::groupedPositions(instants, calendar, bounds);
    QList<Row> &rows = m_spareRows;
    rows.clear();
    rows.reserve(filtered.size() + sections.size());
    for (const ChatListRules::PositionSection &section : sections) {
        rows.append({true, rows.isEmpty(), section.title, -1});
        for (const qsizetype position : section.positions)
            rows.append({false, false, {}, position});
    }

    m_zone = calendar.timeZone;
    m_monthLocale = calendar.monthLocale;
    m_bounds = bounds;
    if (sameChats && newSearch && firstRowChanges(rows, filtered)) {
        // The results read from the top. A list view keeps the rows that stay where they
        // stood, so rows left below others that leave would stand below the top: it would
        // make rows there only to throw them away when it is put back at the top.
        replaceRows(rows, filtered);
    } else if (sameChats) {
        applyRowChanges(rows, filtered, refreshed);
    } else {
        beginResetModel();
        m_shownAges.clear();
        m_filtered.swap(filtered);
        m_rows.swap(rows);
        endResetModel();
    }
    m_filteredIsCurrent = true;
    m_filteredAll = searchIsEmpty;
    m_filteredKey = searchIsEmpty ? QString() : searchKey;
    emit listChanged();
}

bool ChatListModel::firstRowChanges(const QList<Row> &rows, const QList<qsizetype> &filtered) const
{
    if (m_rows.isEmpty() || rows.isEmpty())
        return false;
    const Row &was = m_rows.first();
    const Row &is = rows.first();
    if (was.isHeading || is.isHeading)
        return was.isHeading != is.isHeading || was.title != is.title;
    return m_filtered.at(was.chat) != filtered.at(is.chat);
}

void ChatListModel::replaceRows(QList<Row> &rows, QList<qsizetype> &filtered)
{
    beginRemoveRows({}, 0, int(m_rows.size()) - 1);
    m_rows.clear();
    endRemoveRows();
    m_filtered.swap(filtered);
    beginInsertRows({}, 0, int(rows.size()) - 1);
    m_rows.swap(rows);
    endInsertRows();
}

void ChatListModel::applyRowChanges(const QList<Row> &rows, QList<qsizetype> &filtered,
                                    const QList<qsizetype> &refreshed)
{
    // A row is its heading's title or its chat (the chats did not change, so their positions
    // in m_chats name them).
    QHash<QString, qsizetype> newHeadings;
    std::vector<qsizetype> &newRowOfChat = m_rowOfChat;
    newRowOfChat.resize(size_t(m_chats.size()), -1);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        if (row.isHeading)
            newHeadings.insert(row.title, i);
        else
            newRowOfChat[size_t(filtered.at(row.chat))] = i;
    }

    // Where each old row goes; -1 when it leaves.
    std::vector<qsizetype> &target = m_target;
    target.assign(size_t(m_rows.size()), -1);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        target[size_t(i)] = row.isHeading ? newHeadings.value(row.title, -1)
                                          : newRowOfChat.at(size_t(m_filtered.at(row.chat)));
    }
    // The longest run of rows that keep their order stays; the others leave and come back at
    // their new place (a pinned chat, a month section following it to the top).
    {
        QList<qsizetype> tails; // old row ending the best run of each length
        std::vector<qsizetype> &before = m_before;
        before.assign(size_t(m_rows.size()), -1);
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (target.at(size_t(i)) < 0)
                continue;
            const auto at = std::lower_bound(
                tails.begin(), tails.end(), target.at(size_t(i)),
                [&](qsizetype row, qsizetype to) { return target.at(size_t(row)) < to; });
            before[size_t(i)] = at == tails.begin() ? -1 : *(at - 1);
            if (at == tails.end())
                tails.append(i);
            else
                *at = i;
        }
        std::vector<bool> &stays = m_stays;
        stays.assign(size_t(m_rows.size()), false);
        for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before.at(size_t(i)))
            stays[size_t(i)] = true;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (!stays.at(size_t(i)))
                target[size_t(i)] = -1;
        }
    }
    std::vector<bool> &kept = m_kept;
    kept.assign(size_t(rows.size()), false);
    for (const qsizetype to : target) {
        if (to >= 0)
            kept[size_t(to)] = true;
    }

    // Removals from the end, so the earlier rows keep their places.
    for (qsizetype end = m_rows.size() - 1; end >= 0;) {
        if (target.at(size_t(end)) >= 0) {
            --end;
            continue;
        }
        qsizetype first = end;
        while (first > 0 && target.at(size_t(first - 1)) < 0)
            --first;
        beginRemoveRows({}, int(first), int(end));
        m_rows.remove(first, end - first + 1);
        endRemoveRows();
        end = first - 1;
    }
    // The rows left are the kept ones, in order: point them into the new chats.
    m_filtered.swap(filtered);
    QList<qsizetype> firstHeadingChanged; // where they will stand
    for (qsizetype i = 0, to = 0; i < m_rows.size(); ++i, ++to) {
        while (!kept.at(size_t(to)))
            ++to;
        if (m_rows.at(i).isFirstHeading != rows.at(to).isFirstHeading)
            firstHeadingChanged.append(to);
        m_rows[i] = rows.at(to);
    }
    // Insertions from the start, so each lands at its final place.
    for (qsizetype first = 0; first < rows.size();) {
        if (kept.at(size_t(first))) {
            ++first;
            continue;
        }
        qsizetype end = first;
        while (end + 1 < rows.size() && !kept.at(size_t(end + 1)))
            ++end;
        beginInsertRows({}, int(first), int(end));
        m_rows.insert(first, end - first + 1, Row{});
        for (qsizetype i = first; i <= end; ++i)
            m_rows[i] = rows.at(i);
        endInsertRows();
        first = end + 1;
    }
    for (const qsizetype row : std::as_const(firstHeadingChanged))
        emit dataChanged(index(int(row)), index(int(row)), {IsFirstHeadingRole});
    // A chat whose pin changed but that kept its place shows its new mark.
    for (const qsizetype chat : refreshed) {
        const qsizetype row = newRowOfChat.at(size_t(chat));
        if (row >= 0 && kept.at(size_t(row)))
            emit dataChanged(index(int(row)), index(int(row)), {IsPinnedRole});
    }
    // Left as found for the next change: only the entries set here go back to -1.
    for (const Row &row : rows) {
        if (!row.isHeading)
            newRowOfChat[size_t(m_filtered.at(row.chat))] = -1;
    }
}
