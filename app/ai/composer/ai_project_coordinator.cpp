/*
 * Runs the deferred save as a loop over two flags and wires it to hooks held in one process-wide
 * slot. install has to come before an AiProjectCoordinator is built, since the constructor copies
 * the hooks and later installs do not reach it.
 */
#include "app/ai/composer/ai_project_coordinator.h"

#include "app/core/log.h"

namespace orvane {
namespace {

AiProjectCoordinator::Hooks &installedCoordinatorHooks()
{
    static AiProjectCoordinator::Hooks hooks;
    return hooks;
}

} // namespace

AiSaveCoordinator::AiSaveCoordinator(Check turnWorkPending, Check cloudAutoSaveEnabled,
                                     ShareAfterTurn shareAfterAiTurn)
    : m_turnWorkPending(std::move(turnWorkPending)),
      m_cloudAutoSaveEnabled(std::move(cloudAutoSaveEnabled)),
      m_shareAfterAiTurn(std::move(shareAfterAiTurn))
{
}

QCoro::Task<void> AiSaveCoordinator::maybeFlush()
{
    // A second caller can leave at once, because the running loop looks at m_queued again after
    // its save.
    if (m_running)
        co_return;
    while (m_queued) {
        const bool autoSave = !m_cloudAutoSaveEnabled || m_cloudAutoSaveEnabled();
        const bool busy = m_turnWorkPending && m_turnWorkPending();
        if (!autoSave || busy)
            co_return;
        m_running = true;
        // Cleared before the await, so a request queued during the save survives and gives the
        // loop another round.
        m_queued = false;
        std::optional<QString> result;
        try {
            if (m_shareAfterAiTurn) {
                QCoro::Task<std::optional<QString>> share = m_shareAfterAiTurn();
                result = co_await std::move(share);
            }
        } catch (...) {
            // Without this reset a save that throws would make later calls return at the first
            // check.
            m_running = false;
            throw;
        }
        m_running = false;
        if (result && !result->isEmpty())
            log(QStringLiteral("AiSaveCoordinator.shareAfterAiTurn: ") + *result);
    }
}

void AiProjectCoordinator::install(Hooks hooks)
{
    installedCoordinatorHooks() = std::move(hooks);
}

const AiProjectCoordinator::Hooks &AiProjectCoordinator::installedHooks() { return installedCoordinatorHooks(); }

AiProjectCoordinator::AiProjectCoordinator(AiSaveCoordinator::Check turnWorkPending)
{
    const Hooks &hooks = installedCoordinatorHooks();
    // Unreadable IDE settings count as auto-save on.
    AiSaveCoordinator::Check autoSave = hooks.cloudAutoSaveEnabled;
    if (!autoSave)
        autoSave = [] { return true; };
    m_save = std::make_unique<AiSaveCoordinator>(std::move(turnWorkPending), std::move(autoSave), hooks.shareAfterAiTurn);
}

} // namespace orvane
