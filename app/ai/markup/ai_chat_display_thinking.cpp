#include "app/ai/markup/ai_chat_display_helper.h"

#include "app/ai/markup/ai_activity_sanitize_helper.h"
#include "app/ai/markup/ai_chat_protocol_markup_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ecma_white_space.h"

#include <string_view>

namespace orvane {
namespace {
namespace displaythinking {

struct ThinkingPatterns {
    AiTextPattern codeStatement{
        QStringLiteral("^(?:const|final|var|let|class|function|return|if|for|while)\\s+\\w+.+[;{}]\\s*$")};
    AiTextPattern heading{QStringLiteral("^#{1,6}\\s")};
    AiTextPattern listItem{QStringLiteral("^([-*\u2022]|\\d+[.)])\\s+")};
};

const ThinkingPatterns &thinkingPatterns()
{
    static const ThinkingPatterns table;
    return table;
}

// Lines of the protocol's own machinery ("^(?:```|duration_ms:|...|.*orvane-cursor-)",
// case-insensitive), tested by prefix: this runs on every line of every
// stretch of prose, where a regular expression costs more than the line.
bool isMachineryLine(QStringView line)
{
    static const QLatin1String prefixes[] = {
        QLatin1String("```"),          QLatin1String("duration_ms:"),     QLatin1String("<!--"),
        QLatin1String("explore:"),     QLatin1String("run:"),             QLatin1String("title:"),
        QLatin1String("status:"),      QLatin1String("path:"),            QLatin1String("id:"),
        QLatin1String("active:"),      QLatin1String("done:"),            QLatin1String("pending:"),
        QLatin1String("skipped:"),     QLatin1String("orvane-thinking"),  QLatin1String("orvane-status"),
        QLatin1String("orvane-activity"), QLatin1String("orvane-command"), QLatin1String("orvane-file"),
        QLatin1String("orvane-question"), QLatin1String("orvane-design"),
    };
    if (AiTextFind::startsWithAnyIgnoringCase(line, prefixes))
        return true;
    return AiTextFind::containsIgnoringCase(line, QLatin1String("orvane-cursor-"));
}

// "[.!?\u2026][\x22\u201D]?\s*$" (the script's white space) by a scan from the end.
bool endsSentence(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && EcmaWhiteSpace::contains(text.at(end - 1)))
        --end;
    if (end == 0)
        return false;
    auto isStop = [](QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?') || c == QChar(0x2026);
    };
    const QChar last = text.at(end - 1);
    if (isStop(last))
        return true;
    return (last == QLatin1Char('"') || last == QChar(0x201D)) && end > 1 && isStop(text.at(end - 2));
}

// The first words of a code statement; the line cannot be one without them.
bool beginsWithStatementWord(QStringView line)
{
    static const QLatin1String words[] = {
        QLatin1String("const"), QLatin1String("final"),    QLatin1String("var"),    QLatin1String("let"),
        QLatin1String("class"), QLatin1String("function"), QLatin1String("return"), QLatin1String("if"),
        QLatin1String("for"),   QLatin1String("while"),
    };
    for (const auto &word : words) {
        if (line.startsWith(word))
            return true;
    }
    return false;
}

bool mentionsShellChatter(QStringView line)
{
    static const QLatin1String needles[] = {
        QLatin1String("awaitshell"),
        QLatin1String("cursor namespace"),
        QLatin1String("terminal file"),
        QLatin1String("waiting for the test result"),
    };
    return AiTextFind::containsAnyInLowerCase(line, needles);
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
        const qsizetype open = AiTextFind::indexOf(text, fence, cursor);
        // Most stretches of prose hold no fence: nothing to copy.
        if (open < 0 && cursor == 0)
            return text.trimmed();
        if (open < 0) {
            out += QStringView(text).mid(cursor);
            break;
        }
        out += QStringView(text).mid(cursor, open - cursor);
        const qsizetype close = AiTextFind::indexOf(text, fence, open + 3);
        if (close < 0)
            break;
        cursor = close + 3;
    }
    return out.trimmed();
}

bool AiChatDisplayHelper::_isThinkingCodeLine(QStringView trimmedLine)
{
    static const QLatin1String starts[] = {
        QLatin1String("import "), QLatin1String("export "),   QLatin1String("package "), QLatin1String("typedef "),
        QLatin1String("@override"), QLatin1String("Future<"), QLatin1String("Widget "),  QLatin1String("void "),
        QLatin1String("async "),  QLatin1String("await "),
    };
    // The starts and the statement words begin with one of these units;
    // prose lines mostly begin with a capital that is not among them.
    static constexpr std::u16string_view kLeads = u"@FWacefilprtvw";
    const bool mayStartCode = !trimmedLine.isEmpty() && kLeads.find(trimmedLine.front().unicode()) != kLeads.npos;
    for (const auto &start : starts) {
        if (mayStartCode && trimmedLine.startsWith(start))
            return true;
    }
    if (mayStartCode && displaythinking::beginsWithStatementWord(trimmedLine)
        && displaythinking::thinkingPatterns().codeStatement.isMatch(trimmedLine.toString()))
        return true;
    return trimmedLine.contains(QLatin1Char('{')) && trimmedLine.contains(QLatin1Char('}'))
        && trimmedLine.contains(QLatin1Char('('));
}

bool AiChatDisplayHelper::_proseLineLooksStructured(const QString &trimmedLine)
{
    // Each pattern needs its first character, which most prose lines lack.
    if (trimmedLine.isEmpty())
        return false;
    const QChar first = trimmedLine.front();
    if (first == QLatin1Char('>') || trimmedLine.startsWith(QLatin1String("```")))
        return true;
    const auto &t = displaythinking::thinkingPatterns();
    if (first == QLatin1Char('#'))
        return t.heading.isMatch(trimmedLine);
    const bool listLead = first == QLatin1Char('-') || first == QLatin1Char('*') || first == QChar(0x2022)
        || (first >= QLatin1Char('0') && first <= QLatin1Char('9'));
    return listLead && t.listItem.isMatch(trimmedLine);
}

QString AiChatDisplayHelper::_sanitizeThinkingProse(const QString &text)
{
    QString cleaned = AiChatProtocolMarkupHelper::strip(text);
    cleaned = _stripCodeFences(cleaned);
    cleaned = AiChatProtocolMarkupHelper::strip(cleaned);
    cleaned = _withoutDeveloperDump(cleaned);
    if (cleaned.isEmpty())
        return QString();
    // The kept lines are joined as they are read: a run of blank lines
    // between two kept lines becomes one, and blank lines at the end go.
    QString kept;
    kept.reserve(cleaned.size());
    bool anyKept = false;
    bool blankAfterKept = false;
    for (const QStringView line : QStringView(cleaned).tokenize(QLatin1Char('\n'))) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        const QStringView right = line.first(end);
        const QStringView contentView = right.trimmed();
        if (contentView.isEmpty()) {
            blankAfterKept = anyKept;
            continue;
        }
        // Read in place: most lines are kept, and a copy of each would cost
        // more than the tests.
        if (displaythinking::isMachineryLine(contentView) || _isThinkingCodeLine(contentView)
            || displaythinking::mentionsShellChatter(contentView))
            continue;
        if (anyKept)
            kept += blankAfterKept ? QStringView(u"\n\n") : QStringView(u"\n");
        kept += right;
        anyKept = true;
        blankAfterKept = false;
    }
    const QString joined = kept.trimmed();
    if (joined.isEmpty() || _looksLikeCodeBlock(joined) || AiActivitySanitizeHelper::looksLikeLeakedToolPayload(joined))
        return QString();
    return flowThinkingProseForDisplay(joined);
}

QString AiChatDisplayHelper::flowThinkingProseForDisplay(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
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
    // Lines end at "\r?\n"; a carriage return left at a line's end goes
    // with the trimming.
    for (const QStringView raw : QStringView(trimmed).split(QLatin1Char('\n'))) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty()) {
            if (!open)
                continue;
            const QString body = withoutTrailingSpace(paragraph);
            if (body.size() >= 72 || displaythinking::endsSentence(body))
                flush();
            continue;
        }
        // Only a line opening with a mark can look structured; the others
        // join their paragraph without a copy of their own.
        const char16_t lead = line.front().unicode();
        const bool mayLookStructured = lead == u'>' || lead == u'`' || lead == u'#' || lead == u'-' || lead == u'*'
            || lead == 0x2022 || (lead >= u'0' && lead <= u'9');
        if (mayLookStructured && _proseLineLooksStructured(line.toString())) {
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
