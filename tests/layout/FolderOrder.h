#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Reads every use of one source folder by another under a source root whose folders stand in
// layers, and lists each use of a folder that is not in a layer below the user's own. Uses are
// C++ includes (quoted, angled, relative), QML type names (bare, or qualified by an import's
// alias), QML directory imports, and addresses in string literals: module addresses
// ("qrc:/qt/qml/Lanternfox/<folder>/…", whole or as a prefix) and QML paths relative to the
// file ("../<folder>/…", as Qt.resolvedUrl and a Loader's source take them). A header
// included by its bare name is the one of that name in the user's folder, or else the only
// folder that has it; QML types are the module's views (file names) and the C++ types a
// header registers for QML.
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

    QString m_root;
    QHash<QString, int> m_rank;
    // Relative path inside its folder ("ChatView.qml", "controls/X.qml") -> folders having it.
    QHash<QString, QStringList> m_files;
    // QML type name -> where it is declared.
    QHash<QString, QList<Declaration>> m_types;
    QList<QPair<QString, QString>> m_sources; // (absolute path, folder)
    QStringList m_strayFolders;
};
