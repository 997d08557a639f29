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

std::optional<QString> AiCursorShellHelper::commandFenceFromActivity(const AiCommandActivity &command)
{
    const QString id = command.id.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    const auto exitCode = resolveExitCode(command.outputLines);
    const QString status = command.failed || (exitCode && *exitCode != 0) ? QStringLiteral("error")
        : command.succeeded || (exitCode && *exitCode == 0)                ? QStringLiteral("success")
                                                                            : QStringLiteral("running");
    QString block = QStringLiteral("```orvane-command\n<!-- orvane-cursor-shell -->\nid: ") + id + QLatin1Char('\n');
    if (!command.title.trimmed().isEmpty())
        block += QStringLiteral("title: ") + command.title.trimmed() + QLatin1Char('\n');
    block += QStringLiteral("status: ") + status + QLatin1Char('\n');
    if (command.durationMs && *command.durationMs > 0)
        block += QStringLiteral("duration_ms: ") + QString::number(*command.durationMs) + QLatin1Char('\n');
    for (const QString &line : command.commands)
        block += QStringLiteral("run: ") + line + QLatin1Char('\n');
    for (const QString &line : command.outputLines)
        block += line + QLatin1Char('\n');
    return block + QStringLiteral("```\n\n");
}

QString AiCursorShellHelper::upsertSynthesizedFence(const QString &id, const QString &text, const QString &block)
{
    static const QString marker = QStringLiteral("<!-- orvane-cursor-shell -->");
    static const QString opener = QStringLiteral("```orvane-command");
    const QString key = QStringLiteral("id: ") + id.trimmed();
    QString out = text;
    if (!id.trimmed().isEmpty()) {
        for (qsizetype from = 0;;) {
            const qsizetype at = out.indexOf(marker, from);
            if (at < 0)
                break;
            const qsizetype start = out.lastIndexOf(opener, at);
            from = at + marker.size();
            if (start < 0)
                continue;
            const qsizetype close = out.indexOf(QStringLiteral("```"), from);
            qsizetype end = close < 0 ? out.size() : close + 3;
            if (close >= 0 && end < out.size() && out.at(end) == QLatin1Char('\n'))
                ++end;
            if (QStringView(out).mid(start, end - start).contains(key)) {
                out.remove(start, end - start);
                from = start;
            }
        }
    }
    return out + block;
}

} // namespace orvane
