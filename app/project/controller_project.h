#pragma once

#include "app/core/change_notifier.h"
#include "app/project/project_model.h"

#include <optional>

namespace orvane {

// Holds the project open in the editor: none at start, and not opened as
// support.
class ControllerProject : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerProject() = default;

    const std::optional<ProjectModel> &project() const { return m_project; }
    bool isOpenedAsSupport() const { return m_openedAsSupport; }

    void setProject(std::optional<ProjectModel> project, bool openedAsSupport = false);

private:
    std::optional<ProjectModel> m_project;
    bool m_openedAsSupport = false;
};

} // namespace orvane
