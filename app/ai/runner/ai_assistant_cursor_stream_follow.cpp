#include "app/ai/runner/ai_assistant_cursor_stream.h"

namespace orvane {

QCoro::Task<bool> AiAssistantCursorStream::_followLiveCloudRun(QString chatId, QString projectId, QString runId,
                                                               std::optional<QString> userMessageId)
{
    Q_UNUSED(chatId);
    Q_UNUSED(projectId);
    Q_UNUSED(runId);
    Q_UNUSED(userMessageId);
    co_return false;
}

} // namespace orvane
