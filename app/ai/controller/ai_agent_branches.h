#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// What the controller asks of the chats' agent branches on the project
// machine. The turn runner's area implements it; the runner hands it out.
// None of the operations raises: gateway failures are logged.
class AiAgentBranches {
public:
    virtual ~AiAgentBranches() = default;

    // The gateway reports that the chat's run opened an agent branch.
    virtual void noteAgentBranchOpened(const QString &chatId, const QString &projectId) = 0;
    // Throws the chat's agent branch away (a deleted chat's work is not merged).
    virtual QCoro::Task<void> discardAgentBranch(QString chatId, QString projectId) = 0;
    // Lists the project's open agent branches and selects the chat's;
    // reloads the editor when that changed what it follows.
    virtual QCoro::Task<void> refreshAgentBranches(QString chatId, QString projectId) = 0;
    // The branch the editor follows changed: the editor's open files are
    // read again from the checked-out branch. Dropped when a newer checkout
    // or another chat comes first.
    virtual QCoro::Task<void> reloadEditorForAgentBranch(QString projectId) = 0;
};

} // namespace orvane
