#include "app/platform/window_manager.h"

#include <QPointer>

namespace orvane {
namespace {
QPointer<WindowManager> g_currentWindowManager;
}

WindowManager *WindowManager::current() { return g_currentWindowManager.data(); }

void WindowManager::setCurrent(WindowManager *manager) { g_currentWindowManager = manager; }

bool WindowManager::routeCloseRequest()
{
    if (!isPreventClose() || !m_closeGate)
        return false;
    // The gate may close the window from inside; hand it a copy.
    auto gate = m_closeGate;
    gate();
    return true;
}

} // namespace orvane
