#include "app/project/controller_dashboard.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"

namespace orvane {

QCoro::Task<void> ControllerDashboard::loadProjects()
{
    if (!appContainer().read<ControllerAccount>().isUserSignedIn())
        co_return;
    m_isLoading = true;
    m_projects.clear();
    notifyListeners();
    m_isLoading = false;
    notifyListeners();
}

} // namespace orvane
