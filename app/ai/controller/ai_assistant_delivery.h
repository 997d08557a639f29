#pragma once

#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/model/ai_turn_records.h"
#include "app/remote/message_model.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class AiAssistantCore;
class ControllerAiAssistant;

// Whether each user turn reached a reply, the resume and adoption of cloud
// runs, and the feedback and plan bodies of replies.
class AiAssistantDelivery {
public:
    AiAssistantDelivery(ControllerAiAssistant &controller, AiAssistantCore &core);

    // The next send or retry of the chat starts with no sealed or detached
    // reply and an unfinalised bill.
    void _resetTurnFinishGuards(const QString &chatId);

    // ---- User-turn delivery ----------------------------------------------------------
    // Sets the status of the user message in the transcripts and the store.
    QCoro::Task<void> _setUserMessageAssistantDeliveryStatus(MessageAssistantDeliveryStatus status,
                                                             QString userMessageId, bool notify = true);
    // The scope's turn's user message (or the one named) failed with the text.
    QCoro::Task<void> _markPendingUserTurnFailed(TurnScope scope, QString errorText,
                                                 std::optional<QString> userMessageId = std::nullopt);
    QCoro::Task<void> _markPendingUserTurnComplete(TurnScope scope, bool clearDeliveryError = true);
    void _rememberDeliveryErrorForUserMessage(const std::optional<QString> &errorText, const QString &userMessageId);
    void _clearDeliveryErrorForUserMessage(const QString &userMessageId);
    // The error a delivery-error reply right after the message shows, cleaned.
    std::optional<QString> _deliveryErrorTextFromChat(const QString &userMessageId) const;
    // Without a leading "Error:", whitespace collapsed, at most 160
    // characters and never empty.
    static QString _composerErrorMessage(const QString &error);

    // ---- Turn end ----------------------------------------------------------------------
    // Completes the chat's turn waiter, clears its busy flags and, once idle,
    // drops its session.
    void _completeAgentTurn(const QString &chatId);

    QHash<QString, QString> _deliveryErrorsByUserMessageId;

    // ---- Resume and cloud runs ---------------------------------------------------------
    QHash<QString, QString> _stickyAgentIdsByChatId;
    QSet<QString> _autoResumeRunningChatIds;
    QSet<QString> _autoResumeRequeuedChatIds;
    bool _continueInterruptedRunActive = false;
    QHash<QString, bool> _durableResumeEligibleByChatId;
    QSet<QString> _cloudRunDeadChatIds;
    QSet<QString> _detachedCloudRunChatIds;

    // ---- Plans and feedback --------------------------------------------------------------
    QHash<QString, QString> _planBodiesByChatId;
    QHash<QString, QString> _planMessageIdsByChatId;
    QSet<QString> _feedbackLockedMessageIds;
    QSet<QString> _feedbackSuppressedMessageIds;
    QSet<QString> _feedbackPrefetchedMessageIds;

private:
    ControllerAiAssistant &m_controller;
    AiAssistantCore &m_core;
};

} // namespace orvane
