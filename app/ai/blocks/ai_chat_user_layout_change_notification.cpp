/*
 * Defines an event type of its own and offers it to a widget's ancestors one by one until one
 * accepts it.
 */
#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"

#include <QCoreApplication>
#include <QWidget>

namespace orvane {

AiChatUserLayoutChangeNotification::AiChatUserLayoutChangeNotification() : QEvent(eventType())
{
    // Ignored until a receiver takes it.
    ignore();
}

QEvent::Type AiChatUserLayoutChangeNotification::eventType()
{
    // Registered once, on first use: each registration gives a new number, and receivers compare
    // against this one.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool AiChatUserLayoutChangeNotification::dispatch(QWidget *from)
{
    for (QWidget *widget = from ? from->parentWidget() : nullptr; widget; widget = widget->parentWidget()) {
        // A new event for each parent, so each one starts out ignored.
        AiChatUserLayoutChangeNotification notification;
        QCoreApplication::sendEvent(widget, &notification);
        if (notification.isAccepted())
            return true;
    }
    return false;
}

} // namespace orvane
