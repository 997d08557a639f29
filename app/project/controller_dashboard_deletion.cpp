/*
 * Takes a project apart in stages: the work still running for it, its local folder, its cloud
 * records and, on request, its linked Firebase project. deleteProject drops the record from the
 * lists first, runs _deleteProject under the task progress display and puts the record back if
 * that fails, while deleteAllUserProjects calls _deleteProject directly, one project after
 * another. The revoked-access and leave paths use just the teardown and the folder deletion.
 * Trouble with the folder or with Firebase can travel as a warning in the result instead of an
 * exception, and deletionClosingText turns such warnings into the closing message.
 */
#include "app/project/controller_dashboard.h"

#include "app/ai/composer/orvane_skill_content_loader.h"
#include "app/core/app_container.h"
#include "app/core/async.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/firebase/connect/firebase_project_setup_exception.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/project/controller_project_editor_presence.h"
#include "app/project/project_deletion_helper.h"
#include "app/project/project_editor_session.h"
#include "app/project/project_export_helper.h"
#include "app/toolchain/preview_lifecycle_helper.h"
#include "app/ui/task_progress.h"

#include <QRegularExpression>

// The deletion side of the dashboard: deleting one project or all of them,
// dropping a project whose access was revoked, removing the local copy of a
// project the user left, and closing down what still runs for it.
namespace orvane {

namespace {

const QString kDashboardFirebaseNotFound =
    QStringLiteral("The linked Firebase project could not be found, so it was not deleted.");
const QString kDashboardFirebaseNotRemoved = QStringLiteral("The linked Firebase project could not be removed.");

// Treats blank text like missing text, so callers have one condition to test: "  app-1 " gives
// "app-1", while "   " and nullopt both give nullopt.
std::optional<QString> dashboardNonBlank(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Starts a task nobody waits for, routing its failure to the guarded zone.
void dashboardStartUnawaited(const std::function<QCoro::Task<void>()> &start, const QString &label)
{
    if (start)
        spawn(start(), label);
}

} // namespace

// Hooks supplied through m_deps win over the installed set. The result is a reference, so a
// coroutine that needs the same hooks across a suspension takes a copy, as
// _tearDownDeletingProject does.
const DashboardControllerHooks &ControllerDashboard::hooks() const
{
    return m_deps.hooks ? *m_deps.hooks : DashboardControllerHooks::installed();
}

bool ControllerDashboard::isValidFirebaseProjectId(const QString &id)
{
    // The anchors make the whole string count, so even a trailing newline is refused. "my-app-42"
    // passes with 9 characters; "app-1" is too short with 5, and "My-App" fails on its capitals.
    static const QRegularExpression pattern(QStringLiteral("\\A[a-z0-9-]{6,30}\\z"));
    return pattern.match(id).hasMatch();
}

QString ControllerDashboard::deletionClosingText(const ProjectDeletionResult &result)
{
    QStringList warnings;
    // The local warning comes before the Firebase one, and blank warnings are dropped. With "A."
    // and "B." the text becomes "Project deleted. A. B."; with neither it is the plain sentence.
    for (const std::optional<QString> &warning : {result.localDeletionWarning, result.firebaseWarning}) {
        if (const auto text = dashboardNonBlank(warning))
            warnings.append(*text);
    }
    if (warnings.isEmpty())
        return QStringLiteral("Project deleted");
    return QStringLiteral("Project deleted. ") + warnings.join(QLatin1Char(' '));
}

// A caller that passes a callback takes over the display completely; the shared task progress is
// updated only when the callback is empty. This lets deleteAllUserProjects rescale each project's
// fraction without the two writing over each other.
void ControllerDashboard::reportDeletionProgress(const DeletionProgress &onProgress, double fraction,
                                                 const QString &detail) const
{
    if (onProgress) {
        onProgress(fraction, detail);
        return;
    }
    appContainer().port<TaskProgress>().update(detail, fraction, deletingProjectTitle);
}

QCoro::Task<void> ControllerDashboard::runUnderTaskProgress(std::function<QCoro::Task<void>()> task, QString title,
                                                            std::function<QString()> successText,
                                                            QString failureText)
{
    // The failure callback ignores the exception it is given, so the user sees the same fixed text
    // whatever went wrong. successText is a function rather than a string because its wording
    // depends on results the task has yet to produce.
    QCoro::Task<void> running =
        appContainer().port<TaskProgress>().run(std::move(task), std::move(title), std::move(successText),
                                                [failureText](std::exception_ptr) { return failureText; });
    co_await std::move(running);
}

// Removes the project from view before the slow work starts and rolls that back on failure. It
// returns true or throws; a failed deletion is never reported as false.
QCoro::Task<bool> ControllerDashboard::deleteProject(bool deleteFirebase, bool deleteLocalFiles,
                                                     std::optional<QString> firebaseProjectId, QString projectId)
{
    // This copy is needed after the lists are emptied of the project: it supplies the local path
    // and the owner role to _deleteProject, and it is what gets restored if the deletion fails.
    const std::optional<ProjectModel> keptAside = _projectById(projectId);
    if (keptAside) {
        m_removedProjectIds.insert(projectId);
        const auto sameId = [&](const ProjectModel &p) { return p.uid == projectId; };
        m_loadedProjects.removeIf(sameId);
        m_searchResults.removeIf(sameId);
        if (m_deps.openProjectId && m_deps.openProjectId() == projectId && m_deps.clearOpenProject)
            m_deps.clearOpenProject();
        notifyListeners();
    }

    // Shared between the task, which fills it in, and the closing-text callback, which reads it
    // later. Shared ownership keeps it valid for whichever of them lives longest.
    auto result = std::make_shared<ProjectDeletionResult>();
    std::function<QCoro::Task<void>()> task = [this, result, deleteFirebase, deleteLocalFiles, firebaseProjectId,
                                               projectId, keptAside]() -> QCoro::Task<void> {
        std::optional<QString> knownPath;
        if (keptAside)
            knownPath = keptAside->localDiskPath;
        QCoro::Task<ProjectDeletionResult> deleting =
            _deleteProject(deleteFirebase, deleteLocalFiles, firebaseProjectId, projectId, {}, true, knownPath,
                           keptAside);
        *result = co_await std::move(deleting);
        // _deleteProject reports a refusal as an unsuccessful result, not an exception. Without
        // this throw the progress display would close with the success text and the rollback below
        // would not run.
        if (!result->success)
            throw OrvaneError(couldNotDeleteProject);
        if (m_deps.projectDeleted)
            m_deps.projectDeleted(deleteFirebase, deleteLocalFiles);
    };
    std::exception_ptr failure;
    try {
        QCoro::Task<void> running = runUnderTaskProgress(
            std::move(task), deletingProjectTitle, [result] { return deletionClosingText(*result); },
            couldNotDeleteProject);
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The id leaves the removed set before the record is put back, so the set does not name a
        // project that is listed again. The original exception is then rethrown, leaving the
        // caller to see the real cause.
        if (keptAside) {
            m_removedProjectIds.remove(projectId);
            _upsertProjectLocally(*keptAside);
        }
        std::rethrow_exception(failure);
    }
    co_return true;
}

// Runs the deletion proper and reports fractions from 0.05 to 0.98. A missing member or missing
// permission returns a default result before anything is torn down or deleted; success is set only
// once the last step is reached.
QCoro::Task<ProjectDeletionResult> ControllerDashboard::_deleteProject(bool deleteFirebase, bool deleteLocalFiles,
                                                                       std::optional<QString> firebaseProjectId,
                                                                       QString projectId, DeletionProgress onProgress,
                                                                       bool skipDashboardRemoval,
                                                                       std::optional<QString> knownLocalDiskPath,
                                                                       std::optional<ProjectModel> keptAside)
{
    reportDeletionProgress(onProgress, 0.05, QStringLiteral("Preparing deletion…"));
    const std::optional<QString> member = _currentMemberUid();
    if (!member)
        co_return ProjectDeletionResult{};

    // The dashboard removes the record before it deletes; the record it kept
    // aside still decides ownership.
    std::optional<ProjectModel> record = _projectById(projectId);
    if (!record)
        record = keptAside;
    // The path handed in is a fallback: a non-empty path in the record replaces it, and an empty
    // one in the record does not.
    std::optional<QString> localDiskPath = knownLocalDiskPath;
    if (record && record->localDiskPath && !record->localDiskPath->isEmpty())
        localDiskPath = record->localDiskPath;
    // A missing canDeleteProject callback counts as a refusal. When a record is known, the member
    // must also have the owner role in it.
    const bool accountMayDelete = m_deps.canDeleteProject && m_deps.canDeleteProject();
    if (!accountMayDelete || (record && record->roleForMember(*member) != ProjectRole::owner))
        co_return ProjectDeletionResult{};

    // Only an id the user was shown (or the link stored for the project)
    // names the cloud project to delete, never one read from project files.
    std::optional<QString> cloudProjectId = dashboardNonBlank(firebaseProjectId);
    // The stored link is looked up only when Firebase deletion was requested and the caller gave
    // no usable id; an id passed in is never overridden by the link.
    if (deleteFirebase && !cloudProjectId) {
        reportDeletionProgress(onProgress, 0.1, QStringLiteral("Loading linked Firebase project…"));
        // The project's files are written by the agent and must not choose
        // what gets deleted: only the stored link counts.
        QCoro::Task<std::optional<FirebaseLinkedProjectInfo>> resolving =
            FirebaseProjectSetupHelper::resolveLinkedFirebaseProject(localDiskPath, projectId, false);
        const std::optional<FirebaseLinkedProjectInfo> linked = co_await std::move(resolving);
        if (linked)
            cloudProjectId = dashboardNonBlank(linked->projectId);
    }
    // A malformed id is dropped and the deletion goes on. If Firebase deletion was requested, the
    // missing id then produces the not-found warning further down.
    if (cloudProjectId && !isValidFirebaseProjectId(*cloudProjectId)) {
        log(QStringLiteral("ControllerDashboard._deleteProject: ignored a malformed Firebase project id"));
        cloudProjectId.reset();
    }

    co_await _tearDownDeletingProject(projectId);

    ProjectDeletionResult result;
    if (deleteLocalFiles) {
        reportDeletionProgress(onProgress, 0.18, QStringLiteral("Removing local project files…"));
        std::optional<QString> managed = co_await ProjectExportHelper::resolveManagedProjectPath(localDiskPath,
                                                                                               projectId);
        if (!managed)
            managed = localDiskPath;
        // The local deletion itself keeps to the project's own folders under
        // the managed root, whatever path it is given.
        result.localDeletionWarning = co_await ProjectExportHelper::deleteManagedLocalProject(managed, projectId);
    }

    reportDeletionProgress(onProgress, 0.28, QStringLiteral("Removing project from cloud…"));
    // Maps the remote helper's own 0 to 1 range onto this method's 0.28 to 0.68, so a remote
    // fraction of 0.5 shows as 0.48. The end stays below the 0.72 of the Firebase step, which
    // keeps the bar from moving backwards.
    const DeletionProgress remoteProgress = [this, onProgress](double fraction, const QString &detail) {
        reportDeletionProgress(onProgress, 0.28 + 0.4 * fraction, detail);
    };
    QCoro::Task<bool> remote = ProjectDeletionHelper::deleteRemoteProject(projectId, remoteProgress);
    co_await std::move(remote);

    if (deleteFirebase) {
        reportDeletionProgress(onProgress, 0.72, QStringLiteral("Removing linked Firebase project…"));
        if (!cloudProjectId) {
            result.firebaseWarning = kDashboardFirebaseNotFound;
        } else {
            // By this point the remote deletion call has completed, so a Firebase error becomes a
            // warning and the overall result can still be a success.
            std::exception_ptr failure;
            try {
                QCoro::Task<void> removing = FirebaseProjectSetupHelper::deleteLinkedFirebaseProject(*cloudProjectId);
                co_await std::move(removing);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // Rethrowing the stored exception sorts it by type: a setup exception carries a
                // message of its own for the user, and anything else gets the generic text. The
                // log receives the error text in both cases.
                try {
                    std::rethrow_exception(failure);
                } catch (const FirebaseProjectSetupException &error) {
                    result.firebaseWarning = error.message();
                } catch (...) {
                    result.firebaseWarning = kDashboardFirebaseNotRemoved;
                }
                log(QStringLiteral("ControllerDashboard._deleteProject: Firebase cleanup failed — ") +
                    errorText(failure));
            }
        }
    }

    reportDeletionProgress(onProgress, 0.98, QStringLiteral("Updating dashboard…"));
    // deleteProject passes true because it has already emptied the lists; deleteAllUserProjects
    // passes false, so there the record disappears only after its deletion steps have run.
    if (!skipDashboardRemoval) {
        m_removedProjectIds.insert(projectId);
        const auto sameId = [&](const ProjectModel &p) { return p.uid == projectId; };
        m_loadedProjects.removeIf(sameId);
        m_searchResults.removeIf(sameId);
        if (m_deps.openProjectId && m_deps.openProjectId() == projectId && m_deps.clearOpenProject)
            m_deps.clearOpenProject();
        notifyListeners();
    }
    result.success = true;
    co_return result;
}

// Ends the work tied to the open project, and returns at once if the id is empty or is not the one
// open at the time of the call. The awaited steps keep their order, so preview processes have been
// stopped before a caller goes on to delete the folder.
QCoro::Task<void> ControllerDashboard::_tearDownDeletingProject(QString projectId)
{
    const QString selected = m_deps.openProjectId ? m_deps.openProjectId() : QString();
    if (projectId.isEmpty() || selected != projectId)
        co_return;
    // A copy, not a reference, so every step below uses the same set of hooks even if the source
    // changes while this coroutine is suspended.
    const DashboardControllerHooks h = hooks();

    // The turns get a bounded chance to stop; a slow or failing abort must
    // not keep the project alive.
    try {
        if (h.abortActiveTurnForWorkspaceLeave) {
            QCoro::Task<void> aborting = h.abortActiveTurnForWorkspaceLeave(projectId);
            // Whether the abort finished within abortWaitMs is not looked at: teardown continues
            // after success, timeout or exception alike.
            QCoro::Task<bool> bounded = waitAtMost(std::move(aborting), m_deps.abortWaitMs);
            co_await std::move(bounded);
        }
    } catch (...) {
    }
    if (h.discardParkedProject)
        h.discardParkedProject(projectId);
    // The lock and presence sessions are stopped without waiting, so neither can hold up the
    // deletion. The helper also accepts a hook that was never set.
    dashboardStartUnawaited(h.stopEditorLockSession, QStringLiteral("ControllerProjectEditorLock.stopSession"));
    spawn(appContainer().read<ControllerProjectEditorPresence>().stopSession(),
          QStringLiteral("ControllerProjectEditorPresence.stopSession"));
    if (m_deps.resetCursorWorkspace)
        m_deps.resetCursorWorkspace();
    appContainer().port<ProjectEditorSession>().resetEditorState();
    OrvaneSkillProjectLoader::clearForClosedProject();
    QCoro::Task<void> stopping = PreviewLifecycleHelper::stopWorkspaceChildProcesses();
    co_await std::move(stopping);
    if (h.detachForegroundKeepBackgroundTurns) {
        QCoro::Task<void> detaching = h.detachForegroundKeepBackgroundTurns();
        co_await std::move(detaching);
    }
    // Repeated after the detach so that it also covers whatever was parked for this id since the
    // first call.
    if (h.discardParkedProject)
        h.discardParkedProject(projectId);
    if (m_deps.clearOpenProject)
        m_deps.clearOpenProject();
}

// Takes the project by value because removing it from the dashboard could otherwise invalidate a
// reference into the lists. Failures in teardown or folder deletion come back as a warning text
// rather than an exception.
QCoro::Task<std::optional<QString>> ControllerDashboard::dropRevokedProject(ProjectModel project)
{
    const QString projectId = project.uid;
    removeProjectLocally(projectId);
    std::optional<QString> warning;
    std::exception_ptr failure;
    try {
        co_await _tearDownDeletingProject(projectId);
        warning = co_await ProjectExportHelper::deleteManagedLocalProject(project.localDiskPath, projectId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log(QStringLiteral("ControllerDashboard.dropRevokedProject: ") + errorWithStack(errorText(failure)));
        warning = ProjectExportHelper::deleteWarning;
    }
    // Runs after success and failure alike, so a folder that could not be removed does not keep
    // the project's local cache alive.
    ProjectDeletionHelper::_clearLocalProjectCache(projectId);
    co_return warning;
}

// Shows the folder deletion under the task progress and returns its warning, or nullopt if there
// was none. That same warning, when present, replaces the normal closing text.
QCoro::Task<std::optional<QString>> ControllerDashboard::deleteLocalCopyForLeave(std::optional<QString> localDiskPath,
                                                                                 QString projectId)
{
    auto warning = std::make_shared<std::optional<QString>>();
    std::function<QCoro::Task<void>()> task = [this, warning, localDiskPath, projectId]() -> QCoro::Task<void> {
        co_await _tearDownDeletingProject(projectId);
        *warning = co_await ProjectExportHelper::deleteManagedLocalProject(localDiskPath, projectId);
    };
    QCoro::Task<void> running = runUnderTaskProgress(
        std::move(task), QStringLiteral("Removing local project…"),
        [warning] { return warning->value_or(QStringLiteral("Local project files removed")); },
        QStringLiteral("Could not remove local project files"));
    co_await std::move(running);
    const std::optional<QString> answer = *warning;
    co_return answer;
}

QCoro::Task<void> ControllerDashboard::deleteAllUserProjects(QHash<QString, DeleteAccountProjectCleanup> options)
{
    if (!_currentMemberUid())
        co_return;
    // The loop walks a copy because _deleteProject removes entries from m_loadedProjects as it
    // goes; indexing the live list would skip projects or run past its end.
    const QList<ProjectModel> projects = m_loadedProjects;
    const int count = int(projects.size());
    for (int i = 0; i < count; ++i) {
        const ProjectModel project = projects.at(i);
        const DeleteAccountProjectCleanup choice = options.value(project.uid);
        // Each project fills an equal share of one bar. For the second of four, i is 1, so a
        // fraction of 0.5 gives (1 + 0.5) / 4 = 0.375 with the prefix "(2/4) ".
        const DeletionProgress progress = [this, i, count](double fraction, const QString &detail) {
            appContainer().port<TaskProgress>().update(QStringLiteral("(%1/%2) ").arg(i + 1).arg(count) + detail,
                                                       (i + fraction) / count, deletingProjectsTitle);
        };
        const std::optional<QString> firebaseId = choice.firebaseProjectId;
        // No known path or kept-aside record is needed here: the project is still in the lists, so
        // _deleteProject finds both for itself.
        QCoro::Task<ProjectDeletionResult> deleting = _deleteProject(
            choice.deleteFirebase, choice.deleteLocalFiles, firebaseId, project.uid, progress, false, std::nullopt);
        co_await std::move(deleting);
    }
}

} // namespace orvane
