#include "app/ai/markup/ai_cursor_tool_label_helper.h"

#include "app/ai/markup/ai_path_display_helper.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvane {
namespace {

struct JunkLabelPatterns {
    AiTextPattern verbPrefix{QStringLiteral("^(?:Done|Running|Failed|Using|Used):\\s*"), AiTextPattern::CaseInsensitive};
    AiTextPattern mcpPrefix{QStringLiteral("^mcp\\s*\u00B7\\s*"), AiTextPattern::CaseInsensitive};
    AiTextPattern identifier{QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$")};
    AiTextPattern verbMcp{QStringLiteral("^(?:done|running|failed|using|used):\\s*mcp\\b"), AiTextPattern::CaseInsensitive};
    AiTextPattern mcpWord{QStringLiteral("\\bmcp\\b"), AiTextPattern::CaseInsensitive};
};

const JunkLabelPatterns &junkLabelPatterns()
{
    static const JunkLabelPatterns patterns;
    return patterns;
}

} // namespace

bool AiCursorToolLabelHelper::isJunkProgressLabel(const QString &label)
{
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty())
        return false;
    const auto &p = junkLabelPatterns();
    QString rest = trimmed;
    if (const auto m = p.verbPrefix.match(rest); m.hasMatch())
        rest = rest.mid(m.capturedEnd());
    if (const auto m = p.mcpPrefix.match(rest); m.hasMatch())
        rest = rest.mid(m.capturedEnd());
    QStringList parts;
    for (const QString &part : rest.split(QLatin1Char(','))) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    if (parts.size() >= 2) {
        bool allIdentifiers = true;
        for (const QString &part : parts)
            allIdentifiers = allIdentifiers && p.identifier.isMatch(part);
        if (allIdentifiers)
            return true;
    }
    const QString lower = trimmed.toLower();
    if (lower.contains(QLatin1String("provideridentifier")) || p.verbMcp.isMatch(trimmed))
        return true;
    return p.mcpWord.isMatch(trimmed)
        && (lower.contains(QLatin1String("toolname")) || lower.contains(QLatin1String("tool_name"))
            || lower.contains(QLatin1String(", args")));
}

} // namespace orvane

namespace orvane {

namespace {
QString firstTextOf(const Json &args, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json &value = jsonMember(args, key);
        if (value.is_string() || value.is_number()) {
            const QString text = jsonValueText(value).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return QString();
}
} // namespace

QString AiCursorToolLabelHelper::humanize(const QString &name)
{
    QString text = name.trimmed();
    text.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    text = text.simplified();
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString AiCursorToolLabelHelper::mcpFriendlyDetail(const Json &args)
{
    if (!args.is_object())
        return QString();
    const QString server = firstTextOf(args, {"server", "serverName", "mcpServer"});
    const QString tool = firstTextOf(args, {"toolName", "tool"});
    if (server.isEmpty() || tool.isEmpty())
        return QString();
    return humanize(server) + QStringLiteral(" · ") + humanize(tool);
}

QString AiCursorToolLabelHelper::summarizeArgs(const Json &args)
{
    if (!args.is_object())
        return QString();
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (AiPathDisplayHelper::looksLikePathKey(QString::fromStdString(it.key()))) {
            const QString text = jsonValueText(it.value()).trimmed();
            if (!text.isEmpty())
                return text.section(QLatin1Char('\n'), 0, 0).trimmed();
        }
    }
    const QString text = firstTextOf(args, {"command", "query", "prompt", "url", "uri", "pattern", "globPattern",
                                            "description", "toolName"});
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool AiCursorToolLabelHelper::looksLikeSchemaKeyDump(const QString &label)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*\\z"));
    const QStringList parts = label.split(QLatin1Char(','));
    if (parts.size() <= 3)
        return false;
    for (const QString &part : parts) {
        if (!identifier.match(part.trimmed()).hasMatch())
            return false;
    }
    return true;
}

} // namespace orvane
