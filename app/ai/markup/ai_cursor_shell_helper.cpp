#include "app/ai/markup/ai_cursor_shell_helper.h"

#include "app/ai/model/ai_text_pattern.h"

namespace orvane {

std::optional<qint64> AiCursorShellHelper::resolveExitCode(const QStringList &outputLines)
{
    static const AiTextPattern exitCode(QStringLiteral("exit code:\\s*(-?\\d+)"), AiTextPattern::CaseInsensitive);
    for (const QString &line : outputLines) {
        const auto m = exitCode.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        bool ok = false;
        const qint64 code = m.captured(1).toLongLong(&ok);
        if (ok)
            return code;
    }
    return std::nullopt;
}

AiShellOutcomeFlags AiCursorShellHelper::shellOutcomeFlags(qint64 exitCode)
{
    return exitCode == 0 ? AiShellOutcomeFlags{false, false, true} : AiShellOutcomeFlags{true, false, false};
}

} // namespace orvane
