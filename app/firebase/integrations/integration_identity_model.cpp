#include "app/firebase/integrations/integration_identity_model.h"

namespace orvane {

Json IntegrationIdentityModel::toJson() const
{
    Json json = Json::object();
    json["identityId"] = identityId.toStdString();
    json["providerId"] = providerId.toStdString();
    json["accountLabel"] = accountLabel.toStdString();
    Json list = Json::array();
    for (const QString &scope : scopes)
        list.push_back(scope.toStdString());
    json["scopes"] = list;
    if (updatedAt)
        json["updatedAt"] = updatedAt->toUTC().toString(Qt::ISODateWithMs).toStdString();
    return json;
}

IntegrationIdentityModel IntegrationIdentityModel::fromJson(const Json &json)
{
    IntegrationIdentityModel model;
    if (!json.is_object())
        return model;
    model.identityId = jsonText(json, "identityId");
    model.providerId = jsonText(json, "providerId");
    model.accountLabel = jsonText(json, "accountLabel");
    const Json &scopes = jsonMember(json, "scopes");
    if (scopes.is_array()) {
        for (const Json &scope : scopes)
            model.scopes.append(jsonValueText(scope));
    }
    const Json &updated = jsonMember(json, "updatedAt");
    if (updated.is_string()) {
        const QDateTime parsed = QDateTime::fromString(QString::fromStdString(updated.get<std::string>()), Qt::ISODateWithMs);
        if (parsed.isValid())
            model.updatedAt = parsed.toUTC();
    }
    return model;
}

} // namespace orvane
