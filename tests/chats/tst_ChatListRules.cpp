/*
 * Checks how the chat list sorts, groups, dates and searches chats. Some tests call the rule
 * functions with an explicit time, zone and locale; the others drive ChatListModel with a
 * ManualClock and with marks set through a shared MainViewModel. Many of the model tests rest on
 * one comparison: a list changed step by step must show the same rows as one built from scratch in
 * the same state. rowsOf turns a model into text for this, and signal spies see how a change was
 * made. The interface language is shared state, so it returns to English around each test.
 */
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "chats/ChatListModel.h"
#include "chats/ChatListRules.h"
#include "chats/ChatTitleKeys.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"

#include <QAbstractItemModelTester>
#include <QHash>
#include <QSignalSpy>
#include <QTimeZone>

using namespace ChatListRules;

namespace {

// Expected dates are Berlin wall time, whatever zone the process runs in.
const QTimeZone berlin("Europe/Berlin");

// Takes an ISO text with its offset and keeps the instant: "2025-06-16T22:30:00Z" becomes 17 June
// 00:30, since Berlin's summer time is two hours ahead of UTC.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate).toTimeZone(berlin);
}

// Here the numbers are wall time instead. The hour that occurs twice when summer time ends is
// ambiguous in this form, so rows about that hour use at().
QDateTime berlinTime(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), berlin);
}

// The searches' clock: noon of 18 June 2025 in Berlin, US English.
void setBerlinNoon(ManualClock &clock)
{
    clock.setNow(berlinTime(2025, 6, 18, 12, 0));
    clock.setTimeZone(berlin);
    clock.setLocale(QLocale("en_US"));
}

// Each call makes a new id, even for the same title and time, so tests keep the chats they made
// and refer to them by id.
RecentChat chatAt(const QString &title, const QDateTime &createdAt)
{
    return RecentChat{QUuid::createUuid(), title, {}, createdAt, std::nullopt};
}

// The locale decides the month titles only. "Today" and its like come from LanguageHandler, as
// titlesFollowTheirOwnLanguages shows.
Calendar calendar(const QDateTime &now, const QString &monthLocale)
{
    return Calendar{now, berlin, QLocale(monthLocale)};
}

QStringList titles(const QList<ChatSection> &sections)
{
    QStringList list;
    for (const ChatSection &section : sections)
        list.append(section.title);
    return list;
}

// Each row of the model as text: "heading:<title>:first|rest" or "chat:<id>".
QStringList rowsOf(const ChatListModel &model)
{
    // The first-heading mark is part of the text, so a heading that becomes the first one, or
    // stops being it, counts as a changed row. Chats are named by id, which keeps equal titles
    // apart.
    QStringList rows;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        if (model.data(index, ChatListModel::IsHeadingRole).toBool())
            rows.append(QStringLiteral("heading:%1:%2")
                            .arg(model.data(index, ChatListModel::TitleRole).toString(),
                                 model.data(index, ChatListModel::IsFirstHeadingRole).toBool()
                                     ? QStringLiteral("first")
                                     : QStringLiteral("rest")));
        else
            rows.append(QStringLiteral("chat:") +
                        model.data(index, ChatListModel::ChatIdRole).toString());
    }
    return rows;
}

} // namespace

// The list rules against a fixed clock in Berlin, in English and German.
class TestChatListRules : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // Some tests switch the shared language to German midway, and a failed check leaves the
        // function at once. Setting it here and in cleanup lets the next test start in English
        // either way.
        LanguageHandler::shared().setLanguage(QStringLiteral("en"));
    }
    void cleanup() { LanguageHandler::shared().setLanguage(QStringLiteral("en")); }

    void sectionOfADate_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("createdAt");
        QTest::addColumn<QString>("section");

        // From 18 June 15:30 the week reaches back to 11 June 15:30. That very moment already
        // belongs to the month, one second later to This Week. Today and Yesterday go by calendar
        // day instead, so 16 June 23:59 is under This Week though less than 48 hours old.
        const QDateTime now = berlinTime(2025, 6, 18, 15, 30);
        QTest::newRow("exactly seven days") << now << now.addDays(-7) << "June 2025";
        QTest::newRow("a second younger") << now << now.addDays(-7).addSecs(1) << "This Week";
        QTest::newRow("yesterday 00:00") << now << berlinTime(2025, 6, 17, 0, 0) << "Yesterday";
        QTest::newRow("the day before 23:59")
            << now << berlinTime(2025, 6, 16, 23, 59) << "This Week";
        QTest::newRow("today 00:00") << now << berlinTime(2025, 6, 18, 0, 0) << "Today";
        QTest::newRow("later today") << now << berlinTime(2025, 6, 18, 23, 59) << "Today";
        // A future date on another day has no heading of its own; being younger than a week, it
        // goes to This Week.
        QTest::newRow("tomorrow") << now << berlinTime(2025, 6, 19, 9, 0) << "This Week";
        // Summer time began on 30 March 2025 at 02:00: seven calendar days before 2 April
        // 12:00 CEST is 26 March 12:00 CET, which is 7 days less an hour ago.
        const QDateTime afterChange = berlinTime(2025, 4, 2, 12, 0);
        QTest::newRow("across the clock change, the boundary")
            << afterChange << berlinTime(2025, 3, 26, 12, 0) << "March 2025";
        QTest::newRow("across the clock change, a second later")
            << afterChange << berlinTime(2025, 3, 26, 12, 0, 1) << "This Week";
        // 168 hours before 12:00 CEST is 11:00 CET on 26 March, an hour before the calendar
        // boundary at 12:00, so this chat is listed under its month.
        QTest::newRow("across the clock change, 168 hours ago is not yet a week")
            << afterChange << afterChange.addSecs(-7 * 24 * 3600) << "March 2025";
        // 22:30 UTC on 16 June is 00:30 on 17 June in Berlin. Taking the UTC date would put the
        // chat under This Week.
        QTest::newRow("UTC instant late in the Berlin evening")
            << now << at("2025-06-16T22:30:00Z") << "Yesterday";
        QTest::newRow("March two years ago") << now << berlinTime(2023, 3, 4, 8, 0) << "March 2023";
    }

    void sectionOfADate()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, createdAt);
        QFETCH(QString, section);
        // A single chat gives a single section, so the list of titles is that chat's heading.
        const auto sections = groupedChats({chatAt("x", createdAt)}, calendar(now, "en_US"));
        QCOMPARE(titles(sections), QStringList{section});
    }

    // Sections follow the first appearance in the pinned-first list; a month opened by a
    // pinned chat takes the later chats of that month too.
    void sectionsFollowFirstAppearance()
    {
        const QDateTime now = berlinTime(2025, 6, 18, 15, 30);
        RecentChat pinnedMarch = chatAt("pinned", berlinTime(2025, 3, 10, 9, 0));
        RecentChat today = chatAt("today", berlinTime(2025, 6, 18, 9, 0));
        RecentChat march = chatAt("march", berlinTime(2025, 3, 2, 9, 0));
        RecentChat march2024 = chatAt("march 2024", berlinTime(2024, 3, 20, 9, 0));
        // The list goes in unsorted. sortPinnedFirst has to give pinned, today, march, march 2024:
        // the pinned chat first, the others from new to old. March 2025 therefore opens before
        // Today, and march joins it although today stands between the two chats.
        QList<RecentChat> chats{march2024, today, march, pinnedMarch};
        sortPinnedFirst(chats, {pinnedMarch.id});
        QCOMPARE(chats.first().id, pinnedMarch.id);
        const auto sections = groupedChats(chats, calendar(now, "en_US"));
        QCOMPARE(titles(sections), (QStringList{"March 2025", "Today", "March 2024"}));
        QCOMPARE(sections.first().chats.size(), 2);
        QCOMPARE(sections.first().chats.at(1).id, march.id);
    }

    // Month titles follow the system locale; the first three follow the interface language.
    void titlesFollowTheirOwnLanguages()
    {
        const QDateTime now = berlinTime(2025, 6, 18, 15, 30);
        const QList<RecentChat> chats{chatAt("a", berlinTime(2025, 6, 18, 8, 0)),
                                      chatAt("b", berlinTime(2025, 3, 5, 8, 0))};
        // English interface with a German locale first, then the reverse, so a title taken from
        // the wrong setting shows up in one of the two.
        QCOMPARE(titles(groupedChats(chats, calendar(now, "de_DE"))),
                 (QStringList{"Today", "März 2025"}));
        LanguageHandler::shared().setLanguage(QStringLiteral("de"));
        QCOMPARE(titles(groupedChats(chats, calendar(now, "en_US"))),
                 (QStringList{"Heute", "March 2025"}));
    }

    void titleTest_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        // Here the accent is a separate combining mark after the e. It must match the
        // one-character form both as title and as search, while a plain "cafe" does not find
        // "Café": accents count, their encoding does not.
        const QString nfdCafe = QStringLiteral("Cafe\u0301");
        QTest::newRow("letter case") << "My CHAT"
                                     << "chat" << true;
        QTest::newRow("accents count") << "Café"
                                       << "cafe" << false;
        QTest::newRow("accent typed") << "Café"
                                      << "CAFÉ" << true;
        QTest::newRow("decomposed title") << nfdCafe << "café" << true;
        QTest::newRow("decomposed search") << "Café" << nfdCafe << true;
        // White space is searched like other characters: one space finds "My chat" but not "Chat",
        // and " chat" does not find "chat".
        QTest::newRow("one space, title with a space") << "My chat"
                                                       << " " << true;
        QTest::newRow("one space, title without") << "Chat"
                                                  << " " << false;
        QTest::newRow("search not trimmed") << "chat"
                                            << " chat" << false;
        // A chat without a title must not be found through a substitute name.
        QTest::newRow("empty title") << ""
                                     << "Untitled" << false;
        // An empty search matches even an empty title, so clearing the search hides no chat.
        QTest::newRow("empty search") << ""
                                      << "" << true;
        QTest::newRow("markup is text") << "<b>x</b>"
                                        << "<b>" << true;
    }

    void titleTest()
    {
        QFETCH(QString, title);
        QFETCH(QString, search);
        QFETCH(bool, matches);
        // Both locales have to give the same answer for these rows.
        QCOMPARE(titleMatches(title, search, QLocale("en_US")), matches);
        QCOMPARE(titleMatches(title, search, QLocale("de_DE")), matches);
    }

    void relativeTime_data()
    {
        // QtTest checks each streamed value against the type of its column, hence the ll suffixes
        // for qint64.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::newRow("59 s") << 59ll << "Last message just now"
                              << "Letzte Nachricht gerade eben";
        QTest::newRow("60 s") << 60ll << "Last message 1 minute ago"
                              << "Letzte Nachricht vor 1 Min.";
        // Ages are cut to whole units, not rounded: 119 s is 1 minute, 3599 s is 59 minutes and
        // 86399 s is 23 hours. Days are the largest unit, so 400 days stay 400 days.
        QTest::newRow("119 s") << 119ll << "Last message 1 minute ago"
                               << "Letzte Nachricht vor 1 Min.";
        QTest::newRow("120 s") << 120ll << "Last message 2 minutes ago"
                               << "Letzte Nachricht vor 2 Min.";
        QTest::newRow("3599 s") << 3599ll << "Last message 59 minutes ago"
                                << "Letzte Nachricht vor 59 Min.";
        QTest::newRow("3600 s") << 3600ll << "Last message 1 hour ago"
                                << "Letzte Nachricht vor 1 Std.";
        QTest::newRow("7199 s") << 7199ll << "Last message 1 hour ago"
                                << "Letzte Nachricht vor 1 Std.";
        QTest::newRow("86399 s") << 86399ll << "Last message 23 hours ago"
                                 << "Letzte Nachricht vor 23 Std.";
        QTest::newRow("86400 s") << 86400ll << "Last message 1 day ago"
                                 << "Letzte Nachricht vor 1 Tag(en)";
        QTest::newRow("400 days") << 400ll * 86400 << "Last message 400 days ago"
                                  << "Letzte Nachricht vor 400 Tag(en)";
        // A negative age puts the message an hour after now. It must read as just now, not as a
        // negative number.
        QTest::newRow("future") << -3600ll << "Last message just now"
                                << "Letzte Nachricht gerade eben";
    }

    void relativeTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, english);
        QFETCH(QString, german);
        const QDateTime now = berlinTime(2025, 6, 18, 15, 30);
        QCOMPARE(relativeTimeString(now.addSecs(-seconds), now), english);
        LanguageHandler::shared().setLanguage(QStringLiteral("de"));
        // The same time is asked for again after the switch, so a text kept from the English call
        // would fail.
        QCOMPARE(relativeTimeString(now.addSecs(-seconds), now), german);
    }

    // The flat list of headings and chats: hidden archived chats, pinned first, the search
    // and the marks each rebuild it, under the model tester.
    void modelFollowsSearchAndMarks()
    {
        MainViewModel main(MainViewModel::Services{});
        // The lists learn the pinned and archived ids through the shared view model. It is set
        // before they are made, and the inner blocks destroy them before it is taken away again.
        MainViewModel::setShared(&main);
        {
            const QDateTime now = QDateTime::currentDateTime();
            ManualClock clock;
            clock.setNow(now);
            clock.setTimeZone(berlin);
            clock.setLocale(QLocale("en_US"));
            // With true the list follows later changes of the marks; the snapshot below passes
            // false and does not.
            ChatListModel model(true);
            QAbstractItemModelTester tester(&model);
            model.setClock(&clock);
            const RecentChat a = chatAt("Alpha chat", now.addSecs(-60));
            const RecentChat b = chatAt("Beta", now.addDays(-40));
            const RecentChat c = chatAt("Gamma chat", now.addSecs(-120));
            model.setChats({a, c, b});
            QCOMPARE(model.chatCount(), 3);
            // Row 0 is a heading and row 1 the newest chat. Ids are handed out in capitals and
            // without braces.
            QCOMPARE(model.data(model.index(0), ChatListModel::IsHeadingRole).toBool(), true);
            QCOMPARE(model.data(model.index(1), ChatListModel::ChatIdRole).toString(),
                     a.id.toString(QUuid::WithoutBraces).toUpper());

            main.chatLists()->setPinnedChatIDs({b.id});
            // b is 40 days old and was the last chat; the pin alone brings it to the front.
            QCOMPARE(model.filteredChats().first().id, b.id);
            main.chatLists()->setArchivedChatIDs({c.id});
            QCOMPARE(model.chatCount(), 2);

            QSignalSpy changed(&model, &ChatListModel::listChanged);
            // "Gamma chat" would match too but is archived, so one chat is left, which makes two
            // rows with its heading.
            model.setSearchText(QStringLiteral("CHAT"));
            QCOMPARE(changed.count(), 1);
            QCOMPARE(model.chatCount(), 1);
            QCOMPARE(model.rowCount(), 2);
            model.setSearchText(QStringLiteral("zzz"));
            QCOMPARE(model.rowCount(), 0);
            // sourceCount leaves out the archived chat but still counts those the search hides, so
            // it is 2 while no row shows.
            QCOMPARE(model.sourceCount(), 2);
        }
        {
            // The palette's list takes the marks once.
            ChatListModel snapshot(false);
            const QDateTime now = QDateTime::currentDateTime();
            const RecentChat a = chatAt("A", now);
            main.chatLists()->setArchivedChatIDs({});
            snapshot.setChats({a});
            main.chatLists()->setArchivedChatIDs({a.id});
            QCOMPARE(snapshot.chatCount(), 1);
        }
        MainViewModel::setShared(nullptr);
    }

    // Times read back from the store are instants in UTC. Every section, date and age the list
    // shows from them is the one the same times as local times show, around midnight, the
    // clock changes and a new year.
    void storedTimesShowAsLocalTimesDo_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QList<QDateTime>>("times");
        // Half a minute into 18 June. The first four times lie at and around the midnights before
        // it, and the last two are at the seven-day boundary, 11 June 00:00:30, and half a minute
        // before it.
        QTest::newRow("midnight") << berlinTime(2025, 6, 18, 0, 0, 30)
                                  << QList<QDateTime>{berlinTime(2025, 6, 18, 0, 0),
                                                      berlinTime(2025, 6, 17, 23, 59, 59),
                                                      berlinTime(2025, 6, 17, 0, 0),
                                                      berlinTime(2025, 6, 16, 23, 59, 59),
                                                      berlinTime(2025, 6, 11, 0, 0, 30),
                                                      berlinTime(2025, 6, 11, 0, 0)};
        // At 01:00 UTC the Berlin clock jumps from 02:00 to 03:00, so the first two times are one
        // second apart and read 01:59:59 and 03:00:00. The fourth is exactly seven calendar days
        // before now, the fifth one second younger.
        QTest::newRow("summer time begins")
            << berlinTime(2025, 3, 30, 3, 10)
            << QList<QDateTime>{
                   at("2025-03-30T00:59:59Z"),          at("2025-03-30T01:00:00Z"),
                   berlinTime(2025, 3, 29, 23, 59, 59), berlinTime(2025, 3, 23, 3, 10),
                   berlinTime(2025, 3, 23, 3, 10, 1),   berlinTime(2025, 2, 28, 23, 30)};
        // 00:30 and 01:30 UTC both read 02:30 in Berlin, first in summer time and then in winter
        // time. Wall time cannot tell them apart, so they are given as UTC instants.
        QTest::newRow("summer time ends")
            << berlinTime(2025, 10, 27, 0, 10)
            << QList<QDateTime>{
                   at("2025-10-26T00:30:00Z"),           at("2025-10-26T01:30:00Z"),
                   berlinTime(2025, 10, 25, 23, 59, 59), berlinTime(2025, 10, 20, 0, 10),
                   berlinTime(2025, 10, 20, 0, 10, 1),   berlinTime(2025, 10, 26, 23, 59, 59)};
        // Midnight in Berlin is 23:00 UTC in winter, so the two UTC times repeat the first two
        // moments in the other notation and in reverse order; one second separates the years.
        QTest::newRow("a new year")
            << berlinTime(2026, 1, 1, 0, 0, 1)
            << QList<QDateTime>{berlinTime(2025, 12, 31, 23, 59, 59), berlinTime(2026, 1, 1, 0, 0),
                                at("2025-12-31T23:00:00Z"),           at("2025-12-31T22:59:59Z"),
                                berlinTime(2024, 12, 31, 23, 59),     berlinTime(2025, 1, 1, 0, 0)};
    }

    void storedTimesShowAsLocalTimesDo()
    {
        QFETCH(QDateTime, now);
        QFETCH(QList<QDateTime>, times);
        PersistenceController::setSharedForTesting(std::make_unique<PersistenceController>(true));
        MainViewModel main(MainViewModel::Services{});
        MainViewModel::setShared(&main);
        {
            // Keyed by id, so the checks below do not depend on the order in which the store
            // returns the chats.
            QHash<QUuid, QDateTime> written;
            for (qsizetype i = 0; i < times.size(); ++i) {
                const RecentChat chat = chatAt(QStringLiteral("chat %1").arg(i), times.at(i));
                QVERIFY(ChatDataService::shared().saveSession(chat.id, chat.title, {},
                                                              chat.createdAt, std::nullopt));
                written.insert(chat.id, chat.createdAt);
            }
            const QList<RecentChat> stored = ChatDataService::shared().loadChatSummaries();
            QCOMPARE(stored.size(), times.size());
            QList<RecentChat> local;
            // chat is a copy, so giving it another form of the time leaves stored as it was
            // loaded.
            for (RecentChat chat : stored) {
                // QDateTime compares instants whatever their zones; the next check looks at the
                // time of day a reader in Berlin sees.
                QCOMPARE(chat.createdAt, written.value(chat.id));
                QCOMPARE(chat.createdAt.toTimeZone(berlin).time(),
                         written.value(chat.id).toTimeZone(berlin).time());
                // As the store gave times before: local times of the process's zone.
                chat.createdAt = QDateTime::fromMSecsSinceEpoch(chat.createdAt.toMSecsSinceEpoch());
                local.append(chat);
            }
            ManualClock clock;
            clock.setNow(now);
            clock.setTimeZone(berlin);
            clock.setLocale(QLocale("en_US"));
            // Each row's heading or chat with its date and age.
            const auto shown = [&](const QList<RecentChat> &chats) {
                // Each list gets its own model on the same clock, so the form of the times is the
                // one difference between the two results.
                ChatListModel model(true);
                model.setClock(&clock);
                model.setChats(chats);
                QStringList rows;
                for (int i = 0; i < model.rowCount(); ++i) {
                    const QModelIndex index = model.index(i);
                    rows.append(model.data(index, ChatListModel::TitleRole).toString());
                    if (!model.data(index, ChatListModel::IsHeadingRole).toBool())
                        rows.last() +=
                            QStringLiteral(" | %1 | %2")
                                .arg(model.data(index, ChatListModel::DateTextRole).toString(),
                                     model.data(index, ChatListModel::RelativeTimeRole).toString());
                }
                return rows;
            };
            const QStringList fromStore = shown(stored);
            QCOMPARE(fromStore, shown(local));
            // Two empty results would compare equal as well, so the number of rows is checked too.
            QVERIFY(fromStore.size() > times.size()); // headings shown too
        }
        MainViewModel::setShared(nullptr);
        PersistenceController::resetSharedForTesting();
    }

    // A new search removes and inserts rows instead of resetting the list, so a view keeps the
    // rows that stay; the rows then are those a list searched from the start has. Where rows
    // change their order (a pinned chat that opened its month's section leaves) they move. A
    // search that changes the first row replaces every row at once: the results read from the
    // top, where a view keeping rows would have left them below rows that left.
    void aSearchChangesOnlyTheRowsItChanges_data()
    {
        QTest::addColumn<QStringList>("queries");
        QTest::addColumn<int>("resets");
        QTest::newRow("narrowing, then back to all") << QStringList{"ma", "mar", ""} << 0;
        QTest::newRow("to nothing and back") << QStringList{"zzz", ""} << 0;
        // The pinned chat leaves and Today comes first, so this row takes the path where the whole
        // list is replaced. The empty search brings March 2025 back to the top and replaces it all
        // again.
        QTest::newRow("a later heading becomes the first") << QStringList{"today", ""} << 0;
        // "alpha" drops the pinned chat that held March 2025 at the top. alpha today and alpha
        // march stay, so the two headings change places.
        QTest::newRow("the pinned chat's month moves down") << QStringList{"alpha"} << 0;
        // A search that contains the last one looks only through what the last one found.
        QTest::newRow("typed, then erased")
            << QStringList{"a", "al", "alp", "alph", "alpha", "alph", "al", "a", ""} << 0;
        // Each search contains the one before, with text added in front, behind and then at both
        // ends. No title contains "h march", so the list ends up empty.
        QTest::newRow("longer at either end") << QStringList{"ar", "mar", "marc", "h march"} << 0;
        // "am" does not contain "al", so the chats found for "al" are no basis for it: "gamma old"
        // matches the new text but not the old one.
        QTest::newRow("same start, other text") << QStringList{"al", "am", "a", "be"} << 0;
        QTest::newRow("case and spaces") << QStringList{"A", "AL", "al ", "al", "ALPHA T"} << 0;
        // After two searches without a hit, "alpha" is shorter than the last text and must go
        // through all the chats again to find its two.
        QTest::newRow("nothing found, then longer and shorter")
            << QStringList{"alphaz", "alphazz", "alpha", "alphaz"} << 0;
    }

    void aSearchChangesOnlyTheRowsItChanges()
    {
        QFETCH(QStringList, queries);
        QFETCH(int, resets);
        MainViewModel main(MainViewModel::Services{});
        MainViewModel::setShared(&main);
        {
            ManualClock clock;
            setBerlinNoon(clock);
            const QList<RecentChat> chats{chatAt("pinned plan", berlinTime(2025, 3, 10, 9, 0)),
                                          chatAt("alpha today", berlinTime(2025, 6, 18, 9, 0)),
                                          chatAt("beta today", berlinTime(2025, 6, 18, 8, 0)),
                                          chatAt("alpha march", berlinTime(2025, 3, 2, 9, 0)),
                                          chatAt("beta march", berlinTime(2025, 3, 1, 9, 0)),
                                          chatAt("gamma old", berlinTime(2024, 3, 20, 9, 0))};
            main.chatLists()->setPinnedChatIDs({chats.first().id});
            ChatListModel model(true);
            // In QtTest mode the tester turns a broken model rule, such as a row count that does
            // not fit the announced insertions, into a test failure.
            QAbstractItemModelTester tester(&model,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            model.setClock(&clock);
            model.setChats(chats);
            // Three headings and six chats: March 2025 with the pinned chat and two more, Today
            // with two, March 2024 with one.
            QCOMPARE(rowsOf(model).size(), 9);
            QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
            QSignalSpy changed(&model, &ChatListModel::listChanged);
            QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
            QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
            for (const QString &query : std::as_const(queries)) {
                const QStringList before = rowsOf(model);
                removed.clear();
                inserted.clear();
                model.setSearchText(query);
                const QStringList after = rowsOf(model);
                // The one change a spy saw, as "first-last"; "" for none or more than one.
                const auto span = [](const QSignalSpy &spy) {
                    // Both signals carry the parent, the first row and the last row, so arguments
                    // 1 and 2 are the range.
                    return spy.size() == 1 ? QStringLiteral("%1-%2")
                                                 .arg(spy.at(0).at(1).toInt())
                                                 .arg(spy.at(0).at(2).toInt())
                                           : QString();
                };
                // The first row is a heading, so a difference there means that another section
                // leads. One removal and one insertion must then cover the full list.
                if (!before.isEmpty() && !after.isEmpty() && before.first() != after.first()) {
                    QCOMPARE(span(removed), QStringLiteral("0-%1").arg(before.size() - 1));
                    QCOMPARE(span(inserted), QStringLiteral("0-%1").arg(after.size() - 1));
                } else {
                    // Here the first row stays, so no removal may start at row 0 unless the list
                    // ends up empty.
                    for (const QList<QVariant> &removal : std::as_const(removed))
                        QVERIFY(removal.at(1).toInt() > 0 || after.isEmpty());
                }
                ChatListModel fresh(true);
                fresh.setClock(&clock);
                // The search is set before the chats, so this list is filtered from the start and
                // has no earlier result to build on.
                fresh.setSearchText(query);
                fresh.setChats(chats);
                QCOMPARE(rowsOf(model), rowsOf(fresh));
                QCOMPARE(model.chatCount(), fresh.chatCount());
            }
            QCOMPARE(reset.count(), resets);
            // One signal for each search, even when the rows stay the same, as they do for "marc"
            // after "mar".
            QCOMPARE(changed.count(), queries.size());
        }
        MainViewModel::setShared(nullptr);
    }

    // Pins, unpins and archives while the list shows: the rows move in place of a reset, and
    // after each step they are those of a list built afresh with the same marks, pin marks
    // included.
    void marksMoveRowsInPlace_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("no search") << QString();
        // The seven named titles contain an a and the bulk titles do not, so this row works on 7
        // chats and the other on all 31.
        QTest::newRow("searching") << QStringLiteral("a");
    }

    void marksMoveRowsInPlace()
    {
        QFETCH(QString, search);
        MainViewModel main(MainViewModel::Services{});
        MainViewModel::setShared(&main);
        {
            ManualClock clock;
            setBerlinNoon(clock);
            QList<RecentChat> chats{chatAt("alpha today", berlinTime(2025, 6, 18, 9, 0)),
                                    chatAt("beta today", berlinTime(2025, 6, 18, 8, 0)),
                                    chatAt("same time a", berlinTime(2025, 6, 17, 8, 0)),
                                    chatAt("same time b", berlinTime(2025, 6, 17, 8, 0)),
                                    chatAt("alpha march", berlinTime(2025, 3, 2, 9, 0)),
                                    chatAt("beta march", berlinTime(2025, 3, 1, 9, 0)),
                                    chatAt("gamma old", berlinTime(2024, 3, 20, 9, 0))};
            // These chats cover the twelve months of 2024, on days 1 to 24, which each month has.
            // They are not in date order: bulk 11 is 12 December and bulk 12 is 13 January, so the
            // model has to sort them.
            for (int n = 0; n < 24; ++n)
                chats.append(chatAt(QStringLiteral("bulk %1").arg(n),
                                    berlinTime(2024, 1 + n % 12, 1 + n, 9, 0)));
            const auto id = [&](int i) { return chats.at(i).id; };
            ChatListModel model(true);
            QAbstractItemModelTester tester(&model,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            model.setClock(&clock);
            model.setSearchText(search);
            model.setChats(chats);
            QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
            // rowsOf does not show the pin mark, so a row that stays in place with an outdated
            // mark would go unnoticed without this list.
            const auto pinMarks = [](const ChatListModel &list) {
                QStringList marks;
                for (int i = 0; i < list.rowCount(); ++i) {
                    if (list.data(list.index(i), ChatListModel::IsPinnedRole).toBool())
                        marks.append(
                            list.data(list.index(i), ChatListModel::ChatIdRole).toString());
                }
                return marks;
            };
            QSet<QUuid> every;
            for (const RecentChat &chat : std::as_const(chats))
                every.insert(chat.id);
            // Each pair holds the pinned ids and the archived ids, as complete sets and not as
            // changes to the step before, so {{}, {}} clears both. The two chats of equal time, 2
            // and 3, show that a tie comes back in the same order after a pin is removed.
            const QList<std::pair<QSet<QUuid>, QSet<QUuid>>> steps{
                {{id(5)}, {}},             // a March chat takes its month to the top
                {{id(5), id(3)}, {}},      // a tie joins the pinned ones
                {{id(3)}, {}},             // the month goes back down
                {{id(3)}, {id(0), id(4)}}, // archived: the first heading changes
                {{id(3), id(6)}, {id(0)}}, // an archived chat comes back
                {{}, {}},
                {every, {}}, // many at once
                {{id(1)}, every - QSet<QUuid>{id(1), id(2)}},
                {{}, {}}};
            for (const auto &[pinned, archived] : steps) {
                // The two setters are two separate changes, so the model passes through a state
                // with the new pins and the old archive before it is compared.
                main.chatLists()->setPinnedChatIDs(pinned);
                main.chatLists()->setArchivedChatIDs(archived);
                ChatListModel fresh(true);
                fresh.setClock(&clock);
                fresh.setSearchText(search);
                fresh.setChats(chats);
                QCOMPARE(rowsOf(model), rowsOf(fresh));
                QCOMPARE(pinMarks(model), pinMarks(fresh));
                QCOMPARE(model.chatCount(), fresh.chatCount());
                QCOMPARE(model.sourceCount(), fresh.sourceCount());
            }
            QCOMPARE(reset.count(), 0);
        }
        MainViewModel::setShared(nullptr);
    }

    // A longer search after the marks changed looks through the chats they brought back.
    // A list made again over the same kept chats shows what a list made from scratch shows,
    // whatever changed since the last one: the marks, the day, the week, the language, the
    // zone, or nothing.
    void aListMadeAgainFollowsWhatChangedSince_data()
    {
        QTest::addColumn<QString>("change");
        for (const char *change :
             {"nothing", "pin", "archive", "next day", "week passed", "language", "zone"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void aListMadeAgainFollowsWhatChangedSince()
    {
        QFETCH(QString, change);
        MainViewModel main(MainViewModel::Services{});
        MainViewModel::setShared(&main);
        {
            ManualClock clock;
            setBerlinNoon(clock);
            const QList<RecentChat> chats{chatAt("today", berlinTime(2025, 6, 18, 9, 0)),
                                          chatAt("yesterday", berlinTime(2025, 6, 17, 9, 0)),
                                          chatAt("almost a week", berlinTime(2025, 6, 11, 13, 0)),
                                          chatAt("march", berlinTime(2025, 3, 2, 9, 0))};
            {
                // This list does its work and is destroyed before the change. Whatever is kept
                // from it must not reach the second list as an outdated heading or date.
                ChatListModel first(true);
                first.setClock(&clock);
                first.setChats(chats);
            }
            // The next day, 19 June 00:30, makes "today" Yesterday and puts "yesterday" under This
            // Week. For the passed week the clock moves only from 12:00 to 14:00, which takes
            // "almost a week", 11 June 13:00, over the boundary and into June 2025.
            if (change == "pin")
                main.chatLists()->setPinnedChatIDs({chats.at(3).id});
            else if (change == "archive")
                main.chatLists()->setArchivedChatIDs({chats.at(0).id});
            else if (change == "next day")
                clock.setNow(berlinTime(2025, 6, 19, 0, 30));
            else if (change == "week passed")
                clock.setNow(berlinTime(2025, 6, 18, 14, 0));
            else if (change == "language")
                LanguageHandler::shared().setLanguage(QStringLiteral("de"));
            else if (change == "zone")
                clock.setTimeZone(QTimeZone("America/New_York"));

            ChatListModel again(true);
            QAbstractItemModelTester tester(&again);
            again.setClock(&clock);
            again.setChats(chats);
            // A plain copy of a QList shares its storage with the original, so without the next
            // step this would still be the same list.
            QList<RecentChat> copy = chats;
            copy.detach(); // not the kept list: worked out from scratch
            ChatListModel fresh(true);
            fresh.setClock(&clock);
            fresh.setChats(copy);
            QCOMPARE(rowsOf(again), rowsOf(fresh));
            QCOMPARE(again.chatCount(), fresh.chatCount());
            // rowsOf leaves out the date texts, and an outdated one would not change a heading, so
            // they are compared row by row.
            for (int i = 0; i < fresh.rowCount(); ++i)
                QCOMPARE(again.data(again.index(i), ChatListModel::DateTextRole),
                         fresh.data(fresh.index(i), ChatListModel::DateTextRole));
            // And it searches as the fresh one does.
            again.setSearchText(QStringLiteral("a"));
            fresh.setSearchText(QStringLiteral("a"));
            QCOMPARE(rowsOf(again), rowsOf(fresh));
        }
        MainViewModel::setShared(nullptr);
    }

    // The titles' search keys are made on a worker when the list is given, so a search finds
    // them made; a search before they are finds what they will say.
    void searchKeysAreMadeAhead_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("any case") << "CHAT" << QStringList{"Alpha chat", "Chatty"};
        // The search uses the composed letter and has to find both spellings of the title. They
        // come in the order given, since the chats have equal times.
        QTest::newRow("composed or not")
            << QString::fromUtf8("\xc3\xa4rger")
            << QStringList{QString::fromUtf8("\xc3\x84rger"), QString::fromUtf8("A\xcc\x88rger")};
        QTest::newRow("none") << "zzz" << QStringList{};
    }
    void searchKeysAreMadeAhead()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        MainViewModel main(MainViewModel::Services{});
        MainViewModel::setShared(&main);
        {
            ManualClock clock;
            setBerlinNoon(clock);
            QList<RecentChat> chats;
            for (const QString &title :
                 {QStringLiteral("Alpha chat"), QStringLiteral("Chatty"),
                  QString::fromUtf8("\xc3\x84rger"), QString::fromUtf8("A\xcc\x88rger"),
                  QStringLiteral("Beta")})
                chats.append(chatAt(title, berlinTime(2025, 6, 18, 9, 0)));
            const auto titlesFound = [](const ChatListModel &model) {
                QStringList titles;
                for (const RecentChat &chat : model.filteredChats())
                    titles.append(chat.title);
                return titles;
            };
            // The count may already be above zero from earlier tests, so later checks compare with
            // this value.
            const int madeHere = ChatTitleKeys::madeOnTheMainThread();
            ChatListModel screen(true);
            screen.setClock(&clock);
            screen.setChats(chats);
            // The worker needs time, so the condition is tried again while events are processed,
            // until the keys are there or the macro's time limit is reached.
            QTRY_VERIFY(ChatTitleKeys::isMade(chats, QLocale()));
            screen.setSearchText(search);
            QCOMPARE(titlesFound(screen), found);
            // The palette over the same kept list takes the same keys.
            ChatListModel palette(false);
            palette.setClock(&clock);
            palette.setChats(chats);
            palette.setSearchText(search);
            QCOMPARE(titlesFound(palette), found);
            // An unchanged count shows that neither list had to make keys on the main thread for
            // its search.
            QCOMPARE(ChatTitleKeys::madeOnTheMainThread(), madeHere);

            // A new list under the search: its own keys, searched at once.
            QList<RecentChat> renamed = chats;
            // Writing to the titles detaches renamed from chats, so it is a different list.
            // "Gamma" matches none of the three searches, and a hit could come only from the old
            // keys.
            for (RecentChat &chat : renamed)
                chat.title = QStringLiteral("Gamma");
            screen.setChats(renamed);
            // There is no waiting this time: the result has to be right at once, and still without
            // a key made on the main thread.
            QVERIFY(titlesFound(screen).isEmpty());
            QCOMPARE(ChatTitleKeys::madeOnTheMainThread(), madeHere);
        }
        MainViewModel::setShared(nullptr);
    }

    // What the last search found is no longer a sufficient basis for a longer one once the marks
    // have changed. In the second step "al" finds alpha march alone; when alpha today leaves the
    // archive, "al" and then "alp" must find both.
    void aLongerSearchSeesChatsTheMarksBroughtBack()
    {
        MainViewModel main(MainViewModel::Services{});
        MainViewModel::setShared(&main);
        {
            ManualClock clock;
            setBerlinNoon(clock);
            const QList<RecentChat> chats{chatAt("alpha today", berlinTime(2025, 6, 18, 9, 0)),
                                          chatAt("beta today", berlinTime(2025, 6, 18, 8, 0)),
                                          chatAt("alpha march", berlinTime(2025, 3, 2, 9, 0))};
            ChatListModel model(true);
            model.setClock(&clock);
            model.setChats(chats);
            const QList<std::pair<QSet<QUuid>, QString>> steps{
                {{chats.at(0).id}, "a"},     // archived while searching
                {{chats.at(0).id}, "al"},    // the longer search finds one
                {{}, "al"},                  // back again
                {{}, "alp"},                 // and found by the longer search
                {{chats.at(2).id}, "alph"}}; // archived between two searches
            for (const auto &[archived, search] : steps) {
                main.chatLists()->setArchivedChatIDs(archived);
                // In the third step the text is the same as before, so the changed marks alone
                // have to bring the row back.
                model.setSearchText(search);
                ChatListModel fresh(true);
                fresh.setClock(&clock);
                fresh.setSearchText(search);
                fresh.setChats(chats);
                QCOMPARE(rowsOf(model), rowsOf(fresh));
                QCOMPARE(model.chatCount(), fresh.chatCount());
            }
        }
        MainViewModel::setShared(nullptr);
    }
};

LANTERNFOX_TEST_MAIN(TestChatListRules)
#include "tst_ChatListRules.moc"
