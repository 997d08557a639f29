#include "app/ai/markup/ai_cursor_tool_payload_helper.h"

#include <QJsonDocument>

namespace orvane {

const QString &AiCursorToolPayloadHelper::fenceTicksEscape()
{
    static const QString escape = QStringLiteral("\u2039orvane-fence-ticks\u203A");
    return escape;
}

std::optional<QJsonObject> AiCursorToolPayloadHelper::decodeJsonMapFromMarkdownFence(const QString &text)
{
    QString body = text.trimmed();
    if (body.isEmpty())
        return std::nullopt;
    body.replace(fenceTicksEscape(), QStringLiteral("```"));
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

QString AiCursorToolPayloadHelper::readToolName(const Json &payload)
{
    if (jsonHas(payload, "name"))
        return jsonText(payload, "name");
    const Json &call = jsonMember(payload, "tool_call");
    if (jsonHas(call, "name"))
        return jsonText(call, "name");
    if (jsonHas(call, "type"))
        return jsonText(call, "type");
    return jsonText(payload, "tool_type");
}

} // namespace orvane
