#pragma once

#include "app/ai/composer/ai_chat_video_keyframe_helper.h"
#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/markup/ai_chat_video_read_helper.h"
#include "app/ai/model/ai_turn_records.h"
#include "app/core/clock.h"
#include "app/remote/message_model.h"
#include "app/workspace/ai_cursor_send_images_helper.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class AiAssistantBilling;
class AiAssistantChat;
class AiAssistantCore;
class AiAssistantDelivery;
class AiAssistantStreamDisplay;
class AiAssistantToolsCore;
class AiAssistantTurnStop;
class ControllerAiAssistant;

// Hands a prepared turn to the turn runner: the turn's model settings, the
// attached media staged for the agent, and the line a cloud start shows
// while it waits for the runner.
class AiAssistantLaunch {
public:
    // The controller is read for its turn runner, made on first use.
    AiAssistantLaunch(ControllerAiAssistant &controller, AiAssistantCore &core, const AiAssistantChat &chat,
                      AiAssistantBilling &billing, AiAssistantDelivery &delivery, AiAssistantTurnStop &turnStop,
                      AiAssistantStreamDisplay &streamDisplay, AiAssistantToolsCore &toolsCore);

    // Fixes the composer's model settings for the scope's turn.
    void _bindLiveComposerConfigForTurn(const TurnScope &scope);
    // True when the chat's composer already holds an error: the turn failed.
    QCoro::Task<bool> _failOutgoingTurnIfComposerBlocked(TurnScope scope, QString chatId);
    // Hands the turn to the runner and waits until the turn is over.
    QCoro::Task<void> _launchAgentTurn(QString chatId, AiContextPlan plan, QString projectId, QString text,
                                       QList<MessageAttachmentModel> attachments);
    QCoro::Task<void> _runSingleAgentStream(QString chatId, AiContextPlan plan, QString projectId, QString text,
                                            QList<MessageAttachmentModel> attachments);
    QCoro::Task<std::optional<QByteArray>> _readAttachmentBytesForCursor(MessageAttachmentModel attachment);
    void _publishChatVideoReadStep(const TurnScope &scope, const AiChatVideoReadStep &step);
    // The composer error code of a failed staging of attached media.
    static QString _attachmentStageErrorCode(const std::optional<QString> &error);

    // The runner wait of a cloud turn start: the queue reason the gateway
    // reports, and how long the start has waited for a node (a 1-second
    // ticker while the reason is "waiting_for_node"). An empty reason is
    // ignored.
    void noteRunnerQueueState(const QString &reason);
    void clearRunnerWait();
    void _patchRunnerWaitLine();
    // The line the current queue state shows; none for a state without one.
    std::optional<QString> runnerWaitLine() const;
    const QString &runnerQueueReason() const { return _runnerQueueState; }
    std::optional<qint64> runnerWaitStartedAt() const { return _runnerWaitStartedAt; }

    // ---- Attachment bytes -----------------------------------------------------------
    // Bytes of attachments uploaded or downloaded in this process, by storage
    // path, so that a launch or a retry does not download them again.
    // Bounded: above the limit the least recently used go, and a dropped
    // entry is simply downloaded again.
    static constexpr qint64 kAttachmentBytesCacheLimit = 64LL * 1024 * 1024;
    void _cacheAttachmentBytes(const QString &storagePath, const QByteArray &bytes);
    // None when the path was never cached or has been dropped; counts as a use.
    std::optional<QByteArray> _cachedAttachmentBytes(const QString &storagePath);

    QHash<QString, QByteArray> _attachmentBytesCache;
    // Least recently used first.
    QStringList _attachmentBytesRecency;
    qint64 _attachmentBytesCacheSize = 0;
    // Where a launch stages attached media (none: the project area's own
    // writer), and what samples its videos.
    AiCursorSendImagesHelper::ProjectFileWriter _projectFileWriter;
    std::shared_ptr<AiChatVideoKeyframeHelper> _videoKeyframes = AiChatVideoKeyframeHelper::installed();

    QString _runnerQueueState;
    std::optional<qint64> _runnerWaitStartedAt;
    TimerHandle _runnerWaitTicker;

private:
    QCoro::Task<void> _runLaunchBody(TurnScope scope, QString chatId, AiContextPlan plan, QString projectId,
                                     QString text, QList<MessageAttachmentModel> attachments);
    QCoro::Task<std::optional<QByteArray>> _loadLaunchAttachmentBytes(
        std::shared_ptr<QHash<QString, std::optional<QByteArray>>> memo, MessageAttachmentModel attachment);

    ControllerAiAssistant &m_controller;
    AiAssistantCore &m_core;
    const AiAssistantChat &m_chat;
    AiAssistantBilling &m_billing;
    AiAssistantDelivery &m_delivery;
    AiAssistantTurnStop &m_turnStop;
    AiAssistantStreamDisplay &m_streamDisplay;
    AiAssistantToolsCore &m_toolsCore;
};

} // namespace orvane
