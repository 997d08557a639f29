/*
 * Keeps one editing session's member, role and support flags, and derives the edit permission from
 * them on demand. startSession fills the fields from the member id and the project, stopSession
 * returns them to a view-only state, and both notify listeners, who then ask canEditProject again.
 */
#include "app/ide/session/controller_project_editor_lock.h"

namespace orvane {

bool ControllerProjectEditorLock::canEditProject() const
{
    if (!m_memberId || m_memberId->trimmed().isEmpty())
        return false;
    // The support flag comes from how the project was opened, which any
    // user can ask for; the store only lets support staff write on it.
    return (m_openedAsSupport && m_supportStaff) || m_role == ProjectRole::edit || m_role == ProjectRole::owner;
}

bool ControllerProjectEditorLock::isSupportStaffRole(UserRole role)
{
    return role == UserRole::dev || role == UserRole::admin || role == UserRole::superAdmin;
}

void ControllerProjectEditorLock::clear()
{
    m_projectId.reset();
    m_memberId.reset();
    m_role = ProjectRole::view;
    m_openedAsSupport = false;
    m_supportStaff = false;
}

void ControllerProjectEditorLock::startSession(const std::optional<QString> &memberId, const ProjectModel &project,
                                               bool openedAsSupport, UserRole userRole)
{
    // Listeners are notified here with the cleared state and again at the end with the new one.
    stopSession();
    const QString member = memberId.value_or(QString()).trimmed();
    m_projectId = project.uid;
    // Must precede the two lines that test m_memberId: a blank id such as "  " becomes nullopt,
    // giving no support staff flag and the view role.
    m_memberId = member.isEmpty() ? std::nullopt : std::optional<QString>(member);
    m_openedAsSupport = openedAsSupport;
    m_supportStaff = m_memberId && isSupportStaffRole(userRole);
    m_role = m_memberId ? project.roleForMember(*m_memberId) : ProjectRole::view;
    notifyListeners();
}

void ControllerProjectEditorLock::stopSession()
{
    clear();
    notifyListeners();
}

void ControllerProjectEditorLock::dispose()
{
    m_projectId.reset();
    m_memberId.reset();
    // Role and flags keep their values, but canEditProject is already false without a member id.
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

} // namespace orvane
