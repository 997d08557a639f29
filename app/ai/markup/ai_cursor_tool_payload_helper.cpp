#include "app/ai/markup/ai_cursor_tool_payload_helper.h"

#include <QJsonDocument>

namespace orvane {

const QString &AiCursorToolPayloadHelper::fenceTicksEscape()
{
    static const QString escape = QStringLiteral("\u2039orvane-fence-ticks\u203A");
    return escape;
}

namespace {

QString unescapedFenceBody(const QString &text)
{
    QString body = text.trimmed();
    // The escape opens with a unit prose hardly holds.
    if (body.contains(QChar(0x2039)))
        body.replace(AiCursorToolPayloadHelper::fenceTicksEscape(), QStringLiteral("```"));
    return body;
}

} // namespace

std::optional<AiPlainJson> AiCursorToolPayloadHelper::readJsonMapFromMarkdownFence(const QString &text)
{
    const QString body = unescapedFenceBody(text);
    if (body.isEmpty())
        return std::nullopt;
    return AiPlainJson::readObject(body);
}

std::optional<QJsonObject> AiCursorToolPayloadHelper::decodeJsonMapFromMarkdownFence(const QString &text)
{
    const QString body = unescapedFenceBody(text);
    if (body.isEmpty())
        return std::nullopt;
    // Qt's parser refuses deep nesting with an error instead of recursing
    // without bound, so a hostile body cannot exhaust the stack.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QString AiCursorToolPayloadHelper::encodeJsonForMarkdownFence(const QJsonObject &object)
{
    QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    text.replace(QStringLiteral("```"), fenceTicksEscape());
    return text;
}

} // namespace orvane

namespace orvane {

AiToolPayloadMap AiToolPayloadMap::borrowed(const Json &map)
{
    AiToolPayloadMap result;
    result.m_borrowed = &map;
    return result;
}

AiToolPayloadMap AiToolPayloadMap::owned(Json map)
{
    AiToolPayloadMap result;
    result.m_owned = std::make_shared<const Json>(std::move(map));
    return result;
}

AiToolPayloadMap AiCursorToolPayloadHelper::asMap(const Json &value)
{
    if (value.is_object())
        return AiToolPayloadMap::borrowed(value);
    if (!value.is_string())
        return {};
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (!text.startsWith(QLatin1Char('{')))
        return {};
    // The parser's own depth limit keeps hostile nesting from exhausting the
    // stack; without exceptions a failure is a discarded value.
    Json decoded = Json::parse(text.toStdString(), nullptr, false);
    if (!decoded.is_object())
        return {};
    return AiToolPayloadMap::owned(std::move(decoded));
}

AiToolPayloadMap AiCursorToolPayloadHelper::asMap(const std::optional<Json> &value)
{
    return value ? asMap(*value) : AiToolPayloadMap();
}

QString AiCursorToolPayloadHelper::readToolName(const Json &payload)
{
    const QString name = jsonText(payload, "name").trimmed();
    if (!name.isEmpty())
        return name;
    const Json &call = jsonMember(payload, "tool_call");
    if (call.is_object()) {
        for (const char *key : {"name", "type"}) {
            const QString text = jsonText(call, key).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return jsonText(payload, "tool_type").trimmed();
}

} // namespace orvane
