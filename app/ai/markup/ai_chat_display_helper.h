#pragma once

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

    // One line of a status body by the first matching form; none for a line
    // that matches no form or whose label is empty.
    static std::optional<AiStatusStep> parseStatusLine(const QString &line);
    static QList<AiStatusStep> parseStatusBody(const QString &body);

    // A question object; none without id, prompt or a usable option.
    static std::optional<AiQuestionPrompt> questionFromJson(const QJsonObject &object);

    // Removes every line that still shows a block label (the rest of a
    // broken block) together with the line break before it.
    static QString removeLeakedFenceLabelLines(const QString &text);

    // Paths of the closed write, edit and file blocks, in order.
    static QStringList filePathsInResponse(const QString &text);
};

} // namespace orvane
