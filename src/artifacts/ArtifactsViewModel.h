#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The engine of the code artifact tools. The one instance belongs to MainViewModel, which
// forwards its change signal as its own, so runs and history survive leaving the screen.
class ArtifactsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The artifacts view model belongs to MainViewModel.")
public:
    explicit ArtifactsViewModel(QObject *parent = nullptr);

signals:
    // Sent on every assignment of a published value, changed or not.
    void changed();
};
