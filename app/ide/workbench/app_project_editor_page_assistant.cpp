/*
 * Passes the editor page's assistant calls on to one controller, which it holds by reference and
 * so must not outlive. The two exit calls return tasks that the page can await, while the disk
 * reload is started and left to run by itself.
 */
#include "app/ide/workbench/app_project_editor_page_assistant.h"

#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/spawn.h"

namespace orvane {

AppProjectEditorPageAssistant::AppProjectEditorPageAssistant(ControllerAiAssistant &assistant) : m_assistant(assistant) {}

void AppProjectEditorPageAssistant::keepCloudTurnOnLocalStreamDrop() { m_assistant.keepCloudTurnOnLocalStreamDrop(); }

void AppProjectEditorPageAssistant::noteAppNotInFront() { m_assistant.noteAppNotInFront(); }

void AppProjectEditorPageAssistant::onAppLifecyclePaused() { m_assistant.onAppLifecyclePaused(); }

void AppProjectEditorPageAssistant::onAppLifecycleResumed() { m_assistant.onAppLifecycleResumed(); }

QCoro::Task<void> AppProjectEditorPageAssistant::publishPromptQueueHandoffForExit()
{
    QCoro::Task<void> handingOff = m_assistant.publishPromptQueueHandoffForExit();
    co_await std::move(handingOff);
}

QCoro::Task<void> AppProjectEditorPageAssistant::flushInFlightTranscriptsForExit()
{
    // This goes through the controller's turn runner. A QCoro task starts when it is called, so
    // the flush is under way before the await below.
    QCoro::Task<void> flushing = m_assistant.turnRunner().flushInFlightTranscriptsForExit();
    co_await std::move(flushing);
}

void AppProjectEditorPageAssistant::detachForegroundKeepBackgroundTurns()
{
    m_assistant.detachForegroundKeepBackgroundTurns();
}

void AppProjectEditorPageAssistant::onWindowFocusGained() { m_assistant.onWindowFocusGained(); }

bool AppProjectEditorPageAssistant::busyWithTurn()
{
    // Either sign is enough: pending visible work counts as busy even while nothing is streaming.
    return m_assistant.hasPendingVisibleProjectTurnWork() || m_assistant.isStreaming();
}

void AppProjectEditorPageAssistant::reloadDiskFileModels()
{
    // The task is not awaited, so a caller must not count on fresh models when this returns.
    spawn(m_assistant.reloadDiskFileModels(), QStringLiteral("ControllerAiAssistant.reloadDiskFileModels"));
}

} // namespace orvane
