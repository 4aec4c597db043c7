#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the chats screen's move dialog offers and shows: every project but the chat's own, the
// label of the picker and whether "Move Chat" can be pressed. The caller owns the selection.
class ChatMoveProjectChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The loaded projects in order, each {id, name}.
    Q_PROPERTY(QVariantList projects READ projects WRITE setProjects NOTIFY changed)
    // The chat's project id text; "" when the chat is in no project.
    Q_PROPERTY(
        QString currentProjectID READ currentProjectID WRITE setCurrentProjectID NOTIFY changed)
    // Name of the chat's project; null when none or unknown.
    Q_PROPERTY(QVariant currentProjectName READ currentProjectName WRITE setCurrentProjectName
                   NOTIFY changed)
    // The chosen project's id text; null while none.
    Q_PROPERTY(
        QVariant selectedProjectID READ selectedProjectID WRITE setSelectedProjectID NOTIFY changed)
    Q_PROPERTY(QVariantList availableProjects READ availableProjects NOTIFY changed)
    Q_PROPERTY(QString selectedProjectName READ selectedProjectName NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)

public:
    explicit ChatMoveProjectChoice(QObject *parent = nullptr);

    QVariantList projects() const { return m_projects; }
    void setProjects(const QVariantList &projects);
    QString currentProjectID() const { return m_currentProjectID; }
    void setCurrentProjectID(const QString &id);
    QVariant currentProjectName() const { return m_currentProjectName; }
    void setCurrentProjectName(const QVariant &name);
    QVariant selectedProjectID() const { return m_selectedProjectID; }
    void setSelectedProjectID(const QVariant &id);

    QVariantList availableProjects() const;
    QString selectedProjectName() const;
    bool canConfirm() const;

signals:
    void changed();

private:
    QVariantList m_projects;
    QString m_currentProjectID;
    QVariant m_currentProjectName;
    QVariant m_selectedProjectID;
};
