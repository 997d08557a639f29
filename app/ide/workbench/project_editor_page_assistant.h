#pragma once

#include <qcoro/qcorotask.h>

namespace orvane {

// What the open project's page tells the assistant about the program's
// foreground, a leave and a quit.
class ProjectEditorPageAssistant {
public:
    virtual ~ProjectEditorPageAssistant() = default;
    virtual void keepCloudTurnOnLocalStreamDrop() = 0;
    virtual void noteAppNotInFront() = 0;
    virtual void onAppLifecyclePaused() = 0;
    virtual void onAppLifecycleResumed() = 0;
    virtual QCoro::Task<void> publishPromptQueueHandoffForExit() = 0;
    virtual QCoro::Task<void> flushInFlightTranscriptsForExit() = 0;
    virtual void detachForegroundKeepBackgroundTurns() = 0;
    virtual void onWindowFocusGained() = 0;
    virtual bool busyWithTurn() = 0;
    virtual void reloadDiskFileModels() = 0;
};

} // namespace orvane
