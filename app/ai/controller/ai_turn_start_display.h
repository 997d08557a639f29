#pragma once

#include "app/ai/controller/ai_turn_binding.h"

#include <QString>

#include <optional>

namespace orvane {

// What a turn shows before its run attaches, and how it ends when it cannot
// start. The turn runner's area implements it; the runner hands it out.
// Nothing raises.
class AiTurnStartDisplay {
public:
    virtual ~AiTurnStartDisplay() = default;

    // Keeps the raw error and shows its user sentence on the scope's chat.
    virtual void setCursorComposerError(const TurnScope &scope, const QString &errorOrCode) = 0;
    // The live display's process log, re-derived from the scope's streamed text.
    virtual void patchLiveProcessLogDisplay(const TurnScope &scope) = 0;
    // Fails the turn when the agent has not attached to it in time.
    virtual void armStartAttachTimeout(const TurnScope &scope) = 0;
    // The workspace went away: the chat's turn ends and its user message fails.
    virtual void stopTurnBecauseWorkspaceDropped(const QString &chatId,
                                                 const std::optional<QString> &userMessageId = std::nullopt) = 0;
};

} // namespace orvane
