#include "FreshStore.h"
#include "ManualClock.h"
#include "MiddayZone.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "ScriptedSaveDialog.h"
#include "StoredAppState.h"
#include "StoredChats.h"
#include "TestEnvironment.h"
#include "chats/ChatListModel.h"
#include "chats/ChatsViewModel.h"
#include "platform/SaveDialogService.h"
#include "platform/UserDefaults.h"
#include "projectlist/ProjectViewModel.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/ObjectContext.h"
#include "store/PersistenceController.h"
#include "store/ProjectDataService.h"
#include "ui/ColorResource.h"
#include "ui/OverlayPresence.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

using StoredChats::turn;

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// The chats screen on the real store and the real application state.
class TestChatsView : public QObject {
    Q_OBJECT

    TestSupport::StoredAppState app;
    std::unique_ptr<TestSupport::QmlTestHost> host;

    ChatsViewModel *model()
    {
        return host->root()->property("viewModel").value<ChatsViewModel *>();
    }
    QQuickItem *find(const QString &name) { return TestSupport::findIn(host->root(), name); }
    bool shown(const QString &name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    QString countText() { return find("chatCount")->property("text").toString(); }
    QList<QQuickItem *> rows()
    {
        QList<QQuickItem *> visible;
        for (QQuickItem *row : TestSupport::findAll(host->root(), "chatListRow")) {
            if (row->isVisible())
                visible.append(row);
        }
        std::sort(visible.begin(), visible.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({}).y() < b->mapToScene({}).y();
        });
        return visible;
    }
    QStringList rowTitles()
    {
        QStringList titles;
        for (QQuickItem *row : rows())
            titles.append(row->property("title").toString());
        return titles;
    }
    QQuickItem *row(const QString &title)
    {
        for (QQuickItem *candidate : rows()) {
            if (candidate->property("title").toString() == title)
                return candidate;
        }
        return nullptr;
    }
    QStringList headings()
    {
        QStringList list;
        QList<QQuickItem *> items = TestSupport::findAll(host->root(), "sectionHeading");
        std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({}).y() < b->mapToScene({}).y();
        });
        for (QQuickItem *item : items) {
            if (item->isVisible())
                list.append(item->property("text").toString());
        }
        return list;
    }
    // Opens the row's popover and, once it has placed itself, chooses the entry.
    bool choose(const QString &title, const QString &entry)
    {
        QQuickItem *target = row(title);
        if (!target || !host->click(TestSupport::findIn(target, "rowMenuButton")))
            return false;
        QQuickItem *item = nullptr;
        if (!QTest::qWaitFor([&] {
                auto *actions = target->findChild<QQuickItem *>("rowActions");
                item = actions ? TestSupport::findIn(actions, entry) : nullptr;
                return item && item->isVisible() && item->width() > 0;
            }))
            return false;
        return host->waitForPopupPlaced(item) && host->click(item);
    }
    QUuid storeChat(const QString &title, const QDateTime &createdAt,
                    const std::optional<QUuid> &project = std::nullopt)
    {
        return StoredChats::store(title, StoredChats::exchange(), createdAt, project);
    }
    QQuickItem *load(TestSupport::QmlTestHost::Incubation incubation =
                         TestSupport::QmlTestHost::Incubation::Window)
    {
        return TestSupport::loadView(host, QStringLiteral("chats/ChatsView.qml"), QSize(900, 700),
                                     {}, incubation);
    }
    void shoot(const QString &name)
    {
        for (AppearanceMode::Value mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            ColorResource::instance()->setAppearanceMode(mode);
            QVERIFY(TestSupport::waitForStillPicture(host->window()));
            TestSupport::saveScreenshot(
                host->window(), name + (mode == AppearanceMode::Light ? "_light" : "_dark"));
        }
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
    }

private slots:
    // Its fixtures are dated minutes before now, under one "Today".
    void initTestCase() { QVERIFY(TestSupport::useZoneNearMidday()); }

    void init()
    {
        TestSupport::failOnAnyWarning();
        MainViewModel::Services services;
        services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
        services.standardDomain = &UserDefaults::standard();
        services.languageHandler = &LanguageHandler::shared();
        services.loadAllSessions = [] { return ChatDataService::shared().loadAllSessions(); };
        services.loadSession = [](const QUuid &id) {
            return ChatDataService::shared().loadSession(id);
        };
        app.begin(services);
        ColorResource::instance()->resetForTesting();
    }

    void cleanup()
    {
        host.reset();
        app.end();
        SaveDialogService::setShared(nullptr);
        ColorResource::instance()->resetForTesting();
    }

    // The count follows every keystroke; nothing listed shows the empty state, and clearing
    // the search brings the sections back.
    void countFollowsTheSearch()
    {
        const QDateTime now = QDateTime::currentDateTime();
        storeChat("Alpha lantern", now.addSecs(-60));
        storeChat("Beta", now.addSecs(-120));
        const QUuid archived = storeChat("Alpha archived", now.addSecs(-180));
        app.main->archiveChat(archived);
        QVERIFY(load());
        QCOMPARE(countText(), QString("2 Chats"));
        QCOMPARE(rowTitles(), (QStringList{"Alpha lantern", "Beta"}));
        QCOMPARE(headings(), QStringList{"Today"});
        shoot("chats_screen");

        host->click(find("searchField"));
        const QStringList expected{"2 Chats", "1 Chats", "0 Chats"};
        const QString typed = "alz";
        for (int i = 0; i < typed.size(); ++i) {
            host->typeText(typed.mid(i, 1));
            QCOMPARE(countText(), expected.at(i));
        }
        QVERIFY(shown("chatsEmptyState"));
        QVERIFY(!shown("chatList"));
        shoot("chats_empty_search");
        for (int i = 0; i < typed.size(); ++i)
            host->pressKey(Qt::Key_Backspace);
        QCOMPARE(countText(), QString("2 Chats"));
        QTRY_COMPARE(rowTitles().size(), 2);
        QVERIFY(!shown("chatsEmptyState"));
    }

    // A keystroke of a search makes only the rows in sight: rows made ahead, in the window's
    // spare time, would be thrown away by the next.
    void aSearchMakesOnlyTheRowsInSight()
    {
        const QDateTime now = QDateTime::currentDateTime();
        for (int n = 0; n < 60; ++n)
            storeChat(QStringLiteral("Chat %1").arg(n), now.addSecs(-60 - n));
        QVERIFY(load());
        host->click(find("searchField"));
        host->typeText("Chat 1"); // Chat 1 and Chat 10 to 19: more than the list shows
        QCOMPARE(countText(), QString("11 Chats"));
        QTRY_VERIFY(row("Chat 1"));
        QVERIFY(TestSupport::waitForStillPicture(host->window()));

        QQuickItem *list = find("chatList");
        const QList<QQuickItem *> made = TestSupport::findAll(list, "chatListRow");
        QVERIFY(made.size() >= 5);
        for (QQuickItem *item : made) {
            const QRectF at = item->mapRectToItem(list, QRectF(0, 0, item->width(), 1));
            QVERIFY2(at.top() < list->height(), qPrintable(item->property("title").toString()));
        }
        QVERIFY(!row("Chat 19"));
        // Scrolling still brings the rest.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(row("Chat 19"));
    }

    // With the rows the list builds ahead held half built, a search that leaves fewer chats
    // lets go of none of them half built (Qt warned, and any warning fails).
    void aSearchLeavesNoRowHalfBuilt()
    {
        const QDateTime now = QDateTime::currentDateTime();
        for (int n = 0; n < 40; ++n)
            storeChat(QStringLiteral("Chat %1").arg(n), now.addSecs(-60 - n));
        QVERIFY(load(TestSupport::QmlTestHost::Incubation::Held));
        QVERIFY(host->typeFilterOverHeldRows(find("chatList"), find("searchField"), "Chat 7"));
        QCOMPARE(countText(), QString("1 Chats"));
        QTRY_COMPARE(rowTitles(), QStringList{"Chat 7"});
        // Gone, the list lets go of any row it still waited for.
        host.reset();
    }

    // A search typed after scrolling far down shows its results from the top: the newest match
    // first, under its day's heading.
    void aSearchAfterScrollingShowsItsResultsFromTheTop()
    {
        const QDateTime now = QDateTime::currentDateTime();
        for (int n = 0; n < 300; ++n)
            storeChat(QStringLiteral("Chat %1").arg(n), now.addSecs(-60 - qint64(n) * 3000));
        QVERIFY(load());
        QQuickItem *list = find("chatList");
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(row("Chat 299"));
        host->click(find("searchField"));
        host->typeText("Chat 1");
        QTRY_VERIFY(row("Chat 1"));
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        QQuickItem *first = row("Chat 1");
        QVERIFY(first->mapRectToItem(list, QRectF(0, 0, 1, 1)).top() >= 0);
        QVERIFY(first->mapRectToItem(list, QRectF(0, 0, 1, 1)).top() < list->height());
        QVERIFY(list->property("atYBeginning").toBool());

        // From the top, a search whose rows in sight all leave still shows its first result
        // at the top, and so does erasing back to a wider search.
        for (const auto &[typed, top] : {std::pair{"2", "Chat 12"}, std::pair{"", "Chat 1"}}) {
            if (*typed)
                host->typeText(QString::fromLatin1(typed));
            else
                host->pressKey(Qt::Key_Backspace);
            QTRY_VERIFY(row(top));
            QVERIFY(TestSupport::waitForStillPicture(host->window()));
            const QRectF at = row(top)->mapRectToItem(list, QRectF(0, 0, 1, 1));
            QVERIFY2(at.top() >= 0 && at.top() < 80, qPrintable(QString::number(at.top())));
            QVERIFY(list->property("atYBeginning").toBool());
        }
    }

    // Pinning from the popover or from anywhere else re-orders at once; archiving the chat the
    // chat screen shows clears that selection.
    void pinAndArchive()
    {
        const QDateTime now = QDateTime::currentDateTime();
        storeChat("Newest", now.addSecs(-60));
        storeChat("Middle", now.addSecs(-120));
        const QUuid oldest = storeChat("Oldest", now.addDays(-60));
        QVERIFY(load());
        QCOMPARE(rowTitles(), (QStringList{"Newest", "Middle", "Oldest"}));
        QVERIFY(choose("Oldest", "pinEntry"));
        QTRY_COMPARE(rowTitles(), (QStringList{"Oldest", "Newest", "Middle"}));
        QVERIFY(app.main->chatLists()->pinnedChatIDs().contains(oldest));
        QCOMPARE(headings().first(),
                 QLocale::system().toString(now.addDays(-60).date(), "MMMM yyyy"));
        app.main->chatLists()->togglePin(oldest);
        QTRY_COMPARE(rowTitles(), (QStringList{"Newest", "Middle", "Oldest"}));

        app.main->openChat(idText(oldest));
        QCOMPARE(app.main->selectedChatID().toUpper(), idText(oldest));
        QVERIFY(choose("Oldest", "archiveEntry"));
        QTRY_COMPARE(rowTitles(), (QStringList{"Newest", "Middle"}));
        QVERIFY(!app.main->selectedChat());
        QVERIFY(app.main->chatLists()->archivedChatIDs().contains(oldest));
    }

    // A rename stores the text as typed, spaces included; a chat deleted meanwhile is left as
    // it was and the dialog closes.
    void rename()
    {
        const QUuid id = storeChat("Old name", QDateTime::currentDateTime());
        const QUuid gone = storeChat("Gone soon", QDateTime::currentDateTime().addSecs(-5));
        QVERIFY(load());
        QVERIFY(choose("Old name", "renameEntry"));
        QTRY_VERIFY(shown("chatRenameDialog"));
        QCOMPARE(model()->renameText(), QString("Old name"));
        shoot("chats_rename_dialog");
        QQuickItem *field = find("chatNameField");
        field->setProperty("text", QString());
        host->click(field);
        host->typeText("  New name ");
        QCOMPARE(model()->renameText(), QString("  New name "));
        host->click(find("renameButton"));
        QTRY_VERIFY(!shown("chatRenameDialog"));
        QCOMPARE(ChatDataService::shared().loadSession(id)->title, QString("  New name "));
        QVERIFY(rowTitles().contains("  New name "));

        QVERIFY(choose("Gone soon", "renameEntry"));
        QTRY_VERIFY(shown("chatRenameDialog"));
        ChatDataService::shared().deleteSession(gone);
        model()->setRenameText("Revived");
        model()->confirmRename();
        QTRY_VERIFY(!shown("chatRenameDialog"));
        QVERIFY(!ChatDataService::shared().loadSession(gone));
        QVERIFY(rowTitles().contains("Gone soon")); // until the next reload
    }

    // The rename dialog, opened by clicks, sets no keyboard focus of its own: what is typed
    // before a click into its field reaches nothing, and after the click it lands there.
    void renameFieldWaitsForAClick()
    {
        const QDateTime now = QDateTime::currentDateTime();
        storeChat("First", now.addSecs(-60));
        storeChat("Second", now.addSecs(-120));
        QVERIFY(load());
        for (const QString title : {"First", "Second"}) {
            QVERIFY(choose(title, "renameEntry"));
            QTRY_VERIFY(shown("chatRenameDialog"));
            QVERIFY(host->waitForSettledScene());
            // The dialogs are made when first asked for.
            QQuickItem *field = find("chatNameField");
            QVERIFY(!field->hasActiveFocus());
            host->typeText("?");
            QCOMPARE(model()->renameText(), title);
            host->click(field);
            QVERIFY(field->hasActiveFocus());
            host->pressKey(Qt::Key_End);
            host->typeText("!");
            QCOMPARE(model()->renameText(), title + "!");
            host->click(TestSupport::findIn(find("chatRenameDialog"), "dialogCloseButton"));
            QTRY_VERIFY(!shown("chatRenameDialog"));
            QVERIFY(!field->hasActiveFocus());
        }
    }

    // Each showing of a dialog starts from the chat it is for, whatever the last one left:
    // a rename after a cancelled edit, a rename of another chat, a delete after a cancel with
    // the box ticked.
    void dialogsStartAfreshAtEachShowing()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QUuid first = storeChat("First", now.addSecs(-60));
        storeChat("Second", now.addSecs(-120));
        QVERIFY(load());
        const auto fieldText = [&] { return find("chatNameField")->property("text").toString(); };

        QVERIFY(choose("First", "renameEntry"));
        QTRY_VERIFY(shown("chatRenameDialog"));
        QCOMPARE(fieldText(), QString("First"));
        host->click(find("chatNameField"));
        host->pressKey(Qt::Key_End);
        host->typeText(" draft");
        QCOMPARE(fieldText(), QString("First draft"));
        host->click(TestSupport::findIn(find("chatRenameDialog"), "dialogCloseButton"));
        QTRY_VERIFY(!shown("chatRenameDialog"));
        QVERIFY(choose("First", "renameEntry"));
        QTRY_VERIFY(shown("chatRenameDialog"));
        QCOMPARE(fieldText(), QString("First"));
        host->click(TestSupport::findIn(find("chatRenameDialog"), "dialogCloseButton"));
        QTRY_VERIFY(!shown("chatRenameDialog"));
        QVERIFY(choose("Second", "renameEntry"));
        QTRY_VERIFY(shown("chatRenameDialog"));
        QCOMPARE(fieldText(), QString("Second"));
        host->click(find("chatNameField"));
        host->pressKey(Qt::Key_End);
        host->typeText("!");
        host->click(find("renameButton"));
        QTRY_VERIFY(!shown("chatRenameDialog"));
        QTRY_VERIFY(row("Second!"));
        QCOMPARE(ChatDataService::shared().loadSession(first)->title, QString("First"));

        QQuickItem *tick = nullptr;
        const auto ticked = [&] { return tick->property("checked").toBool(); };
        QVERIFY(choose("First", "deleteEntry"));
        QTRY_VERIFY(shown("chatDeleteConfirmationDialog"));
        tick = find("deleteAcknowledgement");
        host->click(tick);
        QVERIFY(ticked());
        QVERIFY(find("deleteButton")->isEnabled());
        host->click(TestSupport::findIn(find("chatDeleteConfirmationDialog"), "dialogCloseButton"));
        QTRY_VERIFY(!shown("chatDeleteConfirmationDialog"));
        QVERIFY(choose("Second!", "deleteEntry"));
        QTRY_VERIFY(shown("chatDeleteConfirmationDialog"));
        QVERIFY(!ticked());
        QVERIFY(!find("deleteButton")->isEnabled());
        host->click(tick);
        QVERIFY(ticked());
        QVERIFY(find("deleteButton")->isEnabled());
        host->click(find("deleteButton"));
        QTRY_VERIFY(!shown("chatDeleteConfirmationDialog"));
        QCOMPARE(rowTitles(), QStringList{"First"});
    }

    // A row's popover stands above its menu button with its arrow on the button's top edge;
    // where the window has no room above (the first rows) it turns below the button, whole.
    void rowPopoversTurnNearTheTop()
    {
        const QDateTime now = QDateTime::currentDateTime();
        for (int n = 0; n < 8; ++n)
            storeChat(QStringLiteral("Chat %1").arg(n), now.addSecs(-60 * (n + 1)));
        QVERIFY(load());
        QTRY_VERIFY(row("Chat 0") && row("Chat 6"));
        for (const QString &title : {QStringLiteral("Chat 0"), QStringLiteral("Chat 6")}) {
            QQuickItem *target = row(title);
            QQuickItem *button = TestSupport::findIn(target, "rowMenuButton");
            host->click(button);
            QQuickItem *entries = nullptr;
            QTRY_VERIFY((entries = target->findChild<QQuickItem *>("rowActions")) &&
                        entries->isVisible() && entries->height() > 0);
            auto *popover = target->findChild<QObject *>("rowActionsPopover");
            auto *background = popover->property("background").value<QQuickItem *>();
            QQuickItem *arrow = TestSupport::findIn(background, "popoverArrow");
            // The card is placed again as the entries take their height, and moves on the
            // next polish: wait until it stands beside the button.
            QRectF card, tip, at;
            bool roomAbove = false;
            const auto besideTheButton = [&] {
                card = background->mapRectToScene(background->boundingRect());
                tip = arrow->mapRectToScene(arrow->boundingRect());
                at = button->mapRectToScene(button->boundingRect());
                roomAbove = at.top() > card.height() + 17;
                if (background->height() != entries->height() + 16 ||
                    roomAbove != (title == "Chat 6"))
                    return false;
                if (roomAbove) {
                    return card.bottom() < at.top() && tip.top() < card.bottom() &&
                           tip.bottom() <= at.top() + 0.5;
                }
                return card.top() > at.bottom() && tip.bottom() > card.top() &&
                       tip.top() >= at.bottom() - 0.5;
            };
            QTRY_VERIFY(popover->property("opened").toBool());
            QTRY_VERIFY(besideTheButton());
            QCOMPARE(roomAbove, title == "Chat 6");
            QVERIFY(card.top() >= 0 && card.bottom() <= host->window()->height());
            QCOMPARE(tip.center().x(), at.center().x());
            QVERIFY(TestSupport::waitForStillPicture(host->window()));
            TestSupport::saveScreenshot(host->window(), roomAbove ? "chats_row_actions_above"
                                                                  : "chats_row_actions_below");
            QVERIFY(host->pressKey(Qt::Key_Escape));
            QTRY_VERIFY(!entries->isVisible());
        }
    }

    // A row's age is read when the row is shown and again each minute while the list stays
    // open, not when the list was built.
    void rowAgesAreReadWhenShown()
    {
        const QDateTime start(QDate(2026, 3, 2), QTime(12, 0), Qt::LocalTime);
        for (int n = 0; n < 30; ++n)
            storeChat(QStringLiteral("Chat %1").arg(n), start.addSecs(-300 - n));
        QVERIFY(load());
        ManualClock clock;
        clock.setTimeZone(QTimeZone::systemTimeZone());
        clock.setNow(start);
        model()->chats()->setClock(&clock);
        const auto age = [&](QQuickItem *shownRow) {
            return TestSupport::findIn(shownRow, "rowRelativeTime")->property("text").toString();
        };
        QTRY_VERIFY(row("Chat 0"));
        QCOMPARE(age(row("Chat 0")), QString("Last message 5 minutes ago"));
        QVERIFY(!row("Chat 29"));

        clock.setNow(start.addSecs(3600));
        QMetaObject::invokeMethod(find("chatList"), "positionViewAtEnd");
        QTRY_VERIFY(row("Chat 29"));
        QCOMPARE(age(row("Chat 29")), QString("Last message 1 hour ago"));

        clock.setNow(start.addSecs(3600).addDays(1));
        model()->chats()->refreshAges();
        QCOMPARE(age(row("Chat 29")), QString("Last message 1 day ago"));
        model()->chats()->setClock(nullptr);
    }

    // Each minute only the shown rows whose age text changed are reported, and only while
    // the screen can be seen: a list at rest redraws nothing.
    void agesMoveOnOnlyWhereTheTextChanges()
    {
        const QDateTime start(QDate(2026, 3, 2), QTime(12, 0), Qt::LocalTime);
        storeChat("Hours old", start.addSecs(-2 * 3600));
        storeChat("Minutes old", start.addSecs(-5 * 60 - 30));
        storeChat("Seconds old", start.addSecs(-10));
        QVERIFY(load());
        ManualClock clock;
        clock.setTimeZone(QTimeZone::systemTimeZone());
        clock.setNow(start);
        ChatListModel *chats = model()->chats();
        chats->setClock(&clock);
        QVERIFY(chats->agesLive());
        QTRY_VERIFY(row("Seconds old") && row("Minutes old") && row("Hours old"));
        const auto age = [&](const QString &title) {
            return TestSupport::findIn(row(title), "rowRelativeTime")->property("text").toString();
        };
        QSignalSpy changes(chats, &QAbstractItemModel::dataChanged);
        const auto changedTitles = [&] {
            QStringList titles;
            for (const QList<QVariant> &change : std::as_const(changes)) {
                const auto first = change.at(0).value<QModelIndex>();
                const auto last = change.at(1).value<QModelIndex>();
                for (int r = first.row(); r <= last.row(); ++r)
                    titles << chats->index(r).data(ChatListModel::TitleRole).toString();
                if (change.at(2).value<QList<int>>() != QList<int>{ChatListModel::RelativeTimeRole})
                    titles << "(other roles)";
            }
            changes.clear();
            titles.sort();
            return titles;
        };

        struct Step {
            std::chrono::seconds advance;
            QStringList changed;
        };
        const QList<Step> steps = {
            {std::chrono::seconds(59), {}},                            // no minute has passed
            {std::chrono::seconds(1), {"Minutes old", "Seconds old"}}, // 5 → 6 min; now → 1 min
            {std::chrono::seconds(60), {"Minutes old", "Seconds old"}},
        };
        for (const Step &step : steps) {
            clock.advance(step.advance);
            QCOMPARE(changedTitles(), step.changed);
        }
        QCOMPARE(age("Hours old"), QString("Last message 2 hours ago"));
        QCOMPARE(age("Minutes old"), QString("Last message 7 minutes ago"));
        QCOMPARE(age("Seconds old"), QString("Last message 2 minutes ago"));

        // Hidden: nothing moves; shown again, the ages catch up at once.
        host->root()->setVisible(false);
        QVERIFY(!chats->agesLive());
        clock.advance(std::chrono::minutes(10));
        QCOMPARE(changedTitles(), QStringList());
        host->root()->setVisible(true);
        QVERIFY(chats->agesLive());
        QCOMPARE(changedTitles(), (QStringList{"Minutes old", "Seconds old"}));
        QCOMPARE(age("Seconds old"), QString("Last message 12 minutes ago"));
        chats->setClock(nullptr);
    }

    // The screen shown, minutes pass and no shown age text changes: the list reports nothing,
    // so nothing is drawn again; the one row whose text then changes is the only one reported.
    void aListAtRestReportsNothing()
    {
        const QDateTime start(QDate(2026, 3, 2), QTime(12, 0), Qt::LocalTime);
        storeChat("Days old", start.addDays(-3));
        storeChat("Hours old", start.addSecs(-2 * 3600));
        const QUuid almost = storeChat("Almost an hour", start.addSecs(-57 * 60));
        QVERIFY(load());
        ManualClock clock;
        clock.setTimeZone(QTimeZone::systemTimeZone());
        clock.setNow(start);
        ChatListModel *chats = model()->chats();
        chats->setClock(&clock);
        const auto systemClock = qScopeGuard([chats] { chats->setClock(nullptr); });
        QVERIFY(chats->agesLive());
        QTRY_VERIFY(row("Days old") && row("Hours old") && row("Almost an hour"));
        const QString hourRow = TestSupport::findIn(row("Almost an hour"), "rowRelativeTime")
                                    ->property("text")
                                    .toString();
        QSignalSpy changes(chats, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(chats, &QAbstractItemModel::modelReset);

        // "57 minutes ago" becomes "58 minutes ago": only that row, once a minute.
        for (int minute = 1; minute <= 2; ++minute) {
            QVERIFY(clock.activeTimerCount() > 0); // the minute's timer is armed
            clock.advance(std::chrono::minutes(1));
            QCOMPARE(changes.size(), 1);
            const auto first = changes.at(0).at(0).value<QModelIndex>();
            const auto last = changes.at(0).at(1).value<QModelIndex>();
            QCOMPARE(first.row(), last.row());
            QCOMPARE(first.data(ChatListModel::TitleRole).toString(), QString("Almost an hour"));
            changes.clear();
        }
        QVERIFY(TestSupport::findIn(row("Almost an hour"), "rowRelativeTime")
                    ->property("text")
                    .toString() != hourRow);

        // Without that row nothing changes its text from one minute to the next.
        QVERIFY(choose("Almost an hour", "deleteEntry"));
        QTRY_VERIFY(shown("chatDeleteConfirmationDialog"));
        host->click(find("deleteAcknowledgement"));
        host->click(find("deleteButton"));
        QTRY_VERIFY(!row("Almost an hour"));
        QVERIFY(!ChatDataService::shared().loadSession(almost));
        changes.clear();
        resets.clear();
        for (int minute = 1; minute <= 5; ++minute) {
            QVERIFY(clock.activeTimerCount() > 0);
            clock.advance(std::chrono::minutes(1));
        }
        QCOMPARE(changes.size(), 0);
        QCOMPARE(resets.size(), 0);
    }

    void titlesWithMarkupStayPlainText_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<bool>("projectPage");
        QTest::newRow("chats screen") << "ChatsView { anchors.fill: parent }" << false;
        QTest::newRow("search palette") << "SearchOverlay { isPresented: true }" << false;
        QTest::newRow("projects grid") << "ProjectsView { anchors.fill: parent }" << false;
        QTest::newRow("project page") << "ProjectsView { anchors.fill: parent }" << true;
        QTest::newRow("archived chats") << "ArchivedChatsView { anchors.fill: parent }" << false;
    }

    // Titles and project names are shown as typed on every screen that lists them: markup is
    // not rendered and an image in it is not fetched.
    void titlesWithMarkupStayPlainText()
    {
        QFETCH(QString, scene);
        QFETCH(bool, projectPage);
        const QString markup = QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:9/x.png\">");
        const QUuid project = ProjectDataService::shared().createProject(markup);
        storeChat(markup, QDateTime::currentDateTime().addSecs(-60), project);
        app.main->archiveChat(
            storeChat(markup, QDateTime::currentDateTime().addSecs(-120), project));
        app.main->chatLists()->loadRecentChats();
        host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY2(host->loadText("import QtQuick\nimport Lanternfox\nItem {\n" + scene + "\n}",
                                QSize(900, 700)),
                 qPrintable(host->lastError()));
        if (projectPage)
            ProjectViewModel::shared().selectProject(project.toString());
        std::function<int(QQuickItem *)> showing = [&](QQuickItem *item) {
            int count = 0;
            for (QQuickItem *child : item->childItems()) {
                if (child->inherits("QQuickText") && child->isVisible() &&
                    child->property("text").toString().contains(markup))
                    ++count;
                count += showing(child);
            }
            return count;
        };
        QQuickItem *everything = host->window()->contentItem();
        QTRY_VERIFY(showing(everything) > 0);
        QCOMPARE(TestSupport::formattedTextsShowing(everything, "<b>"), QList<QQuickItem *>());
    }

    // The move dialog preselects the newest other project; confirming without a choice keeps
    // it open; the project counts follow the move.
    void move()
    {
        const qint64 olderMade = QDateTime::currentMSecsSinceEpoch();
        const QUuid older = ProjectDataService::shared().createProject("Older");
        QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > olderMade + 1); // a newer time stamp
        const QUuid newer = ProjectDataService::shared().createProject("Newer");
        const QUuid loose = storeChat("Loose", QDateTime::currentDateTime());
        const QUuid inNewer =
            storeChat("In newer", QDateTime::currentDateTime().addSecs(-5), newer);
        QVERIFY(load());
        QVERIFY(choose("Loose", "moveEntry"));
        QTRY_VERIFY(shown("chatMoveProjectDialog"));
        QCOMPARE(model()->selectedMoveProjectID(), std::optional<QUuid>(newer));
        QCOMPARE(find("projectPickerLabel")->property("text").toString(), QString("Newer"));
        shoot("chats_move_dialog");
        model()->setSelectedMoveProjectID(std::nullopt);
        host->click(find("moveButton"));
        QVERIFY(shown("chatMoveProjectDialog"));
        model()->setSelectedMoveProjectID(older);
        host->click(find("moveButton"));
        QTRY_VERIFY(!shown("chatMoveProjectDialog"));
        QCOMPARE(ChatDataService::shared().loadSession(loose)->projectID,
                 std::optional<QUuid>(older));
        const QList<Project> projects = ProjectViewModel::shared().projects();
        QCOMPARE(projects.size(), 2);
        for (const Project &project : projects)
            QCOMPARE(project.chatCount, 1);

        // A chat whose project is the only other one... and only its own: nothing preselected.
        ProjectDataService::shared().deleteProject(older, false);
        model()->reload();
        QVERIFY(choose("In newer", "moveEntry"));
        QTRY_VERIFY(shown("chatMoveProjectDialog"));
        QCOMPARE(model()->selectedMoveProjectID(), std::nullopt);
        QCOMPARE(find("projectPickerLabel")->property("text").toString(), QString("Newer"));
        QVERIFY(!find("moveButton")->isEnabled());
        model()->cancelMove();
        QTRY_VERIFY(!shown("chatMoveProjectDialog"));
        Q_UNUSED(inNewer);
    }

    // Deleting a pinned chat also drops its mark.
    void deletePinned()
    {
        const QUuid id = storeChat("Doomed", QDateTime::currentDateTime());
        app.main->chatLists()->togglePin(id);
        QVERIFY(load());
        QVERIFY(choose("Doomed", "deleteEntry"));
        QTRY_VERIFY(shown("chatDeleteConfirmationDialog"));
        shoot("chats_delete_dialog");
        host->click(find("deleteButton"));
        QVERIFY(shown("chatDeleteConfirmationDialog")); // not ticked yet
        host->click(find("deleteAcknowledgement"));
        host->click(find("deleteButton"));
        QTRY_VERIFY(!shown("chatDeleteConfirmationDialog"));
        QVERIFY(!ChatDataService::shared().loadSession(id));
        QVERIFY(!app.main->chatLists()->pinnedChatIDs().contains(id));
        QCOMPARE(countText(), QString("0 Chats"));
    }

    // A delete the store cannot save keeps the row and says so, as the chat screen does.
    void aFailedDeleteKeepsTheRowAndSaysSo()
    {
        const QUuid id = storeChat("Kept", QDateTime::currentDateTime());
        QVERIFY(load());
        const auto restore = TestSupport::failStoreSaves();
        QVERIFY(choose("Kept", "deleteEntry"));
        QTRY_VERIFY(shown("chatDeleteConfirmationDialog"));
        host->click(find("deleteAcknowledgement"));
        host->click(find("deleteButton"));
        QTRY_VERIFY(!shown("chatDeleteConfirmationDialog"));
        QVERIFY(app.main->showAlert());
        QCOMPARE(app.main->alertTitle(), QString("Couldn't Delete Chat"));
        QCOMPARE(app.main->alertMsg(),
                 QString("This chat could not be deleted, so nothing changed."));
        QVERIFY(ChatDataService::shared().loadSession(id));
        QCOMPARE(rowTitles(), QStringList{"Kept"});
    }

    // Export: success and failure raise the alert with the matching title, cancel shows
    // nothing; the conversation is read from the store for it.
    void exportOutcomes()
    {
        storeChat("Exported", QDateTime::currentDateTime());
        auto dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        QTemporaryDir folder;
        dialog->folder = folder.path();
        SaveDialogService::setShared(dialog);
        QVERIFY(load());

        QVERIFY(choose("Exported", "exportEntry Markdown"));
        QTRY_VERIFY(shown("exportAlert"));
        QCOMPARE(model()->actions()->exportAlertMessage(),
                 std::optional<QString>("Chat exported as Exported.md"));
        QVERIFY(model()->actions()->exportAlertIsSuccess());
        QFile file(folder.filePath("Exported.md"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("A lamp with a protective case."));
        shoot("chats_export_alert");
        host->pressKey(Qt::Key_Return);
        QTRY_VERIFY(!shown("exportAlert"));

        // A folder below a plain file cannot be made, whoever runs the test.
        QFile blocker(folder.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        dialog->folder = folder.filePath("blocker/inside");
        QVERIFY(choose("Exported", "exportEntry Plain Text"));
        QTRY_VERIFY(shown("exportAlert"));
        QVERIFY(!model()->actions()->exportAlertIsSuccess());
        QVERIFY(!model()->actions()->exportAlertMessage()->isEmpty());
        model()->actions()->dismissExportAlert();

        dialog->cancel = true;
        const int asked = dialog->asked();
        QVERIFY(choose("Exported", "exportEntry PDF"));
        QTRY_COMPARE(dialog->asked(), asked + 1);
        TestSupport::processPendingEvents();
        QVERIFY(!shown("exportAlert"));
    }

    // A click in a row's empty middle opens the chat, conversation included.
    // A dialog over the list takes every click and key its controls leave: a click on its
    // backdrop over a row only closes it, and typing reaches the search field behind it only
    // once the dialog has gone.
    void aDialogTakesWhatItsControlsLeave_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("rename") << "chatRenameDialog";
        QTest::newRow("move") << "chatMoveProjectDialog";
        QTest::newRow("delete") << "chatDeleteConfirmationDialog";
    }
    void aDialogTakesWhatItsControlsLeave()
    {
        QFETCH(QString, dialog);
        const QDateTime now = QDateTime::currentDateTime();
        const QString first = idText(storeChat("First", now.addSecs(-60)));
        storeChat("Second", now.addSecs(-120));
        QVERIFY(load());
        // The search field holds the keyboard when the dialog comes up.
        QQuickItem *search = find("searchField");
        QVERIFY(host->click(search));
        QVERIFY(search->hasActiveFocus());
        if (dialog == "chatRenameDialog")
            model()->requestRename(first);
        else if (dialog == "chatMoveProjectDialog")
            model()->requestMove(first);
        else
            model()->requestDelete(first);
        QTRY_VERIFY(shown(dialog));
        QVERIFY(host->waitForSettledScene());

        host->typeText("zz");
        QCOMPARE(search->property("text").toString(), QString());
        QCOMPARE(rowTitles(), (QStringList{"First", "Second"}));
        QVERIFY(OverlayPresence::anyShownIn(host->window()));

        // A point on a row that the dialog's own card leaves to its backdrop.
        QQuickItem *behind = row("Second");
        const QPointF local(12, behind->height() / 2);
        QQuickItem *own = TestSupport::findIn(find(dialog), "dialogCard");
        QVERIFY(own);
        QVERIFY(!own->mapRectToScene(own->boundingRect()).contains(behind->mapToScene(local)));
        QVERIFY(host->clickAt(behind, local));
        QTRY_VERIFY(!shown(dialog));
        QVERIFY(host->waitForSettledScene());
        QVERIFY(!app.main->selectedChat());
        // The search field has the keyboard back.
        host->typeText("Fi");
        QCOMPARE(search->property("text").toString(), QString("Fi"));
    }

    // A row's menu holds the keyboard while it is open, so Escape reaches it; once it has gone
    // (Escape, a click beside it, the dialog one of its entries opened, cancelled, or the
    // alert an export raised, confirmed by OK or Return), the search field that had the
    // keyboard has it again.
    void aRowMenuGivesTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("entry");   // the one chosen, if any
        QTest::addColumn<QString>("leaving"); // Escape, a click beside, or the entry's dialog
        QTest::newRow("escape") << QString() << "escape";
        QTest::newRow("click beside") << QString() << "click";
        QTest::newRow("rename, cancelled") << "renameEntry"
                                           << "chatRenameDialog";
        QTest::newRow("move, cancelled") << "moveEntry"
                                         << "chatMoveProjectDialog";
        QTest::newRow("delete, cancelled") << "deleteEntry"
                                           << "chatDeleteConfirmationDialog";
        QTest::newRow("export, OK") << "exportEntry Markdown"
                                    << "exportAlert";
        QTest::newRow("export, Return") << "exportEntry Plain Text"
                                        << "exportAlert";
    }
    void aRowMenuGivesTheKeyboardBack()
    {
        QFETCH(QString, entry);
        QFETCH(QString, leaving);
        QTemporaryDir folder;
        auto dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        dialog->folder = folder.path();
        SaveDialogService::setShared(dialog);
        storeChat("First", QDateTime::currentDateTime());
        QVERIFY(load());
        QQuickItem *search = find("searchField");
        QVERIFY(host->click(search));
        host->typeText("Fi");
        QCOMPARE(search->property("text").toString(), QString("Fi"));

        QQuickItem *target = row("First");
        QVERIFY(target);
        QVERIFY(host->click(TestSupport::findIn(target, "rowMenuButton")));
        QQuickItem *actions = nullptr;
        QTRY_VERIFY((actions = target->findChild<QQuickItem *>("rowActions")) &&
                    actions->isVisible());
        QVERIFY(host->waitForPopupPlaced(actions));
        QVERIFY(!search->hasActiveFocus());
        host->typeText("z");
        QCOMPARE(search->property("text").toString(), QString("Fi"));
        if (entry.isEmpty()) {
            if (leaving == "escape")
                QVERIFY(host->pressKey(Qt::Key_Escape));
            else
                QVERIFY(host->click(find("chatCount")));
            QTRY_VERIFY(!actions->isVisible());
        } else {
            QVERIFY(host->click(TestSupport::findIn(actions, entry)));
            QTRY_VERIFY(shown(leaving));
            QVERIFY(host->waitForSettledScene());
            QVERIFY(!actions->isVisible());
            host->typeText("z");
            QCOMPARE(search->property("text").toString(), QString("Fi"));
            if (QTest::currentDataTag() == QByteArray("export, Return"))
                QVERIFY(host->pressKey(Qt::Key_Return));
            else if (leaving == "exportAlert")
                QVERIFY(host->click(TestSupport::findIn(find(leaving), "alertOkButton")));
            else
                QVERIFY(host->click(TestSupport::findIn(find(leaving), "dialogCloseButton")));
            QTRY_VERIFY(!shown(leaving));
        }
        QVERIFY(host->waitForSettledScene());
        host->typeText("rst");
        QCOMPARE(search->property("text").toString(), QString("First"));
        QCOMPARE(rowTitles(), QStringList{"First"});
    }

    void rowClickOpensChat()
    {
        const QUuid id = storeChat("Open me", QDateTime::currentDateTime());
        app.main->setCurrentScreen(AppScreen::Chats);
        QVERIFY(load());
        host->click(row("Open me"));
        QVERIFY(app.main->selectedChat());
        QCOMPARE(app.main->selectedChat()->id, id);
        QCOMPARE(app.main->selectedChat()->messages.size(), 2);
        QCOMPARE(app.main->currentScreen(), AppScreen::NewChat);
    }

    void popoverEntries_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("inProject");
        QTest::addColumn<QString>("pinTitle");
        QTest::addColumn<QString>("moveTitle");
        QTest::newRow("plain") << false << false << "Pin chat"
                               << "Add to Project";
        QTest::newRow("pinned, in a project") << true << true << "Unpin chat"
                                              << "Change Project";
    }

    // The popover's entries in order, and the detail line with or without the project.
    void popoverEntries()
    {
        QFETCH(bool, pinned);
        QFETCH(bool, inProject);
        QFETCH(QString, pinTitle);
        QFETCH(QString, moveTitle);
        std::optional<QUuid> project;
        if (inProject)
            project = ProjectDataService::shared().createProject("Camping");
        const QUuid id = storeChat("<b>x</b>", QDateTime::currentDateTime().addSecs(-300), project);
        if (pinned)
            app.main->chatLists()->togglePin(id);
        QVERIFY(load());
        QQuickItem *target = row("<b>x</b>");
        QVERIFY(target);
        QCOMPARE(TestSupport::findIn(target, "rowTitle")->property("textFormat").toInt(),
                 int(Qt::PlainText));
        QCOMPARE(TestSupport::findIn(target, "rowRelativeTime")->property("text").toString(),
                 QString("Last message 5 minutes ago"));
        QCOMPARE(TestSupport::findIn(target, "rowProjectName")->isVisible(), inProject);
        host->click(TestSupport::findIn(target, "rowMenuButton"));
        QQuickItem *actions = nullptr;
        QTRY_VERIFY((actions = target->findChild<QQuickItem *>("rowActions")) &&
                    actions->isVisible());
        QVERIFY(host->waitForPopupPlaced(actions));
        QStringList titles;
        for (QQuickItem *child : actions->childItems()) {
            if (child->isVisible() && !child->property("title").toString().isEmpty())
                titles.append(child->property("title").toString());
        }
        QCOMPARE(titles,
                 (QStringList{"Rename", pinTitle, "Archive", "Export as Markdown", "Export as PDF",
                              "Export as Plain Text", moveTitle, "Delete"}));
        if (pinned && inProject)
            shoot("chats_row_popover");
        // Escape closes the menu; the button opens the same one again.
        QVERIFY(host->pressKey(Qt::Key_Escape));
        QTRY_VERIFY(!actions->isVisible());
        host->click(TestSupport::findIn(target, "rowMenuButton"));
        QTRY_VERIFY(actions->isVisible());
        QVERIFY(host->waitForPopupPlaced(actions));
        host->click(target->findChild<QQuickItem *>("renameEntry"));
        QTRY_VERIFY(!actions->isVisible());
        QTRY_VERIFY(shown("chatRenameDialog"));
    }
};

LANTERNFOX_TEST_MAIN(TestChatsView)
#include "tst_ChatsView.moc"
