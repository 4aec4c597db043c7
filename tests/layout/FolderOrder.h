#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Reads every C++ include and every QML type use under a source root whose folders stand in
// layers, and lists each use of a folder that is not in a layer below the user's own. A
// header included by its bare name is the one of that name in the user's folder, or else the
// only folder that has it; QML types are the module's views (file names) and the C++ types a
// header registers for QML.
class FolderOrder {
public:
    struct Use {
        QString file; // relative to the root, e.g. "src/chat/ChatView.qml"
        int line = 0;
        QString what; // the include or type name
        QString folder;
    };

    // layers: lowest first, each a list of folder names.
    FolderOrder(QString root, QList<QStringList> layers);

    // Every use against the order, every bare include that names files of several folders,
    // and every folder under the root that stands in no layer, in file order.
    QStringList violations() const;

private:
    void indexFiles();
    void scanCpp(const QString &path, const QString &folder, QStringList &out) const;
    void scanQml(const QString &path, const QString &folder, QStringList &out) const;
    QString includedFolder(const QString &include, const QString &fromFolder,
                           bool *ambiguous) const;
    bool allowed(const QString &user, const QString &used) const;
    QString describe(const QString &path, qsizetype line, const QString &what, const QString &user,
                     const QString &used) const;

    QString m_root;
    QHash<QString, int> m_rank;
    // Relative path inside its folder ("ChatView.qml", "controls/X.qml") -> folders having it.
    QHash<QString, QStringList> m_files;
    // QML type name -> its folder.
    QHash<QString, QString> m_types;
    QList<QPair<QString, QString>> m_sources; // (absolute path, folder)
    QStringList m_strayFolders;
};
