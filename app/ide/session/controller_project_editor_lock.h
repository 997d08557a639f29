#pragma once

#include "app/core/change_notifier.h"
#include "app/project/project_model.h"

#include <QString>

#include <optional>

namespace orvane {

// Whether the signed-in user may edit the open project: the member, the
// member's role in the project and whether it was opened for support.
class ControllerProjectEditorLock : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerProjectEditorLock() = default;

    const std::optional<QString> &projectId() const { return m_projectId; }
    const std::optional<QString> &memberId() const { return m_memberId; }
    ProjectRole role() const { return m_role; }
    bool openedAsSupport() const { return m_openedAsSupport; }

    // A member is known, and the project was opened for support or the
    // member may edit it.
    bool canEditProject() const;

    // Ends the running session first; without a member the role is view.
    void startSession(const std::optional<QString> &memberId, const ProjectModel &project, bool openedAsSupport);
    void stopSession();

private:
    void clear();

    std::optional<QString> m_projectId;
    std::optional<QString> m_memberId;
    ProjectRole m_role = ProjectRole::view;
    bool m_openedAsSupport = false;
};

} // namespace orvane
