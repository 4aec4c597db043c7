#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The chat screen's create-project dialog: whether it shows and the name typed so far, kept
// within the project name's limit. The screen's controller turns the name into a project.
class CreateProjectDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the chat screen's controller.")

    Q_PROPERTY(bool shown READ isShown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    using QObject::QObject;

    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    QString name() const { return m_name; }
    // Cut to the project name's limit.
    void setName(const QString &name);

    // Shows the dialog with an empty name.
    Q_INVOKABLE void open();
    // Hides the dialog and forgets the name.
    Q_INVOKABLE void close();

signals:
    void shownChanged();
    void nameChanged();

private:
    bool m_shown = false;
    QString m_name;
};
