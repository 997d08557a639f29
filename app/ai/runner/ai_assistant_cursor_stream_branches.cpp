/*
 * Creates the branch object from the controller on first use and reuses it while m_branches holds
 * it.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/runner/ai_assistant_agent_branch.h"

namespace orvane {

AiAssistantAgentBranch &AiAssistantCursorStream::branches()
{
    if (!m_branches)
        m_branches = std::make_shared<AiAssistantAgentBranch>(m_controller);
    return *m_branches;
}

} // namespace orvane
