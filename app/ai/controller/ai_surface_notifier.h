#pragma once

#include "app/core/change_notifier.h"

namespace orvane {

// A change notifier with no state of its own: one part of the assistant's
// screen (the live reply, the editor, the usage chip) redraws on it without
// every listener of the controller redrawing too.
class AiSurfaceNotifier final : public ChangeNotifier {
public:
    using ChangeNotifier::ChangeNotifier;

    // Listeners connected before are cut off; later notifications reach nobody.
    void dispose()
    {
        disconnect();
        m_disposed = true;
    }
    bool isDisposed() const { return m_disposed; }

private:
    bool m_disposed = false;
};

} // namespace orvane
