#pragma once

#include "app/core/change_notifier.h"

#include <qcoro/qcorotask.h>

namespace orvane {

// The debug and preview session of the editor surface. Sessions arrive with
// the run surfaces; until then none is ever running.
class ControllerDebug : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerDebug() = default;

    // Starting, running or paused.
    bool isRunning() const { return m_isRunning; }

private:
    bool m_isRunning = false;
};

} // namespace orvane
