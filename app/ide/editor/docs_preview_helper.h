#pragma once

#include "app/ai/model/ai_report.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

enum class DocsPreviewKind { mermaid, report, markdown };

// What a project's docs file holds for its preview: its kind by name, its
// prose, its diagrams and its report.
class DocsPreviewHelper {
public:
    // Under "docs/", three segments or more, and a diagram, report or ".md" file.
    static bool isDocsPreviewPath(const QString &path);
    static DocsPreviewKind kindForPath(const QString &path);
    // The text without report fences, mermaid fences and diagrams written
    // without a fence; runs of blank lines collapsed.
    static QString markdownProse(const QString &text);
    static QStringList extractMermaidSources(const QString &text, const QString &path);
    static std::optional<AiReport> parseReportContent(const QString &text);

    static bool isReportFileName(const QString &lowerName);
    static bool isMermaidFileName(const QString &lowerName);
};

} // namespace orvane
