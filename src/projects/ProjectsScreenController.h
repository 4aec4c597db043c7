#pragma once

#include "core/Project.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class MainViewModel;
class ProjectViewModel;

// The projects screen's own state (its create and rename dialogs) and the flows of its grid
// page. Everything else lives in the project view model, which outlives the screen. Made by
// the screen's view; main thread only.
class ProjectsScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application state to work on; none means the shared one.
    Q_PROPERTY(MainViewModel *mainViewModel READ mainViewModelOrNull WRITE setMainViewModel NOTIFY
                   mainViewModelChanged)
    // The project whose rename dialog is open, null when none.
    Q_PROPERTY(QVariant projectForRename READ projectForRenameRow NOTIFY projectForRenameChanged)
    Q_PROPERTY(QString projectRenameText READ projectRenameText WRITE setProjectRenameText NOTIFY
                   projectRenameTextChanged)
    Q_PROPERTY(bool showProjectCreateDialog READ showProjectCreateDialog WRITE
                   setShowProjectCreateDialog NOTIFY showProjectCreateDialogChanged)
    Q_PROPERTY(QString projectCreateName READ projectCreateName WRITE setProjectCreateName NOTIFY
                   projectCreateNameChanged)
    Q_PROPERTY(int topTitleRowHeight READ topTitleRowHeight CONSTANT)

public:
    explicit ProjectsScreenController(QObject *parent = nullptr);

    MainViewModel *mainViewModelOrNull() const { return m_main; }
    void setMainViewModel(MainViewModel *main);

    const std::optional<Project> &projectForRename() const { return m_projectForRename; }
    QString projectRenameText() const { return m_projectRenameText; }
    void setProjectRenameText(const QString &text);
    bool showProjectCreateDialog() const { return m_showProjectCreateDialog; }
    void setShowProjectCreateDialog(bool show);
    QString projectCreateName() const { return m_projectCreateName; }
    void setProjectCreateName(const QString &name);
    int topTitleRowHeight() const { return 52; }

    // Each time the screen comes into view: reloads the project list, nothing else.
    Q_INVOKABLE void appear();
    // "New Project": an empty create dialog.
    Q_INVOKABLE void newProject();
    Q_INVOKABLE void cancelCreate();
    // Creates the project with the trimmed name and opens its page; a blank name keeps the
    // dialog open.
    Q_INVOKABLE void confirmCreate();
    // The card actions, by project id.
    Q_INVOKABLE void openProject(const QString &projectID);
    Q_INVOKABLE void requestDelete(const QString &projectID);
    Q_INVOKABLE void requestRename(const QString &projectID);
    Q_INVOKABLE void cancelRename();
    // Renames the project with the trimmed text; a blank text keeps the dialog open.
    Q_INVOKABLE void confirmRename();

    // The grid's adaptive columns at a width.
    Q_INVOKABLE static int columnCount(qreal width);
    Q_INVOKABLE static qreal columnWidth(qreal width);

signals:
    void mainViewModelChanged();
    void projectForRenameChanged();
    void projectRenameTextChanged();
    void showProjectCreateDialogChanged();
    void projectCreateNameChanged();

private:
    MainViewModel &main() const;
    ProjectViewModel &projects() const;
    void setProjectForRename(const std::optional<Project> &project);
    QVariant projectForRenameRow() const;

    QPointer<MainViewModel> m_main;
    std::optional<Project> m_projectForRename;
    QString m_projectRenameText;
    bool m_showProjectCreateDialog = false;
    QString m_projectCreateName;
};
