/*
 * Turns text or a request body into a JSON object; the body goes through the text decoder, and its
 * failures become an empty object.
 */
#include "app/workspace/workspace_json.h"

#include "app/core/errors.h"

namespace orvane {

Json decodeWorkspaceJsonObject(const QString &text)
{
    if (text.trimmed().isEmpty())
        return Json::object();
    Json decoded;
    try {
        decoded = Json::parse(text.toStdString());
    } catch (const Json::parse_error &e) {
        // Callers meet OrvaneError here, not the JSON library's own exception type.
        throw OrvaneError(OrvaneError::Kind::Format, QString::fromUtf8(e.what()));
    }
    if (!decoded.is_object())
        return Json::object();
    return decoded;
}

Json workspaceRequestBodyObject(const std::optional<QByteArray> &body)
{
    if (!body)
        return Json::object();
    try {
        return decodeWorkspaceJsonObject(QString::fromUtf8(*body));
    } catch (...) {
        return Json::object();
    }
}

} // namespace orvane
