/*
 * Opens a project in the editor: openExistingProject checks the permission, lets the user choose a
 * machine and then calls the begin step. beginCloudEditorOpen starts the project selection, the
 * version history and a warmup as separate background tasks and returns without waiting for them.
 * The warmup takes root and revision from the editor session, and warmupForEditor passes them to
 * ProjectDiskReadCache, so that later calls with the same pair can be answered from memory.
 * Failures in the warmup are logged and do not stop the opening.
 */
#include "app/project/project_editor_open_helper.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_type.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/project_disk_read_cache.h"
#include "app/project/project_editor_session.h"
#include "app/project/project_open_access.h"
#include "app/toolchain/flutter_package_resolve_helper.h"
#include "app/workspace/controller_cursor_workspace.h"

namespace orvane {

namespace {

// Ends normally whatever happens to the warmup: running past warmupTimeoutMs, 30000 ms or half a
// minute, and throwing an exception both end in a log line.
QCoro::Task<void> openWarmupBounded(ProjectModel project)
{
    try {
        const bool finished =
            co_await waitAtMost(ProjectEditorOpenHelper::_warmupEditorCaches(project), ProjectEditorOpenHelper::warmupTimeoutMs);
        if (!finished)
            log(QStringLiteral("ProjectEditorOpenHelper: editor warmup timed out — opening anyway"));
    } catch (...) {
        log(QStringLiteral("ProjectEditorOpenHelper: editor warmup failed — ") +
            errorWithStack(errorText(std::current_exception())));
    }
}

// This and the two functions below drop the result, because the gain is the filled cache slot.
// They also give the three loads the common type Task<void>, which the vector in warmupForEditor
// needs.
QCoro::Task<void> openWarmText(qint64 revision, QString projectId, QString root)
{
    co_await ProjectDiskReadCache::textFilesAsync(revision, projectId, root);
}

QCoro::Task<void> openWarmPaths(qint64 revision, QString root)
{
    co_await ProjectDiskReadCache::diskPaths(revision, root);
}

QCoro::Task<void> openWarmExplorer(qint64 revision, QString root)
{
    co_await ProjectDiskReadCache::explorerDiskPaths(revision, root);
}

} // namespace

QCoro::Task<ProjectEditorOpenOutcome> ProjectEditorOpenHelper::openExistingProject(QWidget *context,
                                                                                  ProjectModel project)
{
    QCoro::Task<ProjectEditorOpenOutcome> opening = openExistingProject(context, project, ProjectOpenSteps::defaults());
    co_return co_await std::move(opening);
}

QCoro::Task<ProjectEditorOpenOutcome> ProjectEditorOpenHelper::openExistingProject(QWidget *context,
                                                                                  ProjectModel project,
                                                                                  ProjectOpenSteps steps)
{
    // The machine choice can take as long as the user likes, and the widget may be destroyed
    // meanwhile; the QPointer then turns null.
    QPointer<QWidget> view(context);
    // A step that is not set counts as the cautious answer: no user id here, and no right to load
    // any project below.
    const std::optional<QString> userId = steps.currentUserId ? steps.currentUserId() : std::nullopt;
    const bool canLoad = steps.canLoadExistingProject && steps.canLoadExistingProject();
    // Staff roles are exactly the ones that may load any project.
    const bool asSupport = canLoad;
    if (!projectRoleCanOpenProjectEditor(canLoad, userId, project, asSupport))
        co_return ProjectEditorOpenOutcome{false, ProjectOpenTexts::noPermission};
    QCoro::Task<bool> choosing = _chooseMachine(view.data(), project, steps);
    const bool chosen = co_await std::move(choosing);
    // Neither opened nor a message: a choice that was not made is no error to show to the user.
    if (!chosen)
        co_return ProjectEditorOpenOutcome{};
    // No create-project flow is ever pending here, so nothing is resumed
    // before the editor opens.
    if (context && view.isNull())
        co_return ProjectEditorOpenOutcome{};
    if (steps.beginCloudEditorOpen)
        steps.beginCloudEditorOpen(project, true);
    co_return ProjectEditorOpenOutcome{true, std::nullopt};
}

QCoro::Task<bool> ProjectEditorOpenHelper::_chooseMachine(QWidget *context, ProjectModel project,
                                                          ProjectOpenSteps steps)
{
    QCoro::Task<bool> choosing = chooseProjectMachineForOpen(steps, QPointer<QWidget>(context), project, {});
    co_return co_await std::move(choosing);
}

void ProjectEditorOpenHelper::beginCloudEditorOpen(const ProjectModel &project, bool openedAsSupport)
{
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    // Needs a provider record with a non-empty uid, not merely a user object. Without it the
    // project is still selected and warmed up, but no version history is attached.
    const bool signedIn = user && user->userProvider && !user->userProvider->uid.isEmpty();
    // Each step of the open has one owner: the selection points the IDE
    // session at the cloud root (before its first wait), the open attaches
    // the version history, and the editor page's bootstrap loads the skills
    // and binds the chat session once the page is up.
    spawn(appContainer().read<ControllerProject>().selectProject(openedAsSupport, project),
          QStringLiteral("ControllerProject.selectProject"));
    if (signedIn) {
        const QString source = CloudWorkspaceHelper::virtualRoot(project.uid);
        spawn(appContainer().read<ControllerProjectGit>().attachProject(project.uid, source, true),
              QStringLiteral("ControllerProjectGit.attachProject"));
    }
    // Spawned after the selection on purpose of order: a QCoro task runs up to its first wait when
    // it is called, so the session already points at this project's root when the warmup asks for
    // it.
    spawn(openWarmupBounded(project), QStringLiteral("ProjectEditorOpenHelper.warmup"));
}

QCoro::Task<QString> ProjectEditorOpenHelper::_resolveProjectRoot(ProjectModel project)
{
    co_return CloudWorkspaceHelper::virtualRoot(project.uid);
}

QCoro::Task<void> ProjectEditorOpenHelper::_warmupEditorCaches(ProjectModel project)
{
    ProjectEditorSession &editor = appContainer().port<ProjectEditorSession>();
    std::optional<QString> root = editor.projectRoot();
    // The session's root comes first; the one built from the project's uid is used only when the
    // session has none or an empty one.
    if (!root || root->isEmpty())
        root = co_await _resolveProjectRoot(project);
    // Read after the wait above, so that the caches are filled for the revision current at that
    // moment. A list stored under another revision would not count as a hit later.
    const qint64 revision = editor.diskRevision();
    co_await ProjectOpenWarmupHelper::warmupForEditor(revision, project, project.uid, *root);
}

// Takes a task that is already running and turns its failure into a log line, so one failed load
// neither ends the whenAll below nor costs the other two.
QCoro::Task<void> ProjectOpenWarmupHelper::_warmCache(QString label, QCoro::Task<void> pending)
{
    try {
        co_await std::move(pending);
    } catch (...) {
        log(QStringLiteral("ProjectOpenWarmupHelper: skipped ") + label + QStringLiteral(" — ") +
            errorWithStack(errorText(std::current_exception())));
    }
}

QCoro::Task<void> ProjectOpenWarmupHelper::warmupForEditor(qint64 revision, ProjectModel project, QString projectId,
                                                           QString rawRoot)
{
    // The slashes are unified here too, because the package resolve and the workspace controller
    // receive this root directly and not through the cache.
    const QString root = QString(rawRoot).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a root or a project id nothing is warmed, and the workspace controller below is not
    // attached either.
    if (root.isEmpty() || projectId.isEmpty())
        co_return;
    // A cloud root has no local package configuration to resolve: the
    // toolchain's resolve answers true at once for it.
    if (project.uid == projectId && ProjectType::fromId(project.typeId).isFlutter) {
        QCoro::Task<bool> resolving = FlutterPackageResolveHelper::ensureResolvedForEditor(root);
        const bool resolved = co_await std::move(resolving);
        // An unresolved project is only logged and the loads still run. An exception from the
        // resolve is not caught here: it skips the loads and reaches the caller.
        if (!resolved)
            log(QStringLiteral("ProjectOpenWarmupHelper: Dart packages are not resolved yet at ") + root);
    }
    std::vector<QCoro::Task<void>> loads;
    // Each load starts as it is created, so the three overlap, and whenAll only waits for the last
    // of them to end.
    loads.push_back(_warmCache(QStringLiteral("text files"), openWarmText(revision, projectId, root)));
    loads.push_back(_warmCache(QStringLiteral("paths"), openWarmPaths(revision, root)));
    loads.push_back(_warmCache(QStringLiteral("explorer"), openWarmExplorer(revision, root)));
    co_await whenAll(std::move(loads));
    // Reached once all three loads have ended, with success or with a logged failure.
    appContainer().read<ControllerCursorWorkspace>().attachProject(root, false);
}

} // namespace orvane
