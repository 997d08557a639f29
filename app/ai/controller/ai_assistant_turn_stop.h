#pragma once

#include "app/core/clock.h"

#include <optional>

namespace orvane {

class AiAssistantCore;

// Stopping and aborting turns, and the turns' hand-over when the window
// leaves the front or the app quits.
class AiAssistantTurnStop {
public:
    explicit AiAssistantTurnStop(AiAssistantCore &core);

    // From now on running cloud turns are neither cancelled nor marked failed
    // when their local stream drops.
    void keepCloudTurnOnLocalStreamDrop();
    bool quitKeepsCloudTurn() const { return _keepCloudTurnOnQuit; }

    // Times are milliseconds since the epoch, read from the Clock.
    std::optional<qint64> _appPausedAt;
    bool _appNotInFront = false;
    bool _visibleChatNeedsResync = false;
    std::optional<qint64> _lastVisibleChatResyncAt;
    std::optional<qint64> _lastCloudRunCatchUpAt;
    TimerHandle _foregroundCatchUpTimer;
    bool _keepCloudTurnOnQuit = false;

private:
    AiAssistantCore &m_core;
};

} // namespace orvane
