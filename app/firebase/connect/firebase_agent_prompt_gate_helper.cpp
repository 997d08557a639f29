/*
 * Builds the trimmed text keys the gate goes by, and remembers for the life of the process which
 * question each chat was shown.
 */
#include "app/firebase/connect/firebase_agent_prompt_gate_helper.h"

#include <QSet>

namespace orvane {

QString FirebaseAgentPromptGateHelper::connectKey(const QString &projectId)
{
    return QStringLiteral("firebase_connect:") + projectId.trimmed();
}

QString FirebaseAgentPromptGateHelper::questionKey(const QString &chatId, const QString &questionId)
{
    return chatId.trimmed() + QLatin1Char('|') + questionId.trimmed();
}

bool FirebaseAgentPromptGateHelper::markQuestionShown(const QString &chatId, const QString &questionId)
{
    // Without a chat there is nothing to remember the question for.
    if (chatId.trimmed().isEmpty() || questionId.trimmed().isEmpty())
        return false;
    // One set serves every chat and has no lock, and nothing here removes a key, so it grows until
    // the process ends.
    static QSet<QString> shown;
    const QString key = questionKey(chatId, questionId);
    if (shown.contains(key))
        return false;
    shown.insert(key);
    return true;
}

} // namespace orvane
