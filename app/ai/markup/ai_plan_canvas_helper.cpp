#include "app/ai/markup/ai_plan_canvas_helper.h"

#include "app/ai/model/ai_text_pattern.h"

#include <QStringList>

namespace orvane {
namespace {

const AiTextPattern &planChecklistLinePattern()
{
    static const AiTextPattern pattern{QStringLiteral("^([ \\t]*)([-*+]|\\d+[.)])[ \\t]+\\[([ xX])\\][ \\t]+(.*)$")};
    return pattern;
}

} // namespace

QString AiPlanCanvasHelper::toggleChecklistAt(const QString &planText, qsizetype lineIndex)
{
    QStringList lines = planText.split(QLatin1Char('\n'));
    if (lineIndex < 0 || lineIndex >= lines.size())
        return planText;
    QString line = lines.at(lineIndex);
    // A plan pasted from another editor may carry CRLF endings; the line
    // keeps its own ending after the edit.
    const bool carriageReturn = line.endsWith(QLatin1Char('\r'));
    if (carriageReturn)
        line.chop(1);
    const QRegularExpressionMatch m = planChecklistLinePattern().match(line);
    if (!m.hasMatch())
        return planText;
    const bool wasBlank = m.captured(3) == QLatin1String(" ");
    QString toggled = m.captured(1) + m.captured(2) + QStringLiteral(" [") + (wasBlank ? QStringLiteral("x") : QStringLiteral(" "))
        + QStringLiteral("] ") + m.captured(4);
    if (carriageReturn)
        toggled += QLatin1Char('\r');
    lines[lineIndex] = toggled;
    return lines.join(QLatin1Char('\n'));
}

} // namespace orvane
