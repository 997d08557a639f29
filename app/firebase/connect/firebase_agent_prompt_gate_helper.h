#pragma once

#include <QString>

namespace orvane {

// Which tool-result questions each chat has been offered, for the life of the
// process, so that a question the cloud tools return again in a later turn
// is not asked twice.
class FirebaseAgentPromptGateHelper {
public:
    // Records chat id + "|" + question id (both trimmed); false when either is
    // blank or the pair was recorded before.
    static bool markQuestionShown(const QString &chatId, const QString &questionId);
};

} // namespace orvane
