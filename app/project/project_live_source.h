#pragma once

#include "app/core/subscription.h"
#include "app/project/project_model.h"

#include <QString>

#include <functional>

namespace orvane {

// Follows one project document for a view that shows it: the current state
// first, then every committed change, each as a project. Cancelling the
// subscription ends it.
class ProjectLiveSource {
public:
    using ProjectListener = std::function<void(const ProjectModel &)>;

    virtual Subscription followProject(const QString &projectId, ProjectListener onProject) = 0;

protected:
    ~ProjectLiveSource() = default;
};

} // namespace orvane
