/*
 * Turns the remote model object into a usable list and answers queries on it. decode reads field
 * by field and takes the built-in list from standard() when no entry survives, so its result holds
 * at least one model. enabledModels makes a filtered, sorted copy on each call, and the
 * QVariantList forms wrap the results for QML. Lookups by id search the full list, so a disabled
 * model can still be found.
 */
#include "ModelConfigurations.h"

#include "RemoteValue.h"

#include <algorithm>

namespace {

ModelConfig builtIn(const char *id, const char *displayName, const char *shortName,
                    const char *summary, qint64 sortOrder)
{
    return ModelConfig{QString::fromLatin1(id),
                       QString::fromLatin1(displayName),
                       QString::fromLatin1(shortName),
                       QString::fromLatin1(summary),
                       true,
                       sortOrder};
}

QVariantList toVariantList(const QList<ModelConfig> &models)
{
    QVariantList list;
    list.reserve(models.size());
    for (const ModelConfig &m : models)
        list.append(QVariant::fromValue(m));
    return list;
}

} // namespace

ModelConfigurations ModelConfigurations::standard()
{
    // The default id has to match one of these entries, here the middle one, or defaultModel()
    // finds nothing in the built-in list.
    return ModelConfigurations{{builtIn("dudava-opus-4-7", "Dudava Opus 4.7", "Opus 4.7",
                                        "Most capable for complex tasks", 0),
                                builtIn("dudava-sonnet-4-6", "Dudava Sonnet 4.6", "Sonnet 4.6",
                                        "Balanced speed and intelligence", 1),
                                builtIn("dudava-haiku-4-5", "Dudava Haiku 4.5", "Haiku 4.5",
                                        "Fastest for everyday questions", 2)},
                               standardDefaultModelID};
}

ModelConfigurations ModelConfigurations::decode(const QJsonObject &object)
{
    using namespace RemoteValue;
    ModelConfigurations result;
    // A blank default would name no model at all.
    const QString defaultID =
        text(object.value(QLatin1String("defaultModelID"))).value_or(QString());
    // Only the blank test uses the trimmed copy; the id is kept as delivered. It is not checked
    // against the list, so defaultModel() can still return none.
    result.defaultModelID = defaultID.trimmed().isEmpty() ? standardDefaultModelID : defaultID;

    // Only an object of entries is accepted; its keys are names, not positions.
    const QJsonValue models = object.value(QLatin1String("models"));
    if (models.isObject()) {
        const QJsonObject entries = models.toObject();
        // This order matters later: enabledModels keeps it for equal sortOrders, and model()
        // returns the first of two entries with the same id.
        for (const QString &key : naturallyOrderedKeys(entries)) {
            const QJsonValue entryValue = entries.value(key);
            if (!entryValue.isObject())
                continue;
            const QJsonObject entry = entryValue.toObject();
            const QString id = text(entry.value(QLatin1String("id"))).value_or(QString());
            // The id is the one field an entry must have. The others have fallbacks, and both
            // names fall back to the id itself.
            if (id.isEmpty())
                continue;
            ModelConfig model;
            model.id = id;
            model.displayName = text(entry.value(QLatin1String("displayName"))).value_or(id);
            model.shortName = text(entry.value(QLatin1String("shortName"))).value_or(id);
            model.summary = text(entry.value(QLatin1String("summary"))).value_or(QString());
            model.isEnabled = boolean(entry.value(QLatin1String("isEnabled"))).value_or(true);
            model.sortOrder = intValue(entry.value(QLatin1String("sortOrder")));
            result.models.append(model);
        }
    }
    // Also reached when every entry was skipped. Disabled entries count as models here, so a list
    // of only disabled ones is kept and enabledModels() is then empty.
    if (result.models.isEmpty())
        result.models = standard().models;
    return result;
}

std::optional<ModelConfig> ModelConfigurations::model(const QString &id) const
{
    for (const ModelConfig &m : models)
        if (m.id == id)
            return m;
    return std::nullopt;
}

std::optional<ModelConfig> ModelConfigurations::defaultModel() const
{
    return model(defaultModelID);
}

QList<ModelConfig> ModelConfigurations::enabledModels() const
{
    QList<ModelConfig> enabled;
    std::copy_if(models.begin(), models.end(), std::back_inserter(enabled),
                 [](const ModelConfig &m) { return m.isEnabled; });
    // A plain sort could swap equal keys. With A, B and C at sortOrder 1, 0 and 1, the result is
    // B, A, C.
    std::stable_sort(
        enabled.begin(), enabled.end(),
        [](const ModelConfig &a, const ModelConfig &b) { return a.sortOrder < b.sortOrder; });
    return enabled;
}

QVariantList ModelConfigurations::modelList() const
{
    return toVariantList(models);
}

QVariantList ModelConfigurations::enabledModelList() const
{
    return toVariantList(enabledModels());
}

QVariant ModelConfigurations::modelFor(const QString &id) const
{
    const auto found = model(id);
    // The invalid QVariant is what QML receives as undefined.
    return found ? QVariant::fromValue(*found) : QVariant();
}
