#pragma once

#include "app/ai/model/ai_question_prompt.h"

#include <QHash>
#include <QList>
#include <QString>

namespace orvane {

// Questions the agent asks the user, written as question blocks, and the
// answer message that goes back.
class AiAskBridgeHelper {
public:
    // "```orvane-question", the question as JSON indented by two blanks, "```".
    static QString fence(const AiQuestionPrompt &question);
    static QString answerKey(const QString &messageId, const QString &questionId);
    // "[Answer] <prompt>\n→ <answer>" per answered question, blank-line joined.
    static QString combinedUserAnswerPrompt(const QHash<QString, QString> &answers,
                                            const QList<AiQuestionPrompt> &questions);
};

} // namespace orvane
