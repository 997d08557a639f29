/*
 * Replaces two approval-wait labels with a neutral progress text; other labels come back
 * untouched, untrimmed, and a missing label stays missing.
 */
#include "app/ai/markup/ai_command_status_label.h"

namespace orvane {

std::optional<QString> AiCommandStatusLabel::resolve(const std::optional<QString> &label)
{
    if (!label)
        return label;
    const QString trimmed = label->trimmed();
    if (trimmed == QStringLiteral("Approve the command to continue\u2026")
        || trimmed == QStringLiteral("Waiting for command approval\u2026"))
        return QStringLiteral("Continuing\u2026");
    return label;
}

} // namespace orvane
