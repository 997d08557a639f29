#include "app/project/controller_project.h"

namespace orvane {

void ControllerProject::setProject(std::optional<ProjectModel> project, bool openedAsSupport)
{
    m_project = std::move(project);
    m_openedAsSupport = m_project && openedAsSupport;
    notifyListeners();
}

} // namespace orvane
