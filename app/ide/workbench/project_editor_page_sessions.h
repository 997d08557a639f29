#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The sessions of the open project that the page follows and tears down:
// the IDE session's saves, tabs and disk, the edit lock, presence, the
// workspace's child processes, the agent workspace and the skills.
class ProjectEditorPageSessions {
public:
    virtual ~ProjectEditorPageSessions() = default;
    virtual QCoro::Task<void> flushPendingDiskSaves() = 0;
    virtual void persistOpenEditorFiles() = 0;
    virtual void refreshFromDisk() = 0;
    virtual void resetEditorState() = 0;
    // Unsaved texts kept for the next opening when a bounded flush ran out
    // of time.
    virtual void stashUnsavedEdits() = 0;
    virtual void stopPresenceHeartbeat() = 0;
    virtual void resumePresence() = 0;
    virtual QCoro::Task<void> stopEditorLockSession() = 0;
    virtual QCoro::Task<void> stopPresenceSession() = 0;
    virtual QCoro::Task<void> stopWorkspaceChildProcesses() = 0;
    virtual void resetCursorWorkspace() = 0;
    virtual void clearProjectSkills() = 0;
    // The cursor workspace takes the session's root.
    virtual void attachCursorWorkspace(std::optional<QString> root) = 0;
    // The workspace connection learns whether the program is in front.
    virtual void noteAppForeground(bool foreground) = 0;
};

} // namespace orvane
