#include "app/ai/panel/ai_chat_session_status_icon.h"

#include "app/ui/orvane_icons.h"

#include <QPainter>

namespace orvane {

AiChatSessionStatusIcon::AiChatSessionStatusIcon(bool showDone, QWidget *parent)
    : QWidget(parent), m_showDone(showDone)
{
    setFixedSize(14, 14);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AiChatSessionStatusIcon::setShowDone(bool showDone)
{
    if (m_showDone == showDone)
        return;
    m_showDone = showDone;
    update();
}

void AiChatSessionStatusIcon::paintEvent(QPaintEvent *)
{
    if (!m_showDone)
        return;
    QPainter p(this);
    OrvaneIcons::paint(p, QRectF(rect()), QStringLiteral("check_circle"), 12.0, QColor::fromRgba(successColor));
}

} // namespace orvane
