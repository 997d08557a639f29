#pragma once

#include "app/ai/controller/ai_agent_branches.h"
#include "app/ai/runner/ai_runner_owner.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvane {

class AiAssistantChat;
class AiAssistantCore;
class AiAssistantEnvironment;
class ControllerAiAssistant;

// The client side of agent branches: in the cloud workspace each chat's
// agent may work on a branch of its own, which the gateway opens with a run
// and finishes (merges) or discards on request. This records branches as
// opened, finishes a chat's branch when its turn ends, discards it with the
// chat, lists a project's branches once per session, and reloads the
// editor's open files whenever the branch the editor follows changes.
//
// Gateway errors never reach the caller. Reloads are paced (48 ms before,
// 220 ms while agent work or a preview build is busy, 32 ms between files)
// and re-check the branch generation and the selected chat at every step,
// so that a newer checkout or a chat switch drops an older reload.
class AiAssistantAgentBranch final : public AiAgentBranches {
public:
    static constexpr qint64 kReloadDelayMs = 48;
    static constexpr qint64 kBusyReloadDelayMs = 220;
    static constexpr qint64 kBetweenFilesMs = 32;
    static constexpr qint64 kPreviewPollMs = 250;

    explicit AiAssistantAgentBranch(ControllerAiAssistant &controller);
    ~AiAssistantAgentBranch() override;

    // The run start reports that the gateway opened the chat's branch.
    void noteAgentBranchOpened(const QString &chatId, const QString &projectId) override;
    // Forced finish when a turn that writes project files ends or fails.
    QCoro::Task<void> _finishAgentBranch(QString chatId, QString projectId);
    // When the chat is deleted; a reply without a status counts as
    // "discarded".
    QCoro::Task<void> discardAgentBranch(QString chatId, QString projectId) override;
    // The project's open branches from the gateway, then the chat selected.
    QCoro::Task<void> refreshAgentBranches(QString chatId, QString projectId) override;
    // "pending" and "conflict" are tried again with force when allowed,
    // else taken as merged.
    QCoro::Task<void> _applyAgentBranchResult(QString chatId, QString projectId, QString status,
                                              bool allowForceRetry = false);
    QCoro::Task<void> reloadEditorForAgentBranch(QString projectId) override;

    // The chat the editor was last reloaded for.
    static QString lastEditorReloadChatId;

private:
    QString _selectedChatId() const;
    bool _stillCurrent(int generation, const QString &chatId) const;
    // Pulls the path (cloud projects) and reloads it; false once the reload
    // is no longer the current one.
    QCoro::Task<bool> _reloadOnePath(QString projectId, QString path, int generation, QString chatId);
    // This object and its controller, for a chain that starts now.
    AiRunnerOwner _owner() const;

    ControllerAiAssistant &m_controller;
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    const AiAssistantEnvironment &m_environment;
    // Reloads wait on the clock; the runner may be gone when they resume,
    // and a discard may keep this object beyond its controller.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvane
