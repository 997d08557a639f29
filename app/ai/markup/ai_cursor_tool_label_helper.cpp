#include "app/ai/markup/ai_cursor_tool_label_helper.h"

#include "app/ai/model/ai_text_pattern.h"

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
    const QStringList parts = rest.split(QLatin1Char(','));
    if (parts.size() > 1) {
        bool allIdentifiers = true;
        for (const QString &part : parts)
            allIdentifiers = allIdentifiers && p.identifier.isMatch(part.trimmed());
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
