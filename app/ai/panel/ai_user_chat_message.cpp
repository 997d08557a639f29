#include "app/ai/panel/ai_user_chat_message.h"

#include "app/ai/blocks/ai_measured_label.h"
#include "app/ui/orvane_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

AiUserChatMessage::AiUserChatMessage(const MessageModel &message, QWidget *parent)
    : QWidget(parent), m_message(message), m_text(new AiMeasuredLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The user typed it: never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::text));
    m_text->setPalette(palette);
    m_text->setText(message.content);
    layout->addWidget(m_text);
}

void AiUserChatMessage::setMessage(const MessageModel &message)
{
    m_message = message;
    if (m_text->text() != message.content)
        m_text->setText(message.content);
}

QString AiUserChatMessage::shownText() const { return m_text->text(); }

} // namespace orvane
