#pragma once

#include "app/core/change_notifier.h"
#include "app/project/project_model.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace orvane {

// The dashboard of project cards. The project list queries arrive with the
// dashboard itself; until then a load finds no projects.
class ControllerDashboard : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerDashboard() = default;

    bool isLoading() const { return m_isLoading; }
    const QList<ProjectModel> &projects() const { return m_projects; }

    // For a signed-in user: marks loading, clears the list, loads the first
    // page and clears the mark. Nothing without a user.
    QCoro::Task<void> loadProjects();

private:
    bool m_isLoading = false;
    QList<ProjectModel> m_projects;
};

} // namespace orvane
