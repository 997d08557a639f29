#pragma once

#include "app/ai/panel/ai_user_message_content_inputs.h"
#include "app/remote/message_model.h"

#include <QWidget>

#include <optional>

namespace orvane {

class AiUserMessageContent;
class ControllerAiAssistant;

// The row of a user's prompt: the prompt as typed, how its turn went and
// what recovers it; it rebuilds only when what it watches changes.
class AiUserChatMessage : public QWidget {
    Q_OBJECT
public:
    AiUserChatMessage(ControllerAiAssistant &assistant, const MessageModel &message, QWidget *parent = nullptr);

    const MessageModel &message() const { return m_message; }
    void setMessage(const MessageModel &message);
    // The prompt's text as the bubble shows it; empty without a bubble.
    QString shownText() const;
    AiUserMessageContent *content() const { return m_content; }
    int rebuildCount() const { return m_rebuilds; }

    static AiUserMessageContentInputs::Watched watch(ControllerAiAssistant &assistant, const QString &userMessageId);

private:
    void refresh(bool force);

    ControllerAiAssistant &m_assistant;
    MessageModel m_message;
    std::optional<AiUserMessageContentInputs::Watched> m_watched;
    AiUserMessageContent *m_content = nullptr;
    int m_rebuilds = 0;
};

} // namespace orvane
