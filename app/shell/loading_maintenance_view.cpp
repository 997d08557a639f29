/*
 * Shows the maintenance message on a plain surface, with a pop guard that answers false, and
 * watches one configuration flag to know when to restart the application.
 */
#include "app/shell/loading_maintenance_view.h"

#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/controller_config.h"
#include "app/platform/navigator_pop_guard.h"
#include "app/shell/loading_widget.h"
#include "app/shell/restart_app.h"
#include "app/ui/orvane_colors.h"

#include <QVBoxLayout>

namespace orvane {

LoadingMaintenanceView::LoadingMaintenanceView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoadingMaintenanceView"));
    new NavigatorPopGuard(this, [] { return false; });
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(OrvaneColors::baseSurface));
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    m_message = new LoadingWidget(kMessage, QColor::fromRgba(OrvaneColors::accent), this);
    layout->addWidget(m_message);

    // Only a change of the flag counts; other configuration updates are ignored.
    select<ControllerConfig>(
        this, [](ControllerConfig &c) { return c.remoteConfig().isMaintenance; },
        std::function<void(const bool &, const bool &)>([this](const bool &, const bool &maintenance) {
            // The flag can go off, on and off again while this view still exists.
            // _restartRequested is never cleared, so only the first change to false spawns a
            // restart.
            if (maintenance || _restartRequested)
                return;
            _restartRequested = true;
            // The flag is set before this call, so a change that arrives while the restart is
            // running already finds it set.
            spawn(RestartApp::restart(), QStringLiteral("LoadingMaintenanceView.restart"));
        }));
}

} // namespace orvane
