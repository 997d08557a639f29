/*
 * Holds the project open in the editor and keeps that one in-memory copy in step with Firestore
 * and with other controllers. selectProject moves the editor, membership watch and assistant over
 * to a new project, and clearProject ends the watch and empties the state. The refresh and
 * collaboration updates apply only while their project id matches the open one, and listeners are
 * notified after the copy changes.
 */
#include "app/project/controller_project.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project_collaboration.h"
#include "app/project/project_assistant.h"
#include "app/project/project_editor_session.h"
#include "app/remote/crud_firestore.h"

namespace orvane {

namespace {

// Signed in here means a user whose provider has a non-empty uid; a user object alone is not
// enough.
bool projectSignedIn()
{
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    return user && user->userProvider && !user->userProvider->uid.isEmpty();
}

} // namespace

void ControllerProject::setProject(std::optional<ProjectModel> project, bool openedAsSupport)
{
    m_project = std::move(project);
    // The support flag cannot outlast its project: passing nullopt with openedAsSupport set still
    // stores false.
    m_openedAsSupport = m_project && openedAsSupport;
    notifyListeners();
}

QCoro::Task<void> ControllerProject::selectProject(bool openedAsSupport, ProjectModel project)
{
    ProjectEditorSession &editor = appContainer().port<ProjectEditorSession>();
    ProjectAssistant &assistant = appContainer().port<ProjectAssistant>();
    // Read before m_project is overwritten, because the assistant needs the id being left to
    // prepare for the switch.
    const QString previousId = m_project ? m_project->uid : QString();
    editor.resetEditorState();
    m_project = project;
    m_openedAsSupport = openedAsSupport;
    // Listeners hear of the new project at once, and again at the end when the assistant has
    // loaded, so the display need not wait for the preparation.
    notifyListeners();
    appContainer().read<ControllerProjectCollaboration>().watchSelectedProjectMembership(project.uid);
    if (projectSignedIn())
        appContainer().read<ControllerDashboard>().recordProjectOpened(project.uid);

    const QString recorded = project.localDiskPath.value_or(QString()).trimmed();
    // A recorded path is kept only if it is a virtual root; any other path, or none, is replaced
    // by the root derived from the uid.
    const QString source =
        CloudWorkspaceHelper::isVirtualRoot(recorded) ? recorded : CloudWorkspaceHelper::virtualRoot(project.uid);
    // A missing path differs from any source, and so does one with surrounding spaces, since
    // source was trimmed. The correction changes only the copy in memory.
    if (project.localDiskPath != source) {
        ProjectModel::Changes changes;
        changes.localDiskPath = source;
        m_project = m_project->copyWith(changes);
    }
    editor.enableCloudWorkspaceSource(source);
    editor.restoreOpenEditorFilesForProject(project.uid);

    // Skills and assistant content are loaded only after this completes, so the previous project
    // is dealt with before the new one is read.
    QCoro::Task<void> preparing = assistant.prepareForProjectSwitch(previousId);
    co_await std::move(preparing);
    assistant.syncSkillsForProject();
    assistant.loadForProject();
    notifyListeners();
}

void ControllerProject::clearProject()
{
    appContainer().read<ControllerProjectCollaboration>()._stopProjectMembershipWatch();
    m_project.reset();
    m_openedAsSupport = false;
    notifyListeners();
}

// An empty id, a missing document and a document that cannot be parsed all give nullopt. An error
// from the request itself lies outside the try block and reaches the caller.
QCoro::Task<std::optional<ProjectModel>> ControllerProject::fetchProjectById(QString projectId)
{
    if (projectId.isEmpty())
        co_return std::nullopt;
    const std::optional<QVariantMap> doc =
        co_await CRUDFirestore::instance().getDocument(QStringLiteral("Projects"), projectId);
    if (!doc)
        co_return std::nullopt;
    try {
        co_return ProjectModel::fromMap(*doc);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> ControllerProject::refreshStorageBundleCounts(QString projectId)
{
    const std::optional<ProjectModel> fetched = co_await fetchProjectById(projectId);
    // Checked after the await because the user may have closed or switched projects during the
    // fetch; the reply must not be written into another project.
    if (!fetched || !m_project || m_project->uid != projectId)
        co_return;
    const ProjectModel &open = *m_project;
    // When none of the compared fields differ, returning here spares listeners a pointless
    // notification.
    if (open.hostingStorageBundleCount == fetched->hostingStorageBundleCount &&
        open.gitStorageBundleCount == fetched->gitStorageBundleCount && open.hostingCpu == fetched->hostingCpu &&
        open.hostingRamGb == fetched->hostingRamGb && open.hostingStorageGb == fetched->hostingStorageGb &&
        open.gitStorageGb == fetched->gitStorageGb && open.machinePlanId == fetched->machinePlanId &&
        open.machinePlanExpiresAt == fetched->machinePlanExpiresAt)
        co_return;
    ProjectModel::Changes changes;
    changes.hostingStorageBundleCount = fetched->hostingStorageBundleCount;
    changes.gitStorageBundleCount = fetched->gitStorageBundleCount;
    changes.hostingCpu = fetched->hostingCpu;
    changes.hostingRamGb = fetched->hostingRamGb;
    changes.hostingStorageGb = fetched->hostingStorageGb;
    changes.gitStorageGb = fetched->gitStorageGb;
    changes.machinePlanId = fetched->machinePlanId;
    // An expiry that is now absent needs the separate clear flag, so that it is removed rather
    // than taken as unchanged.
    if (fetched->machinePlanExpiresAt)
        changes.machinePlanExpiresAt = fetched->machinePlanExpiresAt;
    else
        changes.clearMachinePlanExpiresAt = true;
    // The path already in use wins over the stored one; the fetched path only fills a gap.
    if (open.localDiskPath)
        changes.localDiskPath = *open.localDiskPath;
    else if (fetched->localDiskPath)
        changes.localDiskPath = *fetched->localDiskPath;
    m_project = open.copyWith(changes);
    notifyListeners();
}

QCoro::Task<void> ControllerProject::markSkillChanged(QString projectId)
{
    if (projectId.isEmpty())
        co_return;
    // Only the open project's flag is known here, so a repeated call for it stops early, while a
    // call for another project always attempts the write.
    const bool isOpen = m_project && m_project->uid == projectId;
    if (isOpen && m_project->isSkillChanged)
        co_return;
    const QDateTime now = Clock::instance().now().toLocalTime();
    // The open copy is updated before the write and is not rolled back if that fails. Both use the
    // same time, so memory and Firestore agree on updatedAt.
    if (isOpen) {
        ProjectModel::Changes changes;
        changes.isSkillChanged = true;
        changes.updatedAt = now;
        m_project = m_project->copyWith(changes);
        notifyListeners();
    }
    const QVariantMap update{{QStringLiteral("isSkillChanged"), true},
                             {QStringLiteral("updatedAt"), QVariant::fromValue(Timestamp::fromDateTime(now))}};
    // Failures and timeouts are logged and swallowed, so callers cannot tell from this task
    // whether the flag reached Firestore.
    try {
        co_await withTimeout(CRUDFirestore::instance().updateDocument(QStringLiteral("Projects"), update, projectId),
                             skillChangedWriteTimeoutMs);
    } catch (...) {
        if (isErrorKind(std::current_exception(), OrvaneError::Kind::Timeout)) {
            log(QStringLiteral("ControllerProject.markSkillChanged: Firestore update timed out for ") + projectId +
                QLatin1Char('.'));
        } else {
            log(QStringLiteral("ControllerProject.markSkillChanged: ") + errorText(std::current_exception()));
        }
    }
}

void ControllerProject::applyRemoteCollaborationFields(const ProjectModel &project)
{
    if (!m_project || m_project->uid != project.uid)
        return;
    ProjectModel incoming = project;
    // The incoming record replaces everything else, but a path already set here is kept, so a
    // remote update cannot move the open workspace.
    if (m_project->localDiskPath)
        incoming.localDiskPath = m_project->localDiskPath;
    m_project = incoming;
    notifyListeners();
}

} // namespace orvane
