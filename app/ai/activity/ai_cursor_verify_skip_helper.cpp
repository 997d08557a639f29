/*
 * Searches a user message for phrases that ask to leave errors, failures or a deliberate break
 * alone, and answers true at the first pattern found.
 */
#include "app/ai/activity/ai_cursor_verify_skip_helper.h"

#include "app/ai/model/ai_text_pattern.h"

#include <array>

namespace orvane {
namespace {

const std::array<AiTextPattern, 7> &wipPatterns()
{
    // Built once, on the first call. A further pattern needs the array size raised here and in the
    // return type. The word boundaries let "WIP: parser" match but not "wiping".
    static const std::array<AiTextPattern, 7> patterns{
        AiTextPattern(QStringLiteral("\\bwip\\b"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("/wip\\b"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("ignore\\s+(?:the\\s+)?analyzer"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("leave\\s+analyzer\\s+errors?"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("(?:do\\s+not|don't)\\s+fix\\s+(?:the\\s+)?analyzer"),
                      AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("intentional(?:ly)?\\s+break(?:age)?"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("(?:do\\s+not|don't)\\s+fix\\s+(?:existing\\s+)?(?:errors?|failures?)"),
                      AiTextPattern::CaseInsensitive),
    };
    return patterns;
}

} // namespace

bool AiCursorVerifySkipHelper::shouldSkipVerifyForUserMessage(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // One hit is enough, so the order affects no result; "Please don't fix existing failures" is
    // found by the last pattern.
    for (const AiTextPattern &pattern : wipPatterns()) {
        if (pattern.isMatch(trimmed))
            return true;
    }
    return false;
}

} // namespace orvane
