/*
 * Runs the folder checker on the real source tree and on small trees written for the purpose. The
 * first test passes the build's root and layer list to FolderOrder and fails with all findings if
 * there are some. The others write files into a temporary folder, build the checker and compare
 * its whole report, order included, so an extra finding fails them just as a missing one does. The
 * files must be written before the checker is made, because its constructor takes the index.
 */
#include "FolderOrder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The source folders keep their layers: every include, QML type use and module address points
// below its own folder's layer. The layers come from the build's own list.
class tst_FolderOrder : public QObject {
    Q_OBJECT

    static QList<QStringList> layers(const QString &text)
    {
        // Layers are divided by | and folders by blanks: "low|mid|high peer" gives {{low}, {mid},
        // {high, peer}}. Empty parts are skipped, so a doubled separator adds no empty layer or
        // folder.
        QList<QStringList> out;
        for (const QString &layer : text.split(u'|', Qt::SkipEmptyParts))
            out << layer.split(u' ', Qt::SkipEmptyParts);
        return out;
    }

    // A failed QVERIFY returns from this helper alone, so the calling test goes on, already marked
    // as failed.
    static void write(const QDir &root, const QString &path, const QByteArray &text)
    {
        QVERIFY(root.mkpath(QFileInfo(root.filePath(path)).path()));
        QFile file(root.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text is on disk once `file` is destroyed at the end of this function, before a
        // checker reads it.
        file.write(text);
    }

private slots:
    void sourceTreeKeepsTheOrder()
    {
        const FolderOrder order(QStringLiteral(LANTERNFOX_SOURCE_ROOT),
                                layers(QStringLiteral(LANTERNFOX_LAYER_LIST)));
        const QStringList found = order.violations();
        // Shows every finding on a line of its own, where a QVERIFY on the empty list would just
        // say that it failed.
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
        // Comments are blanked before names are sought, so this mention of a higher folder's view
        // must not be reported.
        write(root, "low/LowView.qml", "Item {\n    // HighView here is a comment\n}\n");
        write(root, "high/Shared.h", "#pragma once\n");
        // QML knows the type as HighThing, the name given in the macro, not as High. The enum
        // class in front of it must not pass for the class that the macro stands in.
        write(root, "high/High.h",
              "#pragma once\n#include \"low/Low.h\"\nenum class Mode { A };\n"
              "class High : public QObject {\n    QML_NAMED_ELEMENT(HighThing)\n};\n");
        write(
            root, "high/HighView.qml",
            "import QtQuick\nLowView {\n    property Low low\n    Text { text: \"HighThing\" }\n}\n");
        // Both spellings lead to high: the first by its folder, the second because no other folder
        // has a High.h.
        write(root, "peer/Peer.cpp", "#include \"high/High.h\"\n#include \"High.h\"\n");
        write(root, "low/Wrong.cpp", "#include <QObject>\n\n#include \"high/High.h\"\n");
        // HighThing comes from a header's macro and HighView from a file name. Reading a property
        // of a view is a use of it as well.
        write(root, "low/WrongView.qml", "Item {\n    HighThing {}\n    x: HighView.y\n}\n");
        write(root, "mid/Mid.cpp", "#include \"Shared.h\"\n");
        write(root, "stray/Any.h", "#pragma once\n");

        // high and peer share the top layer, so peer may not include from high, while both may use
        // low. stray stands in no layer and is named once, without its files being scanned.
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

    // Uses that name no type and include no header by its folder's name: addresses in string
    // literals (whole, or a prefix an address is built from), QML paths relative to the file,
    // angled and relative includes, a directory imported under an alias, and a name declared
    // in two folders. Raw strings and digit separators do not derail the reading.
    void findsUsesByAddressPathAndAlias()
    {
        QTemporaryDir dir;
        const QDir root(dir.path());
        write(root, "low/LowView.qml", "Item {}\n");
        write(root, "low/Twin.qml", "Item {}\n");
        write(root, "high/HighView.qml", "Item {}\n");
        write(root, "high/High.h", "#pragma once\n");
        write(root, "high/assets/icon.svg", "<svg/>\n");
        write(root, "high/Twin.h",
              "#pragma once\nclass Twin : public QObject {\n    QML_ELEMENT\n};\n");
        // Both includes, the two addresses into high and the one of its assets are wrong. The
        // address into low names the file's own folder, and the last one stands in a comment. The
        // quotes in 1'000'000 follow digits and open no literal.
        write(
            root, "low/Address.cpp",
            "#include <QUrl>\n"
            "#include <high/High.h>\n"
            "#include \"../high/High.h\"\n"
            "constexpr long long big = 1'000'000;\n"
            "const char *raw = R\"x(a \"quoted\" text)x\";\n"
            "const QUrl own(QStringLiteral(\"qrc:/qt/qml/Lanternfox/low/LowView.qml\"));\n"
            "const QUrl view(QStringLiteral(\"qrc:/qt/qml/Lanternfox/high/HighView.qml\"));\n"
            "QString at(QString f) { return QStringLiteral(\"qrc:/qt/qml/Lanternfox/high/\") + f; }\n"
            "const QString icons = QStringLiteral(\":/qt/qml/Lanternfox/high/assets\");\n"
            "// \"qrc:/qt/qml/Lanternfox/high/HighView.qml\" in a comment\n");
        // Single and double quotes both make literals. "LowView.qml" does not climb and "go ../
        // up" contains blanks, so neither counts as a path into another folder.
        write(root, "low/LoaderView.qml",
              "import QtQuick\n"
              "Item {\n"
              "    Loader { source: Qt.resolvedUrl(\"../high/HighView.qml\") }\n"
              "    Loader { source: \"../high/HighView.qml\" }\n"
              "    Loader { source: \"qrc:/qt/qml/Lanternfox/high/HighView.qml\" }\n"
              "    Loader { source: Qt.resolvedUrl(\"LowView.qml\") }\n"
              "    Image { source: '../high/assets/icon.svg' }\n"
              "    Text { text: \"go ../ up\" }\n"
              "}\n");
        // Two findings are due: the import's path, read as a literal, and Up.HighView through its
        // alias. Here stands for low itself.
        write(root, "low/AliasView.qml",
              "import QtQuick\n"
              "import \"../high\" as Up\n"
              "import \".\" as Here\n"
              "Item {\n"
              "    Up.HighView {}\n"
              "    Here.LowView {}\n"
              "}\n");
        // This alias stands for the whole module, so the type decides the folder: L.HighView leads
        // to high, L.LowView to low.
        write(root, "low/ModuleAlias.qml",
              "import Lanternfox as L\nItem {\n    L.HighView {}\n    L.LowView {}\n}\n");
        // An inline component is the file's own, whatever other folders call theirs.
        write(root, "low/Local.qml",
              "Item {\n    component HighView: Item {}\n    HighView {}\n}\n");
        // mid may use low's Twin but not high's. No import decides between them, so the one in
        // high is reported.
        write(root, "mid/TwinUser.qml", "Twin {}\n");

        const FolderOrder order(dir.path(), {{"low"}, {"mid"}, {"high"}});
        const QString against =
            QStringLiteral("%1:%2: %3 uses %4 (folder high), which is not below %3");
        const auto low = [&](const char *file, int line, const QString &what) {
            return against.arg(QStringLiteral("low/") + QLatin1String(file))
                .arg(line)
                .arg(u"low"_qs, what);
        };
        // The name clash comes before the files, which follow by path. The place in Twin.h is the
        // line of QML_ELEMENT, 3, not that of the class.
        const QStringList expected = {
            "Twin: a type name declared in several folders (high/Twin.h:3, low/Twin.qml)",
            low("Address.cpp", 2, "high/High.h"),
            low("Address.cpp", 3, "../high/High.h"),
            low("Address.cpp", 7, "qrc:/qt/qml/Lanternfox/high/HighView.qml"),
            low("Address.cpp", 8, "qrc:/qt/qml/Lanternfox/high/"),
            low("Address.cpp", 9, ":/qt/qml/Lanternfox/high/assets"),
            low("AliasView.qml", 2, "../high"),
            low("AliasView.qml", 5, "Up.HighView"),
            low("LoaderView.qml", 3, "../high/HighView.qml"),
            low("LoaderView.qml", 4, "../high/HighView.qml"),
            low("LoaderView.qml", 5, "qrc:/qt/qml/Lanternfox/high/HighView.qml"),
            low("LoaderView.qml", 7, "../high/assets/icon.svg"),
            low("ModuleAlias.qml", 3, "L.HighView"),
            against.arg(u"mid/TwinUser.qml"_qs).arg(1).arg(u"mid"_qs, u"Twin"_qs),
        };
        QCOMPARE(order.violations(), expected);
    }

    // Uses whose folder is only known at run time or hides in a text: an address built from the
    // module's root or a path from the source root, a path resolved against an address, an
    // object declared in a text handed to Qt.createQmlObject or QQmlComponent::setData, a value
    // type's lower-case name, and a project header a file at the root (the precompiled header,
    // in every file) includes. One file per row over a tree of low and high; none is found where
    // each names its own folder.
    void findsUsesBuiltAtRunTimeOrInTexts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        const auto against = [](const char *file, int line, const char *what) {
            return QStringLiteral("%1:%2: low uses %3 (folder high), which is not below low")
                .arg(QLatin1String(file))
                .arg(line)
                .arg(QLatin1String(what));
        };
        const auto fromRoot = [](const char *file, int line, const char *literal,
                                 const char *root) {
            return QStringLiteral("%1:%2: \"%3\" builds an address from %4, which names no "
                                  "folder: name the folder")
                .arg(QLatin1String(file))
                .arg(line)
                .arg(QLatin1String(literal), QLatin1String(root));
        };
        // The first literal ends at the module's root and is refused. "/HighView.qml" fits no
        // address pattern, so there is one finding.
        QTest::newRow("address from the module's root")
            << "low/Built.cpp"
            << QByteArray("#include <QUrl>\n"
                          "QUrl at(QString folder)\n"
                          "{\n"
                          "    return QUrl(QStringLiteral(\"qrc:/qt/qml/Lanternfox/\") + folder +\n"
                          "                QStringLiteral(\"/HighView.qml\"));\n"
                          "}\n")
            << QStringList{
                   fromRoot("low/Built.cpp", 4, "qrc:/qt/qml/Lanternfox/", "the module's root")};
        // The root is refused without its final slash too. "Lanternfox/high/X.qml" lacks the
        // /qt/qml/ part and is not read as an address.
        QTest::newRow("the module's root resolved")
            << "low/Built.cpp"
            << QByteArray("const QUrl prefix(QStringLiteral(\"qrc:/qt/qml/Lanternfox\"));\n"
                          "const QUrl view = prefix.resolved(QUrl(\"Lanternfox/high/X.qml\"));\n")
            << QStringList{
                   fromRoot("low/Built.cpp", 1, "qrc:/qt/qml/Lanternfox", "the module's root")};
        QTest::newRow("a path resolved against an address")
            << "low/Built.cpp"
            << QByteArray("const QUrl own(QStringLiteral(\"qrc:/qt/qml/Lanternfox/low/\"));\n"
                          "const QUrl view = own.resolved(QUrl(\"../high/HighView.qml\"));\n")
            << QStringList{against("low/Built.cpp", 2, "../high/HighView.qml")};
        // From a file in low, "../" is the source root itself, so it names no folder. The word
        // "high" alone is no path and raises nothing.
        QTest::newRow("a path from the source root")
            << "low/Built.qml"
            << QByteArray("import QtQuick\n"
                          "Item {\n"
                          "    property string name: \"high\"\n"
                          "    Loader { source: \"../\" + name + \"/HighView.qml\" }\n"
                          "}\n")
            << QStringList{fromRoot("low/Built.qml", 4, "../", "the source root")};
        // The literal is blanked in the code, so HighView is found only by the search through the
        // literals and is reported once.
        QTest::newRow("an object in Qt.createQmlObject")
            << "low/Built.qml"
            << QByteArray("import QtQuick\n"
                          "Item {\n"
                          "    Component.onCompleted:\n"
                          "        Qt.createQmlObject(\"import Lanternfox; HighView {}\", this)\n"
                          "}\n")
            << QStringList{against("low/Built.qml", 4, "HighView")};
        QTest::newRow("an object in QQmlComponent::setData")
            << "low/Built.cpp"
            << QByteArray("#include <QQmlComponent>\n"
                          "void make(QQmlComponent &component)\n"
                          "{\n"
                          "    component.setData(R\"(import Lanternfox\n"
                          "HighView { width: 2 })\", QUrl());\n"
                          "}\n")
            << QStringList{against("low/Built.cpp", 4, "HighView")};
        // The function's line names the type twice but is reported once. summaryCount is a
        // property's name, not its type, and no header registers int.
        QTest::newRow("a value type's name")
            << "low/Built.qml"
            << QByteArray("import QtQuick\n"
                          "Item {\n"
                          "    property summary latest\n"
                          "    property list<summary> all\n"
                          "    function pick(one: summary): summary { return one }\n"
                          "    property int summaryCount: 0\n"
                          "}\n")
            << QStringList{against("low/Built.qml", 3, "summary"),
                           against("low/Built.qml", 4, "summary"),
                           against("low/Built.qml", 5, "summary")};
        // low stands alone in the lowest layer, so the root's file may use it. high fails, because
        // low may not use it. QtCore is no layer folder and raises nothing.
        QTest::newRow("a project header at the root")
            << "Precompiled.h"
            << QByteArray("#pragma once\n"
                          "#include <QtCore/QString>\n"
                          "#include \"low/Low.h\"\n"
                          "#include \"high/High.h\"\n")
            << QStringList{"Precompiled.h:4: a file at the source root, which every file "
                           "includes, uses high/High.h (folder high), which not every folder "
                           "may use"};
        // In C++ neither "../" nor "../etc/" names a layer folder, so both pass. In a QML file
        // directly in low the first would be refused.
        QTest::newRow("each naming its own folder")
            << "low/Fine.cpp"
            << QByteArray("#include \"Low.h\"\n"
                          "const QUrl own(QStringLiteral(\"qrc:/qt/qml/Lanternfox/low/\"));\n"
                          "const QUrl view = own.resolved(QUrl(\"LowView.qml\"));\n"
                          "const char *scene = \"import Lanternfox\\nLowView { Item {} }\";\n"
                          "bool unsafe(const QString &p) { return p.contains(\"../\") || "
                          "p.startsWith(\"../etc/\"); }\n")
            << QStringList{};
    }

    void findsUsesBuiltAtRunTimeOrInTexts()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        // Each row gets a new folder that is removed afterwards, so low/Built.cpp from one row
        // cannot turn up in the next.
        QTemporaryDir dir;
        const QDir root(dir.path());
        write(root, "low/Low.h",
              "#pragma once\nclass Low : public QObject {\n    QML_ELEMENT\n};\n");
        write(root, "low/LowView.qml", "Item {}\n");
        write(root, "high/High.h", "#pragma once\n");
        write(root, "high/HighView.qml", "Item {}\n");
        write(root, "high/Summary.h",
              "#pragma once\nstruct Summary {\n    Q_GADGET\n    QML_VALUE_TYPE(summary)\n};\n");
        write(root, file, text);
        const FolderOrder order(dir.path(), {{"low"}, {"high"}});
        QCOMPARE(order.violations(), expected);
    }
};

// Runs on a QCoreApplication, so no window system is needed. The moc include below is required
// because the Q_OBJECT class stands in a .cpp file.
QTEST_GUILESS_MAIN(tst_FolderOrder)
#include "tst_FolderOrder.moc"
