#include "app/support/controller_support.h"

namespace orvane {

void ControllerSupport::setAccessMode(SupportAccessMode mode)
{
    if (mode == m_accessMode)
        return;
    m_accessMode = mode;
    notifyListeners();
}

} // namespace orvane
