#pragma once

#include "app/ai/model/ai_question_prompt.h"

#include <QString>
#include <QStringList>

namespace orvane {

// Which options of a question a stored answer names, so that a card drawn
// again (after a reload, or for another device's answer) shows the choice.
class AiQuestionSelectionHelper {
public:
    // The named options' ids in question order; none for a blank answer.
    // The answer's first line is matched by its ", "-separated parts and as a
    // whole (in any case); ids of three characters or more also count in
    // parentheses or as a whole word of it.
    static QStringList optionIdsForAnswer(const QString &answer, const AiQuestionPrompt &question);
};

} // namespace orvane
