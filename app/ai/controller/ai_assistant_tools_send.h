#pragma once

#include "app/ai/composer/ai_composer_draft_store.h"
#include "app/ai/model/ai_composer_chip.h"
#include "app/ai/model/ai_question_prompt.h"
#include "app/core/clock.h"
#include "app/platform/file_model.h"
#include "app/remote/chat_pending_attachment_model.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class AiAssistantCore;

// The agent's questions of one reply and the generation they were parsed in.
struct AiQuestionsForMessage {
    QList<AiQuestionPrompt> questions;
    qint64 token = 0;
};

// Sending and launching turns, retries, agent questions, the composer, the
// files the assistant sees and the files turns edit.
class AiAssistantToolsSend {
public:
    explicit AiAssistantToolsSend(AiAssistantCore &core);

    // The runner wait of a cloud turn start: the queue reason the gateway
    // reports, and how long the start has waited for a node (a 1-second
    // ticker while the reason is "waiting_for_node"). An empty reason is
    // ignored.
    void noteRunnerQueueState(const QString &reason);
    void clearRunnerWait();

    // ---- Send ------------------------------------------------------------------
    std::optional<QString> _editingUserMessageId;
    std::optional<QString> _editingUserMessageChatId;
    QHash<QString, QByteArray> _attachmentBytesCache;

    // ---- Runner wait line -----------------------------------------------------
    QString _runnerQueueState;
    std::optional<qint64> _runnerWaitStartedAt;
    TimerHandle _runnerWaitTicker;

    // ---- Files and agent edits ------------------------------------------------
    QHash<QString, QStringList> _conversationEditedPaths;
    QList<FileModel> _files;
    QMap<QString, QString> _fileContentOverlay;
    qint64 _filesRevision = 0;
    QSet<QString> _artifactBackfillChatIds;
    QSet<QString> _cloudPullPaths;
    std::optional<qint64> _lastCloudPullAt;

    // ---- Retry --------------------------------------------------------------------
    bool _restartSamePrompt = false;

    // ---- Agent questions -------------------------------------------------------
    QHash<QString, AiQuestionsForMessage> _questionsByMessageId;
    QMap<QString, QString> _questionAnswers;
    QMap<QString, QString> _streamingQuestionAnswers;

    // ---- Composer ------------------------------------------------------------------
    QString _promptText;
    QList<AiComposerContextChip> _composerContextChips;
    std::optional<QList<AiComposerContextChip>> _composerContextChipsView;
    QList<ChatPendingAttachmentModel> _pendingAttachments;
    std::optional<QList<ChatPendingAttachmentModel>> _pendingAttachmentsView;
    AiComposerDraftStore _composerDrafts;
    TimerHandle _promptDraftNotifyTimer;
    qint64 _composerFocusRequest = 0;

private:
    AiAssistantCore &m_core;
};

} // namespace orvane
