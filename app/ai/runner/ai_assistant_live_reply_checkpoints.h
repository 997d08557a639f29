#pragma once

#include "app/ai/controller/ai_live_reply_checkpoints.h"
#include "app/ai/runner/ai_runner_owner.h"
#include "app/remote/message_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

class AiAssistantChat;
class AiAssistantCore;
class AiAssistantCursorStream;
class AiAssistantTranscript;
class TurnSession;

// What a streaming reply keeps of itself before its turn ends: a checkpoint
// in the chat's transcript and local copy at most every 4 s while it grows,
// a pin when the app leaves the front, every chat's at once on quit, and
// the reply's id that all of them (and the seal) keep it under.
class AiAssistantLiveReplyCheckpoints final : public AiLiveReplyCheckpoints {
public:
    AiAssistantLiveReplyCheckpoints(AiAssistantCursorStream &runner, AiAssistantCore &core, AiAssistantChat &chat,
                                    AiAssistantTranscript &transcript);
    ~AiAssistantLiveReplyCheckpoints() override { *m_alive = false; }

    void pinLiveStreamIntoTranscript() override;
    void scheduleInFlightTranscriptCheckpoint(const TurnScope &scope) override;
    // The seal is the runner's, shared with a turn's finish.
    bool sealInFlightStreamForUserInterrupt(const QString &chatId, const std::optional<ParsedAiChatDisplay> &display,
                                            const QString &projectId, const QString &streamText) override;
    void persistDurableCheckpoints() override;

    // The chat's live reply into its visible transcript, cached transcript and
    // local file, never the document store. Unforced it writes only from 40
    // characters and after a change of 400 since the last checkpoint; forced
    // it drops the pending timer and writes the file at once.
    QCoro::Task<void> flushInFlightTranscriptCheckpoint(QString chatId, bool force = false);
    // Every chat's at once, for the quit.
    QCoro::Task<void> flushInFlightTranscriptsForExit();

    // The session's reply takes the id of its run (`runId` when given: a
    // done event has already cleared the session's); a reply kept under an
    // earlier id moves to it.
    void bindCloudAssistantDocId(TurnSession &session, const std::optional<QString> &runId = std::nullopt);
    // The id a checkpoint or a pin keeps the reply under: the run's, else a
    // random one the run's replaces later.
    QString bindInFlightReplyId(TurnSession &session);

private:
    QCoro::Task<void> _rememberInFlightAssistantMessage(MessageModel message, QString chatId, bool saveNow);
    // Moves the chat's reply in the visible transcript, the cached one and
    // the local file, so that no copy under the old id comes back.
    void _retargetAssistantMessageId(const QString &chatId, const QString &oldId, const QString &newId,
                                     const QString &projectId);
    AiRunnerOwner _owner() const;

    AiAssistantCursorStream &m_runner;
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    AiAssistantTranscript &m_transcript;
    // Checkpoints wait on workers and files: this object may be gone then.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvane
