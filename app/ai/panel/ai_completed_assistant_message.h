#pragma once

#include "app/remote/message_model.h"

#include <QWidget>

namespace orvane {

class ControllerAiAssistant;

// The row of a stored assistant reply: its display record from the message
// display cache, a placeholder while it resolves.
class AiCompletedAssistantMessage : public QWidget {
    Q_OBJECT
public:
    AiCompletedAssistantMessage(ControllerAiAssistant &assistant, const MessageModel &message,
                                QWidget *parent = nullptr);
    ~AiCompletedAssistantMessage() override;

    const MessageModel &message() const { return m_message; }
    // The same row shows a changed copy of its message (same id).
    void setMessage(const MessageModel &message);

private:
    ControllerAiAssistant &m_assistant;
    MessageModel m_message;
};

} // namespace orvane
