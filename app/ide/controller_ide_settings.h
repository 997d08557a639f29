#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

#include "app/core/change_notifier.h"
#include "app/ide/workbench_surface.h"

namespace orvane {

// The signed-in user's IDE preferences. So far only the workbench surface;
// loading and writing the user's IDE configuration in the document store
// come with the configuration record.
class ControllerIdeSettings : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerIdeSettings() = default;

    WorkbenchSurface workbenchSurface() const { return m_workbenchSurface; }
    bool isDesignWorkbench() const { return m_workbenchSurface == WorkbenchSurface::design; }

    // The same surface changes nothing and tells nobody.
    void setWorkbenchSurface(WorkbenchSurface surface);

    // Saving the agent's changes to the cloud workspace after each turn;
    // none until the user's configuration has been read.
    std::optional<bool> cloudAutoSave() const { return m_cloudAutoSave; }
    void setCloudAutoSave(bool enabled);

    // Loads the signed-in user's IDE configuration and applies it. The
    // configuration is not stored anywhere yet, so every user starts on the
    // design surface.
    QCoro::Task<void> hydrateFromServer();

private:
    WorkbenchSurface m_workbenchSurface = WorkbenchSurface::design;
    std::optional<bool> m_cloudAutoSave;
};

} // namespace orvane
