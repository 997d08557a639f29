#pragma once

#include "app/account/user_role.h"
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
    // The signed-in user's own record names a support role (dev, admin,
    // super admin): only then does opening as support grant editing.
    bool supportStaff() const { return m_supportStaff; }
    static bool isSupportStaffRole(UserRole role);

    // A member is known, and the member may edit the project, or the
    // project was opened for support by support staff.
    bool canEditProject() const;

    // Ends the running session first; without a member the role is view.
    // userRole is the role of the member's own user record.
    void startSession(const std::optional<QString> &memberId, const ProjectModel &project, bool openedAsSupport,
                      UserRole userRole);
    void stopSession();
    // The lock ends with the program: ids gone, nobody told any more.
    void dispose();

private:
    void clear();

    std::optional<QString> m_projectId;
    std::optional<QString> m_memberId;
    ProjectRole m_role = ProjectRole::view;
    bool m_openedAsSupport = false;
    bool m_supportStaff = false;
};

} // namespace orvane
