#include "app/ai/runner/ai_assistant_agent_branch.h"

#include "app/workspace/agent_branch_session.h"

namespace orvane {

namespace {
QStringList &agentBranchReports()
{
    static QStringList reports;
    return reports;
}
} // namespace

void AiAssistantAgentBranch::noteAgentBranchOpened(const QString &chatId, const QString &projectId)
{
    AgentBranchSession::markOpen(chatId, projectId);
    agentBranchReports().append(chatId.trimmed() + QLatin1Char('|') + projectId.trimmed());
}

const QStringList &AiAssistantAgentBranch::openedReports() { return agentBranchReports(); }

void AiAssistantAgentBranch::clearReports() { agentBranchReports().clear(); }

} // namespace orvane
