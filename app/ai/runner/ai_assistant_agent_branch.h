#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// The turn runner's side of agent branches. Selecting the branch for the
// editor and reloading its files belong to the runner and the editor; until
// they are wired in, an opened branch is marked open and remembered.
class AiAssistantAgentBranch {
public:
    static void noteAgentBranchOpened(const QString &chatId, const QString &projectId);
    // "chat|project" of every report, oldest first.
    static const QStringList &openedReports();
    static void clearReports();
};

} // namespace orvane
