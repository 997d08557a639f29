#include "app/ai/markup/ai_chat_display_helper.h"

#include "app/ai/markup/ai_activity_sanitize_helper.h"
#include "app/ai/markup/ai_chat_protocol_markup_helper.h"
#include "app/ai/model/ai_text_cut.h"

namespace orvane {
namespace {
namespace displaythinking {

constexpr int kCi = AiTextPattern::CaseInsensitive;

struct ThinkingPatterns {
    AiTextPattern machineryLine{
        QStringLiteral("^(?:```|duration_ms:|<!--|explore:|run:|title:|status:|path:|id:|active:|done:|pending:|"
                       "skipped:|orvane-(?:thinking|status|activity|command|file|question|design)|.*orvane-cursor-)"),
        kCi};
    AiTextPattern codeStatement{
        QStringLiteral("^(?:const|final|var|let|class|function|return|if|for|while)\\s+\\w+.+[;{}]\\s*$")};
    AiTextPattern heading{QStringLiteral("^#{1,6}\\s")};
    AiTextPattern listItem{QStringLiteral("^([-*\u2022]|\\d+[.)])\\s+")};
    AiTextPattern quote{QStringLiteral("^>\\s?")};
    AiTextPattern sentenceEnd{QStringLiteral("[.!?\u2026][\\x22\u201D]?\\s*$")};
    AiTextPattern lineBreak{QStringLiteral("\\r?\\n")};
};

const ThinkingPatterns &thinkingPatterns()
{
    static const ThinkingPatterns table;
    return table;
}

bool mentionsShellChatter(const QString &line)
{
    const QString lower = line.toLower();
    return lower.contains(QLatin1String("awaitshell")) || lower.contains(QLatin1String("cursor namespace"))
        || lower.contains(QLatin1String("terminal file")) || lower.contains(QLatin1String("waiting for the test result"));
}

} // namespace displaythinking
} // namespace

QString AiChatDisplayHelper::_stripCodeFences(const QString &text)
{
    // "```[\s\S]*?(?:```|$)": each fence removed through its closing
    // backticks, an unclosed one through the end.
    const QLatin1String fence("```");
    QString out;
    qsizetype cursor = 0;
    for (;;) {
        const qsizetype open = text.indexOf(fence, cursor);
        if (open < 0) {
            out += QStringView(text).mid(cursor);
            break;
        }
        out += QStringView(text).mid(cursor, open - cursor);
        const qsizetype close = text.indexOf(fence, open + 3);
        if (close < 0)
            break;
        cursor = close + 3;
    }
    return out.trimmed();
}

bool AiChatDisplayHelper::_isThinkingCodeLine(const QString &trimmedLine)
{
    static const QLatin1String starts[] = {
        QLatin1String("import "), QLatin1String("export "),   QLatin1String("package "), QLatin1String("typedef "),
        QLatin1String("@override"), QLatin1String("Future<"), QLatin1String("Widget "),  QLatin1String("void "),
        QLatin1String("async "),  QLatin1String("await "),
    };
    for (const auto &start : starts) {
        if (trimmedLine.startsWith(start))
            return true;
    }
    if (displaythinking::thinkingPatterns().codeStatement.isMatch(trimmedLine))
        return true;
    return trimmedLine.contains(QLatin1Char('{')) && trimmedLine.contains(QLatin1Char('}'))
        && trimmedLine.contains(QLatin1Char('('));
}

bool AiChatDisplayHelper::_proseLineLooksStructured(const QString &trimmedLine)
{
    const auto &t = displaythinking::thinkingPatterns();
    return trimmedLine.startsWith(QLatin1String("```")) || t.heading.isMatch(trimmedLine)
        || t.listItem.isMatch(trimmedLine) || t.quote.isMatch(trimmedLine);
}

QString AiChatDisplayHelper::_sanitizeThinkingProse(const QString &text)
{
    QString cleaned = AiChatProtocolMarkupHelper::strip(text);
    cleaned = _stripCodeFences(cleaned);
    cleaned = AiChatProtocolMarkupHelper::strip(cleaned);
    cleaned = _withoutDeveloperDump(cleaned);
    if (cleaned.isEmpty())
        return QString();
    const auto &t = displaythinking::thinkingPatterns();
    QStringList kept;
    for (const QString &line : cleaned.split(QLatin1Char('\n'))) {
        const QString right = withoutTrailingSpace(line);
        const QString content = right.trimmed();
        if (content.isEmpty()) {
            if (!kept.isEmpty() && !kept.last().isEmpty())
                kept.append(QString());
            continue;
        }
        if (t.machineryLine.isMatch(content) || _isThinkingCodeLine(content) || displaythinking::mentionsShellChatter(content))
            continue;
        kept.append(right);
    }
    while (!kept.isEmpty() && kept.last().isEmpty())
        kept.removeLast();
    const QString joined = kept.join(QLatin1Char('\n')).trimmed();
    if (joined.isEmpty() || _looksLikeCodeBlock(joined) || AiActivitySanitizeHelper::looksLikeLeakedToolPayload(joined))
        return QString();
    return flowThinkingProseForDisplay(joined);
}

QString AiChatDisplayHelper::flowThinkingProseForDisplay(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const auto &t = displaythinking::thinkingPatterns();
    QString out;
    QString paragraph;
    bool open = false;
    auto separate = [&out] {
        if (!out.isEmpty())
            out += QStringLiteral("\n\n");
    };
    auto flush = [&] {
        const QString done = paragraph.trimmed();
        if (!done.isEmpty()) {
            separate();
            out += done;
        }
        paragraph.clear();
        open = false;
    };
    qsizetype from = 0;
    QStringList lines;
    for (auto it = t.lineBreak.globalMatch(trimmed); it.hasNext();) {
        const auto m = it.next();
        lines.append(trimmed.mid(from, m.capturedStart() - from));
        from = m.capturedEnd();
    }
    lines.append(trimmed.mid(from));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            if (!open)
                continue;
            const QString body = withoutTrailingSpace(paragraph);
            if (body.size() >= 72 || t.sentenceEnd.isMatch(body))
                flush();
            continue;
        }
        if (_proseLineLooksStructured(line)) {
            flush();
            separate();
            out += line;
            continue;
        }
        if (open)
            paragraph += QLatin1Char(' ');
        paragraph += line;
        open = true;
    }
    flush();
    return out;
}

} // namespace orvane
