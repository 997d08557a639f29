#include "app/ai/markup/ai_cursor_what_changed_helper.h"

#include "app/ai/markup/ai_chat_recap_sanitize_helper.h"
#include "app/ai/model/ai_text_pattern.h"

#include <array>

namespace orvane {

bool AiCursorWhatChangedHelper::isSyntheticFallback(const QString &text)
{
    static const std::array<QLatin1String, 3> fallbacks{
        QLatin1String("i updated the project. open play to try it, or tell me what you want changed."),
        QLatin1String("i searched the project but did not apply the change yet."),
        QLatin1String("i worked on this but did not finish the change yet."),
    };
    static const AiTextPattern heading(QStringLiteral("^#{0,3}\\s*user-facing summary\\s*"));
    const QString normalised = heading.removeAll(text.toLower().simplified()).trimmed();
    for (const auto &fallback : fallbacks) {
        if (normalised == fallback)
            return true;
    }
    return false;
}

QString AiCursorWhatChangedHelper::usableNativeSummary(const std::optional<QString> &summary)
{
    const QString trimmed = summary.value_or(QString()).trimmed();
    if (trimmed.isEmpty() || isSyntheticFallback(trimmed))
        return QString();
    const QString cleaned = AiChatRecapSanitizeHelper::sanitize(trimmed);
    if (cleaned.trimmed().isEmpty() || isSyntheticFallback(cleaned))
        return QString();
    return cleaned;
}

QString AiCursorWhatChangedHelper::responseWithModelClose(const std::optional<QString> &summary, bool keepAsIs,
                                                          const QString &reply)
{
    const QString trimmed = reply.trimmed();
    if (keepAsIs)
        return trimmed;
    const QString close = usableNativeSummary(summary);
    if (close.isEmpty())
        return trimmed;
    if (trimmed.isEmpty())
        return close;
    if (trimmed.toLower().contains(close.toLower()))
        return trimmed;
    return trimmed + QStringLiteral("\n\n") + close;
}

} // namespace orvane
