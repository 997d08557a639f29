/*
 * Cleans a recap in two passes: lines that read like tool output are dropped one by one, then the
 * joined rest loses its fence marks and is tested again as a whole. An empty result means nothing
 * worth showing was left. Two further checks work on text directly: one finds the part below the
 * summary heading, the other judges from the last line whether a recap broke off.
 */
#include "app/ai/markup/ai_chat_recap_sanitize_helper.h"

#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QStringList>

namespace orvane {
namespace {

// Both callers pass lower-cased text, so needles must be written in lower case.
bool containsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (AiTextFind::contains(text, QLatin1String(needle)))
            return true;
    }
    return false;
}

bool looksLikeAnalyzerOutput(const QString &trimmedLine)
{
    const QString line = trimmedLine.toLower();
    if (containsAny(line, {"flutter build", "dart analyze", "flutter analyze", "issues found", "got dependencies",
                           "outdated", "failed to", "duration_ms:", ".dart:"}))
        return true;
    // The bullet lies outside Latin-1, so these needles cannot go through the list above.
    if (line.contains(QStringLiteral("error \u2022")) || line.contains(QStringLiteral("warning \u2022"))
        || line.contains(QStringLiteral("info \u2022")))
        return true;
    // An ellipsis is common in prose, so it counts only beside a progress verb.
    return AiTextFind::contains(line, QLatin1String("..."))
        && (AiTextFind::contains(line, QLatin1String("analyzing "))
            || AiTextFind::contains(line, QLatin1String("compiling ")));
}

} // namespace

QString AiChatRecapSanitizeHelper::sanitize(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    QStringList kept;
    for (const QString &line : trimmed.split(QLatin1Char('\n'))) {
        const QString content = line.trimmed();
        if (content.isEmpty()) {
            // A blank is kept only after a non-blank line, so blanks on both sides of a dropped
            // line also collapse to one.
            if (!kept.isEmpty() && !kept.last().isEmpty())
                kept.append(QString());
            continue;
        }
        if (looksLikeAnalyzerOutput(content) || looksLikeDeveloperDump(content))
            continue;
        kept.append(withoutTrailingSpace(line));
    }
    const QString result = stripFenceMarksKeepingMermaid(kept.join(QLatin1Char('\n')).trimmed()).trimmed();
    // The whole can fail where single lines passed: "unused" on one line and "import" on another
    // empties the recap.
    if (result.isEmpty() || looksLikeDeveloperDump(result))
        return QString();
    return result;
}

QString AiChatRecapSanitizeHelper::stripFenceMarksKeepingMermaid(const QString &text)
{
    static const AiTextPattern mermaidFence(QStringLiteral("```mermaid\\s*\\n[\\s\\S]*?```"),
                                            AiTextPattern::MultiLine | AiTextPattern::CaseInsensitive);
    // Mermaid blocks are copied through whole; the marks of every other
    // fence are dropped around them, in one pass.
    QString out;
    // End of the last mermaid block copied. Text between blocks loses only its backticks, so
    // "```js" leaves "js" behind.
    qsizetype last = 0;
    auto it = mermaidFence.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last).toString().remove(QStringLiteral("```"));
        out += m.capturedView();
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last).toString().remove(QStringLiteral("```"));
    return out.trimmed();
}

bool AiChatRecapSanitizeHelper::looksLikeDeveloperDump(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return false;
    if (containsAny(t, {"duration_ms:", "prefixed with an underscore", "info or warning", "analyzer warning",
                        "analyzer hint", "unused_field", "unused_import", "unused_element", "dead_code",
                        "issues found", "errno", "can't open file"}))
        return true;
    if (t.contains(QStringLiteral("error \u2022")) || t.contains(QStringLiteral("warning \u2022"))
        || t.contains(QStringLiteral("info \u2022")))
        return true;
    return AiTextFind::contains(t, QLatin1String("unused"))
        && containsAny(t, {"field", "import", "element", "underscore"});
}

// Gives nullopt when the phrase is absent, but an empty string when its line is the last one. The
// rest of the heading line is skipped.
std::optional<QString> AiChatRecapSanitizeHelper::bodyAfterUserFacingSummary(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1String("user-facing summary"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    qsizetype i = text.indexOf(QLatin1Char('\n'), at);
    if (i < 0)
        return QString();
    while (i < text.size() && (text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r')))
        ++i;
    return text.mid(i);
}

bool AiChatRecapSanitizeHelper::looksTruncated(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    QString last;
    const QStringList lines = trimmed.split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend() && last.isEmpty(); ++it)
        last = it->trimmed();
    if (last.isEmpty())
        return false;
    // Must come before the punctuation test, where the final dot of "..." would pass as a proper
    // ending.
    if (last.endsWith(QChar(0x2026)) || last.endsWith(QLatin1String("...")))
        return true;
    const QChar c = last.back();
    if (QStringLiteral(".!?\u2026\"')`").contains(c))
        return false;
    // Only an ASCII letter or digit counts as broken off: "and the" does, while a colon or an
    // accented letter does not.
    return c.unicode() < 128 && c.isLetterOrNumber();
}

} // namespace orvane
