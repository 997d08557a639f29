/*
 * Treats a plan as plain text split at line feeds and recognises its tick-box lines with one
 * shared pattern. The item list, the remaining prose and the toggle all use that pattern, so they
 * agree on what a checklist line is. An item's line index comes from the same split that the
 * toggle uses, so it can be passed straight back while the text is unchanged.
 */
#include "app/ai/markup/ai_plan_canvas_helper.h"

#include "app/ai/model/ai_text_pattern.h"

#include <QStringList>

namespace orvane {
namespace {

const AiTextPattern &planChecklistLinePattern()
{
    // Captures the indent, the list marker, the mark and the text, from which the toggle rebuilds
    // the line. Blank space is required after the box, so "- [ ]" with nothing following is prose.
    static const AiTextPattern pattern{QStringLiteral("^([ \\t]*)([-*+]|\\d+[.)])[ \\t]+\\[([ xX])\\][ \\t]+(.*)$")};
    return pattern;
}

QString planLineWithoutCarriageReturn(QString line)
{
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

} // namespace

QList<AiPlanChecklistItem> AiPlanCanvasHelper::checklistItems(const QString &planText)
{
    QList<AiPlanChecklistItem> items;
    const QStringList lines = planText.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = planChecklistLinePattern().match(planLineWithoutCarriageReturn(lines.at(i)));
        // Both "x" and "X" count as ticked.
        if (m.hasMatch())
            items.append({i, m.captured(3) != QLatin1String(" "), m.captured(4).trimmed()});
    }
    return items;
}

QString AiPlanCanvasHelper::proseWithoutChecklist(const QString &planText)
{
    QStringList prose;
    for (const QString &line : planText.split(QLatin1Char('\n'))) {
        // Only the test ignores the carriage return; the line kept as prose still has its own.
        if (!planChecklistLinePattern().match(planLineWithoutCarriageReturn(line)).hasMatch())
            prose.append(line);
    }
    return prose.join(QLatin1Char('\n')).trimmed();
}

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
    // Indent, marker and text survive, while the gaps around the box become one space: "  *  [X]
    // Ship" turns into "  * [ ] Ship". The space after the bracket keeps an item with empty text
    // matching the pattern next time.
    QString toggled = m.captured(1) + m.captured(2) + QStringLiteral(" [") + (wasBlank ? QStringLiteral("x") : QStringLiteral(" "))
        + QStringLiteral("] ") + m.captured(4);
    if (carriageReturn)
        toggled += QLatin1Char('\r');
    lines[lineIndex] = toggled;
    return lines.join(QLatin1Char('\n'));
}

} // namespace orvane
