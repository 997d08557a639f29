#pragma once

#include "app/remote/message_model.h"

#include <QWidget>

class QLabel;

namespace orvane {

// The row of a user's prompt: its text, as typed.
class AiUserChatMessage : public QWidget {
    Q_OBJECT
public:
    explicit AiUserChatMessage(const MessageModel &message, QWidget *parent = nullptr);

    const MessageModel &message() const { return m_message; }
    void setMessage(const MessageModel &message);
    QString shownText() const;

private:
    MessageModel m_message;
    QLabel *m_text;
};

} // namespace orvane
