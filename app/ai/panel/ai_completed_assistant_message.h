#pragma once

#include "app/ai/model/ai_turn_records.h"
#include "app/ai/panel/ai_interrupted_turn_recovery.h"
#include "app/remote/message_model.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace orvane {

class AiCachedMessageContentWidget;
class ControllerAiAssistant;

// The row of a stored assistant reply: its display record from the message
// display cache, a placeholder while it resolves, and the recovery offer of
// its turn when it was cut off or failed.
class AiCompletedAssistantMessage : public QWidget {
    Q_OBJECT
public:
    AiCompletedAssistantMessage(ControllerAiAssistant &assistant, const MessageModel &message,
                                QWidget *parent = nullptr);
    ~AiCompletedAssistantMessage() override;

    const MessageModel &message() const { return m_message; }
    // The same row shows a changed copy of its message (same id).
    void setMessage(const MessageModel &message);

    AiCachedMessageContentWidget *content() const { return m_content; }
    // How often the row handed its content new inputs.
    int rebuilds() const { return m_rebuilds; }
    // A reply of the running turn that a newer one replaces takes no room.
    bool isSuperseded() const { return m_watched && m_watched->superseded; }
    // The row shows less than its whole body: a placeholder or a first
    // record while the whole one is to come, or the body before it adds its
    // heavy blocks.
    bool awaitsFullBody() const;

private:
    // What of the controller the row draws; it redraws only when this changes.
    struct Watched {
        bool excluded = false;
        bool showCompletedActions = false;
        bool superseded = false;
        bool unansweredQuestions = false;
        bool canDeleteTurn = false;
        QString foldedThinkingSuffix;
        // What the recovery offer follows.
        bool continueOffered = false;
        bool laterTurn = false;
        bool busy = false;
        AiUserMessageDeliveryUi delivery;
        friend bool operator==(const Watched &, const Watched &) = default;
    };

    Watched _watch() const;
    // The offer of the turn, with its buttons bound to the prompt.
    std::optional<AiInterruptedTurnRecovery> _recovery(const Watched &watched, const QString &displayContent);
    void _refresh(bool force);

    ControllerAiAssistant &m_assistant;
    MessageModel m_message;
    // The prompt this reply answers, read when the row is given its message.
    std::optional<QString> m_userMessageId;
    std::optional<Watched> m_watched;
    AiCachedMessageContentWidget *m_content = nullptr;
    int m_rebuilds = 0;
};

} // namespace orvane
