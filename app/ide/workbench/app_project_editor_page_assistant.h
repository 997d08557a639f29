#pragma once

#include "app/ide/workbench/project_editor_page_assistant.h"

namespace orvane {

class ControllerAiAssistant;

// The program's assistant as the page sees it: plain calls on the
// controller, which lives for the process.
class AppProjectEditorPageAssistant final : public ProjectEditorPageAssistant {
public:
    explicit AppProjectEditorPageAssistant(ControllerAiAssistant &assistant);

    void keepCloudTurnOnLocalStreamDrop() override;
    void noteAppNotInFront() override;
    void onAppLifecyclePaused() override;
    void onAppLifecycleResumed() override;
    QCoro::Task<void> publishPromptQueueHandoffForExit() override;
    QCoro::Task<void> flushInFlightTranscriptsForExit() override;
    void detachForegroundKeepBackgroundTurns() override;
    void onWindowFocusGained() override;
    bool busyWithTurn() override;
    void reloadDiskFileModels() override;

private:
    ControllerAiAssistant &m_assistant;
};

} // namespace orvane
