#pragma once

#include "app/core/slot_table.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// The deferred version save after agent turns: queued at the end of a turn,
// run once cloud auto-save is on and no turn work is pending, one run at a
// time; a save queued meanwhile runs in the same loop.
class AiSaveCoordinator {
public:
    using Check = std::function<bool()>;
    // The version save after a turn: its error text, or none.
    using ShareAfterTurn = std::function<QCoro::Task<std::optional<QString>>()>;

    AiSaveCoordinator(Check turnWorkPending, Check cloudAutoSaveEnabled, ShareAfterTurn shareAfterAiTurn);

    void queueGitStatusRefresh() { m_queued = true; }
    QCoro::Task<void> maybeFlush();

    bool isQueued() const { return m_queued; }
    bool isRunning() const { return m_running; }

private:
    Check m_turnWorkPending;
    Check m_cloudAutoSaveEnabled;
    ShareAfterTurn m_shareAfterAiTurn;
    bool m_queued = false;
    bool m_running = false;
};

// The assistant controller's turn-end coordination of one controller.
class AiProjectCoordinator {
public:
    // What only the IDE and the version history know, installed at start-up.
    struct Hooks {
        AiSaveCoordinator::Check cloudAutoSaveEnabled;
        AiSaveCoordinator::ShareAfterTurn shareAfterAiTurn;

        ORVANE_SLOTS("AiProjectCoordinator.Hooks", cloudAutoSaveEnabled, shareAfterAiTurn)
    };
    static void install(Hooks hooks);
    static const Hooks &installedHooks();

    explicit AiProjectCoordinator(AiSaveCoordinator::Check turnWorkPending);

    AiSaveCoordinator &saveCoordinator() { return *m_save; }

private:
    std::unique_ptr<AiSaveCoordinator> m_save;
};

// Whether any prompt is queued in any chat.
class AiDeferredCloudSaveGate {
public:
    template<typename Queues>
    static bool hasQueuedPrompts(const Queues &queues)
    {
        for (const auto &queue : queues) {
            if (!queue.isEmpty())
                return true;
        }
        return false;
    }
};

} // namespace orvane
