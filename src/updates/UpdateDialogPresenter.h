#pragma once

#include "AppUpdateManager.h"
#include "UpdateUIState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// What the update dialog shows for the manager's state in normal or required mode: icon,
// title, message, progress and buttons with the manager action each runs. Texts come in the
// interface language; the error text and the versions are shown as they came.
class UpdateDialogPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppUpdateManager *manager READ manager WRITE setManager NOTIFY managerChanged)
    Q_PROPERTY(bool isRequired READ isRequired WRITE setIsRequired NOTIFY isRequiredChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(ProgressKind progressKind READ progressKind NOTIFY changed)
    Q_PROPERTY(double progressValue READ progressValue NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(Action primaryAction READ primaryAction NOTIFY changed)
    Q_PROPERTY(QString secondaryLabel READ secondaryLabel NOTIFY changed)
    Q_PROPERTY(Action secondaryAction READ secondaryAction NOTIFY changed)
    // The row of "Skip This Version" (leading) and "Not Now" (trailing).
    Q_PROPERTY(bool showsSkipRow READ showsSkipRow NOTIFY changed)
public:
    enum class ProgressKind {
        None,
        Determinate,
        Indeterminate
    };
    Q_ENUM(ProgressKind)
    enum class Action {
        None,
        Install,
        Dismiss,
        Skip,
        ConfirmInstallAndRelaunch,
        CancelCheck,
        CheckForUpdates
    };
    Q_ENUM(Action)

    struct Presentation {
        QString iconName;
        QString title;
        QString message;
        ProgressKind progressKind = ProgressKind::None;
        double progressValue = 0.0; // 0 to 1
        QString primaryLabel;
        Action primaryAction = Action::None;
        QString secondaryLabel;
        Action secondaryAction = Action::None;
        bool showsSkipRow = false;
    };

    static Presentation present(const UpdateUIState &state, bool isRequired);

    explicit UpdateDialogPresenter(QObject *parent = nullptr);

    AppUpdateManager *manager() const { return m_manager; }
    void setManager(AppUpdateManager *manager);
    bool isRequired() const { return m_isRequired; }
    void setIsRequired(bool required);

    QString iconName() const { return m_current.iconName; }
    QString title() const { return m_current.title; }
    QString message() const { return m_current.message; }
    ProgressKind progressKind() const { return m_current.progressKind; }
    double progressValue() const { return m_current.progressValue; }
    QString primaryLabel() const { return m_current.primaryLabel; }
    Action primaryAction() const { return m_current.primaryAction; }
    QString secondaryLabel() const { return m_current.secondaryLabel; }
    Action secondaryAction() const { return m_current.secondaryAction; }
    bool showsSkipRow() const { return m_current.showsSkipRow; }

    // Runs the manager action behind a button.
    Q_INVOKABLE void trigger(Action action);

signals:
    void managerChanged();
    void isRequiredChanged();
    void changed();

private:
    void refresh();

    QPointer<AppUpdateManager> m_manager;
    QMetaObject::Connection m_connection;
    bool m_isRequired = false;
    Presentation m_current;
};
