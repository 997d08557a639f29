/*
 * Turns a raw message into the text a reader sees by running a fixed chain of removal passes over
 * the whole string, each working on the result of the one before. Fenced blocks go first, then
 * unfenced code, activity lines, JSON blobs and leaked payload paragraphs, with redaction and the
 * prompt-echo pass at the end. The passes draw their regular expressions from one constant set
 * built on first use. A second entry point hides closed Mermaid fences behind numbered markers,
 * runs the same chain and puts the fences back.
 */
#include "app/ai/markup/ai_activity_sanitize_helper.h"

#include "app/ai/markup/ai_activity_helper.h"
#include "app/ai/markup/ai_chat_protocol_markup_helper.h"
#include "app/ai/markup/ai_cursor_tool_label_helper.h"
#include "app/ai/markup/ai_project_stack_helper.h"
#include "app/ai/markup/ai_protected_paths_helper.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QList>
#include <QStringList>

#include <vector>

namespace orvane {
namespace {

constexpr int kSanitizeMulti = AiTextPattern::MultiLine;
constexpr int kSanitizeCi = AiTextPattern::CaseInsensitive;
// Counted in UTF-16 units, as QStringView::size() does, not in bytes. An object of exactly this
// size can still be removed; a longer one stays in the text.
constexpr qsizetype kBlobLimit = 24576;

struct SanitizePatterns {
    // Order matters: each open-ended form, which runs to the end of the text, comes after its
    // closed form. Run first, it would also take the prose after a closed block:
    // "```orvane-activity\nA\n``` tail" must leave " tail".
    std::vector<AiTextPattern> blockPatterns;
    AiTextPattern mermaid{QStringLiteral("```mermaid\\s*\\n([\\s\\S]*?)```"), kSanitizeMulti | kSanitizeCi};
    std::vector<AiTextPattern> looseLines;
    // Depends on "$" meaning the end of the text, so the multiline flag is not passed: with it,
    // the lazy body could stop at an inner line end and leave the rest of the section behind.
    AiTextPattern designSection{QStringLiteral("(?:^|(?<=\\n))#{1,3}[ \\t]*Screen:[^\\n]*\\n?[\\s\\S]*?(?=\\n#{1,3}\\s|\\n###|$)")};
    AiTextPattern metaLine{QStringLiteral("^(?:- User wants|I will |Let's |Here is the|### User-facing|# Screen:)"), kSanitizeCi};
    AiTextPattern metaExactly{QStringLiteral("^exactly like"), kSanitizeCi};
    AiTextPattern manyNewlines{QStringLiteral("\\n{3,}")};
    // The greedy "\s*" takes a whole run of blank lines as one break, so three empty lines do not
    // yield empty paragraphs between them.
    AiTextPattern paragraphBreak{QStringLiteral("\\n\\s*\\n")};
    AiTextPattern leakHead{QStringLiteral("^\",\\s*\"")};
    AiTextPattern lineNumberKey{QStringLiteral("\"[on]\"\\s*:\\s*\\d+")};

    SanitizePatterns()
    {
        const char *const blocks[] = {
            "```orvane-activity\\s*\\n([\\s\\S]*?)```",
            "```orvane-activity\\s*\\n([\\s\\S]*)$",
            "```orvane-command\\s*\\n([\\s\\S]*?)```",
            "```orvane-command\\s*\\n([\\s\\S]*)$",
            "```(?!orvane-)(\\w*)\\s*\\n((?:title:\\s*.+\\n)[\\s\\S]*?)```",
            "```(?!orvane-)(\\w*)\\s*\\n((?:title:\\s*.+\\n)[\\s\\S]*)$",
            "```(?!orvane-)(\\w*)\\s*\\n([\\s\\S]*?)```",
            "```(?!orvane-)(\\w*)\\s*\\n([\\s\\S]*)$",
            "```(\\w+)?\\s+((?:lib|assets|functions|src|public)/[^\\s\\n]+|index\\.html|[^\\s\\n]+\\.(?:html?|css|js|mjs))"
            "\\s*\\n([\\s\\S]*?)```",
            "```(\\w+)?\\s+((?:lib|assets|functions|src|public)/[^\\s\\n]+|index\\.html|[^\\s\\n]+\\.(?:html?|css|js|mjs))"
            "\\s*\\n([\\s\\S]*)$",
            "```orvane-(?:write|str-replace)\\s+path=\"([^\"]+)\"[^\\n]*\\n([\\s\\S]*?)```",
            "```orvane-file\\s+path=\"([^\"]+)\"(?:\\s+language=\"([^\"]*)\")?\\s*\\n([\\s\\S]*?)```",
            "```orvane-(?:write|str-replace)\\s+path=\"([^\"]+)\"[^\\n]*\\n([\\s\\S]*)$",
        };
        for (const char *pattern : blocks)
            blockPatterns.emplace_back(QString::fromUtf8(pattern), kSanitizeMulti);
        const char *const loose[] = {
            "^(?:[-*\u2022]\\s+|\\d+[.)]\\s+)?(?:\\*\\*)?\\[(?:done|todo|in progress|working)\\]",
            "^explore:\\s*.+$",
            "^web_search:\\s*.+$",
            "^browse:\\s*.+$",
            "^fetch:\\s*.+$",
            "^task:\\s*.+$",
            "^(?:submit_and_exit|submit)\\s*:.*$",
            "^verified\\s*:.*$",
            "^(read|checked):\\s*.+$",
            "^(active|done|pending)\\s*[:|]\\s*.+$",
        };
        for (const char *pattern : loose)
            looseLines.emplace_back(QString::fromUtf8(pattern), kSanitizeCi);
    }
};

const SanitizePatterns &sanitizePatterns()
{
    // A function-local static is initialised once, even when several threads arrive together, so
    // the expressions are not rebuilt for every message or line.
    static const SanitizePatterns patterns;
    return patterns;
}

QString joinLines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// Step 2: every fence left, to the next three backticks or the end.
QString removeRemainingFences(const QString &text)
{
    QString out;
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = text.indexOf(QStringLiteral("```"), pos);
        if (open < 0)
            break;
        out += QStringView(text).mid(pos, open - pos);
        const qsizetype close = text.indexOf(QStringLiteral("```"), open + 3);
        // An unclosed fence drops everything from its backticks on: "a```b```c```d" gives "ac".
        if (close < 0)
            return out;
        pos = close + 3;
    }
    out += QStringView(text).mid(pos);
    return out;
}

// The caller passes no stack, so a line counts as code when either rule set accepts it.
bool isCodeLike(const QString &trimmed)
{
    return AiProjectStackHelper::looksLikeCodeLine(trimmed, QStringLiteral("flutter_app"))
        || AiProjectStackHelper::looksLikeCodeLine(trimmed, QStringLiteral("web_premium"));
}

// Drops runs of at least four lines that begin with a code-like line. Blank lines and "//" lines
// extend a run and count towards the four, but a blank line after the run goes with it. Shorter
// runs stay, so a lone snippet line in prose survives.
QString stripRawCodeRegions(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList kept;
    for (qsizetype i = 0; i < lines.size();) {
        if (!isCodeLike(lines.at(i).trimmed())) {
            kept.append(lines.at(i++));
            continue;
        }
        qsizetype end = i + 1;
        while (end < lines.size()) {
            const QString t = lines.at(end).trimmed();
            if (!t.isEmpty() && !isCodeLike(t) && !t.startsWith(QLatin1String("//")))
                break;
            ++end;
        }
        if (end - i >= 4) {
            i = end;
        } else {
            // Only the first line is kept here and the scan resumes at the next. A run restarted
            // there stops at the same line and is shorter still, so the rest of a short run is
            // kept too.
            kept.append(lines.at(i));
            ++i;
        }
    }
    return joinLines(kept);
}

QString stripLooseActivityLines(const QString &text)
{
    QStringList kept;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        bool drop = false;
        // Blank lines are never dropped, because the later payload pass relies on them to tell
        // paragraphs apart.
        if (!t.isEmpty()) {
            for (const auto &pattern : sanitizePatterns().looseLines)
                drop = drop || pattern.isMatch(t);
            drop = drop || AiCursorToolLabelHelper::isJunkProgressLabel(t);
        }
        if (!drop)
            kept.append(line);
    }
    return joinLines(kept);
}

QString stripMetaLines(const QString &text)
{
    const auto &p = sanitizePatterns();
    QStringList kept;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        // Whitespace-only lines become truly empty so that the newline collapse below can see
        // them: "a\n  \n \nb" becomes "a\n\n\nb" and then "a\n\nb". Removed lines can also leave
        // such gaps, which is why the collapse comes last.
        if (t.isEmpty()) {
            kept.append(QString());
            continue;
        }
        if (!p.metaLine.isMatch(t) && !p.metaExactly.isMatch(t))
            kept.append(line);
    }
    return p.manyNewlines.removeAll(joinLines(kept), QStringLiteral("\n\n"));
}

QString stripPromptEcho(const QString &text)
{
    QStringList kept;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!AiActivityHelper::isPromptEchoLine(line.trimmed()))
            kept.append(line);
    }
    return joinLines(kept).trimmed();
}

// The ends of all balanced objects, found in one pass: ends[i] is the index
// after the "}" that closes the "{" at i, or -1. A stack of open braces
// replaces a rescan from every "{", which is quadratic when objects never
// close.
std::vector<qsizetype> balancedObjectEnds(const QString &text)
{
    std::vector<qsizetype> ends(static_cast<size_t>(text.size()), -1);
    std::vector<qsizetype> open;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == QLatin1Char('\\'))
                escaped = true;
            else if (c == QLatin1Char('"'))
                inString = false;
            // Braces inside a string neither open nor close an object, so {"a":"}"} ends at its
            // last brace.
            continue;
        }
        if (c == QLatin1Char('"')) {
            // A string opened before any brace still counts, as the walk
            // from each brace would see it from that brace on only; strings
            // outside objects are skipped alike.
            inString = !open.empty();
        } else if (c == QLatin1Char('{')) {
            open.push_back(i);
        } else if (c == QLatin1Char('}') && !open.empty()) {
            // An inner object gets its end even if the outer one never closes: for "{ {}" entry 0
            // stays -1 and entry 2 becomes 4.
            ends[static_cast<size_t>(open.back())] = i + 1;
            open.pop_back();
        }
    }
    return ends;
}

} // namespace

// Removes balanced objects that carry file-diff keys and leaves other text as it was. An unclosed
// brace is copied as a plain character and the scan moves on, so a complete object further inside
// is still examined.
QString AiActivitySanitizeHelper::stripFileDiffJsonBlobs(const QString &text)
{
    if (!AiTextFind::contains(text, QLatin1String("\"previewLines\""))
        && !AiTextFind::contains(text, QLatin1String("\"diffString\"")))
        return text;
    const std::vector<qsizetype> ends = balancedObjectEnds(text);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype end = text.at(i) == QLatin1Char('{') ? ends[static_cast<size_t>(i)] : -1;
        if (end < 0) {
            out += text.at(i++);
            continue;
        }
        const QStringView object = QStringView(text).mid(i, end - i);
        // "previewLines" alone is not enough; it needs "path" or "additions" beside it, while
        // "diffString" counts by itself. The search covers nested objects as well, so
        // {"a":{"diffString":"x"}} goes as a whole.
        const bool payload = AiTextFind::contains(object, QLatin1String("\"diffString\""))
            || (AiTextFind::contains(object, QLatin1String("\"previewLines\""))
                && (AiTextFind::contains(object, QLatin1String("\"path\""))
                    || AiTextFind::contains(object, QLatin1String("\"additions\""))));
        if (object.size() > kBlobLimit || !payload)
            out += object;
        // The jump clears the whole object whether it was kept or removed, so objects nested in a
        // kept one are not tested on their own.
        i = end;
    }
    return out;
}

// Judges a piece of text as a whole by key names and diff marks, without parsing it, so a fragment
// cut from the middle of a JSON object is recognised too. Blank text is never a payload.
bool AiActivitySanitizeHelper::looksLikeLeakedToolPayload(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const auto &p = sanitizePatterns();
    // Every mark below but the last holds a quote, and every pattern needs
    // one: prose without quotes skips them all.
    if (t.contains(QLatin1Char('"'))) {
        if (AiTextFind::contains(t, QLatin1String("\"diffString\"")))
            return true;
        if (AiTextFind::contains(t, QLatin1String("\"previewLines\""))
            && (AiTextFind::contains(t, QLatin1String("\"additions\""))
                || AiTextFind::contains(t, QLatin1String("\"path\""))))
            return true;
        // The patterns run only where their literals are.
        if ((t.startsWith(QLatin1String("\",")) && p.leakHead.isMatch(t)) || t.startsWith(QLatin1String("}],\"")))
            return true;
        // The marks alone could occur in quoted prose, so a numeric "o" or "n" key, such as "o":
        // 12, must be present as well.
        if ((AiTextFind::contains(t, QLatin1String("],\"diffString\""))
                || AiTextFind::contains(t, QLatin1String("\",\"o\":"))
                || AiTextFind::contains(t, QLatin1String("\\n+++")))
            && p.lineNumberKey.isMatch(t))
            return true;
    }
    // "\\n" in these literals is a backslash followed by the letter n, the escaped newline of JSON
    // text. A diff with real line breaks does not match, and text without a backslash skips both
    // searches.
    if (t.contains(QLatin1Char('\\'))
        && (AiTextFind::contains(t, QLatin1String("\\n+++ b/")) || AiTextFind::contains(t, QLatin1String("\\n--- a/"))))
        return true;
    // The folder name alone is no sign of a leak; it counts only together with a diff mark, so
    // prose that merely mentions the folder passes.
    return AiTextFind::contains(t, QLatin1String("Library/Application Support"))
        && (AiTextFind::contains(t, QLatin1String("diffString")) || AiTextFind::contains(t, QLatin1String("\\n+++"))
            || AiTextFind::contains(t, QLatin1String("--- a/")));
}

// Works by paragraph: one that reads as a payload or junk label is dropped, one with a leak mark
// further in is cut at the mark, and the rest stay. Rejoining turns every break into exactly one
// blank line.
QString AiActivitySanitizeHelper::stripLeakedToolPayloads(const QString &text)
{
    if (QStringView(text).trimmed().isEmpty())
        return text;
    static const QStringList leakMarks{QStringLiteral("\"diffString\""), QStringLiteral("\",\"o\":"),
                                       QStringLiteral("],\"diffString\""), QStringLiteral("\\n+++ b/"),
                                       QStringLiteral("\\n--- a/")};
    QStringList kept;
    for (const QString &paragraph : sanitizePatterns().paragraphBreak.split(text)) {
        if (paragraph.trimmed().isEmpty()) {
            kept.append(paragraph);
            continue;
        }
        if (looksLikeLeakedToolPayload(paragraph) || AiCursorToolLabelHelper::isJunkProgressLabel(paragraph.trimmed()))
            continue;
        qsizetype leak = -1;
        for (const QString &mark : leakMarks) {
            const qsizetype at = AiTextFind::indexOf(paragraph, mark);
            // The earliest mark wins whatever its place in the list, since everything from the cut
            // onwards is lost.
            if (at >= 0 && (leak < 0 || at < leak))
                leak = at;
        }
        if (leak < 0) {
            kept.append(paragraph);
            continue;
        }
        // With 24 or fewer characters before the mark the whole paragraph goes. In The file was
        // updated as asked ","o":"x" the mark is at 30, so the sentence before it is kept, without
        // its trailing space.
        if (leak <= 24)
            continue;
        QString before = paragraph.left(leak);
        while (!before.isEmpty() && before.back().isSpace())
            before.chop(1);
        if (!before.isEmpty() && !looksLikeLeakedToolPayload(before))
            kept.append(before);
    }
    return kept.join(QStringLiteral("\n\n"));
}

// The order of the passes is part of the result. Fences go before the raw-code pass, so that it
// sees only unfenced lines, and the echo pass comes last because it also trims the final text.
QString AiActivitySanitizeHelper::sanitizeVisibleSummary(const QString &text)
{
    const auto &p = sanitizePatterns();
    QString out = text;
    for (const auto &pattern : p.blockPatterns)
        out = pattern.removeAll(out);
    out = removeRemainingFences(out);
    out = stripRawCodeRegions(out);
    out = AiChatProtocolMarkupHelper::strip(out);
    out = stripLooseActivityLines(out);
    // Must precede the payload pass, which drops whole paragraphs: in Done. {"diffString":"x"}
    // only the object goes here, and "Done." survives.
    out = stripFileDiffJsonBlobs(out);
    out = stripLeakedToolPayloads(out);
    out = p.designSection.removeAll(out);
    out = stripMetaLines(out);
    out = AiProtectedPathsHelper::redactFromVisibleText(out);
    return stripPromptEcho(out);
}

// Only closed Mermaid fences are protected; one still open is not matched and is removed like any
// other unclosed fence.
QString AiActivitySanitizeHelper::sanitizeVisibleSummaryPreservingMermaid(const QString &text)
{
    QStringList blocks;
    QString masked;
    qsizetype last = 0;
    auto it = sanitizePatterns().mermaid.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        masked += QStringView(text).mid(last, m.capturedStart() - last);
        // The number is the list size before the append, so it equals the index of the block
        // stored next.
        masked += QStringLiteral("@@MERMAID_PRESERVE_%1@@").arg(blocks.size());
        blocks.append(m.captured(0));
        last = m.capturedEnd();
    }
    if (blocks.isEmpty())
        return sanitizeVisibleSummary(text);
    masked += QStringView(text).mid(last);
    QString out = sanitizeVisibleSummary(masked);
    // The closing "@@" keeps marker 1 from matching inside marker 10. If a pass dropped the
    // paragraph holding a marker, the replace finds nothing and that diagram is left out.
    for (qsizetype n = 0; n < blocks.size(); ++n)
        out.replace(QStringLiteral("@@MERMAID_PRESERVE_%1@@").arg(n), blocks.at(n));
    return out;
}

} // namespace orvane
