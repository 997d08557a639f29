#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/runner/ai_assistant_agent_branch.h"

namespace orvane {

AiAssistantAgentBranch &AiAssistantCursorStream::branches()
{
    if (!m_branches)
        m_branches = std::make_shared<AiAssistantAgentBranch>(m_controller);
    return *m_branches;
}

void AiAssistantCursorStream::noteAgentBranchOpened(const QString &chatId, const QString &projectId)
{
    branches().noteAgentBranchOpened(chatId, projectId);
}

QCoro::Task<void> AiAssistantCursorStream::_discardAgentBranch(QString chatId, QString projectId)
{
    // The branches live as long as this call, whatever becomes of the runner.
    branches();
    const std::shared_ptr<AiAssistantAgentBranch> owner = m_branches;
    QCoro::Task<void> discard = owner->_discardAgentBranch(chatId, projectId);
    co_await std::move(discard);
}

QCoro::Task<void> AiAssistantCursorStream::_refreshAgentBranches(QString chatId, QString projectId)
{
    branches();
    const std::shared_ptr<AiAssistantAgentBranch> owner = m_branches;
    QCoro::Task<void> refresh = owner->_refreshAgentBranches(chatId, projectId);
    co_await std::move(refresh);
}

QCoro::Task<void> AiAssistantCursorStream::_reloadEditorForAgentBranch(QString projectId)
{
    branches();
    const std::shared_ptr<AiAssistantAgentBranch> owner = m_branches;
    QCoro::Task<void> reload = owner->_reloadEditorForAgentBranch(projectId);
    co_await std::move(reload);
}

} // namespace orvane
