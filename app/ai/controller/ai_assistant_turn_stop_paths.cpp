#include "app/ai/controller/ai_assistant_turn_stop.h"

namespace orvane {

void AiAssistantTurnStop::stopStreaming() {}

QCoro::Task<void> AiAssistantTurnStop::_abortChatTurnForUserInterrupt(QString) { co_return; }

void AiAssistantTurnStop::_abortChatTurnAfterFailure(const QString &, const QString &, bool, bool) {}

QCoro::Task<void> AiAssistantTurnStop::abortActiveTurnForWorkspaceLeave(std::optional<QString>) { co_return; }

QCoro::Task<void> AiAssistantTurnStop::stopTurnsForMachineChange(QString) { co_return; }

QCoro::Task<void> AiAssistantTurnStop::prepareForProjectSwitch(QString) { co_return; }

void AiAssistantTurnStop::cancelStream() {}

} // namespace orvane
