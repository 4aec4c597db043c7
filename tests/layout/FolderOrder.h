#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Reads every use of one source folder by another under a source root whose folders stand in
// layers, and lists each use of a folder that is not in a layer below the user's own. Uses are
// C++ includes (quoted, angled, relative), QML type names (bare, or qualified by an import's
// alias), QML directory imports, and in string literals: module addresses
// ("qrc:/qt/qml/Lanternfox/<folder>/…", whole or as a prefix), paths relative to the file or
// to an address ("../<folder>/…", as Qt.resolvedUrl, a Loader's source and QUrl::resolved take
// them) and QML object declarations ("ChatView {}", as Qt.createQmlObject and
// QQmlComponent::setData take them). An address or path built from the module's root or the
// source root itself ("qrc:/qt/qml/Lanternfox/" + folder, "../" + folder) is refused: no folder
// can be read from it. A header included by its bare name is the one of that name in the
// user's folder, or else the only folder that has it; QML types are the module's views (file
// names) and the C++ types a header registers for QML, value types' lower-case names
// included. A file at the root (the precompiled header every file includes) may use only
// what every folder may.
class FolderOrder {
public:
    // layers: lowest first, each a list of folder names.
    FolderOrder(QString root, QList<QStringList> layers);

    // Every folder under the root that stands in no layer, every type name declared in several
    // folders, then in file order every use against the order and every bare include that
    // names files of several folders.
    QStringList violations() const;

private:
    struct Declaration {
        QString folder;
        QString place; // "low/Low.h:3", "low/LowView.qml"
    };

    void indexFiles();
    void indexRegistrations(const QString &path, const QString &folder);
    void scanCpp(const QString &path, const QString &folder, QStringList &out) const;
    void scanQml(const QString &path, const QString &folder, QStringList &out) const;
    void scanStrings(const QString &path, const QString &folder, bool qml, QStringList &out,
                     const QList<QPair<qsizetype, QString>> &strings) const;
    QString includedFolder(const QString &include, bool angled, const QString &path,
                           const QString &fromFolder, bool *ambiguous) const;
    // The layer folder a path names, relative to the root; empty outside the root or any layer.
    QString folderOfPath(const QString &absolutePath) const;
    QStringList typeFolders(const QString &type) const;
    bool allowed(const QString &user, const QString &used) const;
    QString relative(const QString &path) const;
    QString describe(const QString &path, qsizetype line, const QString &what, const QString &user,
                     const QString &used) const;
    // Whether a file at the root, which every folder includes, may use the folder.
    bool allowedEverywhere(const QString &used) const;
    void reportTypesInQmlText(const QString &path, const QString &folder, qsizetype line,
                              const QString &text, QStringList &out) const;

    QString m_root;
    QHash<QString, int> m_rank;
    // Relative path inside its folder ("ChatView.qml", "controls/X.qml") -> folders having it.
    QHash<QString, QStringList> m_files;
    // QML type name -> where it is declared.
    QHash<QString, QList<Declaration>> m_types;
    // The lower-case names of value types (QML_VALUE_TYPE), also in m_types.
    QSet<QString> m_valueTypes;
    QList<QPair<QString, QString>> m_sources; // (absolute path, folder)
    QStringList m_strayFolders;
};
