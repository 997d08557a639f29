#pragma once

#include "app/ai/model/ai_question_prompt.h"
#include "app/core/ordered_json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// Questions the agent asks the user through its ask tool, written as
// question blocks, and the answer message that goes back.
class AiAskBridgeHelper {
public:
    static bool isAskTool(const QString &toolName);
    // The question in a tool payload (a map, possibly wrapped under
    // "input", "arguments" or "args", or JSON text); none without a usable
    // question.
    static std::optional<AiQuestionPrompt> promptFromJson(const Json &payload);
    static Json questionToJson(const AiQuestionPrompt &question);
    // "```orvane-question", the question as JSON indented by two blanks, "```".
    static QString fence(const AiQuestionPrompt &question);
    static bool streamAlreadyHasQuestion(const QString &questionId, const QString &streamedText);
    static QString answerKey(const QString &messageId, const QString &questionId);
    // Answers kept under the live placeholder's "streaming:" keys, copied to
    // the real message id; an answer already under the real key wins.
    static QHash<QString, QString> rebindStreamingAnswers(const QHash<QString, QString> &answers,
                                                          const QString &messageId);
    // "[Answer] <prompt>\n→ <answer>" per answered question, blank-line joined.
    static QString combinedUserAnswerPrompt(const QHash<QString, QString> &answers,
                                            const QList<AiQuestionPrompt> &questions);

private:
    static QString _slugId(const QString &text);
};

} // namespace orvane
