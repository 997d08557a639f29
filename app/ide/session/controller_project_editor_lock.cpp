#include "app/ide/session/controller_project_editor_lock.h"

namespace orvane {

bool ControllerProjectEditorLock::canEditProject() const
{
    if (!m_memberId || m_memberId->trimmed().isEmpty())
        return false;
    return m_openedAsSupport || m_role == ProjectRole::edit || m_role == ProjectRole::owner;
}

void ControllerProjectEditorLock::clear()
{
    m_projectId.reset();
    m_memberId.reset();
    m_role = ProjectRole::view;
    m_openedAsSupport = false;
}

void ControllerProjectEditorLock::startSession(const std::optional<QString> &memberId, const ProjectModel &project,
                                               bool openedAsSupport)
{
    stopSession();
    const QString member = memberId.value_or(QString()).trimmed();
    m_projectId = project.uid;
    m_memberId = member.isEmpty() ? std::nullopt : std::optional<QString>(member);
    m_openedAsSupport = openedAsSupport;
    m_role = m_memberId ? project.roleForMember(*m_memberId) : ProjectRole::view;
    notifyListeners();
}

void ControllerProjectEditorLock::stopSession()
{
    clear();
    notifyListeners();
}

} // namespace orvane
