#include "app/firebase/integrations/integration_binding_model.h"

namespace orvane {
namespace {

std::optional<QString> bindingOptionalText(const Json &object, const char *key)
{
    const Json &value = jsonMember(object, key);
    if (value.is_null())
        return std::nullopt;
    return jsonValueText(value);
}

void putBindingText(Json &object, const char *key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        object[key] = value->toStdString();
}

std::optional<QDateTime> bindingTime(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

std::string bindingTimeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

} // namespace

IntegrationBindingModel IntegrationBindingModel::copyWith(std::optional<QString> newIdentityId,
                                                          std::optional<QDateTime> newUpdatedAt) const
{
    IntegrationBindingModel copy = *this;
    if (newIdentityId)
        copy.identityId = std::move(newIdentityId);
    if (newUpdatedAt)
        copy.updatedAt = std::move(newUpdatedAt);
    return copy;
}

Json IntegrationBindingModel::toJson() const
{
    Json object = Json::object();
    object["providerId"] = providerId.toStdString();
    object["resourceId"] = resourceId.toStdString();
    putBindingText(object, "resourceName", resourceName);
    putBindingText(object, "identityId", identityId);
    putBindingText(object, "regionId", regionId);
    if (extra.is_object() && !extra.empty())
        object["extra"] = extra;
    if (updatedAt)
        object["updatedAt"] = bindingTimeText(*updatedAt);
    return object;
}

IntegrationBindingModel IntegrationBindingModel::fromJson(const Json &object)
{
    IntegrationBindingModel binding;
    binding.providerId = jsonText(object, "providerId");
    binding.resourceId = jsonText(object, "resourceId");
    binding.resourceName = bindingOptionalText(object, "resourceName");
    binding.identityId = bindingOptionalText(object, "identityId");
    binding.regionId = bindingOptionalText(object, "regionId");
    const Json &extra = jsonMember(object, "extra");
    if (extra.is_object())
        binding.extra = extra;
    binding.updatedAt = bindingTime(jsonMember(object, "updatedAt"));
    return binding;
}

std::optional<IntegrationBindingModel> IntegrationBindingsCacheModel::forProvider(const QString &providerId) const
{
    for (const auto &[key, binding] : bindings) {
        if (key == providerId)
            return binding;
    }
    return std::nullopt;
}

void IntegrationBindingsCacheModel::put(const QString &providerId, const IntegrationBindingModel &binding)
{
    for (auto &entry : bindings) {
        if (entry.first == providerId) {
            entry.second = binding;
            return;
        }
    }
    bindings.append({providerId, binding});
}

bool IntegrationBindingsCacheModel::remove(const QString &providerId)
{
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        if (bindings[i].first == providerId) {
            bindings.removeAt(i);
            return true;
        }
    }
    return false;
}

Json IntegrationBindingsCacheModel::toJson() const
{
    Json members = Json::object();
    for (const auto &[key, binding] : bindings)
        members[key.toStdString()] = binding.toJson();
    Json object = Json::object();
    object["bindings"] = members;
    if (updatedAt)
        object["updatedAt"] = bindingTimeText(*updatedAt);
    return object;
}

IntegrationBindingsCacheModel IntegrationBindingsCacheModel::fromJson(const Json &object)
{
    IntegrationBindingsCacheModel cache;
    const Json &members = jsonMember(object, "bindings");
    if (members.is_object()) {
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it.value().is_object())
                cache.bindings.append({QString::fromStdString(it.key()), IntegrationBindingModel::fromJson(it.value())});
        }
    }
    cache.updatedAt = bindingTime(jsonMember(object, "updatedAt"));
    return cache;
}

} // namespace orvane
