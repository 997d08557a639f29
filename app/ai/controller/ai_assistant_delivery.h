#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace orvane {

class AiAssistantCore;

// Whether each user turn reached a reply, the resume and adoption of cloud
// runs, and the feedback and plan bodies of replies.
class AiAssistantDelivery {
public:
    explicit AiAssistantDelivery(AiAssistantCore &core);

    // The next send or retry of the chat starts with no sealed or detached
    // reply and an unfinalised bill.
    void _resetTurnFinishGuards(const QString &chatId);

    // ---- User-turn delivery ----------------------------------------------------------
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
    AiAssistantCore &m_core;
};

} // namespace orvane
