#include "app/firebase/integrations/integration_vault_json.h"

#include "app/platform/json_encoding.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {

QVariantMap IntegrationVaultJson::toVariantMap(const Json &object)
{
    if (!object.is_object())
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(object.dump())).object().toVariantMap();
}

Json IntegrationVaultJson::fromVariantMap(const QVariantMap &map)
{
    const QByteArray text = QJsonDocument(JsonEncoding::toJsonObject(map)).toJson(QJsonDocument::Compact);
    Json parsed = Json::parse(text.toStdString(), nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

} // namespace orvane
