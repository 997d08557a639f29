#include "scrivet/view/scrivet_scroll_controller.h"

#include <algorithm>

namespace orvane {

void ScrivetScrollController::attach(double viewportDimension, double maxScrollExtent)
{
    m_hasClient = true;
    m_viewport = std::max(0.0, viewportDimension);
    m_maxExtent = std::max(0.0, maxScrollExtent);
    m_pixels = std::clamp(m_pixels, 0.0, m_maxExtent);
}

void ScrivetScrollController::detach()
{
    m_hasClient = false;
    m_pixels = 0;
}

void ScrivetScrollController::setViewportDimension(double viewportDimension)
{
    m_viewport = std::max(0.0, viewportDimension);
}

void ScrivetScrollController::setMaxScrollExtent(double maxScrollExtent)
{
    m_maxExtent = std::max(0.0, maxScrollExtent);
    if (m_pixels > m_maxExtent)
        jumpTo(m_maxExtent);
}

void ScrivetScrollController::jumpTo(double pixels)
{
    if (!m_hasClient)
        return;
    const double next = std::clamp(pixels, 0.0, m_maxExtent);
    if (next == m_pixels)
        return;
    m_pixels = next;
    m_listeners.notify();
}

} // namespace orvane
