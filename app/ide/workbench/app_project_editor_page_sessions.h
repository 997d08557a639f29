/*
 * Declares the page's handle on the open project's sessions, which keeps nothing of its own but a
 * set of references to controllers.
 */
#pragma once

#include "app/ide/workbench/project_editor_page_sessions.h"

namespace orvane {

// Forward declarations are enough here because the struct below holds only references.
class ControllerCursorWorkspace;
class ControllerIdeSession;
class ControllerProject;
class ControllerProjectEditorLock;
class ControllerProjectEditorPresence;
class WorkspaceGatewayClient;

// The program's sessions of the open project: plain calls on the
// controllers it is given, which live for the process.
class AppProjectEditorPageSessions final : public ProjectEditorPageSessions {
public:
    // References cannot be null or bound anew, so every controller must exist before this object
    // is made and must outlive it.
    struct Controllers {
        ControllerIdeSession &session;
        ControllerProject &project;
        ControllerProjectEditorLock &lock;
        ControllerProjectEditorPresence &presence;
        ControllerCursorWorkspace &agentWorkspace;
        WorkspaceGatewayClient &gateway;
    };
    explicit AppProjectEditorPageSessions(Controllers controllers);

    QCoro::Task<void> flushPendingDiskSaves() override;
    void persistOpenEditorFiles() override;
    // Returns nothing to await, as does resumePresence(), though both start asynchronous work.
    void refreshFromDisk() override;
    void resetEditorState() override;
    void stashUnsavedEdits() override;
    void stopPresenceHeartbeat() override;
    void resumePresence() override;
    QCoro::Task<void> stopEditorLockSession() override;
    QCoro::Task<void> stopPresenceSession() override;
    QCoro::Task<void> stopWorkspaceChildProcesses() override;
    void resetCursorWorkspace() override;
    void clearProjectSkills() override;
    void attachCursorWorkspace(std::optional<QString> root) override;
    void noteAppForeground(bool foreground) override;

private:
    // Copying this struct copies the references, so the controllers stay shared with their other
    // users.
    Controllers m_c;
};

} // namespace orvane
