/*
 * Checks how RealtimeTree folds put and patch events into a single JSON value. Each table row
 * seeds a new tree by a put at the root, applies one event at a path and compares the whole
 * resulting value, so damage to neighbouring nodes shows as well. The rows also pin down when
 * empty nodes vanish and when a list turns into an object.
 */
#include "JsonLiteral.h"
#include "TestEnvironment.h"

#include "backend/RealtimeTree.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

using TestSupport::json;

} // namespace

class TestRealtimeTree : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before every test function and every data row, so the setting holds for
    // each row.
    void init() { TestSupport::failOnAnyWarning(); }

    void events_data()
    {
        QTest::addColumn<QJsonValue>("start");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QJsonValue>("expected");

        // One object child and one scalar child, so a row can show that the part it does not touch
        // survives.
        const QJsonValue base = json("{'a':{'x':1,'y':2},'b':'t'}");
        QTest::newRow("put replaces the node") << base << "put"
                                               << "/" << json("{'c':3}") << json("{'c':3}");
        QTest::newRow("put null empties the node") << base << "put"
                                                   << "/" << json("null") << json("null");
        QTest::newRow("put below") << base << "put"
                                   << "/a/x" << json("5") << json("{'a':{'x':5,'y':2},'b':'t'}");
        QTest::newRow("put makes the way") << json("null") << "put"
                                           << "/p/q" << json("true") << json("{'p':{'q':true}}");
        // Deleting deep empties x, which in turn empties a, so both go and only b is left.
        QTest::newRow("put null deletes, empty parents go")
            << json("{'a':{'x':{'deep':1}},'b':1}") << "put"
            << "/a/x/deep" << json("null") << json("{'b':1}");
        QTest::newRow("put over a scalar")
            << base << "put"
            << "/b/c" << json("1") << json("{'a':{'x':1,'y':2},'b':{'c':1}}");
        QTest::newRow("put drops nulls and empty containers")
            << json("null") << "put"
            << "/" << json("{'a':null,'b':{},'c':[],'d':{'e':null},'f':1}") << json("{'f':1}");
        QTest::newRow("patch merges children")
            << base << "patch"
            << "/a" << json("{'y':9,'z':8}") << json("{'a':{'x':1,'y':9,'z':8},'b':'t'}");
        QTest::newRow("patch null removes one child")
            << base << "patch"
            << "/a" << json("{'x':null}") << json("{'a':{'y':2},'b':'t'}");
        // A slash inside a patch key is a path below the patched node: a/x changes x and leaves
        // its sibling y alone.
        QTest::newRow("patch with deep keys")
            << base << "patch"
            << "/" << json("{'a/x':7,'c/d':1}") << json("{'a':{'x':7,'y':2},'b':'t','c':{'d':1}}");
        QTest::newRow("patch at root") << base << "patch"
                                       << "" << json("{'b':null}") << json("{'a':{'x':1,'y':2}}");

        const QJsonValue list = json("{'l':['a','b','c']}");
        QTest::newRow("list element replaced")
            << list << "put"
            << "/l/1" << json("'B'") << json("{'l':['a','B','c']}");
        QTest::newRow("list element deleted leaves a hole")
            << list << "put"
            << "/l/1" << json("null") << json("{'l':['a',null,'c']}");
        // Without index 2 the list would be ['a',null]; the null is now at the end, so it goes
        // too.
        QTest::newRow("last list element deleted, trailing hole gone")
            << json("{'l':['a',null,'c']}") << "put"
            << "/l/2" << json("null") << json("{'l':['a']}");
        QTest::newRow("list appended") << list << "put"
                                       << "/l/3" << json("'d'") << json("{'l':['a','b','c','d']}");
        QTest::newRow("far index makes an object")
            << list << "put"
            << "/l/99" << json("'z'") << json("{'l':{'0':'a','1':'b','2':'c','99':'z'}}");
        // The hole at index 1 gets no key, while 'c' keeps its old index as the key 2.
        QTest::newRow("name in a list makes an object")
            << json("{'l':['a',null,'c']}") << "put"
            << "/l/k" << json("'v'") << json("{'l':{'0':'a','2':'c','k':'v'}}");
        QTest::newRow("leading zero is a name, not an index")
            << list << "put"
            << "/l/01" << json("'v'") << json("{'l':{'0':'a','1':'b','2':'c','01':'v'}}");
        QTest::newRow("patch into a list")
            << list << "patch"
            << "/l" << json("{'0':'A','2':null}") << json("{'l':['A','b']}");
    }

    void events()
    {
        QFETCH(QJsonValue, start);
        QFETCH(QString, event);
        QFETCH(QString, path);
        QFETCH(QJsonValue, data);
        QFETCH(QJsonValue, expected);
        RealtimeTree tree;
        // The seed takes the same route as a put event, so a null start leaves the tree empty.
        tree.put(QStringLiteral("/"), start);
        // Any event name other than put runs as a patch, whose data must be an object: toObject()
        // turns other kinds into an empty one.
        if (event == QLatin1String("put"))
            tree.put(path, data);
        else
            tree.patch(path, data.toObject());
        QCOMPARE(tree.value(), expected);
    }

    void startsEmpty()
    {
        RealtimeTree tree;
        QVERIFY(tree.value().isNull());
        // Leading, doubled and trailing slashes yield no empty segments.
        QCOMPARE(RealtimeTree::splitPath(QStringLiteral("//a///b/")), (QStringList{"a", "b"}));
    }
};

LANTERNFOX_TEST_MAIN(TestRealtimeTree)
#include "tst_RealtimeTree.moc"
