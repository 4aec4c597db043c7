#include "ChatListModel.h"

#include "core/Publish.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"

ChatListModel::ChatListModel(bool followMarks, QObject *parent)
    : QAbstractListModel(parent), m_followMarks(followMarks), m_main(&MainViewModel::shared())
{
    makeAgeTimer();
    if (m_followMarks) {
        const auto marksChanged = [this] {
            applyMarks();
            rebuild();
        };
        connect(m_main, &MainViewModel::pinnedChatIDsChanged, this, marksChanged);
        connect(m_main, &MainViewModel::archivedChatIDsChanged, this, marksChanged);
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
    const QDateTime &created = m_filtered.at(chat).createdAt;
    if (!created.isValid())
        return ChatListRules::relativeTimeString(created, now());
    // A difference of instants: as local times, each row shown would look the system's zone up.
    return ChatListRules::relativeTimeString(
        QDateTime::fromMSecsSinceEpoch(m_filteredInstants.at(chat), Qt::UTC),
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
        const RecentChat &chat = m_filtered.at(row.chat);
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
    const RecentChat &chat = m_filtered.at(row.chat);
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
            QDateTime::fromMSecsSinceEpoch(m_filteredInstants.at(row.chat), m_zone).date(),
            QStringLiteral("MMM d"));
    case ProjectNameRole:
        return chat.projectID ? m_projectNames.value(*chat.projectID) : QString();
    case ProjectIdRole:
        return chat.projectID ? chat.projectID->toString(QUuid::WithoutBraces).toUpper()
                              : QString();
    case IsPinnedRole:
        return main().pinnedChatIDs().contains(chat.id);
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
    rebuild(true);
}

int ChatListModel::sourceCount() const
{
    return int(m_visible.size());
}

void ChatListModel::setChats(const QList<RecentChat> &chats)
{
    m_chats = chats;
    m_titleKeys.clear();
    m_titleKeys.reserve(chats.size());
    const QLocale locale;
    for (const RecentChat &chat : chats)
        m_titleKeys.insert(chat.id, ChatListRules::searchKey(chat.title, locale));
    applyMarks();
    rebuild();
}

void ChatListModel::setProjectNames(const QHash<QUuid, QString> &names)
{
    m_projectNames = names;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {ProjectNameRole});
}

std::optional<RecentChat> ChatListModel::chat(const QUuid &id) const
{
    for (const RecentChat &chat : m_filtered) {
        if (chat.id == id)
            return chat;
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

void ChatListModel::applyMarks()
{
    m_visible = main().chatLists()->visibleChats(m_chats);
    m_visibleKeys.clear();
    m_visibleKeys.reserve(m_visible.size());
    m_visibleInstants.clear();
    m_visibleInstants.reserve(m_visible.size());
    for (const RecentChat &chat : std::as_const(m_visible)) {
        m_visibleKeys.append(m_titleKeys.value(chat.id));
        m_visibleInstants.append(ChatListRules::instantOf(chat.createdAt));
    }
}

void ChatListModel::rebuild(bool searchOnly)
{
    const ChatListRules::Calendar calendar = this->calendar();
    const bool searchIsEmpty = m_searchText.isEmpty();
    const QString searchKey = ChatListRules::searchKey(m_searchText);

    QList<RecentChat> filtered;
    QList<qint64> instants;
    for (qsizetype i = 0; i < m_visible.size(); ++i) {
        if (ChatListRules::keyMatches(m_visibleKeys.at(i), searchKey, searchIsEmpty)) {
            filtered.append(m_visible.at(i));
            instants.append(m_visibleInstants.at(i));
        }
    }
    // The visible chats are already pinned first and newest first, and the search keeps their
    // order, so no second sort is needed.
    QList<ChatListRules::ChatSection> sections =
        ChatListRules::groupedChats(filtered, instants, calendar);
    QList<Row> rows;
    rows.reserve(filtered.size() + sections.size());
    QHash<QUuid, qsizetype> position;
    position.reserve(filtered.size());
    for (qsizetype i = 0; i < filtered.size(); ++i)
        position.insert(filtered.at(i).id, i);
    for (const ChatListRules::ChatSection &section : std::as_const(sections)) {
        rows.append({true, rows.isEmpty(), section.title, -1});
        for (const RecentChat &chat : section.chats)
            rows.append({false, false, {}, position.value(chat.id)});
    }

    m_sections = std::move(sections);
    m_zone = calendar.timeZone;
    m_monthLocale = calendar.monthLocale;
    if (!searchOnly || !applyRowChanges(rows, filtered, instants)) {
        beginResetModel();
        m_shownAges.clear();
        m_filtered = std::move(filtered);
        m_filteredInstants = std::move(instants);
        m_rows = std::move(rows);
        endResetModel();
    }
    emit listChanged();
}

bool ChatListModel::applyRowChanges(QList<Row> &rows, QList<RecentChat> &filtered,
                                    QList<qint64> &instants)
{
    // A row is its heading's title or its chat's id; both are unique in a list.
    QHash<QString, qsizetype> newHeadings;
    QHash<QUuid, qsizetype> newChats;
    newChats.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        if (row.isHeading)
            newHeadings.insert(row.title, i);
        else
            newChats.insert(filtered.at(row.chat).id, i);
    }
    if (newHeadings.size() + newChats.size() != rows.size())
        return false;

    // Where each old row goes; -1 when it leaves. The rows that stay must keep their order.
    QList<qsizetype> target(m_rows.size(), -1);
    QList<bool> kept(rows.size(), false);
    qsizetype last = -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        const qsizetype to = row.isHeading ? newHeadings.value(row.title, -1)
                                           : newChats.value(m_filtered.at(row.chat).id, -1);
        if (to < 0)
            continue;
        if (to <= last)
            return false;
        last = to;
        target[i] = to;
        kept[to] = true;
    }

    // Removals from the end, so the earlier rows keep their places.
    for (qsizetype end = m_rows.size() - 1; end >= 0;) {
        if (target.at(end) >= 0) {
            --end;
            continue;
        }
        qsizetype first = end;
        while (first > 0 && target.at(first - 1) < 0)
            --first;
        beginRemoveRows({}, int(first), int(end));
        m_rows.remove(first, end - first + 1);
        endRemoveRows();
        end = first - 1;
    }
    // The rows left are the kept ones, in order: point them into the new chats.
    m_filtered = std::move(filtered);
    m_filteredInstants = std::move(instants);
    QList<qsizetype> firstHeadingChanged; // where they will stand
    for (qsizetype i = 0, to = 0; i < m_rows.size(); ++i, ++to) {
        while (!kept.at(to))
            ++to;
        if (m_rows.at(i).isFirstHeading != rows.at(to).isFirstHeading)
            firstHeadingChanged.append(to);
        m_rows[i] = rows.at(to);
    }
    // Insertions from the start, so each lands at its final place.
    for (qsizetype first = 0; first < rows.size();) {
        if (kept.at(first)) {
            ++first;
            continue;
        }
        qsizetype end = first;
        while (end + 1 < rows.size() && !kept.at(end + 1))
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
    return true;
}
