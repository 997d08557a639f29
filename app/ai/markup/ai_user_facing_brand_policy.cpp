#include "app/ai/markup/ai_user_facing_brand_policy.h"

#include <QRegularExpression>

namespace orvane {

QString AiUserFacingBrandPolicy::sanitizeUiCopy(const QString &text)
{
    // The agent runtime's maker is not ours to show.
    static const QRegularExpression banned(QStringLiteral("\\bCursor(?:\\s+(?:SDK|agent|AI))?\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blanks(QStringLiteral("[ \\t]{2,}"));
    static const QRegularExpression blankBeforePunctuation(QStringLiteral("[ \\t]+([.,])"));
    static const QRegularExpression leadingPunctuation(QStringLiteral("^[\\s.,;:!?\\-–—]+"));
    QString out = text;
    out.remove(banned);
    out.replace(blanks, QStringLiteral(" "));
    out.replace(blankBeforePunctuation, QStringLiteral("\\1"));
    out.remove(leadingPunctuation);
    out = out.trimmed();
    if (out.isEmpty())
        return emptyFallback;
    if (out.size() > 3 && out.front().isLower())
        out[0] = out.front().toUpper();
    return out;
}

} // namespace orvane
