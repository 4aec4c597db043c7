#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The project picker of a move dialog: which projects a chat may be moved into (every given
// project but the chat's own, in the given order) and the text of the picker's field.
class ProjectMoveChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Project maps {id, name, ...} in the order to offer them.
    Q_PROPERTY(QVariantList projects READ projects WRITE setProjects NOTIFY projectsChanged)
    // The chat's own project, "" when it has none.
    Q_PROPERTY(QString currentProjectID READ currentProjectID WRITE setCurrentProjectID NOTIFY
                   currentProjectIDChanged)
    // The chosen project, "" while none.
    Q_PROPERTY(QString selectedProjectID READ selectedProjectID WRITE setSelectedProjectID NOTIFY
                   selectedProjectIDChanged)
    // Whether an empty offer reads "No projects available" instead of "Select a project...".
    Q_PROPERTY(bool namesEmptyOffer READ namesEmptyOffer WRITE setNamesEmptyOffer NOTIFY
                   namesEmptyOfferChanged)
    Q_PROPERTY(QVariantList availableProjects READ availableProjects NOTIFY choiceChanged)
    Q_PROPERTY(QString selectedProjectName READ selectedProjectName NOTIFY choiceChanged)

public:
    explicit ProjectMoveChoice(QObject *parent = nullptr);

    QVariantList projects() const { return m_projects; }
    void setProjects(const QVariantList &projects);
    QString currentProjectID() const { return m_currentProjectID; }
    void setCurrentProjectID(const QString &id);
    QString selectedProjectID() const { return m_selectedProjectID; }
    void setSelectedProjectID(const QString &id);
    bool namesEmptyOffer() const { return m_namesEmptyOffer; }
    void setNamesEmptyOffer(bool names);

    QVariantList availableProjects() const;
    // The chosen project's name when it is offered; otherwise the looked-up placeholder.
    QString selectedProjectName() const;

signals:
    void projectsChanged();
    void currentProjectIDChanged();
    void selectedProjectIDChanged();
    void namesEmptyOfferChanged();
    void choiceChanged();

private:
    QVariantList m_projects;
    QString m_currentProjectID;
    QString m_selectedProjectID;
    bool m_namesEmptyOffer = false;
};
