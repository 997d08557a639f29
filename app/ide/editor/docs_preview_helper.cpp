/*
 * Sorts a docs file into diagram, report or markdown by its name and pulls the matching pieces out
 * of its text. The functions keep no state besides their compiled patterns, so they can be called
 * in any order. Prose is what remains once reports and diagrams are cut away, while the two
 * extractors read the same text on their own.
 */
#include "app/ide/editor/docs_preview_helper.h"

#include "app/ai/markup/mermaid_diagram_helper.h"
#include "app/ide/editor/development_editor_body_rules.h"
#include "app/project/project_workspace_helper.h"

#include <QRegularExpression>

namespace orvane {
bool DocsPreviewHelper::isDocsPreviewPath(const QString &path)
{
    return DevelopmentEditorBodyRules::isDocsPreviewPath(path);
}

// Expects a name already in lower case, since endsWith is case-sensitive here; kindForPath lowers
// "Q1.Report.yaml" before asking.
bool DocsPreviewHelper::isReportFileName(const QString &lowerName)
{
    for (const char *ending : {".report", ".report.yaml", ".report.yml", ".analytics", ".analytics.yaml", ".analytics.yml"}) {
        if (lowerName.endsWith(QLatin1String(ending)))
            return true;
    }
    return false;
}

bool DocsPreviewHelper::isMermaidFileName(const QString &lowerName)
{
    return lowerName.endsWith(QLatin1String(".mmd")) || lowerName.endsWith(QLatin1String(".mermaid"));
}

// Whatever is neither a report nor a diagram by name counts as markdown, with or without an ".md"
// ending.
DocsPreviewKind DocsPreviewHelper::kindForPath(const QString &path)
{
    const QString name = ProjectWorkspaceHelper::fileNameForPath(path).toLower();
    if (isReportFileName(name))
        return DocsPreviewKind::report;
    if (isMermaidFileName(name))
        return DocsPreviewKind::mermaid;
    return DocsPreviewKind::markdown;
}

QString DocsPreviewHelper::markdownProse(const QString &text)
{
    // Fence names are matched in any letter case, as the assistant's markup
    // reads them.
    // Only a closed report fence is the report's; an open one stays prose.
    static const QRegularExpression reportFence(QStringLiteral("```orvane-report[^\\S\\n]*\\n[\\s\\S]*?```"),
                                                QRegularExpression::CaseInsensitiveOption);
    // Unlike the report fence, an unclosed diagram fence matches to the end of the text, so a
    // half-written diagram does not show up as prose.
    static const QRegularExpression mermaidFence(QStringLiteral("```mermaid[^\\n]*\\n[\\s\\S]*?(```|\\z)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // Needs at least three line breaks: "a\n\n\nb" shrinks to "a\n\nb", while a single blank line
    // is left alone.
    static const QRegularExpression blankRuns(QStringLiteral("\\n[ \\t]*(\\n[ \\t]*)+\\n"));
    QString prose = text;
    // Comes first because blankRuns allows only spaces and tabs between line breaks; a leftover
    // "\r" would stop it from matching.
    prose.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Reports go before the wrapping step, so their contents are not examined for unfenced
    // diagrams.
    prose.remove(reportFence);
    // Diagrams written without a fence are fenced first, so one rule removes both.
    prose = MermaidDiagramHelper::wrapRawDiagrams(prose);
    prose.remove(mermaidFence);
    prose.replace(blankRuns, QStringLiteral("\n\n"));
    return prose.trimmed();
}

QStringList DocsPreviewHelper::extractMermaidSources(const QString &text, const QString &path)
{
    // A diagram file is one diagram as a whole, with no fence needed; a blank one yields an empty
    // list.
    if (kindForPath(path) == DocsPreviewKind::mermaid) {
        const QString whole = text.trimmed();
        return whole.isEmpty() ? QStringList() : QStringList{whole};
    }
    return MermaidDiagramHelper::extractDiagrams(text);
}

std::optional<AiReport> DocsPreviewHelper::parseReportContent(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    static const QRegularExpression closed(QStringLiteral("```orvane-report[^\\S\\n]*\\n([\\s\\S]*?)```"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression open(QStringLiteral("```orvane-report[^\\S\\n]*\\n([\\s\\S]*?)(?:^```|\\z)"),
                                         QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    // The first closed fence decides, even if its content does not parse. Without one, an open
    // fence is read up to the end of the text, and without any fence the whole text is offered to
    // the parser.
    const QRegularExpressionMatch closedMatch = closed.match(text);
    if (closedMatch.hasMatch())
        return AiReport::parse(closedMatch.captured(1));
    const QRegularExpressionMatch openMatch = open.match(text);
    if (openMatch.hasMatch())
        return AiReport::parse(openMatch.captured(1));
    return AiReport::parse(text.trimmed());
}

} // namespace orvane
