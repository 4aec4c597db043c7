/*
 * Loads the citations view into a small QML scene and checks what a user would see and do: header,
 * numbered cards, sideways scrolling, hover colours, clicks, language and appearance changes. Each
 * test calls load() with a list of citation maps, then finds items by object name and reads their
 * properties. Colours and language live in shared singletons, so they are reset around the tests.
 * Values that settle through layout, animation or events are polled with the QTRY macros, the
 * others are read at once.
 */
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

#include "shell/LanguageHandler.h"
#include "ui/ColorResource.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPainter>

using TestSupport::findAll;
using TestSupport::findIn;

namespace {

// The alias on the root lets load() pass the list in as a root property. The view starts at 20,20
// and is 40 narrower than the scene, so the default 460 wide scene gives it 420.
const char *sceneQml = "import QtQuick\n"
                       "import Lanternfox\n"
                       "Rectangle {\n"
                       "    property alias citations: view.citations\n"
                       "    color: ColorResource.ivoryDark\n"
                       "    CitationsView {\n"
                       "        id: view\n"
                       "        objectName: 'sources'\n"
                       "        x: 20; y: 20\n"
                       "        width: parent.width - 40\n"
                       "    }\n"
                       "}\n";

// The title key is always present; when no title is given it holds an invalid QVariant.
QVariantMap citation(const QString &url, const QVariant &title = {})
{
    QVariantMap map{{QStringLiteral("url"), url}, {QStringLiteral("cited_text"), QVariant()}};
    map.insert(QStringLiteral("title"), title);
    return map;
}

// One entry per case: a full citation, an empty title that falls back to the host, an address
// without a host, a title too long for its line, and an exact repeat of the first, which must
// still get its own card. Tests refer to these by position, so keep the order.
QVariantList sampleCitations()
{
    return {
        citation("https://docs.example.com/lanterns", "How lanterns work"),
        citation("https://www.example.org/history/of/light", ""), citation("not a web address"),
        citation("https://news.example.net/a", "A title far too long to fit on a single card line"),
        citation("https://docs.example.com/lanterns", "How lanterns work")};
}

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder()
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlRecorder() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

class TestCitationsView : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::QmlTestHost> host;

    // Returns null when the scene fails to load, after printing the reason, so callers wrap it in
    // QVERIFY. The scene stays alive in host until cleanup().
    QQuickItem *load(const QVariant &citations, const QSize &size = QSize(460, 140))
    {
        host = std::make_unique<TestSupport::QmlTestHost>();
        QQuickItem *root = host->loadText(QString::fromLatin1(sceneQml), size,
                                          {{QStringLiteral("citations"), citations}});
        if (!root)
            qWarning("%s", qPrintable(host->lastError()));
        return root;
    }
    // Searches the live scene on each call, so load() must have succeeded first.
    QList<QQuickItem *> cards() { return findAll(host->root(), QStringLiteral("citationCard")); }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        ColorResource::instance()->resetForTesting();
    }

    // QtTest runs this after failed tests too. The scene goes first, so no live bindings react
    // while the shared colours and language are put back.
    void cleanup()
    {
        host.reset();
        ColorResource::instance()->resetForTesting();
        LanguageHandler::resetForTesting();
    }

    void noCitationsTakeNoRoom_data()
    {
        QTest::addColumn<QVariant>("citations");
        QTest::newRow("empty list") << QVariant(QVariantList());
        QTest::newRow("unset") << QVariant();
    }

    void noCitationsTakeNoRoom()
    {
        QFETCH(QVariant, citations);
        QVERIFY(load(citations));
        QQuickItem *view = host->find(QStringLiteral("sources"));
        QVERIFY(view);
        QTRY_COMPARE(view->implicitHeight(), 0.0);
        QVERIFY(!view->isVisible());
        QCOMPARE(cards().size(), 0);
    }

    void oneCitationShowsTheHeaderAndOneCard()
    {
        QVERIFY(load(QVariantList{citation("https://docs.example.com/guide", "The Guide")}));
        QQuickItem *view = host->find(QStringLiteral("sources"));
        QVERIFY(view->isVisible());
        QTRY_VERIFY(view->implicitHeight() > 50);
        QCOMPARE(findIn(view, "sourcesTitle")->property("text").toString(), "Sources");
        QCOMPARE(cards().size(), 1);
        QQuickItem *card = cards().first();
        // The scrolling test counts on this same card width of 180.
        QTRY_COMPARE(card->width(), 180.0);
        QCOMPARE(findIn(card, "citationNumber")->property("text").toString(), "1");
        QCOMPARE(findIn(card, "citationHost")->property("text").toString(), "docs.example.com");
        QCOMPARE(findIn(card, "citationTitle")->property("text").toString(), "The Guide");
        // The row is inset by 2 on every side.
        QQuickItem *row = findIn(view, "citationRow");
        // Mapped into the row's content item, so the position does not depend on how far the row
        // is scrolled.
        QCOMPARE(card->mapToItem(row->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)),
                 QPointF(2, 2));
        QTRY_COMPARE(row->height(), card->height() + 4);
    }

    void cardsAreNumberedByPositionAndScrollSideways()
    {
        QVERIFY(load(sampleCitations()));
        const QList<QQuickItem *> all = cards();
        QCOMPARE(all.size(), 5);
        QStringList numbers, titles, hosts;
        for (QQuickItem *card : all) {
            numbers << findIn(card, "citationNumber")->property("text").toString();
            titles << findIn(card, "citationTitle")->property("text").toString();
            QQuickItem *hostText = findIn(card, "citationHost");
            // A dash marks a hidden host line. The third sample has no host, so its address serves
            // as the title and the line below would have nothing to show.
            hosts << (hostText->isVisible() ? hostText->property("text").toString() : "-");
        }
        QCOMPARE(numbers, QStringList({"1", "2", "3", "4", "5"}));
        QCOMPARE(titles, QStringList({"How lanterns work", "www.example.org", "not a web address",
                                      "A title far too long to fit on a single card line",
                                      "How lanterns work"}));
        QCOMPARE(hosts, QStringList({"docs.example.com", "www.example.org", "-", "news.example.net",
                                     "docs.example.com"}));
        // The full text is still in the property, as compared above; only its display is cut, and
        // it must not wrap to a second line.
        QVERIFY(findIn(all.at(3), "citationTitle")->property("truncated").toBool());
        QCOMPARE(findIn(all.at(3), "citationTitle")->property("lineCount").toInt(), 1);

        QQuickItem *row = findIn(host->root(), "citationRow");
        QVERIFY(row->property("interactive").toBool());
        // Five cards of 180, four gaps of 8 and an inset of 2 at both ends: 900 + 32 + 4 = 936.
        QCOMPARE(row->property("contentWidth").toReal(), 5 * 180.0 + 4 * 8 + 4);
        // A negative velocity moves the content left, so contentX grows. Waiting for it to leave 0
        // before waiting for rest keeps the second check from passing before the flick has begun.
        // At rest the row must sit exactly at its right end.
        QMetaObject::invokeMethod(row, "flick", Q_ARG(qreal, -3000), Q_ARG(qreal, 0));
        QTRY_VERIFY(row->property("contentX").toReal() > 0);
        QTRY_VERIFY(!row->property("moving").toBool());
        QCOMPARE(row->property("contentX").toReal(),
                 row->property("contentWidth").toReal() - row->width());
    }

    void hoverShowsTheArrowAndBrightensTheTitle()
    {
        QVERIFY(load(sampleCitations()));
        QQuickItem *card = cards().first();
        QQuickItem *arrow = findIn(card, "citationArrow");
        QQuickItem *title = findIn(card, "citationTitle");
        // Read before the appearance switches below, so the last comparison relies on Dark giving
        // the same colour as the starting mode.
        const QColor resting = ColorResource::instance()->cloudMedium();
        QCOMPARE(arrow->opacity(), 0.0);
        QCOMPARE(title->property("color").value<QColor>(), resting);

        host->hover(card);
        QTRY_COMPARE(arrow->opacity(), 1.0);
        QTRY_COMPARE(title->property("color").value<QColor>(),
                     ColorResource::instance()->miscWhite());
        // White would vanish on the light card.
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        QTRY_COMPARE(title->property("color").value<QColor>(),
                     ColorResource::instance()->slateLight());
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Dark);
        // Hovering the first card must leave its neighbour's arrow hidden.
        QCOMPARE(findIn(cards().at(1), "citationArrow")->opacity(), 0.0);

        // This point lies left of the view, which starts at x = 20, so the pointer is off the
        // cards.
        host->moveTo(QPoint(5, 130));
        QTRY_COMPARE(arrow->opacity(), 0.0);
        QTRY_COMPARE(title->property("color").value<QColor>(), resting);
    }

    void clickOpensOnlyWebAddresses()
    {
        UrlRecorder recorder;
        QVERIFY(load(QVariantList{citation("https://docs.example.com/guide", "Guide"),
                                  citation("file:///etc/passwd", "Local file")}));
        host->click(cards().at(1));
        // Gives a wrongly opened address time to arrive before the count of 0 is checked. The web
        // card is clicked afterwards, which shows that clicks do reach the cards.
        TestSupport::processPendingEvents();
        QCOMPARE(recorder.opened.size(), 0);
        host->click(cards().at(0));
        QTRY_COMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.opened.first(), QUrl("https://docs.example.com/guide"));
    }

    void headerFollowsTheInterfaceLanguage()
    {
        QVERIFY(load(QVariantList{citation("https://docs.example.com/guide")}));
        // Switched after loading, so the header has to update in place. The card number must stay
        // a plain digit.
        LanguageHandler::shared().setLanguage(QStringLiteral("de"));
        QQuickItem *view = host->find(QStringLiteral("sources"));
        QTRY_COMPARE(findIn(view, "sourcesTitle")->property("text").toString(), "Quellen");
        QCOMPARE(findIn(cards().first(), "citationNumber")->property("text").toString(), "1");
    }

    void screenshotsInLightAndDark()
    {
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        QVERIFY(load(sampleCitations()));
        host->hover(cards().at(1));
        // Grabbing earlier could catch the hover or colour change halfway, so each picture waits
        // until the window stops changing.
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        const QImage light = host->window()->grabWindow();
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Dark);
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        const QImage dark = host->window()->grabWindow();
        // Proves that the loaded scene repaints on a mode switch, since nothing else changed
        // between the two grabs.
        QVERIFY(light != dark);
        const QString path = TestSupport::saveScreenshot(host->window(), "citations_view_dark");
        QVERIFY(!path.isEmpty());
        // The dark picture is saved first because its path tells where the light one belongs.
        const QString dir = QFileInfo(path).absolutePath();
        QVERIFY(light.save(dir + "/citations_view_light.png"));
    }
};

LANTERNFOX_TEST_MAIN(TestCitationsView)
#include "tst_CitationsView.moc"
