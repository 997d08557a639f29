#include "app/ai/runner/ai_assistant_agent_branch.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/core/errors.h"
#include "app/core/ordered_json.h"
#include "app/workspace/agent_branch_session.h"
#include "app/workspace/workspace_gateway_client.h"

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

QCoro::Task<void> AiAssistantAgentBranch::_discardAgentBranch(WorkspaceGatewayClient &gateway, QString chatId,
                                                              QString projectId)
{
    const QString chat = chatId.trimmed();
    const QString project = projectId.trimmed();
    if (chat.isEmpty() || project.isEmpty())
        co_return;
    try {
        QCoro::Task<Json> discard = gateway.discardAgentBranch(project, chat);
        const Json reply = co_await std::move(discard);
        const QString status = jsonText(reply, "status").trimmed();
        AgentBranchSession::setStatus(chat, project, status.isEmpty() ? QStringLiteral("discarded") : status);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_discardAgentBranch"), errorText(std::current_exception()));
    }
}

} // namespace orvane
