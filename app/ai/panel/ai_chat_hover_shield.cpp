#include "app/ai/panel/ai_chat_hover_shield.h"

#include <QApplication>
#include <QMouseEvent>

namespace orvane {

AiChatHoverShield::AiChatHoverShield(std::function<void()> onClicked, QWidget *parent)
    : QWidget(parent), m_onClicked(std::move(onClicked))
{
}

void AiChatHoverShield::mousePressEvent(QMouseEvent *event)
{
    QWidget *host = parentWidget();
    // What lies under the shield: it takes itself out of the look-up.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_target = host ? host->childAt(host->mapFromGlobal(event->globalPosition().toPoint())) : nullptr;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    forward(event);
    // Taken whoever below took it: rows act on the release, which must come
    // here to be passed on.
    event->accept();
}

void AiChatHoverShield::mouseMoveEvent(QMouseEvent *event) { forward(event); }

void AiChatHoverShield::mouseReleaseEvent(QMouseEvent *event)
{
    forward(event);
    if (event->buttons() != Qt::NoButton)
        return;
    m_target = nullptr;
    if (m_onClicked)
        m_onClicked();
}

void AiChatHoverShield::mouseDoubleClickEvent(QMouseEvent *event) { mousePressEvent(event); }

void AiChatHoverShield::forward(QMouseEvent *event)
{
    if (!m_target) {
        event->ignore();
        return;
    }
    QMouseEvent passed(event->type(), m_target->mapFromGlobal(event->globalPosition()), event->scenePosition(),
                       event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                       event->pointingDevice());
    QApplication::sendEvent(m_target, &passed);
    event->setAccepted(passed.isAccepted());
}

} // namespace orvane
