/*
 * Loads the chat dialogs' QML into a test host, drives them with clicks, keys and the clipboard,
 * and checks their properties and how often they emit confirm and cancel. Each test fills the
 * shared host first, since the item lookup starts from its root, and cleanup destroys it so that
 * no view outlives its test.
 */
#include "QmlTestHost.h"
#include "TestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QVariantMap>

// The rename and delete dialogs of a chat.
class TestChatDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::QmlTestHost> host;

    QQuickItem *load(const QString &file, const QVariantMap &properties = {})
    {
        return TestSupport::loadView(host, file, QSize(600, 500), properties);
    }
    // Dereferences the host, so a view must have been loaded first.
    QQuickItem *find(const QString &name) { return TestSupport::findIn(host->root(), name); }

private slots:
    void init() { TestSupport::failOnAnyWarning(); }
    void cleanup() { host.reset(); }

    // Typing and pasting are cut to 50 user-perceived characters, the cursor staying where
    // the edit left it; a blank name disables "Rename" at 0.6; Return does not confirm.
    void renameLimits()
    {
        // The dialog's user owns the text, as the screens do.
        host = std::make_unique<TestSupport::QmlTestHost>();
        // The typed text makes a round trip: the dialog reports an edit, the handler stores it in
        // the parent's name, and the binding hands it back as the dialog's text. Reading that
        // property below therefore shows what the owner ended up with.
        QVERIFY2(host->loadText(QStringLiteral(R"(
import QtQuick
import Lanternfox
Item {
    property string name
    ChatRenameDialog { text: parent.name; onTextEdited: text => parent.name = text }
})"),
                                QSize(600, 500)),
                 qPrintable(host->lastError()));
        QQuickItem *dialog = find("chatRenameDialog");
        QVERIFY(dialog);
        // The signal is declared in QML and has no C++ member to point to, so the spy finds it by
        // its signature text.
        QSignalSpy confirmed(dialog, SIGNAL(confirm()));
        QQuickItem *field = find("chatNameField");
        QQuickItem *button = find("renameButton");
        // The name starts out empty, which counts as blank.
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->opacity(), 0.6);

        host->click(field);
        // A family emoji is one character of five code points.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // The family emoji takes 8 UTF-16 units but counts as one character, so this text has 49
        // characters in 56 units. The typed "a" makes 50 and is kept; the "b" would be the 51st
        // and is dropped. A limit counted in units would already have cut the text.
        field->setProperty("text", family + QString(48, 'a'));
        field->setProperty("cursorPosition", family.size() + 48);
        host->typeText("a");
        QCOMPARE(dialog->property("text").toString(), family + QString(49, 'a'));
        host->typeText("b");
        QCOMPARE(dialog->property("text").toString(), family + QString(49, 'a'));
        QVERIFY(button->isEnabled());
        QCOMPARE(button->opacity(), 1.0);

        field->setProperty("text", QStringLiteral("Start End"));
        // Position 6 is just after "Start ". Pasting 80 characters into these 9 gives 89, cut to
        // 50, and the cursor, which would have stood at 86, ends at 50.
        field->setProperty("cursorPosition", 6);
        QGuiApplication::clipboard()->setText(QString(80, 'x'));
        host->pressKey(Qt::Key_V, Qt::ControlModifier);
        const QString pasted = dialog->property("text").toString();
        QCOMPARE(pasted.size(), 50);
        QVERIFY(pasted.startsWith("Start x"));
        QCOMPARE(field->property("cursorPosition").toInt(), 50);

        field->setProperty("text", QString());
        host->typeText(" \t ");
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->opacity(), 0.6);
        // A visible character makes the name valid, so Return is tried while confirming is
        // possible. The click that follows does confirm, which shows that the key was ignored and
        // not the dialog blocked.
        host->typeText("x");
        host->pressKey(Qt::Key_Return);
        QCOMPARE(confirmed.count(), 0);
        host->click(button);
        QCOMPARE(confirmed.count(), 1);
    }

    void cancelPaths_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("target");
        // Two dialogs with two ways out each give four rows.
        for (const char *file :
             {"chatdialogs/ChatRenameDialog.qml", "chatdialogs/ChatDeleteConfirmationDialog.qml"}) {
            QTest::addRow("%s backdrop", file) << file << "backdrop";
            QTest::addRow("%s close", file) << file << "dialogCloseButton";
        }
    }

    // The backdrop and the close button cancel once and never confirm.
    void cancelPaths()
    {
        QFETCH(QString, file);
        QFETCH(QString, target);
        QQuickItem *dialog = load(file);
        QVERIFY(dialog);
        QSignalSpy cancelled(dialog, SIGNAL(cancel()));
        QSignalSpy confirmed(dialog, SIGNAL(confirm()));
        // The backdrop is hit at a point near the corner of the 600 by 500 view, while the close
        // button is looked up by its name.
        if (target == "backdrop")
            host->clickAt(QPoint(5, 5));
        else
            host->click(find(target));
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(confirmed.count(), 0);
    }

    // "Delete Chat" waits for the tick; an empty title reads "Untitled Chat".
    void deleteGate()
    {
        QQuickItem *dialog =
            load("chatdialogs/ChatDeleteConfirmationDialog.qml", {{"chatTitle", ""}});
        QVERIFY(dialog);
        QCOMPARE(dialog->property("subtitle").toString(),
                 QString("This will permanently delete \"Untitled Chat\"."));
        QSignalSpy confirmed(dialog, SIGNAL(confirm()));
        host->click(find("deleteButton"));
        QCOMPARE(confirmed.count(), 0);
        // Two clicks tick the box and clear it again, so the delete button must still do nothing:
        // the current state of the tick counts, not that it was once set. The third click leaves
        // it ticked, and the delete then confirms exactly once.
        host->click(find("deleteAcknowledgement"));
        host->click(find("deleteAcknowledgement"));
        host->click(find("deleteButton"));
        QCOMPARE(confirmed.count(), 0);
        host->click(find("deleteAcknowledgement"));
        host->click(find("deleteButton"));
        QCOMPARE(confirmed.count(), 1);
    }
};

LANTERNFOX_TEST_MAIN(TestChatDialogs)
#include "tst_ChatDialogs.moc"
