#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One selectable chat model. Its identity in lists is `id`.
class ModelConfig {
    Q_GADGET
    QML_VALUE_TYPE(modelConfig)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString shortName MEMBER shortName)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(bool isEnabled MEMBER isEnabled)
    Q_PROPERTY(qint64 sortOrder MEMBER sortOrder)
public:
    QString id; // sent to the backend; never empty
    QString displayName;
    QString shortName;
    QString summary;
    bool isEnabled = true;
    qint64 sortOrder = 0; // lower first

    bool operator==(const ModelConfig &) const = default;
};
