/*
 * Keeps two flags and paints from them: a setter asks for a repaint only when its value changes,
 * and the 14 by 14 size stays the same whether a mark is painted or not.
 */
#include "app/ai/panel/ai_chat_session_status_icon.h"

#include "app/ui/orvane_colors.h"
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

void AiChatSessionStatusIcon::setFailed(bool failed)
{
    if (m_failed == failed)
        return;
    m_failed = failed;
    update();
}

void AiChatSessionStatusIcon::paintEvent(QPaintEvent *)
{
    // The failed flag alone paints nothing; the failure mark needs the done flag set too.
    if (!m_showDone)
        return;
    QPainter p(this);
    if (m_failed)
        OrvaneIcons::paint(p, QRectF(rect()), QStringLiteral("error_outline"), 12.0, QColor::fromRgba(OrvaneColors::red));
    else
        OrvaneIcons::paint(p, QRectF(rect()), QStringLiteral("check_circle"), 12.0, QColor::fromRgba(successColor));
}

} // namespace orvane
