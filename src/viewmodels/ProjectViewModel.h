#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The state of the projects screen. The one instance belongs to MainViewModel, which forwards
// its change signal as its own.
class ProjectViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The project view model belongs to MainViewModel.")
    // While true the root view shows the move-to-project dialog over the whole window.
    Q_PROPERTY(bool showMoveChatDialog READ showMoveChatDialog WRITE setShowMoveChatDialog NOTIFY
                   showMoveChatDialogChanged)
public:
    explicit ProjectViewModel(QObject *parent = nullptr);

    bool showMoveChatDialog() const { return m_showMoveChatDialog; }
    void setShowMoveChatDialog(bool show);

signals:
    // Sent on every assignment of a published value, changed or not.
    void changed();
    void showMoveChatDialogChanged();

private:
    bool m_showMoveChatDialog = false;
};
