#pragma once

#include "app/core/change_notifier.h"
#include "app/project/project_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// Holds the one project open in the editor and switches the controllers
// that follow it.
class ControllerProject : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qint64 skillChangedWriteTimeoutMs = 20000;

    ControllerProject() = default;

    const std::optional<ProjectModel> &project() const { return m_project; }
    const std::optional<ProjectModel> &currentProject() const { return m_project; }
    bool isOpenedAsSupport() const { return m_openedAsSupport; }

    // Replaces the open project without switching anything else.
    void setProject(std::optional<ProjectModel> project, bool openedAsSupport = false);

    // Steps up to the IDE session's switch run before the first wait.
    QCoro::Task<void> selectProject(bool openedAsSupport, ProjectModel project);
    void clearProject();
    // None for an empty id, a missing or an unreadable document.
    QCoro::Task<std::optional<ProjectModel>> fetchProjectById(QString projectId);
    QCoro::Task<void> refreshStorageBundleCounts(QString projectId);
    QCoro::Task<void> markSkillChanged(QString projectId);
    void applyRemoteCollaborationFields(const ProjectModel &project);

private:
    std::optional<ProjectModel> m_project;
    bool m_openedAsSupport = false;
};

} // namespace orvane
