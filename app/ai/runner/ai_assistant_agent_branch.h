#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace orvane {

class WorkspaceGatewayClient;

// The turn runner's side of agent branches. Selecting the branch for the
// editor and reloading its files belong to the runner and the editor; until
// they are wired in, an opened branch is marked open and remembered.
class AiAssistantAgentBranch {
public:
    static void noteAgentBranchOpened(const QString &chatId, const QString &projectId);
    // "chat|project" of every report, oldest first.
    static const QStringList &openedReports();
    static void clearReports();

    // Asks the gateway to throw the chat's branch away and records the
    // status it answers ("discarded" when it names none). Failures are
    // logged, never raised.
    static QCoro::Task<void> _discardAgentBranch(WorkspaceGatewayClient &gateway, QString chatId, QString projectId);
};

} // namespace orvane
