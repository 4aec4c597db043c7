#include "FolderOrder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The source folders keep their layers: every include and QML type use points below its own
// folder's layer. The layers come from the build's own list.
class tst_FolderOrder : public QObject {
    Q_OBJECT

    static QList<QStringList> layers(const QString &text)
    {
        QList<QStringList> out;
        for (const QString &layer : text.split(u'|', Qt::SkipEmptyParts))
            out << layer.split(u' ', Qt::SkipEmptyParts);
        return out;
    }

    static void write(const QDir &root, const QString &path, const QByteArray &text)
    {
        QVERIFY(root.mkpath(QFileInfo(root.filePath(path)).path()));
        QFile file(root.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private slots:
    void sourceTreeKeepsTheOrder()
    {
        const FolderOrder order(QStringLiteral(LANTERNFOX_SOURCE_ROOT),
                                layers(QStringLiteral(LANTERNFOX_LAYER_LIST)));
        const QStringList found = order.violations();
        if (!found.isEmpty())
            QFAIL(qPrintable(u"\n"_qs + found.join(u'\n')));
    }

    // The checker itself, on a small tree: each kind of wrong use is found, with its line, and
    // what is allowed is not.
    void findsEachKindOfWrongUse()
    {
        QTemporaryDir dir;
        const QDir root(dir.path());
        write(root, "low/Low.h",
              "#pragma once\nclass Low : public QObject {\n    QML_ELEMENT\n};\n");
        write(root, "low/Shared.h", "#pragma once\n");
        write(root, "low/LowView.qml", "Item {\n    // HighView here is a comment\n}\n");
        write(root, "high/Shared.h", "#pragma once\n");
        write(root, "high/High.h",
              "#pragma once\n#include \"low/Low.h\"\nenum class Mode { A };\n"
              "class High : public QObject {\n    QML_NAMED_ELEMENT(HighThing)\n};\n");
        write(
            root, "high/HighView.qml",
            "import QtQuick\nLowView {\n    property Low low\n    Text { text: \"HighThing\" }\n}\n");
        write(root, "peer/Peer.cpp", "#include \"high/High.h\"\n#include \"High.h\"\n");
        write(root, "low/Wrong.cpp", "#include <QObject>\n\n#include \"high/High.h\"\n");
        write(root, "low/WrongView.qml", "Item {\n    HighThing {}\n    x: HighView.y\n}\n");
        write(root, "mid/Mid.cpp", "#include \"Shared.h\"\n");
        write(root, "stray/Any.h", "#pragma once\n");

        const FolderOrder order(dir.path(), {{"low"}, {"mid"}, {"high", "peer"}});
        const QStringList expected = {
            "stray: a folder of no layer",
            "low/Wrong.cpp:3: low uses high/High.h (folder high), which is not below low",
            "low/WrongView.qml:2: low uses HighThing (folder high), which is not below low",
            "low/WrongView.qml:3: low uses HighView (folder high), which is not below low",
            "mid/Mid.cpp:1: \"Shared.h\" is in several folders: name its folder",
            "peer/Peer.cpp:1: peer uses high/High.h (folder high), which is not below peer",
            "peer/Peer.cpp:2: peer uses High.h (folder high), which is not below peer",
        };
        QCOMPARE(order.violations(), expected);
    }
};

QTEST_GUILESS_MAIN(tst_FolderOrder)
#include "tst_FolderOrder.moc"
