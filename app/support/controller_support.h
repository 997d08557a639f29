#pragma once

#include "app/core/change_notifier.h"
#include "app/platform/support_access_mode.h"

namespace orvane {

// The support desk's state; so far the side of the desk it serves.
class ControllerSupport : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerSupport() = default;

    SupportAccessMode accessMode() const { return m_accessMode; }
    // The same mode changes nothing and tells nobody.
    void setAccessMode(SupportAccessMode mode);

    // The unread-badge watch of the signed-in user's tickets; started with a
    // session and stopped at sign-out (tickets are not listed yet).
    void startUnreadBadgeWatch() { m_watchingUnreadBadge = true; }
    void cancelUnreadBadgeWatch() { m_watchingUnreadBadge = false; }
    bool isWatchingUnreadBadge() const { return m_watchingUnreadBadge; }

private:
    bool m_watchingUnreadBadge = false;
    SupportAccessMode m_accessMode = SupportAccessMode::client;
};

} // namespace orvane
