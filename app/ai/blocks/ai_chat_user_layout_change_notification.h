#pragma once

#include <QEvent>

class QWidget;

namespace orvane {

// Sent up the parents of a reply block when the user opens or closes part of
// it, so that the transcript stops following the end of the reply. The first
// parent that accepts it stops it.
class AiChatUserLayoutChangeNotification : public QEvent {
public:
    AiChatUserLayoutChangeNotification();

    static QEvent::Type eventType();
    // Offers the notification to `from`'s parents, nearest first, until one
    // accepts it. True when one did.
    static bool dispatch(QWidget *from);
};

} // namespace orvane
