/*
 * Checks that the drawings shipped in the resources can be found, parsed, tinted and shown. One
 * test goes through a fixed list of required names, another searches the module's QML for image
 * names and looks each of them up. The rest cover the mapping from names to URLs, the rendering of
 * a drawing into a QImage, and the AppIcon item in a real window. Rendered results are judged by
 * counting pixels that meet a colour test, with thresholds that leave room for smoothed edges.
 */
#include "QmlTestHost.h"
#include "TestEnvironment.h"
#include "ui/AppIcon.h"
#include "ui/ImageResource.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace {

// Every image the shell, the dialogs and the popovers name.
const QStringList requiredNames = {
    // the shared table
    "ChevronDown", "CrossIcon", "arrow", "right", "tick",
    // the sidebar, its rows and the welcome card
    "icon", "Plus", "AI Search", "folder", "chat", "Image", "settings", "shippingbox",
    "chevron.right", "questionmark.circle", "pin", "onBoardingBG",
    // dialog frames and actions popovers
    "trash-can", "pen", "folder-parent", "upload", "archive", "folder-remove", "checkmark"};

// How views name an image in QML: an AppIcon's name, a frame's or popover row's icon, or a URL.
const QRegularExpression referencePattern(QStringLiteral(
    "AppIcon\\s*\\{[^}]*?\\bname\\s*:\\s*\"([^\"]+)\"|\\b(?:icon|tickIcon)\\s*:\\s*\"([^\"]+)\""
    "|ImageResource\\.url\\(\\s*\"([^\"]+)\""));

// Looks at each pixel through pixelColor, which undoes premultiplied alpha, so the tests passed in
// can compare plain colour channels. An empty image has no pixels and counts 0.
int countPixels(const QImage &image, const std::function<bool(QColor)> &test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

} // namespace

class TestImageResource : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void everyRequiredImageIsAValidDrawing()
    {
        for (const QString &name : requiredNames) {
            QVERIFY2(ImageResource::contains(name), qPrintable(name));
            QSvgRenderer renderer(ImageResource::filePath(name));
            QVERIFY2(renderer.isValid(), qPrintable(name));
            // Templates share one 24x24 view box, so they come out at the same scale when drawn at
            // the same size. Artwork such as onBoardingBG keeps proportions of its own and is
            // checked separately below.
            if (ImageResource::isTemplate(name))
                QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 24, 24));
        }
        QVERIFY(!ImageResource::isTemplate(QStringLiteral("icon")));
        QVERIFY(!ImageResource::isTemplate(QStringLiteral("onBoardingBG")));
        QCOMPARE(QSvgRenderer(ImageResource::filePath("onBoardingBG")).viewBoxF(),
                 QRectF(0, 0, 344, 194));
    }

    void everyImageNamedInTheViewsResolves()
    {
        // The module's QML files are in the resources; scan them as shipped.
        QDirIterator files(QStringLiteral(":/qt/qml/Lanternfox"), {QStringLiteral("*.qml")},
                           QDir::Files, QDirIterator::Subdirectories);
        // Counts the matches so that the test cannot pass by finding nothing, for instance when
        // the resource folder moves or the pattern no longer fits the QML.
        int references = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            auto matches = referencePattern.globalMatch(text);
            while (matches.hasNext()) {
                const auto match = matches.next();
                QString name;
                // The pattern has three alternatives with one capture group each. Only the group
                // of the alternative that matched holds text, so the first one that is not empty
                // is the name.
                for (int group = 1; group <= 3 && name.isEmpty(); ++group)
                    name = match.captured(group);
                ++references;
                QVERIFY2(
                    ImageResource::contains(name),
                    qPrintable(QStringLiteral("%1 names unknown image \"%2\"").arg(path, name)));
            }
        }
        QVERIFY(references > 0);
    }

    void urlsAndTypedNames()
    {
        ImageResource *images = ImageResource::instance();
        QCOMPARE(images->url(QStringLiteral("AI Search")),
                 QUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/ui/assets/icons/AI Search.svg")));
        // Dropping the first three characters turns "qrc:/qt/..." into ":/qt/...", the form in
        // which QFile opens resources. The dot in chevron.right belongs to the name and must not
        // be taken for a suffix.
        QVERIFY(QFile::exists(images->url(QStringLiteral("chevron.right")).toString().mid(3)));
        QCOMPARE(images->property("crossIcon").toString(), QStringLiteral("CrossIcon"));
        QCOMPARE(images->property("chevronDown").toString(), QStringLiteral("ChevronDown"));
        for (const char *typed : {"crossIcon", "chevronDown", "arrow", "right", "tick"})
            QVERIFY(ImageResource::contains(images->property(typed).toString()));

        // The expected warning has to be announced before the call that causes it. The name
        // differs from CrossIcon in case only, which is enough to make it unknown and its URL
        // empty.
        QTest::ignoreMessage(QtWarningMsg, "ImageResource: no image named \"crossicon\"");
        QVERIFY(images->url(QStringLiteral("crossicon")).isEmpty());
        QVERIFY(!ImageResource::contains(QString()));
        // Only files right in the folder count, by their exact name.
        for (const QString &name : ImageResource::names())
            QVERIFY2(ImageResource::contains(name), qPrintable(name));
        // Pasted into the folder's path, the first of these would lead back to an existing drawing
        // and the second repeats the suffix. Neither is the bare name of an image, so both are
        // refused, as is a different case.
        for (const char *other : {"../icons/icon", "icon.svg", "ICON"})
            QVERIFY2(!ImageResource::contains(QString::fromLatin1(other)), other);
        QVERIFY(ImageResource::render(QStringLiteral("nope"), QSize(24, 24)).isNull());
        // A default QSize is not a valid size to draw at, so even a known name gives a null image.
        QVERIFY(ImageResource::render(QStringLiteral("tick"), QSize()).isNull());
    }

    void templateImagesTakeTheTintAndArtworkKeepsItsColours()
    {
        const QColor tint(200, 30, 40);
        const QImage tick = ImageResource::render(QStringLiteral("tick"), QSize(48, 48), tint);
        // Edge pixels lose colour precision to premultiplied alpha; judge the solid ones.
        const int drawn = countPixels(tick, [](QColor c) { return c.alpha() >= 128; });
        // A floor on the number of solid pixels keeps the next comparison from passing on a blank
        // image, where both counts would be 0.
        QVERIFY(drawn > 50);
        const int tinted = countPixels(tick, [&](QColor c) {
            return c.alpha() >= 128 && qAbs(c.red() - tint.red()) <= 2 &&
                   qAbs(c.green() - tint.green()) <= 2 && qAbs(c.blue() - tint.blue()) <= 2;
        });
        QCOMPARE(tinted, drawn);
        // Drawings are kept by name, size and tint: the same one again, another tint its own.
        QCOMPARE(ImageResource::render(QStringLiteral("tick"), QSize(48, 48), tint), tick);
        const QImage blue =
            ImageResource::render(QStringLiteral("tick"), QSize(48, 48), QColor(Qt::blue));
        // The tint changes the colour and not the shape, so the blue drawing must have exactly as
        // many solid pixels as the first one.
        QCOMPARE(countPixels(blue, [](QColor c) { return c.alpha() >= 128 && c.blue() > 250; }),
                 drawn);
        QCOMPARE(ImageResource::render(QStringLiteral("tick"), QSize(24, 24), tint).size(),
                 QSize(24, 24));

        // A tint with opacity carries it over to the drawing.
        const QImage faded = ImageResource::render(QStringLiteral("Plus"), QSize(24, 24),
                                                   QColor::fromRgbF(0, 0, 0, 0.5));
        // An opacity of 0.5 is an alpha of about 128 out of 255. No pixel may be clearly above
        // that, and some must come close to it, which rules out both an ignored opacity and an
        // empty drawing.
        QVERIFY(countPixels(faded, [](QColor c) { return c.alpha() > 140; }) == 0);
        QVERIFY(countPixels(faded, [](QColor c) { return c.alpha() > 100; }) > 0);

        // The tint is passed here too, but this image is artwork and must ignore it. White pixels
        // cannot come from the tint, and its red of exactly 200 does not meet the "> 200" test.
        const QImage icon = ImageResource::render(QStringLiteral("icon"), QSize(48, 48), tint);
        QVERIFY(countPixels(icon, [](QColor c) { return c == QColor(Qt::white); }) > 20);
        QVERIFY(countPixels(icon, [](QColor c) { return c.red() > 200 && c.blue() < 120; }) > 500);
    }

    void appIconDrawsItsImage()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(
            QStringLiteral("import QtQuick\nimport Lanternfox\nRectangle { color: \"white\"\n"
                           "  AppIcon { objectName: \"cross\"; name: \"CrossIcon\"; color: "
                           "\"#ff0000\"; width: 32; height: 32 }\n"
                           "  AppIcon { objectName: \"blank\"; x: 40; width: 32; height: 32 }\n}"),
            QSize(80, 40));
        QVERIFY2(root, qPrintable(host.lastError()));
        auto *cross = host.find<AppIcon>(QStringLiteral("cross"));
        QVERIFY(cross && cross->isValid());
        // The implicit width comes from the drawing's own 24 units, not from the 32 that the QML
        // sets as width.
        QCOMPARE(cross->implicitWidth(), 24.0);
        // An icon without a name is simply not valid. It must draw nothing, which the second
        // region of the screenshot confirms.
        QVERIFY(!host.find<AppIcon>(QStringLiteral("blank"))->isValid());

        const QImage shot = host.window()->grabWindow();
        // The two regions match the items' geometry in the QML: one 32x32 square at x 0 and one at
        // x 40, on a white background that makes stray pixels visible.
        const QImage icon = shot.copy(0, 0, 32, 32);
        QVERIFY(countPixels(icon, [](QColor c) { return c.red() > 200 && c.green() < 80; }) > 20);
        const QImage empty = shot.copy(40, 0, 32, 32);
        QCOMPARE(countPixels(empty, [](QColor c) { return c != QColor(Qt::white); }), 0);

        // A new colour redraws.
        cross->setColor(QColor(0, 0, 255));
        // The item repaints with a later frame, so the window is grabbed again until the new
        // colour shows.
        QTRY_VERIFY(countPixels(host.window()->grabWindow().copy(0, 0, 32, 32),
                                [](QColor c) { return c.blue() > 200 && c.red() < 80; }) > 20);

        QTest::ignoreMessage(QtWarningMsg, "AppIcon: no image named \"Cross\"");
        // Giving a valid icon an unknown name makes it invalid, with a warning, instead of leaving
        // it valid with the old drawing.
        cross->setName(QStringLiteral("Cross"));
        QVERIFY(!cross->isValid());
    }
};

LANTERNFOX_TEST_MAIN(TestImageResource)
#include "tst_ImageResource.moc"
