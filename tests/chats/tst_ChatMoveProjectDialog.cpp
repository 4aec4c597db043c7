/*
 * Checks moving a chat to a project at two levels: a table of inputs runs straight through
 * ChatMoveProjectChoice, and the QML dialog is loaded in a host and driven by clicks. The view
 * tests share one host, which load() fills, find() and the clicks use, and cleanup() empties, so
 * load() has to come first in each of them. The table test needs no host and reads the choice's
 * answers directly.
 */
#include "QmlTestHost.h"
#include "TestEnvironment.h"
#include "chats/ChatMoveProjectChoice.h"

#include <QSignalSpy>
#include <QVariantMap>

namespace {

QVariantMap project(const QString &id, const QString &name)
{
    return {{"id", id}, {"name", name}};
}

const QString a = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
const QString b = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");

} // namespace

// The dialog that moves a chat into a project, and the choice behind it.
class TestChatMoveProjectDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::QmlTestHost> host;

    QQuickItem *load(const QString &file, const QVariantMap &properties = {})
    {
        return TestSupport::loadView(host, file, QSize(600, 500), properties);
    }
    // Dereferences host, so it is valid only between a successful load() and cleanup().
    QQuickItem *find(const QString &name) { return TestSupport::findIn(host->root(), name); }

private slots:
    void init() { TestSupport::failOnAnyWarning(); }
    // Qt Test runs this after every data row too, so no row inherits the view or selection of the
    // one before.
    void cleanup() { host.reset(); }

    void cancelPaths_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("backdrop") << "backdrop";
        QTest::newRow("close") << "dialogCloseButton";
    }

    // The backdrop and the close button cancel once and never confirm.
    void cancelPaths()
    {
        QFETCH(QString, target);
        QQuickItem *dialog = load("chats/ChatMoveProjectDialog.qml");
        QVERIFY(dialog);
        // The string form of SIGNAL is needed because these signals are looked up at run time on a
        // plain QQuickItem pointer. Both spies must exist before the click, or its emissions would
        // go uncounted.
        QSignalSpy cancelled(dialog, SIGNAL(cancel()));
        QSignalSpy confirmed(dialog, SIGNAL(confirm()));
        if (target == "backdrop")
            host->clickAt(QPoint(5, 5));
        else
            host->click(find(target));
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(confirmed.count(), 0);
    }

    void moveChoice_data()
    {
        QTest::addColumn<QVariantList>("projects");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QVariant>("currentName");
        QTest::addColumn<QVariant>("selected");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("offered");
        const QVariantList both{project(a, "Alpha"), project(b, "Beta")};
        // A null held in a QVariant, as QML passes it, is not the same as an empty string: the
        // rows use null for a missing name or selection, but "" for a missing current project ID.
        const QVariant none = QVariant::fromValue(nullptr);
        QTest::newRow("no project, none chosen")
            << both << "" << none << none << "Select a project..." << false << 2;
        QTest::newRow("no project, one chosen")
            << both << "" << none << QVariant(b) << "Beta" << true << 2;
        // With no selection the label falls back to the current project's name. Two projects less
        // Alpha leaves one on offer.
        QTest::newRow("in Alpha, nothing chosen")
            << both << a << QVariant("Alpha") << none << "Alpha" << false << 1;
        // Confirming follows from a selection being set, not from its being on offer: Alpha is
        // selected and gives true, while only Beta is offered.
        QTest::newRow("own project chosen is not offered")
            << both << a << QVariant("Alpha") << QVariant(a) << "Alpha" << true << 1;
        QTest::newRow("no projects at all")
            << QVariantList{} << "" << none << none << "No projects available" << false << 0;
        // The list is not empty but nothing is left to offer (1 - 1 = 0), and the label still
        // shows the current project instead of the "No projects available" text.
        QTest::newRow("only its own project") << QVariantList{project(a, "Alpha")} << a
                                              << QVariant("Alpha") << none << "Alpha" << false << 0;
    }

    // What the move dialog offers, its label and whether "Move Chat" can be pressed.
    void moveChoice()
    {
        QFETCH(QVariantList, projects);
        QFETCH(QString, current);
        QFETCH(QVariant, currentName);
        QFETCH(QVariant, selected);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        QFETCH(int, offered);
        ChatMoveProjectChoice choice;
        choice.setProjects(projects);
        choice.setCurrentProjectID(current);
        choice.setCurrentProjectName(currentName);
        choice.setSelectedProjectID(selected);
        QCOMPARE(choice.selectedProjectName(), label);
        QCOMPARE(choice.canConfirm(), enabled);
        QCOMPARE(choice.availableProjects().size(), offered);
    }

    // The disabled look of "Move Chat", and a choice in the menu asks the caller to select it.
    void moveDialogView()
    {
        QQuickItem *dialog =
            load("chats/ChatMoveProjectDialog.qml",
                 {{"projects", QVariantList{project(a, "Alpha"), project(b, "Beta")}},
                  {"currentProjectID", a},
                  {"currentProjectName", "Alpha"}});
        QVERIFY(dialog);
        QQuickItem *button = find("moveButton");
        QVERIFY(!button->isEnabled());
        QSignalSpy selected(dialog, SIGNAL(select(QString)));
        host->click(find("projectPicker"));
        QQuickItem *item = nullptr;
        auto *menu = dialog->findChild<QObject *>("projectMenu");
        QVERIFY(menu);
        // Opening may take several turns of the event loop, so this polls before the menu's items
        // are searched.
        QTRY_VERIFY(menu->property("opened").toBool());
        auto *content = menu->property("contentItem").value<QQuickItem *>();
        QVERIFY((item = TestSupport::findIn(content, "projectMenuItem")));
        // Alpha is the current project and is left out, so the single item must be Beta, which the
        // ID check below relies on.
        QCOMPARE(TestSupport::findAll(content, "projectMenuItem").size(), 1);
        host->click(item);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().toString(), b);
        // The test plays the caller here: it answers the select signal by writing the property,
        // which enables the button and changes the label.
        dialog->setProperty("selectedProjectID", b);
        QVERIFY(button->isEnabled());
        QCOMPARE(find("projectPickerLabel")->property("text").toString(), QString("Beta"));
    }
};

LANTERNFOX_TEST_MAIN(TestChatMoveProjectDialog)
#include "tst_ChatMoveProjectDialog.moc"
