/*
 * Stores the veto callback; the parent link lets Route::popGuards find the guard.
 */
#include "app/platform/navigator_pop_guard.h"

#include <QWidget>

namespace orvane {

NavigatorPopGuard::NavigatorPopGuard(QWidget *owner, std::function<bool()> canPop)
    : QObject(owner), m_canPop(std::move(canPop))
{
}

} // namespace orvane
