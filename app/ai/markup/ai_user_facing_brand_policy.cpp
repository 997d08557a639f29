/*
 * Removes a fixed list of names from a sentence, then repairs the spacing, punctuation and first
 * letter that the removals disturb. The repairs run after all removals because each removal can
 * leave a gap.
 */
#include "app/ai/markup/ai_user_facing_brand_policy.h"

#include "app/ai/model/ai_text_pattern.h"

#include <array>

namespace orvane {

QString AiUserFacingBrandPolicy::sanitizeUiCopy(const QString &text)
{
    constexpr int kCi = AiTextPattern::CaseInsensitive;
    // Longer phrases first, so "<name> Agent" goes as one phrase before the
    // bare name would leave "Agent" behind.
    static const std::array<AiTextPattern, 8> banned{
        AiTextPattern(QStringLiteral("\\bCursor\\s+SDK\\b"), kCi),
        AiTextPattern(QStringLiteral("\\bCursor\\s+IDE\\b"), kCi),
        AiTextPattern(QStringLiteral("\\bCursor\\s+Agent\\b"), kCi),
        AiTextPattern(QStringLiteral("\\bCursor\\s+tools\\b"), kCi),
        AiTextPattern(QStringLiteral("\\blike\\s+Cursor\\b"), kCi),
        AiTextPattern(QStringLiteral("\\bCursor\\b"), kCi),
        AiTextPattern(QStringLiteral("\\bWebflow\\b"), kCi),
        AiTextPattern(QStringLiteral("\\bAwwwards\\b"), kCi),
    };
    static const AiTextPattern blanks(QStringLiteral("[ \\t]{2,}"));
    static const AiTextPattern blanksBeforeStop(QStringLiteral(" +\\."));
    static const AiTextPattern blanksBeforeComma(QStringLiteral(" +,"));
    static const AiTextPattern leading(QStringLiteral("^[,.\\s]+"));
    QString out = text.trimmed();
    // Blank input stays empty; the fallback sentence below is only for text that the removals used
    // up.
    if (out.isEmpty())
        return out;
    for (const auto &pattern : banned)
        out = pattern.removeAll(out);
    // With X as a removed name, "Open X, then save" becomes "Open , then save" and ends as "Open,
    // then save". Line breaks are not collapsed here.
    out = blanks.removeAll(out, QStringLiteral(" "));
    out = blanksBeforeStop.removeAll(out, QStringLiteral("."));
    out = blanksBeforeComma.removeAll(out, QStringLiteral(","));
    // A name removed at the start can leave its comma or stop behind, which would otherwise open
    // the sentence.
    out = leading.removeAll(out).trimmed();
    if (out.isEmpty())
        return emptyFallback;
    // Only ASCII letters are raised, and a single remaining letter is left as it is.
    if (out.size() > 1 && out.front() >= QLatin1Char('a') && out.front() <= QLatin1Char('z'))
        out[0] = out.front().toUpper();
    return out;
}

} // namespace orvane
