#pragma once

#include "ModelConfig.h"

#include <QJsonObject>
#include <QList>
#include <QVariantList>
#include <optional>

// The model list (node "ModelConfigurations") with the default model.
class ModelConfigurations {
    Q_GADGET
    QML_VALUE_TYPE(modelConfigurations)
    Q_PROPERTY(QVariantList models READ modelList)
    Q_PROPERTY(QString defaultModelID MEMBER defaultModelID)
    Q_PROPERTY(QVariantList enabledModels READ enabledModelList)
public:
    QList<ModelConfig> models;
    QString defaultModelID;

    static inline const QString standardDefaultModelID = QStringLiteral("dudava-sonnet-4-6");
    // The built-in list that stands in until the remote list arrives.
    static ModelConfigurations standard();

    // Never fails: an unusable "models" value gives the built-in models.
    static ModelConfigurations decode(const QJsonObject &object);

    // The first model with exactly this id.
    std::optional<ModelConfig> model(const QString &id) const;
    // The first model whose id is `defaultModelID`.
    std::optional<ModelConfig> defaultModel() const;
    // Enabled models by ascending sortOrder; equal sortOrders keep their order in `models`.
    QList<ModelConfig> enabledModels() const;

    QVariantList modelList() const;
    QVariantList enabledModelList() const;
    // For views: the model with this id, or undefined.
    Q_INVOKABLE QVariant modelFor(const QString &id) const;

    bool operator==(const ModelConfigurations &) const = default;
};
