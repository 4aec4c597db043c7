// The image screen headless: the real controller and state over the in-process stand-in and
// the store in temporary folders; clicks, hovers and what the screen then shows.
#include "EncodedImage.h"
#include "ImageListTesters.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "StandinConfigDatabase.h"
#include "StandinEnvironment.h"
#include "StandinImageBackend.h"
#include "StandinMediaHost.h"
#include "StandinServer.h"
#include "TestEnvironment.h"
#include "backend/RemoteConfigurationService.h"
#include "images/ImageGenerationAPI.h"
#include "images/ImageGenerationClient.h"
#include "images/ImageGenerationController.h"
#include "images/ImageGenerationPanels.h"
#include "images/ImageGenerationState.h"
#include "images/ImageReferenceController.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/ImageGenerationDataService.h"
#include "ui/ColorResource.h"
#include "ui/OverlayPresence.h"
#include "ui/RemoteImageSource.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QQuickItem>

using TestSupport::findAll;
using TestSupport::findIn;

namespace {

// Stands in for the file dialogs the controller opens through its panels service, so that no
// native window blocks a test. Picking images answers with whatever the test put in files, and the
// two saving dialogs answer with no choice. Neither answer waits for a person, so a click that
// opens a panel has finished with it when the click returns.
class ScriptedPanels : public ImageGenerationPanels {
public:
    // Empty unless a test fills it, so a picker opened in any other test yields no pictures and
    // leaves the references as they were.
    QStringList files;
    // Tells a click that opened the picker from one that did something else. The drop zone test
    // expects it to stay at 1 when a later click on the same zone opens the preview instead.
    int openCount = 0;
    QStringList chooseImageFiles() override
    {
        ++openCount;
        return files;
    }
    // An empty optional stands for a dialog that gave no destination. A download started from the
    // screen, such as Download All in the gallery menu, therefore gets no place to write to.
    std::optional<QString> chooseSaveFile(const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const QString &, const QString &) override
    {
        return std::nullopt;
    }
};

// Makes a small picture of a single flat colour. One colour matters where a test compares pixels:
// every point inside a frame then reads the same, and a corner that differs from the middle can
// only come from the frame's shape. RGB32 has no transparency, so nothing shines through.
QByteArray pngBytes(QColor color)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(color);
    return TestSupport::encodedImage(image);
}

} // namespace

// Fixture whose server and environment live for the whole class, while the view models, state,
// controller and panels are rebuilt in init() for each test. A test puts items in the store or
// library, calls load() to show the screen, then either acts through the window and reads m_state,
// or changes m_state and reads the QML items. Several tests call the controller directly to reach
// a case without its button.
class TestImageGenerationView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before everything that talks to it. Members are destroyed in reverse order, so the
    // environment built over this server goes before the server does.
    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<TestSupport::StandinEnvironment> m_environment;
    // Borrowed from m_server, which owns its modules, so it must not be deleted here. init()
    // resets it, which is why tests can expect the list of generate requests to start empty.
    StandinImageBackend *m_images = nullptr;
    // Also registered as the shared main view model, so the registration has to be withdrawn
    // before this object is destroyed, as cleanup() does.
    std::unique_ptr<MainViewModel> m_main;
    std::unique_ptr<ImageGenerationState> m_state;
    // Holds plain pointers to m_state and m_main through its services and therefore must be
    // destroyed before them. The declaration order gives that, and cleanup() repeats it explicitly
    // between tests.
    std::unique_ptr<ImageGenerationController> m_controller;
    TestSupport::ImageListTesters m_listTesters;
    // Shared with the controller's services. The test keeps its own reference so that it can
    // change the scripted files and read the count while the controller uses the same object.
    std::shared_ptr<ScriptedPanels> m_panels;
    // Empty until load() is called and again after cleanup(). The helpers item(), shown() and
    // textOf() go through it without a check, so they may only be used while a screen is loaded.
    std::unique_ptr<TestSupport::QmlTestHost> m_host;

    // Searches below the loaded root by object name and gives null when nothing matches. The tests
    // for the tooltip start from the window's content item instead, because they look for the
    // bubble in the whole window.
    QQuickItem *item(const QString &name) const { return findIn(m_host->root(), name); }
    // False both for an item that is hidden and for one that does not exist. An item that is
    // fading out still counts as shown, so tests that close a layer wait for the negative instead
    // of checking it at once.
    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // The marker for a missing item keeps it apart from an item whose text is empty, so a failed
    // comparison says which of the two happened.
    QString textOf(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    // Builds the screen over the current controller and state, and reports whether the QML loaded.
    // It can be called again within a test: the old window is then replaced while the state stays,
    // which is how tests check what a returning screen shows. Fixed points such as (600, 700) in
    // the tests count on the default size of 1200 by 760.
    bool load(QSize size = QSize(1200, 760))
    {
        m_host = std::make_unique<TestSupport::QmlTestHost>();
        // With the window's tooltip layer, as the app's root view places it.
        return m_host->loadText(
                   QStringLiteral("import QtQuick\nimport Lanternfox\nItem {\n"
                                  "    ImageGenerationView { anchors.fill: parent }\n"
                                  "    InstantTooltipOverlay { anchors.fill: parent }\n"
                                  "}\n"),
                   size) != nullptr;
    }
    // Writes a one-colour picture into the class's temporary folder and returns its full path. The
    // folder outlives the single test, so a name used again overwrites the earlier picture.
    QString file(const QString &name, QColor color = Qt::darkCyan)
    {
        QFile f(m_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(pngBytes(color));
        // The path is worked out first and the file object is destroyed afterwards, which flushes
        // and closes it. The caller can therefore read the whole picture as soon as it has the
        // path.
        return f.fileName();
    }
    // Sets what the library will read. The screen asks for the library while it is made, so a test
    // that wants pictures there calls this before load(); init() has already put an empty list.
    void putLibrary(const QJsonValue &images)
    {
        auto *db = m_server->module<StandinConfigDatabase>();
        // The same list goes under each of the three roots, for example Web/LibraryImages/Images,
        // so the outcome does not depend on which of them the service reads.
        for (const char *root : {"Web", "Published", "Development"})
            db->put(QString::fromLatin1(root) + QStringLiteral("/LibraryImages/Images"), images);
    }
    // Counts the library fetches in the server's log, which belongs to a server shared by all
    // tests. Callers should compare two readings, as an absolute number could include fetches of
    // earlier tests.
    int libraryReads() const
    {
        int reads = 0;
        for (const QString &line : m_server->requestLog())
            if (line.startsWith("GET") && line.contains("LibraryImages"))
                ++reads;
        return reads;
    }
    // A stored item whose one reference is known only by the stand-in's public address of a
    // file of that name.
    GalleryImage storedWithPublicReference(const QString &prompt, const QString &referenceName)
    {
        // Only the store receives this item. Saved before load(), it turns up on the screen by
        // itself; saved after, the test has to call loadPersistedGenerations() to have it listed.
        GalleryImage stored;
        stored.originalPrompt = stored.prompt = prompt;
        stored.outputURL =
            QUrl(m_server->httpBase().toString() + StandinMediaHost::path("sample.png"));
        stored.createdAt = QDateTime::currentDateTimeUtc();
        stored.referenceImages.append(
            {QUuid::createUuid(), std::nullopt,
             m_server->httpBase().toString() + StandinMediaHost::path(referenceName), QImage()});
        // Kept beside the list as a separate flag, so it must be set by hand whenever references
        // are appended.
        stored.hasReferences = true;
        ImageGenerationDataService().save(stored.persistedRecord());
        return stored;
    }
    // Saves an item as a finished generation would leave it and returns it, so that the test can
    // address it by its id. The original prompt stays as typed while the other prompt carries the
    // style's text; with no style given, the helper is still asked for the result. References
    // point at the given files themselves, not at copies, so deleting such a file makes the stored
    // reference unreadable.
    GalleryImage storedItem(const QString &prompt, std::optional<ImageStyle::Value> style,
                            const QList<QString> &referenceFiles, const QString &output = {})
    {
        GalleryImage item;
        item.originalPrompt = prompt;
        item.prompt = ImageGenerationAPI::promptByAppendingStyle(prompt, style);
        item.style = style;
        item.outputURL = QUrl(output.isEmpty() ? m_server->httpBase().toString() +
                                                     StandinMediaHost::path("sample.png")
                                               : output);
        item.createdAt = QDateTime::currentDateTimeUtc();
        for (const QString &path : referenceFiles)
            item.referenceImages.append(
                {QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, QImage()});
        item.hasReferences = !referenceFiles.isEmpty();
        ImageGenerationDataService().save(item.persistedRecord());
        return item;
    }
    // The store outlives a test, so whatever an earlier one saved would appear in the next one's
    // gallery. The ids are gathered first and handed over in a single delete. Each use makes a new
    // service object, which works because they all reach the same stored data.
    void clearStore()
    {
        QSet<QUuid> ids;
        for (const auto &record : ImageGenerationDataService().loadAll())
            ids.insert(record.id);
        ImageGenerationDataService().deleteRecords(ids);
    }

private slots:
    // Runs once, before any init(). The server is already listening when the environment is built
    // over it and when later code asks for its base address.
    void initTestCase()
    {
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->listen());
        m_images = m_server->module<StandinImageBackend>();
        m_environment = std::make_unique<TestSupport::StandinEnvironment>(
            *m_server, TestSupport::StandinEnvironment::ConfigDatabase |
                           TestSupport::StandinEnvironment::Backend |
                           TestSupport::StandinEnvironment::ChatSocket);
    }

    // Rebuilds the whole screen's backing for each test, from an empty store and an empty library
    // up. The order follows the dependencies: main view model and state first, then the client and
    // panels, then the controller that takes them all, and last its registration as the shared
    // one, which must be in place before load() makes the QML.
    void init()
    {
        TestSupport::failOnAnyWarning();
        // The shared service would otherwise carry its state from one test to the next, while the
        // library tests depend on when a fetch happens.
        RemoteConfigurationService::resetSharedForTesting();
        clearStore();
        putLibrary(QJsonArray{});
        m_images->reset();
        m_main = std::make_unique<MainViewModel>(MainViewModel::Services::standard());
        MainViewModel::setShared(m_main.get());
        // With this consent missing, a generation stops at a dialog instead of sending its
        // request. It is given here so that tests reach the server; the regenerate test withdraws
        // it to see the dialog.
        m_main->preferences()->setHasAcknowledgedDataRetention(true);
        m_state = std::make_unique<ImageGenerationState>(nullptr);
        m_panels = std::make_shared<ScriptedPanels>();
        // Created without a parent because its future owner does not exist yet: the controller
        // needs the client in its services when it is constructed. Ownership is settled a few
        // lines further down.
        auto *client = new ImageGenerationClient;
        client->setBackendBase(m_server->httpBase());
        // Waits of a few milliseconds between polls keep the tests that run a generation short.
        client->setPollIntervalMs(5);
        ImageGenerationController::Services services;
        services.state = m_state.get();
        services.main = m_main.get();
        services.client = client;
        services.panels = m_panels;
        m_controller = std::make_unique<ImageGenerationController>(services);
        // From here the controller deletes the client as its child. Without this line nobody
        // would, since the services hold a plain pointer.
        client->setParent(m_controller.get());
        // The screen's lists run under the model tester from before they hold anything.
        QVERIFY(m_listTesters.watch(*m_controller));
        ImageGenerationController::setSharedForTesting(m_controller.get());
        // The colour object is shared by the whole process, and tests compare exact colours and
        // switch to dark. Starting from a reset object in the light appearance keeps one test's
        // choice out of the next.
        ColorResource::instance()->resetForTesting();
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
    }

    // Takes the screen apart from the outside in: the window first, then the shared registrations
    // and the model testers, then the controller, and last the state and main view model it points
    // to. Qt Test runs it after a failed test too, so it must cope with a test that stopped
    // halfway.
    void cleanup()
    {
        // A test that stops while German is set would leave it for all later ones, which compare
        // English texts.
        LanguageHandler::shared().setLanguage(QStringLiteral("en"));
        // The QML goes while the controller and state it is bound to still exist. The events
        // handled next give deletions and other work queued by the closing window the same chance.
        m_host.reset();
        TestSupport::processPendingEvents();
        // Withdrawn before the object is destroyed, so that nobody asking for the shared
        // controller gets a dangling pointer.
        ImageGenerationController::setSharedForTesting(nullptr);
        // The testers watch models that belong to the controller and are released before it.
        m_listTesters.clear();
        m_controller.reset();
        m_state.reset();
        MainViewModel::setShared(nullptr);
        m_main.reset();
        ColorResource::instance()->resetForTesting();
    }

    // Drives the gallery and reference lists through filling, a changed role and a removed row
    // without any window. The testers attached in init() follow each change, so a wrong row signal
    // fails here even where the final counts are right.
    void listsKeepTheirModelContract()
    {
        const GalleryImage one = storedItem("one", std::nullopt, {});
        storedItem("two", std::nullopt, {});
        m_controller->gallery()->loadPersistedGenerations();
        QCOMPARE(m_controller->gallery()->galleryModel()->rowCount(), 2);
        const QString oneID = ImageGenerationState::uuidText(one.id);
        m_controller->gallery()->toggleGallerySelection(oneID);
        // Looks at both rows and compares each flag with the row's own id. The test therefore
        // holds whichever of the two items comes first in the gallery, and it also catches a
        // selection that marks both.
        for (int row = 0; row < 2; ++row) {
            const QVariantMap values = m_controller->gallery()->galleryModel()->get(row);
            QCOMPARE(values.value("selected").toBool(), values.value("id").toString() == oneID);
        }
        m_controller->references()->addImageFiles({file("a.png"), file("b.png")});
        // Adding files returns before they are read. Counting rows straight away would see a list
        // that is still being filled.
        QTRY_VERIFY(!m_controller->references()->isReadingReferences());
        QCOMPARE(m_controller->references()->referencesModel()->rowCount(), 2);
        m_controller->references()->removeReferenceImage(0);
        QCOMPARE(m_controller->references()->referencesModel()->rowCount(), 1);
    }

    // Walks one loaded form through empty, blank and real prompts, then through enhancing and
    // generating, and ends with the styles and the error alert. The steps build on each other: the
    // prompt set for enhancing is still there when generating begins, which is why the enhance
    // button can be enabled then.
    void formFollowsTheThreeStates()
    {
        QVERIFY(load());
        QVERIFY(shown("promptPlaceholder"));
        QVERIFY(!item("enhanceButton")->isEnabled());
        QVERIFY(!item("clearPromptButton")->isEnabled());
        QCOMPARE(textOf("bottomButtonLabel"), QStringLiteral("Generate Image"));

        // Three spaces separate two rules that look alike. The placeholder and the clear button go
        // by whether there is any text, while enhancing needs something other than blanks.
        m_state->setImageGenerationPrompt("   ");
        QVERIFY(!shown("promptPlaceholder"));
        QVERIFY(!item("enhanceButton")->isEnabled());
        QVERIFY(item("clearPromptButton")->isEnabled());
        m_host->click(item("clearPromptButton"));
        QCOMPARE(m_state->imageGenerationPrompt(), QString());

        m_state->setImageGenerationPrompt("a heron");
        QVERIFY(item("enhanceButton")->isEnabled());
        // While the prompt is being rewritten, the field and both of its buttons are locked, so
        // that the typed text cannot change under the running request.
        m_state->setImageGenerationIsEnhancingPrompt(true);
        QCOMPARE(textOf("enhanceLabel"), QStringLiteral("Enhancing..."));
        QVERIFY(!item("enhanceButton")->isEnabled());
        QVERIFY(!item("clearPromptButton")->isEnabled());
        QVERIFY(!item("promptField")->isEnabled());
        m_state->setImageGenerationIsEnhancingPrompt(false);

        // Generating locks less than enhancing does: the prompt can still be enhanced, but
        // clearing and the gallery are closed. The other sections are dimmed to 0.6, and the
        // comparison has no wait, so the dimming has to apply at once.
        m_state->setImageGenerationIsGenerating(true);
        QCOMPARE(textOf("bottomButtonLabel"), QStringLiteral("Stop Generation"));
        QVERIFY(item("enhanceButton")->isEnabled());
        QVERIFY(!item("clearPromptButton")->isEnabled());
        QVERIFY(!item("galleryButton")->isEnabled());
        QCOMPARE(item("styleSection")->opacity(), 0.6);
        QCOMPARE(item("referenceDropZone")->opacity(), 0.6);
        QCOMPARE(item("libraryPanel")->opacity(), 0.6);
        m_host->click(item("stopButton"));
        QVERIFY(!m_state->imageGenerationIsGenerating());
        QCOMPARE(textOf("bottomButtonLabel"), QStringLiteral("Generate Image"));

        // Six tiles in order; a tile picks, "Reset styles" clears.
        qreal lastX = -1;
        // Each tile must lie further right than the one before, starting from -1 so that a first
        // tile at 0 passes. The check waits because a row positions its children only when the
        // scene is next laid out; before that they could all stand at 0.
        for (const char *title :
             {"Anime", "Cyberpunk", "Oil painting", "Pixel Art", "Realistic", "Wood"}) {
            QQuickItem *tile = item(QStringLiteral("styleTile_") + title);
            QVERIFY2(tile, title);
            QTRY_VERIFY(tile->x() > lastX);
            lastX = tile->x();
        }
        // Looks for the item itself, not for its visibility: this style must have no tile at all,
        // not a hidden one.
        QVERIFY(!item("styleTile_3D Character"));
        m_host->click(item("styleTile_Wood"));
        QCOMPARE(m_state->imageGenerationSelectedStyle(), std::optional(ImageStyle::Wood));
        m_host->click(item("resetStyles"));
        QVERIFY(!m_state->imageGenerationSelectedStyle());

        // An error shows the alert; OK clears it.
        m_state->setImageGenerationPrompt("");
        // The button stays clickable with an empty prompt and answers with an error. That makes it
        // the shortest way to raise the alert without a failing server.
        m_host->click(item("generateButton"));
        QTRY_VERIFY(shown("errorAlert"));
        QCOMPARE(findIn(item("errorAlert"), "alertTitle")->property("text").toString(),
                 QStringLiteral("Image Generation"));
        // Return reaches the alert's OK without a click, so the alert has to hold the keyboard
        // while it is up.
        m_host->pressKey(Qt::Key_Return);
        QVERIFY(!m_state->imageGenerationError());
        TestSupport::saveScreenshot(m_host->window(), "images-form-light");
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Dark);
        TestSupport::saveScreenshot(m_host->window(), "images-form-dark");
    }

    void clearButtonShowsItsTooltipAtOnce()
    {
        QVERIFY(load());
        // The clear button is disabled while the prompt is empty, so some text is needed before it
        // is hovered.
        m_state->setImageGenerationPrompt("x");
        m_host->hover(item("clearPromptButton"));
        // The bubble belongs to the tooltip layer that load() places beside the screen, not to the
        // hovered button, so it is looked up from the window's content item.
        QQuickItem *bubble = findIn(m_host->window()->contentItem(), "tooltipBubble");
        QVERIFY(bubble);
        QTRY_VERIFY(bubble->isVisible());
        QCOMPARE(findIn(bubble, "tooltipText")->property("text").toString(),
                 QStringLiteral("Clear prompt"));
        m_host->moveTo(QPoint(600, 700));
        QTRY_VERIFY(!bubble->isVisible());
    }

    // A click on a control keeps its floating tooltip up: it goes only when the pointer leaves.
    void aClickKeepsTheFloatingTooltip_data()
    {
        // Two controls that react differently to a click: the tile stays enabled and becomes
        // selected, while the clear button empties the prompt and so disables itself under the
        // pointer. The tooltip has to survive both.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::newRow("style tile") << "styleTile_Wood"
                                    << "Wood";
        QTest::newRow("clear prompt") << "clearPromptButton"
                                      << "Clear prompt";
    }
    void aClickKeepsTheFloatingTooltip()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QVERIFY(load());
        m_state->setImageGenerationPrompt("A quiet harbour");
        // Puts the pointer outside the control first. A pointer left there by an earlier test
        // would make the next hover no entry at all, and entering is what raises the bubble.
        m_host->moveTo(QPoint(2, 2));
        QQuickItem *target = item(control);
        QVERIFY(target);
        m_host->hover(target);
        QQuickItem *bubble = findIn(m_host->window()->contentItem(), "tooltipBubble");
        QTRY_VERIFY(bubble->isVisible());
        QCOMPARE(findIn(bubble, "tooltipText")->property("text").toString(), text);
        m_host->click(target);
        // Proves that the click arrived. For the tile, a style is now set and the prompt is kept;
        // for the clear button, no style is set but the prompt is empty. Before the click neither
        // side holds, so a lost click fails here.
        QVERIFY(m_state->imageGenerationSelectedStyle() ||
                m_state->imageGenerationPrompt().isEmpty());
        // A small move of 2 by 1 from the centre keeps the pointer inside and gives the control a
        // fresh hover event after the click. The events are then handled before the check, because
        // waiting for a bubble that is already visible would pass at once and miss one about to
        // hide.
        QVERIFY(m_host->moveTo(target, target->boundingRect().center() + QPointF(2, 1)));
        TestSupport::processPendingEvents();
        QVERIFY(bubble->isVisible());
        QCOMPARE(findIn(bubble, "tooltipText")->property("text").toString(), text);
        m_host->moveTo(QPoint(2, 2));
        QTRY_VERIFY(!bubble->isVisible());
    }

    // Covers what a library picture changes in the form, that it changes nothing during a
    // generation, and that a filled library is kept when the screen is made again. A reference and
    // a style are set beforehand so that the test can see which of them a pick keeps.
    void libraryFillsOnceAndFillsTheForm()
    {
        const QString picture =
            m_server->httpBase().toString() + StandinMediaHost::path("sample.png");
        putLibrary(QJsonArray{QJsonObject{{"prompt", "A fox in snow"}, {"url", picture}},
                              QJsonObject{{"prompt", "A lighthouse"}, {"url", picture}}});
        m_controller->references()->addImageFiles({file("kept.png")});
        QTRY_VERIFY(!m_controller->references()->isReadingReferences());
        m_state->setImageGenerationSelectedStyle(ImageStyle::Anime);
        QVERIFY(load());
        QTRY_COMPARE(m_state->libraryCount(), 2);
        QTRY_COMPARE(findAll(m_host->root(), "libraryTile").size(), 2);
        QVERIFY(!shown("emptyLibrary"));
        // The second tile carries the prompt of the second library entry. Picking it replaces the
        // prompt and drops the Anime style, while the reference added before stays and the count
        // remains 1.
        m_host->click(findAll(m_host->root(), "libraryTile").at(1));
        QCOMPARE(m_state->imageGenerationPrompt(), QStringLiteral("A lighthouse"));
        QVERIFY(!m_state->imageGenerationSelectedStyle());
        QCOMPARE(m_state->referenceCount(), 1);

        // Inert while generating.
        m_state->setImageGenerationIsGenerating(true);
        // Called on the controller and not by a click, so the refusal has to come from the
        // controller itself, not from a disabled tile.
        m_controller->references()->useLibraryImage(0);
        QCOMPARE(m_state->imageGenerationPrompt(), QStringLiteral("A lighthouse"));
        m_state->setImageGenerationIsGenerating(false);

        // Filled: showing the screen again fetches nothing.
        const int reads = libraryReads();
        QVERIFY(load());
        // A read would have been asked for while the screen was made: it would be pending
        // now, or in the server's log.
        const QList<QNetworkReply *> open =
            RemoteConfigurationService::shared().findChildren<QNetworkReply *>();
        QVERIFY(std::none_of(open.cbegin(), open.cend(), [](const QNetworkReply *r) {
            return r->request().url().path().contains("LibraryImages");
        }));
        QCOMPARE(libraryReads(), reads);
    }

    // Pictures are cut to their rounded frames, and a hovered tile takes its outline, its
    // brightening and, outside selection mode, its caption, in both appearances.
    void tilesRoundTheirPicturesAndLightUpOnHover()
    {
        // Dark red differs clearly from the screen's ivory fill. The corner check needs that,
        // since it tells picture from background by colour alone.
        m_server->module<StandinMediaHost>()->put(QStringLiteral("sample.png"),
                                                  pngBytes(Qt::darkRed), "image/png");
        const QString picture =
            m_server->httpBase().toString() + StandinMediaHost::path("sample.png");
        putLibrary(QJsonArray{QJsonObject{{"prompt", "A fox in snow"}, {"url", picture}},
                              QJsonObject{{"prompt", "A lighthouse"}, {"url", picture}}});
        storedItem("Red kite over hills", std::nullopt, {});
        storedItem("Blue whale", std::nullopt, {});
        QVERIFY(load());

        // The frame's corner shows the screen's fill, its middle the picture.
        auto rounded = [this](QQuickItem *frame, const QColor &around) {
            const QImage shot = m_host->window()->grabWindow();
            const QRectF r = frame->mapRectToScene(frame->boundingRect());
            const QColor corner = shot.pixelColor(int(r.left()) + 1, int(r.top()) + 1);
            const QColor middle = shot.pixelColor(r.center().toPoint());
            return corner == around && middle != around;
        };
        // The border is a grouped property, so it comes back as an object with a colour of its
        // own. The outline fades through that colour's alpha, not through the item's opacity,
        // which is why the item's opacity would tell nothing here.
        auto outlineOpacity = [](QQuickItem *outline) {
            return outline->property("border")
                .value<QObject *>()
                ->property("color")
                .value<QColor>()
                .alphaF();
        };

        QTRY_COMPARE(findAll(m_host->root(), "remoteImageContent").size(), 2);
        QQuickItem *libraryTile = findAll(m_host->root(), "libraryTile").first();
        QVERIFY(TestSupport::waitForStillPicture(m_host->window()));
        const QColor fill = ColorResource::instance()->ivoryDark();
        QVERIFY(rounded(libraryTile, fill));
        QVERIFY(rounded(item("styleTile_Anime"), fill));

        QQuickItem *outline = findIn(libraryTile, "libraryTileOutline");
        QQuickItem *brightening = findIn(libraryTile, "libraryTileBrightening");
        QCOMPARE(outlineOpacity(outline), 0.0);
        m_host->hover(libraryTile);
        // Compared with a tolerance because a colour keeps its alpha in limited precision and 0.9
        // may come back slightly off. The brightening next to it is a plain item opacity and can
        // be compared directly.
        QTRY_VERIFY(qAbs(outlineOpacity(outline) - 0.9) < 0.01);
        QTRY_COMPARE(brightening->opacity(), 0.035);
        TestSupport::saveLightAndDark(m_host->window(), "images-library-hovered", [](bool dark) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
        });
        // The colour is asked for again and not taken from the variable above, because the
        // screenshots have just switched appearances and the fill may now be the dark one. The
        // light appearance is set straight after, which makes the earlier variable valid again for
        // the gallery.
        QVERIFY(rounded(libraryTile, ColorResource::instance()->ivoryDark()));
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        // Moves to a point below the tiles, so that the outline and brightening have to fade back
        // to nothing.
        m_host->moveTo(QPoint(200, 700));
        QTRY_COMPARE(outlineOpacity(outline), 0.0);
        QTRY_COMPARE(brightening->opacity(), 0.0);

        m_host->click(item("galleryButton"));
        QTRY_VERIFY(!shown("generationScreen"));
        QTRY_COMPARE(findAll(m_host->root(), "galleryTile").size(), 2);
        // Restricted to the gallery screen, because the library's two pictures have the same
        // object name and still exist in the hidden form. A search from the root would find those
        // too.
        QTRY_COMPARE(findAll(item("galleryScreen"), "remoteImageContent").size(), 2);
        QQuickItem *galleryTile = findAll(m_host->root(), "galleryTile").first();
        // In the gallery the outline item also serves as the frame for the corner check and as the
        // hover target, while in the library the tile itself does.
        QQuickItem *galleryFrame = findIn(galleryTile, "galleryTileOutline");
        QVERIFY(TestSupport::waitForStillPicture(m_host->window()));
        QVERIFY(rounded(galleryFrame, fill));
        m_host->hover(galleryFrame);
        QTRY_VERIFY(qAbs(outlineOpacity(galleryFrame) - 0.9) < 0.01);
        QTRY_COMPARE(findIn(galleryTile, "galleryTileBrightening")->opacity(), 0.035);
        TestSupport::saveLightAndDark(m_host->window(), "images-gallery-hovered", [](bool dark) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
        });
    }

    void emptyLibraryShowsItsTexts()
    {
        QVERIFY(load());
        // The empty list is known only after the library has been read, so the texts are waited
        // for.
        QTRY_VERIFY(shown("emptyLibrary"));
        QStringList texts;
        // Takes the text of every direct child. A child without such a property adds an empty
        // string, which does no harm to the search for the two sentences.
        for (QQuickItem *child : item("emptyLibrary")->childItems())
            texts << child->property("text").toString();
        QVERIFY(texts.contains("No library images yet"));
        QVERIFY(texts.contains("Library images will appear here once loaded."));
    }

    // A gallery makes a tile for every picture near sight at once, so a tile is made of its
    // picture, frame and outline only; the caption, the brightening and the tick box are made
    // when first hovered or selecting, and the picture's spinner only while it loads.
    void tilesMakeTheirHoverAndSelectionPartsWhenShown()
    {
        QVERIFY(load());
        // Saved after the screen was loaded, hence the explicit reload of the gallery that
        // follows.
        for (const char *prompt : {"Lighthouse", "Harbour"})
            storedItem(prompt, std::nullopt, {});
        m_controller->gallery()->loadPersistedGenerations();
        m_host->click(item("galleryButton"));
        QTRY_COMPARE(findAll(item("galleryScreen"), "remoteImageContent").size(), 2);
        const QList<QQuickItem *> tiles = findAll(m_host->root(), "galleryTile");
        QCOMPARE(tiles.size(), 2);
        const auto made = [](QQuickItem *tile, const char *name) {
            return findAll(tile, name).size();
        };
        // Counts everything below an item without the item itself, using a list of items still to
        // open in place of recursion. An item with two children, one of which has a child of its
        // own, gives 3.
        const auto itemCount = [](QQuickItem *root) {
            qsizetype count = 0;
            QList<QQuickItem *> open{root};
            while (!open.isEmpty()) {
                const QList<QQuickItem *> children = open.takeLast()->childItems();
                count += children.size();
                open += children;
            }
            return count;
        };
        for (QQuickItem *tile : tiles) {
            QCOMPARE(made(tile, "galleryTileBrightening"), 0);
            QCOMPARE(made(tile, "tileCheckBox"), 0);
            // The spinner is allowed while the picture loads, so the test waits for it to go
            // before counting. Counting earlier could include parts that belong to loading only.
            QTRY_VERIFY(!findIn(tile, "remoteImageSpinner")->isVisible());
            // Puts a ceiling on the cost of an idle tile. Adding a part that is made at once, and
            // not on hover, raises this number for each tile in the gallery, and a failure prints
            // the count that was reached.
            QTRY_VERIFY2(itemCount(tile) <= 14, qPrintable(QString::number(itemCount(tile))));
        }

        m_host->hover(findIn(tiles.first(), "galleryTileOutline"));
        QTRY_COMPARE(findIn(tiles.first(), "galleryTileBrightening")->opacity(), 0.035);
        // Hovering one tile must not make the part in its neighbour. Making it for both would undo
        // the saving that the hover is meant to bring.
        QCOMPARE(made(tiles.last(), "galleryTileBrightening"), 0);
        m_host->moveTo(QPoint(1, 1));
        // Once made, the brightening remains in its tile and only fades to nothing. The tick boxes
        // differ: they are removed again as soon as selecting ends, which the last loop checks
        // without a wait.
        QTRY_COMPARE(findIn(tiles.first(), "galleryTileBrightening")->opacity(), 0.0);

        m_state->setImageGenerationIsSelectingGallery(true);
        for (QQuickItem *tile : tiles)
            QTRY_VERIFY(findIn(tile, "tileCheckBox") && findIn(tile, "tileCheckBox")->isVisible());
        m_state->setImageGenerationIsSelectingGallery(false);
        for (QQuickItem *tile : tiles)
            QCOMPARE(made(tile, "tileCheckBox"), 0);
    }

    // A picture without an address stands as a fill with the system's spinner: tinted
    // cloudMedium in the gallery tile and the viewer, miscWhite on the library's tiles.
    void picturesWithoutAnAddressSpinInTheirTint()
    {
        // A picture the library cannot load keeps its placeholder, spinner and all.
        putLibrary(QJsonArray{QJsonObject{
            {"prompt", "A fox in snow"},
            {"url", m_server->httpBase().toString() + QStringLiteral("/missing.png")}}});
        // Saved without an output address, unlike the items from storedItem(), so the gallery and
        // the viewer have nothing to load and must show the placeholder.
        GalleryImage pending;
        pending.originalPrompt = QStringLiteral("Pending");
        pending.prompt = pending.originalPrompt;
        pending.createdAt = QDateTime::currentDateTimeUtc();
        ImageGenerationDataService().save(pending.persistedRecord());
        QVERIFY(load());
        ColorResource *colors = ColorResource::instance();
        // Gives the spinner only when it exists, is visible and is turning, and null in any other
        // case. The tests wait on this first, so that the tint can then be read from it without a
        // check.
        const auto spinnerIn = [](QQuickItem *root) {
            QQuickItem *spinner = findIn(root, "imagePlaceholderSpinner");
            return spinner && spinner->isVisible() && spinner->property("running").toBool()
                       ? spinner
                       : nullptr;
        };
        // The spinner takes its colour from the dark role of its palette, so the tint is read
        // there and not from a colour property.
        const auto tintOf = [](QQuickItem *spinner) {
            return spinner->property("palette")
                .value<QObject *>()
                ->property("dark")
                .value<QColor>();
        };

        QTRY_COMPARE(findAll(m_host->root(), "libraryTile").size(), 1);
        QQuickItem *libraryTile = findAll(m_host->root(), "libraryTile").first();
        QTRY_VERIFY(spinnerIn(libraryTile));
        QCOMPARE(tintOf(spinnerIn(libraryTile)), colors->miscWhite());
        // The picture has a spinner of its own for loading. It must be hidden while the tinted one
        // shows, or the tile would turn two at once.
        QVERIFY(!findIn(libraryTile, "remoteImageSpinner")->isVisible());
        // A turning spinner keeps the picture changing, so it is named as something to leave out.
        // Waiting for the whole window to stand still would not end.
        QVERIFY(TestSupport::waitForStillPicture(m_host->window(), {spinnerIn(libraryTile)}));
        TestSupport::saveScreenshot(m_host->window(), "images-library-spinner");

        m_controller->gallery()->loadPersistedGenerations();
        m_host->click(item("galleryButton"));
        QTRY_COMPARE(findAll(m_host->root(), "galleryTile").size(), 1);
        QQuickItem *tile = findAll(m_host->root(), "galleryTile").first();
        QTRY_VERIFY(spinnerIn(tile));
        QCOMPARE(tintOf(spinnerIn(tile)), colors->cloudMedium());
        QVERIFY(TestSupport::waitForStillPicture(m_host->window(), {spinnerIn(tile)}));
        TestSupport::saveScreenshot(m_host->window(), "images-gallery-spinner");

        m_host->click(tile);
        QTRY_VERIFY(shown("generatedOutputSheet"));
        QQuickItem *sheet = item("generatedOutputSheet");
        // Searched inside the sheet, because the gallery tile behind it shows a spinner with the
        // same name.
        QTRY_VERIFY(spinnerIn(sheet));
        QCOMPARE(tintOf(spinnerIn(sheet)), colors->cloudMedium());
        QVERIFY(TestSupport::waitForStillPicture(m_host->window(), {spinnerIn(sheet)}));
        TestSupport::saveScreenshot(m_host->window(), "images-viewer-spinner-light");
        colors->setAppearanceMode(AppearanceMode::Dark);
        // The expected colour is asked for again after the switch. This checks that the running
        // spinner follows the new appearance and does not keep the tint it was made with.
        QCOMPARE(tintOf(spinnerIn(sheet)), colors->cloudMedium());
        QVERIFY(TestSupport::waitForStillPicture(m_host->window(), {spinnerIn(sheet)}));
        TestSupport::saveScreenshot(m_host->window(), "images-viewer-spinner-dark");
    }

    // The header's Gallery button has no look of its own for being disabled and no hand
    // cursor; disabled, it only takes no click.
    void theHeaderButtonKeepsItsLookWhenDisabled()
    {
        QVERIFY(load());
        QQuickItem *button = item("galleryButton");
        // Hovered while still enabled, so that the cursor check sees the pointer really over the
        // button. The arrow has to remain there.
        m_host->hover(button);
        QVERIFY(button->property("hovered").toBool());
        QCOMPARE(m_host->window()->cursor().shape(), Qt::ArrowCursor);
        m_state->setImageGenerationIsGenerating(true);
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->opacity(), 1.0);
        // The click is still delivered to that point. What proves it was refused is the state,
        // which must not have turned to the gallery.
        m_host->click(button);
        QVERIFY(!m_state->imageGenerationShowingGallery());
        TestSupport::saveLightAndDark(m_host->window(), "images-header-disabled", [](bool dark) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
        });
    }

    // Follows one gallery from empty to three items, through selecting and deleting two of them,
    // to a single one left. Later steps rely on the counts before them, so a step put in between
    // must leave the selection and the number of items as it found them.
    void galleryBrowsesSelectsAndDeletes()
    {
        QVERIFY(load());
        m_host->click(item("galleryButton"));
        QVERIFY(shown("galleryScreen"));
        QVERIFY(shown("emptyGallery"));
        QTRY_VERIFY(!shown("generationScreen"));
        TestSupport::saveScreenshot(m_host->window(), "images-gallery-empty");

        QList<GalleryImage> items;
        for (const char *prompt : {"Red kite over hills", "Blue whale", "Green valley"})
            items << storedItem(prompt, std::nullopt, {});
        m_controller->gallery()->loadPersistedGenerations();
        QTRY_COMPARE(findAll(m_host->root(), "galleryTile").size(), 3);
        QTRY_VERIFY(findAll(m_host->root(), "remoteImageContent").size() == 3);
        QVERIFY(TestSupport::waitForStillPicture(m_host->window()));
        TestSupport::saveScreenshot(m_host->window(), "images-gallery-filled");

        m_host->click(item("galleryMenuButton"));
        QVERIFY(shown("galleryMenu"));
        // The symbols the rows and the selection toolbar name, each one drawn from an asset.
        const QList<std::pair<const char *, const char *>> symbols = {
            {"menuSelect", "square"},   {"menuDownloadAll", "arrow.down.to.line"},
            {"menuDeleteAll", "trash"}, {"galleryDownload", "arrow.down.to.line"},
            {"galleryDelete", "trash"},
        };
        for (const auto &[control, symbol] : symbols) {
            QCOMPARE(item(control)->property("icon").toString(), QString::fromLatin1(symbol));
            // A symbol whose file is missing would leave an empty place without failing the name
            // check, so the drawing behind each name is looked for as well.
            QVERIFY(QFile::exists(
                QStringLiteral(":/qt/qml/Lanternfox/ui/assets/icons/%1.svg").arg(symbol)));
        }
        m_host->click(item("menuSelect"));
        QVERIFY(m_state->imageGenerationIsSelectingGallery());
        QVERIFY(!shown("galleryMenu"));
        // Selecting has begun but nothing is chosen yet, and both actions need at least one
        // picture.
        QVERIFY(!item("galleryDownload")->isEnabled());
        QVERIFY(!item("galleryDelete")->isEnabled());
        const QList<QQuickItem *> tiles = findAll(m_host->root(), "galleryTile");
        m_host->click(tiles.at(0));
        m_host->click(tiles.at(2));
        QCOMPARE(m_state->imageGenerationSelectedGalleryIDs().size(), 2);
        QCOMPARE(textOf("selectionCount"), QStringLiteral("2 Selected"));
        QVERIFY(item("galleryDelete")->isEnabled());
        // A download in progress blocks deleting even with two pictures selected, so that they
        // cannot vanish while they are being saved.
        m_state->setImageGenerationIsDownloading(true);
        QVERIFY(!item("galleryDelete")->isEnabled());
        m_state->setImageGenerationIsDownloading(false);
        TestSupport::saveScreenshot(m_host->window(), "images-gallery-selecting");

        // The delete dialog: texts, an inert backdrop, a close, a tick gate.
        m_host->click(item("galleryDelete"));
        QTRY_VERIFY(shown("deleteImageHistoryDialog"));
        QCOMPARE(textOf("deleteDialogMessage"),
                 QStringLiteral("This will remove 2 generated images."));
        QCOMPARE(textOf("deleteDialogConfirm"), QStringLiteral("Delete Images"));
        // A point near the window's corner, outside the dialog's card. Unlike the reference
        // preview, this dialog must not close on such a click.
        m_host->clickAt(QPoint(20, 20));
        QVERIFY(shown("deleteImageHistoryDialog"));
        QVERIFY(!item("deleteDialogConfirm")->isEnabled());
        // The acknowledgement reads at 16 points; the delete button's corners are 8.
        QQuickItem *acknowledgement = nullptr;
        // The label has no name to find it by, so it is picked out by the start of its English
        // text. The check therefore works only while the language is English.
        for (QQuickItem *child : item("deleteDialogTick")->childItems())
            if (child->property("text").toString().startsWith("I understand"))
                acknowledgement = child;
        QVERIFY(acknowledgement);
        QCOMPARE(acknowledgement->property("font").value<QFont>().pixelSize(), 16);
        QCOMPARE(findIn(item("deleteDialogConfirm"), "buttonFill")->property("radius").toReal(),
                 8.0);
        TestSupport::saveLightAndDark(m_host->window(), "images-delete-dialog", [](bool dark) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
        });
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        // Closing must leave the gallery and the selection alone: the count stays at 3 here, and
        // the delete button can be used again right after with the same two pictures.
        m_host->click(item("deleteDialogClose"));
        QTRY_VERIFY(!shown("deleteImageHistoryDialog"));
        QCOMPARE(m_state->galleryCount(), 3);

        m_host->click(item("galleryDelete"));
        QTRY_VERIFY(shown("deleteDialogTick"));
        m_host->click(item("deleteDialogTick"));
        QVERIFY(item("deleteDialogConfirm")->isEnabled());
        m_host->click(item("deleteDialogConfirm"));
        // Three items less the two selected leave one. The store is counted as well, since a
        // picture removed only from the list would return at the next start.
        QTRY_COMPARE(m_state->galleryCount(), 1);
        QVERIFY(!m_state->imageGenerationIsSelectingGallery());
        QCOMPARE(ImageGenerationDataService().loadAll().size(), 1);

        // One item: the singular texts.
        m_controller->gallery()->confirmDelete({items.at(1).id});
        QTRY_VERIFY(shown("deleteDialogMessage"));
        QCOMPARE(textOf("deleteDialogMessage"),
                 QStringLiteral("This will remove this generated image."));
        QCOMPARE(textOf("deleteDialogConfirm"), QStringLiteral("Delete Image"));
        m_controller->gallery()->cancelDelete();

        // "Cancel" leaves selection mode and empties the selection.
        m_state->setImageGenerationIsSelectingGallery(true);
        m_controller->gallery()->toggleGallerySelection(
            ImageGenerationState::uuidText(items.at(1).id));
        m_host->click(item("galleryCancel"));
        QVERIFY(!m_state->imageGenerationIsSelectingGallery());
        QVERIFY(m_state->imageGenerationSelectedGalleryIDs().isEmpty());
    }

    void dropZoneOpensPickerPreviewAndTrash()
    {
        // The picker's answer is prepared before the click, because the panel returns it at once.
        m_panels->files = {file("one.png", Qt::darkRed), file("two.png", Qt::darkGreen)};
        QVERIFY(load());
        m_host->click(item("referenceDropZone"));
        QCOMPARE(m_panels->openCount, 1);
        QTRY_COMPARE(m_state->referenceCount(), 2); // read off the main thread
        QCOMPARE(textOf("droppedCount"), QStringLiteral("2 images dropped"));
        // The same zone now holds two pictures, so a click opens the preview. The count staying at
        // 1 shows that the picker was not opened as well.
        m_host->click(item("referenceDropZone"));
        QCOMPARE(m_panels->openCount, 1);
        QTRY_VERIFY(shown("referencePreviewOverlay"));
        QTRY_COMPARE(findAll(m_host->root(), "previewThumb").size(), 2);
        QTRY_COMPARE(findAll(m_host->root(), "previewThumb").first()->width(), 264.0);
        // The pictures and pills stand centred in what the top padding of 120 and the
        // bottom padding of 32 leave.
        QQuickItem *overlay = item("referencePreviewOverlay");
        QQuickItem *stack = item("previewStack");
        // Compares the space above the stack with the space below it. In an overlay 760 high with
        // a stack of 400 the stack must start at 224: that leaves 104 above, after the padding of
        // 120, and 104 below, before the padding of 32. It waits because the stack's height
        // follows from its pictures.
        QTRY_COMPARE(stack->y() - 120, overlay->height() - 32 - (stack->y() + stack->height()));
        // Equal gaps could both be negative if the stack were too tall, so this also demands real
        // space above it.
        QVERIFY(stack->y() > 120);
        TestSupport::saveLightAndDark(m_host->window(), "images-reference-preview", [](bool dark) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
        });
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        QCOMPARE(item("removeAllPill")->property("icon").toString(), QStringLiteral("trash"));
        m_host->click(item("removeAllPill"));
        QCOMPARE(m_state->referenceCount(), 0);
        QTRY_VERIFY(!shown("referencePreviewOverlay"));

        m_controller->references()->addImageFiles({file("three.png")});
        QTRY_VERIFY(!m_controller->references()->isReadingReferences());
        // The trash lies within the drop zone. A click that also reached the zone would open the
        // preview or, once the pictures are gone, the picker; the checks after it rule out both.
        m_host->click(item("dropZoneTrash"));
        QCOMPARE(m_state->referenceCount(), 0);
        QCOMPARE(m_panels->openCount, 1);
        QVERIFY(!m_state->imageGenerationShowingReferencePreview());
    }

    // Another screen shown while pictures are read: they are added all the same, and the
    // image screen shows them when it comes back.
    void picturesBeingReadWhenTheScreenIsLeftAreAdded()
    {
        QVERIFY(load());
        ImageReferenceController *references = m_controller->references();
        references->addImageFiles({file("one.png"), file("two.png")});
        references->handleDroppedUrls({QUrl::fromLocalFile(file("dropped.png"))});
        // Makes sure the test really covers its case: if reading had already finished, destroying
        // the window next would prove nothing.
        QVERIFY(references->isReadingReferences());
        m_host.reset();
        QTRY_VERIFY(!references->isReadingReferences());
        QCOMPARE(m_state->referenceCount(), 3);
        // The second picture keeps its place, so the order in which files were given holds even
        // though they are read away from the main thread.
        QCOMPARE(m_state->imageGenerationReferenceImages().at(1).fileName,
                 QStringLiteral("two.png"));
        QVERIFY(!m_state->imageGenerationError());
        QVERIFY(load());
        QTRY_COMPARE(textOf("droppedCount"), QStringLiteral("3 images dropped"));
    }

    // Sends the window the same two events a desktop drag would bring. The border is checked
    // between them, as the drop itself ends that state and adds the file.
    void dropsDashTheBorderAndAddTheFile()
    {
        QVERIFY(load());
        QQuickItem *zone = item("referenceDropZone");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file("dropped.png"))});
        const QPoint at = zone->mapToScene(zone->boundingRect().center()).toPoint();
        // The event only points at the mime data, which must therefore outlive both events. The
        // position is in window coordinates because the window, not the zone, receives them.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_host->window(), &enter);
        QTRY_VERIFY(m_state->imageGenerationIsDropTargeted());
        QVERIFY(shown("dropZoneDashes"));
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_host->window(), &drop);
        QTRY_COMPARE(m_state->referenceCount(), 1);
        QVERIFY(!m_state->imageGenerationIsDropTargeted());
    }

    // Picture bytes without a file, as a browser drags them: taken like a dropped file; bytes
    // that are no picture end in the intake's error.
    void droppedPictureBytesAreTaken()
    {
        QVERIFY(load());
        QQuickItem *zone = item("referenceDropZone");
        const QPoint at = zone->mapToScene(zone->boundingRect().center()).toPoint();
        // Carries a picture type but no file address. The data is destroyed when this returns,
        // while the results are waited for afterwards, so the receiver must take the bytes during
        // the drop.
        const auto dropBytes = [&](const QByteArray &bytes) {
            QMimeData data;
            data.setData("image/png", bytes);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_host->window(), &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_host->window(), &drop);
        };
        QFile png(file("bytes.png"));
        QVERIFY(png.open(QIODevice::ReadOnly));
        dropBytes(png.readAll());
        QTRY_COMPARE(m_state->referenceCount(), 1);
        // Announced as a picture but impossible to decode, so the type alone must not be enough.
        // The count staying at 1 shows that the picture accepted before is kept and nothing is
        // added for the bad one.
        dropBytes("not a picture");
        QTRY_VERIFY(m_state->imageGenerationError().has_value());
        QCOMPARE(m_state->referenceCount(), 1);
    }

    void viewerShowsPlainAndFullItems()
    {
        // Two extremes of the viewer: one item with a prompt alone, one with a style and a
        // reference as well. They decide which cards appear and whether the pill offers to
        // recreate or to regenerate.
        const GalleryImage plain = storedItem("A plain prompt", std::nullopt, {});
        const QString reference = file("ref.png", Qt::darkMagenta);
        const GalleryImage full = storedItem("A full prompt", ImageStyle::Cyberpunk, {reference});
        QVERIFY(load());
        m_controller->gallery()->openOutput(ImageGenerationState::uuidText(plain.id));
        QTRY_VERIFY(shown("generatedOutputSheet"));
        QVERIFY(shown("promptCard"));
        QVERIFY(!shown("referenceCard"));
        QVERIFY(!shown("styleCard"));
        QCOMPARE(item("recreatePill")->property("title").toString(), QStringLiteral("Recreate"));
        QCOMPARE(item("recreatePill")->property("icon").toString(),
                 QStringLiteral("wand.and.stars"));
        // Hovering a primary pill fades its fill to 0.92, and leaving fades it back; a
        // secondary pill keeps its look.
        QQuickItem *download = item("downloadPill");
        QQuickItem *recreate = item("recreatePill");
        // Only the fill dims: the pill itself, and so its text, stays at full strength.
        const auto fill = [](QQuickItem *pill) { return pill->property("color").value<QColor>(); };
        const QColor brand = ColorResource::instance()->brandBase();
        const QColor recreateFill = fill(recreate);
        QCOMPARE(fill(download), brand);
        m_host->hover(download);
        // Checked right after the pointer arrives, before the fade can have finished. A fill that
        // jumped to 0.92 would fail here but pass the wait that follows.
        QVERIFY(fill(download).alphaF() > 0.92); // on its way, not switched
        // The expected colour comes from the same helper the theme offers, so that both sides are
        // rounded alike and can be compared exactly.
        QTRY_COMPARE(fill(download), ColorResource::instance()->withOpacity(brand, 0.92));
        QCOMPARE(download->opacity(), 1.0);
        // Moving to the other pill is also what leaves the first. One step thus checks the fade
        // back and that the secondary pill's fill does not change.
        m_host->hover(recreate);
        QVERIFY(fill(download).alphaF() < 1);
        QTRY_COMPARE(fill(download), brand);
        QCOMPARE(recreate->opacity(), 1.0);
        QCOMPARE(fill(recreate), recreateFill);
        m_host->click(item("outputClose"));
        QTRY_VERIFY(!m_state->imageGenerationSelectedOutput());

        m_controller->gallery()->openOutput(ImageGenerationState::uuidText(full.id));
        QTRY_VERIFY(shown("referenceCard"));
        QVERIFY(shown("styleCard"));
        QCOMPARE(item("recreatePill")->property("title").toString(), QStringLiteral("Regenerate"));
        QCOMPARE(item("recreatePill")->property("icon").toString(),
                 QStringLiteral("arrow.clockwise"));
        QCOMPARE(item("downloadPill")->property("icon").toString(),
                 QStringLiteral("arrow.down.to.line"));
        QCOMPARE(textOf("outputPrompt"), QStringLiteral("A full prompt"));
        // The sheet's own loader fades in and out as the screen's layers do.
        m_state->setImageGenerationIsDownloading(true);
        QVERIFY(shown("outputLoader"));
        // Still below full strength straight after being switched on. The same pair of checks is
        // made on the way out, where the loader must be visible but already disabled.
        QVERIFY(item("outputLoader")->opacity() < 1);
        QTRY_COMPARE(item("outputLoader")->opacity(), 1.0);
        TestSupport::saveScreenshot(m_host->window(), "images-viewer-loading");
        m_state->setImageGenerationIsDownloading(false);
        QVERIFY(shown("outputLoader") && item("outputLoader")->opacity() > 0);
        QVERIFY(!item("outputLoader")->isEnabled());
        QTRY_VERIFY(!shown("outputLoader"));
        QVERIFY(TestSupport::waitForStillPicture(m_host->window()));
        TestSupport::saveScreenshot(m_host->window(), "images-viewer-light");
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Dark);
        TestSupport::saveScreenshot(m_host->window(), "images-viewer-dark");

        // Its reference file gone: the viewer closes, the error shows, the form stays.
        m_state->setImageGenerationPrompt("kept");
        // The stored item refers to this very file, so removing it leaves the item with a
        // reference that cannot be read.
        QVERIFY(QFile::remove(reference));
        m_host->click(item("recreatePill"));
        QTRY_VERIFY(!m_state->imageGenerationSelectedOutput());
        QVERIFY(m_state->imageGenerationError());
        QCOMPARE(m_state->imageGenerationPrompt(), QStringLiteral("kept"));
        // A request sent in spite of the error could still be waiting in the event queue. Handling
        // the events first gives it the chance to show up before the list is found empty.
        TestSupport::processPendingEvents();
        QVERIFY(m_images->generateRequests().isEmpty());
    }

    // Each control draws the symbol its screen names, at its size, from an asset of that shape.
    void controlsDrawTheirSymbols()
    {
        QVERIFY(load());
        // Returns an empty string when the icon is right and a description otherwise, so that a
        // failed comparison prints what was wrong. It tells apart a missing icon, a symbol without
        // a drawing, and a wrong name or size.
        const auto drawn = [this](const char *name, const QString &symbol, qreal side) {
            const QString control = QString::fromLatin1(name);
            QQuickItem *icon = item(control);
            if (!icon)
                return control + QStringLiteral(" missing");
            const QString got = QStringLiteral("%1 %2x%3")
                                    .arg(icon->property("name").toString())
                                    .arg(icon->width())
                                    .arg(icon->height());
            // The side is used for both width and height, so a symbol of 24 must read, for
            // instance, "photo.badge.plus 24x24". A stretched icon fails by its second number.
            const QString want = QStringLiteral("%1 %2x%2").arg(symbol).arg(side);
            if (!QFile::exists(
                    QStringLiteral(":/qt/qml/Lanternfox/ui/assets/icons/%1.svg").arg(symbol)))
                return symbol + QStringLiteral(" has no asset");
            return got == want ? QString()
                               : QStringLiteral("%1: %2, not %3").arg(control, got, want);
        };
        QCOMPARE(item("galleryButton")->property("icon").toString(),
                 QStringLiteral("tray.full.fill"));
        QCOMPARE(drawn("dropZoneIcon", "photo.badge.plus", 24), QString());
        QVERIFY(m_host->waitForSettledScene());
        TestSupport::saveLightAndDark(m_host->window(), "images-header-and-drop-zone",
                                      [](bool dark) {
                                          ColorResource::instance()->setAppearanceMode(
                                              dark ? AppearanceMode::Dark : AppearanceMode::Light);
                                      });
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        m_host->click(item("galleryButton"));
        QTRY_VERIFY(shown("galleryBack"));
        // An arrow pointing back as drawn: no turned glyph.
        QCOMPARE(drawn("galleryBackIcon", "arrow.left", 18), QString());
        // The asset itself must point back. An arrow pointing the other way and turned round would
        // look the same but fails here.
        QCOMPARE(item("galleryBackIcon")->rotation(), 0.0);
        QVERIFY(m_host->waitForSettledScene());
        TestSupport::saveLightAndDark(m_host->window(), "images-gallery-header", [](bool dark) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
        });
    }

    // A stored reference known only by a public address that does not load shows the plain
    // fill, with no broken-image mark.
    void aReferenceThatDoesNotLoadShowsThePlainFill()
    {
        // No test puts a picture of this name on the media host, so the address is well formed but
        // its fetch fails.
        const GalleryImage stored = storedWithPublicReference(
            QStringLiteral("Only a public reference"), QStringLiteral("missing-reference.png"));
        QVERIFY(load());
        m_controller->gallery()->openOutput(ImageGenerationState::uuidText(stored.id));
        QTRY_VERIFY(shown("referenceCard"));
        QTRY_VERIFY(shown("referencePlaceholder"));
        QQuickItem *placeholder = item("referencePlaceholder");
        // The placeholder sits two levels inside the item that loads the picture, and that outer
        // item is the one with the status. A change in the nesting of the QML has to be followed
        // here.
        QQuickItem *remote = placeholder->parentItem()->parentItem();
        // The failure is waited for first. The placeholder also shows while loading, so checking
        // it earlier would say nothing about what remains after the error.
        QTRY_COMPARE(remote->property("status").toInt(), int(RemoteImageSource::Error));
        QVERIFY(placeholder->isVisible());
        QCOMPARE(placeholder->property("color").value<QColor>(),
                 ColorResource::instance()->ivoryDark());
        QVERIFY(!item("remoteImageFailure"));
        QVERIFY(TestSupport::waitForStillPicture(m_host->window()));
        TestSupport::saveLightAndDark(m_host->window(), "images-viewer-missing-reference",
                                      [](bool dark) {
                                          ColorResource::instance()->setAppearanceMode(
                                              dark ? AppearanceMode::Dark : AppearanceMode::Light);
                                      });
    }

    // A stored reference known only by a public address spins over its plain fill while it
    // loads, tinted as every other placeholder of the screen, and shows its picture after.
    void aReferenceOnItsWaySpinsInTheScreensTint()
    {
        StandinMediaHost *media = m_server->module<StandinMediaHost>();
        media->put(QStringLiteral("held-reference.png"), pngBytes(Qt::darkGreen), "image/png");
        const GalleryImage stored = storedWithPublicReference(
            QStringLiteral("A public reference on its way"), QStringLiteral("held-reference.png"));
        // Switched on before the screen is loaded, so that the request is held open when it
        // arrives. Otherwise the picture could be ready before the spinner is looked at.
        media->setHolding(true);
        QVERIFY(load());
        m_controller->gallery()->openOutput(ImageGenerationState::uuidText(stored.id));
        QTRY_VERIFY(shown("referencePlaceholder"));
        QQuickItem *thumb = item("referencePlaceholder")->parentItem()->parentItem();
        // Exactly one request shows that the picture is really on its way and that the thumbnail
        // does not ask for it twice.
        QTRY_COMPARE(media->requestCount(QStringLiteral("held-reference.png")), 1);
        QQuickItem *spinner = findIn(thumb, "referenceSpinner");
        QVERIFY(spinner && spinner->isVisible() && spinner->property("running").toBool());
        QCOMPARE(spinner->property("palette").value<QObject *>()->property("dark").value<QColor>(),
                 ColorResource::instance()->cloudMedium());
        // The picture's own spinner may be absent or hidden; either way only the tinted one is
        // seen.
        QQuickItem *untinted = findIn(thumb, "remoteImageSpinner");
        QVERIFY(!untinted || !untinted->isVisible());
        QVERIFY(TestSupport::waitForStillPicture(m_host->window(), {spinner}));
        TestSupport::saveLightAndDark(m_host->window(), "images-viewer-reference-loading",
                                      [](bool dark) {
                                          ColorResource::instance()->setAppearanceMode(
                                              dark ? AppearanceMode::Dark : AppearanceMode::Light);
                                      });
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);

        // Holding ends before the waiting answer is let go, so a request arriving in between would
        // not be held in its turn.
        media->setHolding(false);
        media->release();
        QTRY_COMPARE(thumb->property("status").toInt(), int(RemoteImageSource::Ready));
        // The spinner is removed from the thumbnail once the picture is there, not merely hidden,
        // so no animation goes on running behind it.
        QTRY_VERIFY(!findIn(thumb, "referenceSpinner"));
    }

    // Four references (the most allowed), a style and a six-line prompt: everything stays
    // inside its card and the sheet, the references scroll sideways and the prompt yields
    // room so no card runs into the actions.
    void viewerHoldsFourReferencesAndALongPrompt()
    {
        // Each picture gets its own shade, with red at 0, 40, 80 and 120, so that the four can be
        // told apart in the screenshots.
        QStringList references;
        for (int i = 0; i < 4; ++i)
            references << file(QStringLiteral("four%1.png").arg(i), QColor(40 * i, 90, 120));
        // This local name hides the fixture's helper of the same name, which is why the lookups
        // below are written with this.
        const GalleryImage item = storedItem("One\nTwo\nThree\nFour\nFive\nSix, the last line",
                                             ImageStyle::Cyberpunk, references);
        QVERIFY(load());
        m_controller->gallery()->openOutput(ImageGenerationState::uuidText(item.id));
        QTRY_VERIFY(shown("referenceCard"));
        QQuickItem *sheet = this->item("generatedOutputSheet");
        // Brings an item's rectangle into the sheet's coordinates, whatever its parents are.
        // Rectangles from different cards can then be compared with each other and with the
        // sheet's bounds.
        const auto rectIn = [sheet](QQuickItem *child) {
            return child->mapRectToItem(sheet, QRectF(0, 0, child->width(), child->height()));
        };
        const QRectF bounds(0, 0, sheet->width(), sheet->height());

        QQuickItem *scroll = this->item("referenceScroll");
        QVERIFY(scroll);
        // Four thumbnails of 96 with three gaps of 6 between them: 384 and 18 make 402. The
        // visible width must be smaller than that, or there would be nothing to scroll.
        QCOMPARE(scroll->property("contentWidth").toReal(), 4 * 96.0 + 3 * 6.0);
        QVERIFY(scroll->property("clip").toBool());
        QVERIFY(scroll->width() < scroll->property("contentWidth").toReal());
        const QRectF referenceCard = rectIn(this->item("referenceCard"));
        QVERIFY(referenceCard.contains(rectIn(scroll)));
        // It opens at its start: the leftmost reference shows whole.
        QCOMPARE(scroll->property("contentX").toReal(), 0.0);
        QQuickItem *first = nullptr;
        // Finds the leftmost thumbnail by position, since the order of the children need not be
        // their order on screen. The width of 96 filters out anything else in the row.
        for (QQuickItem *row : scroll->property("contentItem").value<QQuickItem *>()->childItems())
            for (QQuickItem *thumb : row->childItems())
                if (thumb->width() == 96 && (!first || thumb->x() < first->x()))
                    first = thumb;
        QVERIFY(first);
        QVERIFY(rectIn(scroll).contains(rectIn(first)));
        // Scrolled to its end, the fourth reference shows.
        scroll->setProperty("contentX",
                            scroll->property("contentWidth").toReal() - scroll->width());
        QCOMPARE(scroll->property("atXEnd").toBool(), true);

        const QRectF actions = rectIn(this->item("outputActions"));
        QVERIFY(bounds.contains(rectIn(this->item("outputDetails"))));
        QVERIFY(bounds.contains(rectIn(this->item("outputImage"))));
        // Columns lay out before the next frame: wait for the cards to settle.
        for (const char *name : {"referenceCard", "promptCard", "styleCard"}) {
            QTRY_VERIFY2(rectIn(this->item(name)).bottom() <= actions.top(), name);
            QVERIFY2(bounds.contains(rectIn(this->item(name))), name);
        }
        QVERIFY(rectIn(this->item("referenceCard")).bottom() <=
                rectIn(this->item("promptCard")).top());
        QVERIFY(rectIn(this->item("promptCard")).bottom() <= rectIn(this->item("styleCard")).top());
        QQuickItem *prompt = this->item("promptScroll");
        // The prompt gives up height for the other cards but must stay usable: more than 20, and
        // less than 80 although it has six lines.
        QVERIFY(prompt->height() > 20);
        QVERIFY(prompt->height() < 80);
        // The prompt shows it scrolls: its indicator spans less than the whole.
        QQuickItem *indicator = this->item("promptScrollIndicator");
        QVERIFY(indicator);
        QCOMPARE(indicator->parentItem(), prompt);
        // The indicator's size is the visible share of the text. A value of 1 would mean that
        // everything fits and would give no hint that there is more.
        QTRY_VERIFY(indicator->property("size").toReal() < 1.0);
        QVERIFY(rectIn(this->item("promptCard")).contains(rectIn(prompt)));
        TestSupport::saveScreenshot(m_host->window(), "images-viewer-four-references-light");
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Dark);
        TestSupport::saveScreenshot(m_host->window(), "images-viewer-four-references-dark");
    }

    // The screen's layers fade in and out (0.16 s between the form and the gallery, 0.12 s for
    // the layers above them) instead of switching; a layer on its way out takes no clicks.
    void screenLayersFade()
    {
        QVERIFY(load());
        // Each row holds a layer's object name, its fade time in milliseconds and the switch that
        // shows or hides it. A new layer of the screen can be covered by adding a row.
        struct Layer {
            const char *name;
            int duration;
            std::function<void(bool)> show;
        };
        ImageGenerationState *state = m_state.get();
        const QList<Layer> layers = {
            {"galleryLayer", 160,
             [state](bool on) { state->setImageGenerationShowingGallery(on); }},
            {"referencePreviewLayer", 120,
             [state](bool on) { state->setImageGenerationShowingReferencePreview(on); }},
            {"deleteDialogLayer", 120,
             [state](bool on) { state->setImageGenerationShowingDeleteHistoryDialog(on); }},
            {"downloadLayer", 120,
             [state](bool on) { state->setImageGenerationIsDownloading(on); }},
        };
        for (const Layer &layer : layers) {
            QQuickItem *shownLayer = item(layer.name);
            QVERIFY2(shownLayer, layer.name);
            QVERIFY(!shownLayer->isVisible());
            QCOMPARE(shownLayer->property("fadeDuration").toInt(), layer.duration);
            layer.show(true);
            QVERIFY(shownLayer->isVisible());
            // These first checks run without waiting, while the fade has barely begun. A wait
            // would let a layer that appears at once pass as well.
            QVERIFY2(shownLayer->opacity() < 1, layer.name); // fading in, not switched on
            QTRY_COMPARE(shownLayer->opacity(), 1.0);
            layer.show(false);
            QVERIFY2(shownLayer->isVisible() && shownLayer->opacity() > 0, layer.name);
            // A layer that is being hidden stays visible for a while, so it must stop taking input
            // immediately and not at the end of its fade.
            QVERIFY(!shownLayer->isEnabled());
            QTRY_VERIFY(!shownLayer->isVisible());
        }
        // The form fades out under the gallery, and back.
        QQuickItem *form = item("generationScreen");
        QCOMPARE(form->property("fadeDuration").toInt(), 160);
        m_state->setImageGenerationShowingGallery(true);
        // The form and the gallery overlap during the change. The form is disabled from the first
        // moment, so that a quick second click cannot reach a control that is on its way out.
        QVERIFY(form->isVisible() && !form->isEnabled());
        QTRY_VERIFY(!form->isVisible());
        m_state->setImageGenerationShowingGallery(false);
        QVERIFY(form->isVisible() && form->opacity() < 1);
        QTRY_COMPARE(form->opacity(), 1.0);
    }

    // The loader gets the English text and looks it up itself.
    void theViewersLoaderSpeaksTheLanguage()
    {
        const GalleryImage stored = storedItem("A loader", std::nullopt, {});
        QVERIFY(load());
        m_controller->gallery()->openOutput(ImageGenerationState::uuidText(stored.id));
        QTRY_VERIFY(shown("generatedOutputSheet"));
        // Switched after the viewer is up, so its loader has to follow a language change without
        // the screen being made again.
        LanguageHandler::shared().setLanguage(QStringLiteral("de"));
        m_state->setImageGenerationIsDownloading(true);
        QVERIFY(shown("outputLoader"));
        QQuickItem *text = findIn(item("outputLoader"), "blockingLoaderText");
        QTRY_COMPARE(text->property("text").toString(), QStringLiteral("Wird heruntergeladen …"));
        QCOMPARE(findIn(item("outputLoader"), "blockingLoaderCard")->height(), 86.0);
        TestSupport::saveScreenshot(m_host->window(), "images-viewer-loading-de");
        LanguageHandler::shared().setLanguage(QStringLiteral("en"));
        // The loader is still showing, so the text has to change back in place as well.
        QTRY_COMPARE(text->property("text").toString(), QStringLiteral("Downloading..."));
        m_state->setImageGenerationIsDownloading(false);
    }

    // The bubble's look, a text changed under the pointer, and a control that goes away
    // while it shows the bubble.
    void theTooltipFollowsItsControls()
    {
        const GalleryImage plain = storedItem("Plain", std::nullopt, {});
        const GalleryImage full =
            storedItem("Full", ImageStyle::Wood, {file("tip.png", Qt::darkGreen)});
        QVERIFY(load());
        m_controller->gallery()->openOutput(ImageGenerationState::uuidText(plain.id));
        QTRY_VERIFY(shown("recreatePill"));
        // From outside the pill, wherever an earlier test left the pointer.
        m_host->moveTo(QPoint(2, 2));
        m_host->hover(item("recreatePill"));
        QQuickItem *bubble = findIn(m_host->window()->contentItem(), "tooltipBubble");
        QTRY_VERIFY(bubble->isVisible());
        QQuickItem *label = findIn(bubble, "tooltipText");
        QCOMPARE(label->property("text").toString(), QStringLiteral("Recreate"));
        QCOMPARE(label->property("color").value<QColor>(), ColorResource::instance()->slateLight());
        QCOMPARE(label->property("font").value<QFont>().pixelSize(), 11);
        QQuickItem *fill = findIn(bubble, "tooltipFill");
        QVERIFY(fill);
        QCOMPARE(fill->property("color").value<QColor>(), ColorResource::instance()->ivoryMedium());
        QCOMPARE(fill->opacity(), 0.96);
        TestSupport::saveScreenshot(m_host->window(), "images-tooltip-light");
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Dark);
        TestSupport::saveScreenshot(m_host->window(), "images-tooltip-dark");
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);

        // Another item under the still pointer: the pill's new title shows at once.
        m_state->setImageGenerationSelectedOutput(full);
        QTRY_COMPARE(item("recreatePill")->property("title").toString(),
                     QStringLiteral("Regenerate"));
        QTRY_COMPARE(label->property("text").toString(), QStringLiteral("Regenerate"));
        QVERIFY(bubble->isVisible());

        // The viewer closes under the pointer: its pill goes, and the bubble with it.
        m_controller->gallery()->closeOutput();
        QTRY_VERIFY(!shown("generatedOutputSheet"));
        QTRY_VERIFY(!bubble->isVisible());
    }

    // Regenerates an old item twice, first without and then with the consent, and looks at what
    // the form holds and what is really sent.
    void regenerateRestoresTheFormAndRuns()
    {
        const QString reference = file("again.png", Qt::darkYellow);
        m_controller->references()->addImageFiles({reference});
        QTRY_VERIFY(!m_controller->references()->isReadingReferences());
        // The picture is first taken in as a normal reference so that the item can point at the
        // address the form keeps for it, as an item of a real generation would.
        const QUrl stored = m_state->imageGenerationReferenceImages().first().fileURL;
        GalleryImage item = storedItem("A quiet harbour", ImageStyle::Wood, {});
        // The reference carries both a local file and an old public address. The second must not
        // be what the request sends, which the check of the sent address below shows.
        item.referenceImages.append(
            {QUuid::createUuid(), stored, QStringLiteral("https://old.example/ref.png"), QImage()});
        item.hasReferences = true;
        // storedItem() has already saved this item without its reference, so it is saved again
        // under the same id to bring the store up to date.
        ImageGenerationDataService().save(item.persistedRecord());
        // Empties the form, so that the single reference counted later can only have come from the
        // stored item. The test relies on the file behind it surviving this step.
        m_controller->references()->removeAllReferenceImages();
        QVERIFY(load());

        // Without consent: the form fills and the consent dialog rises.
        m_main->preferences()->setHasAcknowledgedDataRetention(false);
        m_controller->gallery()->openOutput(ImageGenerationState::uuidText(item.id));
        QTRY_VERIFY(shown("recreatePill"));
        m_host->click(this->item("recreatePill"));
        QTRY_VERIFY(m_main->showDataRetentionAlert());
        QCOMPARE(m_state->imageGenerationPrompt(), QStringLiteral("A quiet harbour"));
        QCOMPARE(m_state->referenceCount(), 1);
        QVERIFY(m_images->generateRequests().isEmpty());

        m_main->preferences()->setHasAcknowledgedDataRetention(true);
        m_controller->gallery()->recreateGeneration(ImageGenerationState::uuidText(item.id));
        QTRY_COMPARE(m_images->generateRequests().size(), 1);
        const QJsonObject sent = m_images->generateRequests().first().inner;
        // The form holds the bare prompt, while the request carries the prompt with the style's
        // text appended. Appending to the form's own text would add the style again at each
        // further run.
        QCOMPARE(sent.value("prompt").toString(),
                 ImageGenerationAPI::promptByAppendingStyle("A quiet harbour", ImageStyle::Wood));
        const QJsonArray urls = sent.value("init_image").toArray();
        QCOMPARE(urls.size(), 1);
        QVERIFY(urls.first().toString().startsWith(m_server->httpBase().toString()));
        QTRY_VERIFY(m_state->imageGenerationSelectedOutput());
    }

    // Output addresses with the file or ftp scheme reach the QML as empty strings, both in the
    // gallery's rows and in the viewer's selected item. No window is needed, as the check is made
    // on the values the controller hands out.
    void unsafeOutputAddressesAreNeverLoaded()
    {
        storedItem("file output", std::nullopt, {}, QStringLiteral("file:///etc/hostname"));
        storedItem("another scheme", std::nullopt, {}, QStringLiteral("ftp://cdn.example/a.png"));
        m_controller->gallery()->loadPersistedGenerations();
        // Listed again at every change of the selection: the verdict holds.
        for (int pass = 0; pass < 2; ++pass) {
            for (int row = 0; row < 2; ++row)
                QCOMPARE(
                    m_controller->gallery()->galleryModel()->get(row).value("outputURL").toString(),
                    QString());
            m_state->setImageGenerationSelectedGalleryIDs(
                {m_state->imageGenerationGalleryItems().first().id});
        }
        m_state->setImageGenerationSelectedOutput(m_state->imageGenerationGalleryItems().first());
        QCOMPARE(m_controller->gallery()->selectedOutput().value("outputURL").toString(),
                 QString());
    }

    // An overlay takes every click that lands on it, once: the control under the point acts,
    // and nothing drawn behind the overlay (the header, the form, the grid) reacts.
    void aClickOnAnOverlayActsOnlyThere_data()
    {
        // Each row names an overlay, the control of it to click and a control lying under that
        // point. The positions follow from the layout at the default window size, so a moved
        // control can make a row meaningless; the test itself checks for that.
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<QString>("clicked"); // the overlay's control, or "" for its backdrop
        QTest::addColumn<QString>("behind");  // the control under that point
        QTest::newRow("preview's close over the Gallery button") << "preview"
                                                                 << "previewClose"
                                                                 << "galleryButton";
        QTest::newRow("preview's backdrop over the prompt box") << "preview"
                                                                << ""
                                                                << "promptBox";
        QTest::newRow("preview's Add more over the library") << "preview"
                                                             << "addMorePill"
                                                             << "libraryPanel";
        QTest::newRow("viewer's backdrop over the Gallery button") << "viewer"
                                                                   << ""
                                                                   << "galleryButton";
        QTest::newRow("viewer's close over the library") << "viewer"
                                                         << "outputClose"
                                                         << "libraryPanel";
        QTest::newRow("download loader over the Gallery button") << "loader"
                                                                 << ""
                                                                 << "galleryButton";
        QTest::newRow("delete dialog's backdrop over the gallery menu button")
            << "deleteDialog"
            << ""
            << "galleryMenuButton";
        QTest::newRow("gallery menu's Download All over a tile") << "galleryMenu"
                                                                 << "menuDownloadAll"
                                                                 << "galleryTile";
    }
    void aClickOnAnOverlayActsOnlyThere()
    {
        QFETCH(QString, overlay);
        QFETCH(QString, clicked);
        QFETCH(QString, behind);
        QList<GalleryImage> stored;
        // Eight tiles fill enough of the grid for one of them to lie under the gallery menu's row.
        for (int i = 0; i < 8; ++i)
            stored << storedItem(QStringLiteral("Tile %1").arg(i), std::nullopt, {});
        m_controller->gallery()->loadPersistedGenerations();
        QVERIFY(load());
        // These two overlays belong to the gallery, so it must be open and filled before the tile
        // or menu button behind them can be found.
        if (overlay == "deleteDialog" || overlay == "galleryMenu") {
            m_state->setImageGenerationShowingGallery(true);
            QTRY_COMPARE(findAll(m_host->root(), "galleryTile").size(), 8);
        }
        QVERIFY(m_host->waitForSettledScene());
        // Where the control behind lies, before the overlay covers it.
        QList<QQuickItem *> behindItems = findAll(m_host->root(), behind);
        QVERIFY(!behindItems.isEmpty());
        const auto rectOf = [](QQuickItem *i) {
            return i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        };

        if (overlay == "preview") {
            m_controller->references()->addImageFiles({file("one.png")});
            QTRY_VERIFY(!m_controller->references()->isReadingReferences());
            m_state->setImageGenerationShowingReferencePreview(true);
        } else if (overlay == "viewer") {
            m_controller->gallery()->openOutput(ImageGenerationState::uuidText(stored.first().id));
        } else if (overlay == "loader") {
            m_state->setImageGenerationIsDownloading(true);
        } else if (overlay == "deleteDialog") {
            m_controller->gallery()->confirmDelete({stored.first().id});
        } else if (overlay == "galleryMenu") {
            m_state->setImageGenerationShowingGalleryMenu(true);
        }
        QVERIFY(m_host->waitForSettledScene());

        QPointF point;
        // For a backdrop the click goes to the middle of the control behind it, the place where a
        // leak would do most. For a control of the overlay it goes to that control's own middle.
        if (clicked.isEmpty()) {
            point = rectOf(behindItems.first()).center();
        } else {
            QQuickItem *control = item(clicked);
            QVERIFY(control && control->isVisible());
            point = rectOf(control).center();
        }
        // Guards against a test that passes for nothing. Without a visible control behind the
        // point, a click that fell through the overlay would change nothing and go unnoticed.
        bool covered = false;
        for (QQuickItem *under : behindItems)
            covered = covered || (under->isVisible() && rectOf(under).contains(point));
        QVERIFY2(covered, "no control lies behind the point");

        const QString promptBefore = m_state->imageGenerationPrompt();
        QVERIFY(m_host->clickAt(point.toPoint()));
        QVERIFY(m_host->waitForSettledScene());
        const QQuickItem *focused = m_host->window()->activeFocusItem();
        // Having no focused item is fine. What must not happen is that the prompt field takes the
        // keyboard from a click meant for the overlay.
        QVERIFY(!focused || focused->objectName() != "promptField");

        if (overlay == "preview") {
            QVERIFY(!m_state->imageGenerationShowingGallery());
            // The scripted picker has no files here, so adding more only opens it and the preview
            // stays. The other two preview rows, the close button and the backdrop, both close it.
            if (clicked == "addMorePill") {
                QCOMPARE(m_panels->openCount, 1);
                QVERIFY(m_state->imageGenerationShowingReferencePreview());
            } else {
                QVERIFY(!m_state->imageGenerationShowingReferencePreview());
            }
        } else if (overlay == "viewer") {
            QVERIFY(!m_state->imageGenerationShowingGallery());
            // One comparison covers both viewer rows: on the backdrop nothing was named, so the
            // viewer must remain; with the close button named, it must be gone.
            QCOMPARE(bool(m_state->imageGenerationSelectedOutput()), clicked.isEmpty());
        } else if (overlay == "loader") {
            QVERIFY(!m_state->imageGenerationShowingGallery());
            QVERIFY(shown("downloadLoader"));
        } else if (overlay == "deleteDialog") {
            QVERIFY(!m_state->imageGenerationShowingGalleryMenu());
            QVERIFY(shown("deleteImageHistoryDialog"));
        } else if (overlay == "galleryMenu") {
            // The menu closes after its choice. The tile beneath would have opened the viewer, so
            // an empty selection shows that the click stopped at the menu.
            QVERIFY(!m_state->imageGenerationShowingGalleryMenu());
            QVERIFY(!m_state->imageGenerationSelectedOutput());
        }
        QCOMPARE(m_state->imageGenerationPrompt(), promptBefore);
    }

    // While an overlay is up, typed keys go to it, never into the prompt box hidden under it;
    // once it has gone, the prompt box that had the keyboard types again.
    void anOverlayTakesTheKeys_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::newRow("reference preview") << "preview";
        QTest::newRow("viewer") << "viewer";
        QTest::newRow("download loader") << "loader";
        QTest::newRow("error alert") << "error";
        QTest::newRow("download alert") << "downloaded";
    }
    void anOverlayTakesTheKeys()
    {
        QFETCH(QString, overlay);
        const GalleryImage stored = storedItem("Kept", std::nullopt, {});
        m_controller->gallery()->loadPersistedGenerations();
        QVERIFY(load());
        // Gives the prompt box the keyboard before the overlay comes up. That is the focus which
        // must be suspended and later restored.
        QVERIFY(m_host->click(item("promptBox")));
        QVERIFY(m_host->typeText("A fox"));
        QCOMPARE(m_state->imageGenerationPrompt(), QStringLiteral("A fox"));
        if (overlay == "preview") {
            m_controller->references()->addImageFiles({file("one.png")});
            QTRY_VERIFY(!m_controller->references()->isReadingReferences());
            m_state->setImageGenerationShowingReferencePreview(true);
        } else if (overlay == "viewer") {
            m_controller->gallery()->openOutput(ImageGenerationState::uuidText(stored.id));
        } else if (overlay == "loader") {
            m_state->setImageGenerationIsDownloading(true);
        } else if (overlay == "error") {
            m_state->setImageGenerationError(QStringLiteral("Something went wrong."));
        } else {
            m_state->setImageGenerationDownloadSuccessMessage(QStringLiteral("Saved."));
        }
        QVERIFY(m_host->waitForSettledScene());
        // It counts as an overlay, so the window's own key rules stand aside too.
        QVERIFY(OverlayPresence::anyShownIn(m_host->window()));
        QVERIFY(m_host->typeText(" in a hat"));
        // A key that leaked would be seen at once: Backspace turns "A fox" into "A fo", and
        // letters would be added to it.
        QVERIFY(m_host->pressKey(Qt::Key_Backspace));
        // Return is left out for the two alerts because it confirms them. They would be gone
        // before their OK button is clicked further down.
        if (overlay != "error" && overlay != "downloaded")
            QVERIFY(m_host->pressKey(Qt::Key_Return));
        QCOMPARE(m_state->imageGenerationPrompt(), QStringLiteral("A fox"));
        // Return must not start a generation behind the overlay either, and the prompt is filled,
        // so nothing else would have stopped it.
        QVERIFY(m_images->generateRequests().isEmpty());

        if (overlay == "preview")
            m_state->setImageGenerationShowingReferencePreview(false);
        else if (overlay == "viewer")
            m_controller->gallery()->closeOutput();
        else if (overlay == "loader")
            m_state->setImageGenerationIsDownloading(false);
        else
            QVERIFY(m_host->click(item("alertOkButton")));
        QTRY_VERIFY(!OverlayPresence::anyShownIn(m_host->window()));
        QVERIFY(m_host->waitForSettledScene());
        // Typed without another click. The text must land at the end of the prompt, so both the
        // focus and the cursor's place have to come back.
        QVERIFY(m_host->typeText(" in a hat"));
        QCOMPARE(m_state->imageGenerationPrompt(), QStringLiteral("A fox in a hat"));
    }

    // The field is a line high while empty; the whole box takes the click.
    void aClickAnywhereInThePromptBoxTypesIntoIt_data()
    {
        QTest::addColumn<QPointF>("at"); // in the box, as parts of its size
        QTest::addColumn<QString>("before");
        // Points are given as shares of the box, so (0.8, 0.6) in a box of 400 by 200 means 320
        // across and 120 down. They cover an empty box, the space beside and below a short text,
        // and the margin at the left edge.
        QTest::newRow("middle, empty") << QPointF(0.5, 0.5) << QString();
        QTest::newRow("below the text, right") << QPointF(0.8, 0.6) << QStringLiteral("A fox");
        QTest::newRow("left edge") << QPointF(0.02, 0.4) << QStringLiteral("A fox");
    }
    void aClickAnywhereInThePromptBoxTypesIntoIt()
    {
        QFETCH(QPointF, at);
        QFETCH(QString, before);
        m_state->setImageGenerationPrompt(before);
        QVERIFY(load());
        QVERIFY(m_host->waitForSettledScene());
        QQuickItem *box = item("promptBox");
        // Makes sure that the box is much taller than the field. If the field filled it, these
        // clicks would test the field alone.
        QVERIFY(item("promptField")->height() < box->height() / 2);
        const QPointF local(box->width() * at.x(), box->height() * at.y());
        QVERIFY(m_host->clickAt(box, local));
        QVERIFY(m_host->typeText(" in a hat"));
        // The typed words follow the existing text wherever the click fell, even at the left edge,
        // so a click beside the text must put the cursor at its end.
        QCOMPARE(m_state->imageGenerationPrompt(), before + " in a hat");
    }

    void aPersonGeneratesAndSees()
    {
        QVERIFY(load());
        m_host->click(item("promptField"));
        m_host->typeText("A paper boat on a pond");
        QCOMPARE(m_state->imageGenerationPrompt(), QStringLiteral("A paper boat on a pond"));
        m_host->click(item("styleTile_Realistic"));
        m_controller->references()->handleDroppedUrls(
            {QUrl::fromLocalFile(file("boat.png", Qt::blue))});
        // Read off the main thread: the form turns the loader meanwhile.
        QVERIFY(shown("referenceReadingLoader"));
        QTRY_COMPARE(m_state->referenceCount(), 1);
        QVERIFY(!shown("referenceReadingLoader"));
        m_host->click(item("generateButton"));
        // Holds as soon as the click returns, before any answer. The button thus turns into Stop
        // at once and a second click cannot start another run.
        QVERIFY(m_state->imageGenerationIsGenerating());
        QTRY_VERIFY(shown("generatedOutputSheet"));
        // A style was chosen, yet the viewer shows the prompt as it was typed, without the style's
        // text.
        QCOMPARE(textOf("outputPrompt"), QStringLiteral("A paper boat on a pond"));
        // The viewer fetches the stand-in's picture of this prompt.
        QTRY_VERIFY(m_images->outputRequestCount() > 0);
        QVERIFY(TestSupport::waitForStillPicture(m_host->window()));
        TestSupport::saveScreenshot(m_host->window(), "images-generated");
    }
};

LANTERNFOX_TEST_MAIN(TestImageGenerationView)
#include "tst_ImageGenerationView.moc"
