#include "app/firebase/connect/firebase_agent_prompt_gate_helper.h"

#include <QMutex>
#include <QSet>

namespace orvane {

bool FirebaseAgentPromptGateHelper::markQuestionShown(const QString &chatId, const QString &questionId)
{
    const QString chat = chatId.trimmed();
    const QString question = questionId.trimmed();
    if (chat.isEmpty() || question.isEmpty())
        return false;
    static QMutex guard;
    static QSet<QString> shown;
    const QMutexLocker lock(&guard);
    const QString key = chat + QLatin1Char('|') + question;
    if (shown.contains(key))
        return false;
    shown.insert(key);
    return true;
}

} // namespace orvane
