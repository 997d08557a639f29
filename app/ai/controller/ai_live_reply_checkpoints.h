#pragma once

#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/model/parsed_ai_chat_display.h"

#include <QString>

#include <optional>

namespace orvane {

// What a streaming reply keeps of itself before its turn ends. The turn
// runner's area implements it; the runner hands it out. Nothing raises.
class AiLiveReplyCheckpoints {
public:
    virtual ~AiLiveReplyCheckpoints() = default;

    // Writes the live reply of the selected chat's busy turn (else of the
    // streaming chat's) into its transcript and local copy, so that what
    // streamed so far survives the process being ended in the background.
    // The turn goes on; a later pin or the seal replaces the same message.
    virtual void pinLiveStreamIntoTranscript() = 0;
    // The live display of the scope's chat (else the streaming one, else the
    // selected one) changed: its reply goes into the chat's transcript within
    // 4 s, and never more often.
    virtual void scheduleInFlightTranscriptCheckpoint(const TurnScope &scope) = 0;
    // Keeps what a stopped turn streamed as the chat's finished reply, on
    // this machine and, once, in the chat's documents. False when there is
    // nothing to keep: no text or project, a delivery error, or a reply the
    // turn already sealed.
    virtual bool sealInFlightStreamForUserInterrupt(const QString &chatId,
                                                    const std::optional<ParsedAiChatDisplay> &display,
                                                    const QString &projectId, const QString &streamText) = 0;
    // Saves the resume point (run and last applied event) of every chat
    // whose turn has a run, so that a run left going in the cloud is
    // followed again after the app comes back.
    virtual void persistDurableCheckpoints() = 0;
};

} // namespace orvane
