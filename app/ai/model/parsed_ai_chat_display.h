#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_chat_timeline_item.h"
#include "app/ai/model/ai_question_prompt.h"
#include "app/ai/model/ai_report.h"
#include "app/ai/model/ai_status_step.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace orvane {

// Everything the chat panel draws for one assistant message. Immutable once
// built: a change builds a new display, so displays cross threads by copy.
struct ParsedAiChatDisplay {
    QStringList thinkingBlocks;
    QString openThinking;
    bool isThinkingOpen = false;
    QList<AiStatusStep> statusSteps;
    QString streamingStatusLabel;
    QString summaryText;
    QList<AiQuestionPrompt> questions;
    AiActivityItemList activities;
    AiChatTimeline timeline;
    bool hasFileDiffActivity = false;
    qint64 uniqueFileDiffCount = 0;
    bool hasArtifacts = false;
    std::shared_ptr<const AiDesignBrief> designBrief;
    std::shared_ptr<const AiReport> report;
    QStringList mermaidDiagrams;
    bool isStreaming = false;

    static ParsedAiChatDisplay empty(bool isStreaming = false)
    {
        ParsedAiChatDisplay display;
        display.isStreaming = isStreaming;
        return display;
    }

    bool hasThinking() const;
    bool hasStatus() const;
    bool hasTimeline() const { return !timeline.isEmpty(); }
    bool hasActivities() const { return !activities.isEmpty(); }
    bool hasMermaidDiagrams() const { return !mermaidDiagrams.isEmpty(); }
    bool hasReport() const { return report && !report->isEmpty(); }
    bool hasDesignBrief() const { return designBrief && !designBrief->isEmpty(); }
    bool hasVisibleSummary() const;
    bool hasProcessTimeline() const;
    QList<AiChatTimelineCommentary> standaloneCommentaries() const;
    bool allStatusStepsFinished() const;
    QString combinedThinking() const;
    qint64 processLogStepCount() const;

    // Caption of the collapsed work log. The file-change part counts
    // `userVisibleFileDiffs` (the de-duplicated, synchronised file changes of
    // `activities` for the open project) when some activity is a file change,
    // else `uniqueFileDiffCount`; the markup helper computes that count,
    // which needs the project's synchronisation rules this layer cannot see.
    QString processLogCollapseSummary(qint64 userVisibleFileDiffs) const;

    static bool isMarkdownThematicBreakLine(const QString &line);
    static bool isDecorativeOnlySummary(const QString &text);
    static QString stripDecorativeSummaryRules(const QString &text);
};

} // namespace orvane
