#pragma once

#include "app/ai/controller/ai_turn_start_display.h"
#include "app/ai/runner/ai_runner_owner.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvane {

class AiAssistantCore;
class AiAssistantChat;
class AiAssistantCursorStream;
class AiAssistantDelivery;
class AiAssistantStreamDisplay;
class AiAssistantToolsCore;
class AiAssistantTurnStop;
class AiTurnFileBaselines;

// What a turn shows while it prepares and its run attaches: the composer's
// error, the live process log patched from the streamed text, the guard
// that fails a turn whose run never attaches, and the end of a turn whose
// workspace went away.
class AiAssistantTurnStartDisplay final : public AiTurnStartDisplay {
public:
    AiAssistantTurnStartDisplay(AiAssistantCursorStream &runner, AiAssistantCore &core, AiAssistantChat &chat,
                                AiAssistantDelivery &delivery, AiAssistantStreamDisplay &streamDisplay,
                                AiAssistantToolsCore &toolsCore, AiAssistantTurnStop &turnStop,
                                AiTurnFileBaselines &baselines);
    ~AiAssistantTurnStartDisplay() override { *m_alive = false; }

    // A provider refusal already shown is kept over a later transport
    // hiccup; an error that can be recovered in the chat makes its next run
    // start afresh.
    void setCursorComposerError(const TurnScope &scope, const QString &errorOrCode) override;
    void patchLiveProcessLogDisplay(const TurnScope &scope) override;
    void armStartAttachTimeout(const TurnScope &scope) override;
    void stopTurnBecauseWorkspaceDropped(const QString &chatId,
                                         const std::optional<QString> &userMessageId = std::nullopt) override;

    // A transport error says nothing new once a reply landed, unless the
    // agent process itself died.
    bool shouldSurfaceLandedTransportComposerError(const TurnScope &scope, const QString &raw) const;

private:
    AiRunnerOwner _owner() const;

    AiAssistantCursorStream &m_runner;
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    AiAssistantDelivery &m_delivery;
    AiAssistantStreamDisplay &m_streamDisplay;
    AiAssistantToolsCore &m_toolsCore;
    AiAssistantTurnStop &m_turnStop;
    AiTurnFileBaselines &m_baselines;
    // The start-attach timer may fire after a replaced runner went.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvane
