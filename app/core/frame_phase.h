#pragma once

#include <QEvent>

namespace orvane {

// "Inside a frame": true while a paint, layout or update-request event is
// being dispatched. Notifications that rebuild views must not run then, so
// they are moved after the frame.
class FramePhase {
public:
    static bool isInsideFrame();
    static bool isFrameEvent(QEvent::Type type);

    // Marks the dispatch of one frame event; nests.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };
};

} // namespace orvane
