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
