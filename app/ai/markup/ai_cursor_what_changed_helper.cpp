#include "app/ai/markup/ai_cursor_what_changed_helper.h"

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

} // namespace orvane
