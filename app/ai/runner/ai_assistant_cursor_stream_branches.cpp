#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/runner/ai_assistant_agent_branch.h"

namespace orvane {

QCoro::Task<void> AiAssistantCursorStream::_discardAgentBranch(QString chatId, QString projectId)
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<void> discard = AiAssistantAgentBranch::_discardAgentBranch(core().gateway(), chatId, projectId);
    co_await std::move(discard);
    if (*alive)
        core()._notifyUi();
}

} // namespace orvane
