#include "ChatScreenFixture.h"
#include "Contrast.h"
#include "StoredChats.h"
#include "TestEnvironment.h"
#include "chat/ChatViewModel.h"
#include "composer/ComposerController.h"
#include "projectlist/ProjectViewModel.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/ProjectDataService.h"
#include "ui/ColorResource.h"

#include <QApplication>
#include <QQmlProperty>

#include <algorithm>

// The composer's control row as the chat screen shows it, over the real store: the send
// ring, the enhance spinner, the chips and the plus menu with its project submenu.
class TestComposerControlRow : public QObject, private TestSupport::ChatScreenFixture {
    Q_OBJECT

    ComposerController *composer()
    {
        QQuickItem *view = host->find("emptyStateComposer");
        return view ? view->property("controller").value<ComposerController *>() : nullptr;
    }
    // The visible item of that name anywhere in the window, menus included.
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *found = nullptr;
        for (QQuickItem *item : TestSupport::findAll(host->window()->contentItem(), name))
            found = item->isVisible() ? item : found;
        return found;
    }
private slots:
    void initTestCase() { QVERIFY(start()); }
    void init() { begin(); }
    void cleanup() { end(); }

    // The send button's white ring fades in on hover instead of appearing at once; the
    // enhance button's spinner is drawn in the muted colour.
    void sendRingFadesAndEnhanceSpinnerIsMuted()
    {
        QVERIFY(load());
        session()->setInputText("A question");
        QTRY_VERIFY(shown("sendButton"));
        QQuickItem *ring = shown("sendRing");
        QVERIFY(ring);
        QCOMPARE(ring->opacity(), 0.0);
        QVERIFY(host->hover(shown("sendButton")));
        QVERIFY(ring->opacity() < 1.0); // no step of the fade has run yet
        QTRY_COMPARE(ring->opacity(), 1.0);
        QCOMPARE(QQmlProperty::read(ring, "border.color").value<QColor>(),
                 QColor::fromRgbF(1, 1, 1, 0.5));
        saveBoth("composer_send_hovered");

        session()->setIsEnhancingPrompt(true);
        QTRY_VERIFY(shown("enhanceSpinner"));
        QCOMPARE(colorOf(shown("enhanceSpinner"), "palette.dark"), named("cloudMedium"));
        session()->setIsEnhancingPrompt(false);
    }

    // The spinner beside "Restyling prompt..." is the enhance button's: 16 wide, drawn over
    // its whole size (no padding left it a 4-point dot) in the muted colour, which reads on the
    // panel in both appearances.
    void restylingSpinnerIsDrawnWholeAndReads()
    {
        QVERIFY(load());
        session()->setInputText("A question");
        session()->setIsEnhancingPrompt(true);
        QTRY_VERIFY(shown("restyleSpinner"));
        QQuickItem *spinner = shown("restyleSpinner");
        QCOMPARE(QSizeF(spinner->width(), spinner->height()), QSizeF(16, 16));
        QCOMPARE(colorOf(spinner, "palette.dark"),
                 colorOf(shown("enhanceSpinner"), "palette.dark"));
        // The spinner fades in as it starts.
        auto *ring = spinner->property("contentItem").value<QQuickItem *>();
        QVERIFY(ring);
        QTRY_COMPARE(ring->opacity(), 1.0);
        QVERIFY(host->waitForSettledScene());
        const QRectF box = spinner->mapRectToScene(QRectF(0, 0, 16, 16));
        for (const bool dark : {false, true}) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
            const QColor surface = ColorResource::instance()->color("ivoryMedium");
            const QImage picture = host->window()->grabWindow();
            const qreal dpr = picture.devicePixelRatio();
            // The inked part of the spinner's box: its extent and its strongest contrast.
            QRect inked;
            double strongest = 1;
            for (int y = int(box.top() * dpr); y < int(box.bottom() * dpr); ++y) {
                for (int x = int(box.left() * dpr); x < int(box.right() * dpr); ++x) {
                    const double ratio = TestSupport::contrast(picture.pixelColor(x, y), surface);
                    strongest = std::max(strongest, ratio);
                    if (ratio >= 1.5)
                        inked |= QRect(x, y, 1, 1);
                }
            }
            const QString where = dark ? "dark" : "light";
            QVERIFY2(inked.width() >= 12 * dpr && inked.height() >= 12 * dpr,
                     qPrintable(
                         where +
                         QStringLiteral(": inked %1 x %2").arg(inked.width()).arg(inked.height())));
            QVERIFY2(strongest >= 3, qPrintable(where + QStringLiteral(": %1").arg(strongest)));
        }
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        saveBoth("composer_restyling_prompt");
        session()->setIsEnhancingPrompt(false);
    }

    // The context chip's symbol is 14 points (the web-search globe 20); switching a chip on
    // fades its text and icon together with its fill.
    void chipsSwitchWithAFade()
    {
        QVERIFY(load());
        // The chips come with the row's first layout, after the screen has loaded.
        QTRY_VERIFY(shown("contextChip") && shown("webSearchChip"));
        QQuickItem *context = shown("contextChip");
        QQuickItem *web = shown("webSearchChip");
        QQuickItem *contextIcon = TestSupport::findIn(context, "chipIcon");
        QCOMPARE(QSizeF(contextIcon->width(), contextIcon->height()), QSizeF(14, 14));
        QQuickItem *webIcon = TestSupport::findIn(web, "chipIcon");
        QCOMPARE(QSizeF(webIcon->width(), webIcon->height()), QSizeF(20, 20));

        QQuickItem *title = TestSupport::findIn(context, "chipTitle");
        QVERIFY(host->click(context));
        QVERIFY(session()->contextEnabled());
        QVERIFY(colorOf(title) != named("brandBase")); // no step of the fade has run yet
        QVERIFY(colorOf(contextIcon) != named("brandBase"));
        QTRY_COMPARE(colorOf(title), named("brandBase"));
        QCOMPARE(colorOf(contextIcon), named("brandBase"));
        QTRY_COMPARE(colorOf(context), named("opacityBase10"));
        host->moveTo(QPoint(1000, 20));
        saveBoth("composer_context_on");

        QVERIFY(host->click(context));
        QVERIFY(!session()->contextEnabled());
        QVERIFY(colorOf(title) == named("brandBase"));
        QTRY_VERIFY(colorOf(title) != named("brandBase"));
    }

    // Without projects the submenu offers only "Create project", with no divider above it.
    void noProjectsOnlyCreateProject()
    {
        QVERIFY(load());
        QTRY_VERIFY(shown("plusButton"));
        QVERIFY(host->click(shown("plusButton")));
        QTRY_VERIFY(shown("addToProjectRow"));
        QVERIFY(host->click(shown("addToProjectRow")));
        QTRY_VERIFY(shown("createProjectRow"));
        QVERIFY(!shown("projectRow"));
        QVERIFY(!shown("projectMenuDivider"));
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        TestSupport::saveScreenshot(host->window(), "composer_project_menu_empty");
    }

    // The submenu lists the projects as the store holds them when the plus menu opens; a
    // row puts the open chat into that project, stores it there, and reloads the project
    // list, the selected project's chats and the sidebar's recent chats; every menu closes.
    void projectRowAssignsTheChatAndReloads()
    {
        const QUuid trips = ProjectDataService::shared().createProject("Trips");
        QVERIFY(load());
        session()->setInputText("Plan a trip");
        QVERIFY(session()->sendMessage());
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isStreaming(), 10000);
        QTRY_COMPARE(ChatDataService::shared().loadAllSessions().size(), 1);
        const QUuid chat = ChatDataService::shared().loadAllSessions().first().id;
        ProjectViewModel::shared().loadProjects();
        ProjectViewModel::shared().selectProject(trips.toString(QUuid::WithoutBraces));
        QVERIFY(ProjectViewModel::shared().selectedProject());
        QVERIFY(ProjectViewModel::shared().projectChats().isEmpty());

        // Made after the screen showed: the plus menu reads the store as it opens.
        const QUuid work = ProjectDataService::shared().createProject("Work");
        QTRY_VERIFY(host->find("chatComposer") && shown("plusButton"));
        auto *controller = host->find("chatComposer")->property("controller").value<QObject *>();
        QVERIFY(controller);
        QVERIFY(host->click(shown("plusButton")));
        QTRY_VERIFY(shown("addToProjectRow"));
        QVERIFY(host->click(shown("addToProjectRow")));
        QTRY_VERIFY(shown("createProjectRow"));
        QVERIFY(host->waitForSettledScene());
        const QList<QQuickItem *> rows =
            TestSupport::findAll(host->window()->contentItem(), "projectRow");
        QStringList titles;
        for (QQuickItem *row : rows)
            titles << row->property("title").toString();
        titles.sort();
        QCOMPARE(titles, QStringList({"Trips", "Work"}));
        QVERIFY(shown("projectMenuDivider"));
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        saveBoth("composer_project_menu");

        QQuickItem *tripsRow = nullptr;
        for (QQuickItem *row : rows)
            tripsRow = row->property("title").toString() == "Trips" ? row : tripsRow;
        QVERIFY(host->click(tripsRow));
        QCOMPARE(session()->activeProjectID(), std::optional<QUuid>(trips));
        QCOMPARE(ChatDataService::shared().loadSession(chat)->projectID,
                 std::optional<QUuid>(trips));
        for (const char *flag :
             {"showPlusMenu", "showProjectMenu", "showStyleMenu", "showModelMenu"})
            QVERIFY2(!controller->property(flag).toBool(), flag);
        // Reloaded: the counts, the selected project's chats, the sidebar's row.
        int tripsCount = -1;
        for (const Project &project : ProjectViewModel::shared().projects())
            tripsCount = project.id == trips ? project.chatCount : tripsCount;
        QCOMPARE(tripsCount, 1);
        QCOMPARE(ProjectViewModel::shared().projectChats().size(), 1);
        QCOMPARE(app().chatLists()->recentChats().size(), 1);
        QCOMPARE(app().chatLists()->recentChats().first().projectID, std::optional<QUuid>(trips));
        Q_UNUSED(work);
    }

    // The plus button's tooltip stays away while its menu is open (it was cut off beside the
    // menu), and comes back once the menu has closed.
    void plusTooltipWaitsForItsMenuToClose()
    {
        QVERIFY(load());
        QTRY_VERIFY(shown("plusButton"));
        QQuickItem *plus = shown("plusButton");
        auto *tooltip = plus->findChild<QObject *>("plusTooltip");
        QVERIFY(tooltip);
        auto *modifier = tooltip->property("modifier").value<QObject *>();
        QVERIFY(modifier);
        QVERIFY(host->click(plus));
        QTRY_VERIFY(composer()->showPlusMenu());
        QVERIFY(host->moveTo(QPoint(1000, 700)));
        QVERIFY(host->hover(plus));
        QVERIFY(!modifier->property("waiting").toBool());
        QVERIFY(!modifier->property("showTooltip").toBool());

        composer()->setShowPlusMenu(false);
        QTRY_VERIFY(!shown("plusMenu"));
        QVERIFY(host->moveTo(QPoint(1000, 700)));
        QVERIFY(host->hover(plus));
        QTRY_VERIFY(modifier->property("showTooltip").toBool());
    }
};

LANTERNFOX_TEST_MAIN(TestComposerControlRow)
#include "tst_ComposerControlRow.moc"
