#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_question_prompt.h"
#include "app/ai/model/ai_status_step.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// The named recognition patterns of the message markup, compiled once per
// process and shared by every worker.
struct AiChatDisplayPatterns {
    AiTextPattern thinkingOpener;
    AiTextPattern thinkingClosed;
    AiTextPattern statusClosed;
    AiTextPattern statusOpen;
    AiTextPattern reportClosed;
    AiTextPattern reportOpen;
    AiTextPattern designBriefClosed;
    AiTextPattern designBriefOpen;
    AiTextPattern designBriefHeading;
    AiTextPattern questionClosed;
    AiTextPattern jsonishFenceClosed;
    AiTextPattern filePathInResponse;
    AiTextPattern hiddenBlocks;
    AiTextPattern leakedFenceLabelLine;
    AiTextPattern summaryHeadingLine;
    AiTextPattern recommendedLabelSuffix;
    AiTextPattern statusStateWord;
    AiTextPattern statusBracketWord;
    AiTextPattern statusCheckBox;
    AiTextPattern statusBullet;

    AiChatDisplayPatterns();
};

// Stateless readers of the assistant message markup.
class AiChatDisplayHelper {
public:
    static const AiChatDisplayPatterns &patterns();

    // One line of a status body by the first matching form, its label
    // normalised for the project's stack; none for a line that matches no
    // form or whose label ends up empty.
    static std::optional<AiStatusStep> parseStatusLine(const QString &line, const QString &projectTypeId = QString());
    static QList<AiStatusStep> _parseStatusLines(const QString &body, const QString &projectTypeId = QString());

    // The to-do steps of a message: status blocks (the open one while
    // streaming) and status entries merged, de-duplicated, proved by the
    // message's activities and freed of repeats of file changes.
    static QList<AiStatusStep> _resolveStatusSteps(const AiActivityItemList &activities, bool isStreaming,
                                                   const QString &projectTypeId, const QString &text);
    static QList<AiStatusStep> _dedupeStatusSteps(const QList<AiStatusStep> &steps);
    static QList<AiStatusStep> _reconcileStatusWithActivities(const QList<AiStatusStep> &steps,
                                                              const AiActivityItemList &activities,
                                                              const QStringList &editedPaths, bool isStreaming);
    static QList<AiStatusStep> reconcileStatusWithActivities(const QList<AiStatusStep> &steps,
                                                             const AiActivityItemList &activities, bool isStreaming)
    {
        return _reconcileStatusWithActivities(steps, activities, {}, isStreaming);
    }
    static QList<AiStatusStep> _hideFileDiffDuplicateStatusSteps(const QList<AiStatusStep> &steps,
                                                                 const AiActivityItemList &activities);
    static QString _streamingStatusLabel(const QList<AiStatusStep> &steps, bool isStreaming);
    static QStringList _editedPathsFromResponse(const QString &text);
    static QStringList _pathsInLabel(const QString &label);

    // A question object; none without id, prompt or a usable option.
    static std::optional<AiQuestionPrompt> questionFromJson(const QJsonObject &object);

    // Removes every line that still shows a block label (the rest of a
    // broken block) together with the line break before it.
    static QString removeLeakedFenceLabelLines(const QString &text);

    // Paths of the closed write, edit and file blocks, in order.
    static QStringList filePathsInResponse(const QString &text);
};

} // namespace orvane
