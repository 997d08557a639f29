#pragma once

#include "app/ide/workbench/orvane_desktop_window_close_gate.h"

namespace orvane {

// The close gate's steps as the program takes them: the assistant, the
// edit-lock and presence sessions and the workspace's processes. The
// controllers are read when the window closes, not when it is made: making
// the window must not build the assistant before the back end is up.
class AppWindowCloseSteps final : public OrvaneDesktopWindowCloseGate::Steps {
public:
    QWidget *dialogContext() override;
    QCoro::Task<bool> confirm(QWidget *context, OrvaneDesktopWindowCloseGate::Confirmation text) override;
    OrvaneDesktopWindowCloseGate::PendingPrompt pendingPrompt() override;
    void keepCloudTurnOnLocalStreamDrop() override;
    void releaseQuitKeepsCloudTurn() override;
    QCoro::Task<void> letInFlightTextPromptReachTheProjectComputer() override;
    void dismissTaskProgress() override;
    QCoro::Task<void> stopWorkspaceChildProcesses() override;
    QCoro::Task<void> stopEditorLockSession() override;
    QCoro::Task<void> stopPresenceSession() override;
    QCoro::Task<void> nextFrame() override;
};

} // namespace orvane
