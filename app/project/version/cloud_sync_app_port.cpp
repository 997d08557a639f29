/*
 * Implements the port of the cloud sync views by forwarding their calls to the git and project
 * controllers, to services in the app container and to optional hooks. Notices travel the other
 * way: the controllers' changed signals are linked to the port's own, and the hooks' notify
 * functions emit on the shared port. That shared port comes from app(), which checks its links on
 * every call, while over() builds a separate port on controllers the caller supplies. Apart from
 * those links the port caches nothing, so each read reaches the current source.
 */
#include "app/project/version/cloud_sync_view_hooks.h"
#include "app/project/version/cloud_sync_view_port.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/project_assistant.h"
#include "app/project/project_editor_session.h"
#include "app/project/project_workspace_helper.h"

#include <algorithm>

namespace orvane {

namespace {

// The port over the application's controllers and hooks.
class CloudSyncAppPort final : public CloudSyncViewPort {
public:
    // Parts left unset in the bundle are looked up in the container whenever they are needed.
    // Connecting here lets a port from over() report changes without a further call.
    explicit CloudSyncAppPort(Controllers controllers) : m_controllers(std::move(controllers)) { connectSources(); }

    // Follows the container's current controllers: a test may have made
    // them anew since the port first connected.
    void connectSources()
    {
        // The order is fixed, so comparing this list with m_sources is enough to notice a replaced
        // controller.
        QList<ChangeNotifier *> sources{&git(), &projectController()};
        // When the caller supplies userId, the account controller is never read, so such a port
        // works without one, and it also passes on no account changes.
        if (!m_controllers.userId)
            sources.append(&appContainer().read<ControllerAccount>());
        // A connection turns false once its sender is destroyed. This catches a new controller
        // that landed at the old one's address, where the pointers match but no link is left. On
        // the first call the connection list is empty and counts as live, but m_sources is empty
        // too and differs from sources, so connecting still goes ahead.
        const bool live = std::all_of(m_connections.cbegin(), m_connections.cend(),
                                      [](const QMetaObject::Connection &connection) { return bool(connection); });
        if (sources == m_sources && live)
            return;
        // Old links go first. A source present in both lists would otherwise be linked twice and
        // report each change twice.
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            disconnect(connection);
        m_connections.clear();
        for (ChangeNotifier *source : std::as_const(sources))
            m_connections.append(connect(source, &ChangeNotifier::changed, this, &CloudSyncViewPort::changed));
        m_sources = sources;
    }

    ControllerProjectGit &git() const
    {
        // A supplied controller wins. Otherwise the container is asked on each call, so a
        // replacement is used at once, even before connectSources() has moved the signals over to
        // it.
        return m_controllers.git ? *m_controllers.git : appContainer().read<ControllerProjectGit>();
    }
    ControllerProject &projectController() const
    {
        return m_controllers.project ? *m_controllers.project : appContainer().read<ControllerProject>();
    }
    static const CloudSyncViewHooks &hooks() { return CloudSyncViewHooks::installed(); }

    ScmStatusSnapshotModel status() const override { return git().status(); }
    QList<GitLogEntry> log() const override { return git().log(); }
    bool isRefreshing() const override { return git().isRefreshing(); }
    bool isBusy() const override { return git().isBusy(); }
    std::optional<QString> busyLabel() const override { return git().busyLabel(); }
    std::optional<QString> lastError() const override { return git().lastError(); }
    QList<CloudPushFileChangeView> changeViews() const override { return git().changeViews(); }
    QStringList visibleChangedPaths() const override
    {
        // Held in a local so that both iterators come from the same set. QSet has no defined
        // order, so a caller that needs the paths in a stable order must sort them.
        const QSet<QString> paths = git().visibleChangedPaths();
        return QStringList(paths.cbegin(), paths.cend());
    }
    bool hasLocalEdits() const override { return git().hasLocalEdits(); }
    bool isApplyingGitWrite() const override { return git().isApplyingGitWrite(); }
    std::optional<QString> currentVersion() const override { return git().currentVersion(); }
    QStringList branchNames() const override { return git().branchNames(); }
    QList<CloudPushHistorySummary> historySummaries(const std::optional<QString> &userId) const override
    {
        return git().historySummaries(userId);
    }
    void noteLocalEdits() override { git().noteLocalEdits(); }
    void scheduleRefresh() override { git().scheduleRefresh(); }

    QCoro::Task<void> attachProject(QString projectId, std::optional<QString> root) override
    {
        return git().attachProject(projectId, root);
    }
    // Like most of the operations here, this passes the controller's task straight on, so the
    // caller awaits the controller's own work and gets its result unaltered.
    QCoro::Task<void> refresh(bool allowCleanChrome) override { return git().refresh(allowCleanChrome); }
    QCoro::Task<std::optional<QString>> saveVersion() override { return git().saveVersion(); }
    QCoro::Task<std::optional<QString>> discardAll() override { return git().discardAll(); }
    QCoro::Task<std::optional<QString>> discardFile(QString path) override { return git().discardFile(path); }
    QCoro::Task<std::optional<QString>> undoLatestSave(QString sha) override { return git().undoLatestSave(sha); }
    // A coroutine, unlike its neighbours, because it has to wait for a task without a value and
    // then supply the optional the port promises. The result is none in either case, so it cannot
    // tell a caller whether the fetch worked.
    QCoro::Task<std::optional<QString>> fetchLatest() override
    {
        // The controller keeps a failed fetch as its own error state.
        QCoro::Task<void> fetch = git().fetchLatest();
        co_await std::move(fetch);
        co_return std::nullopt;
    }
    QCoro::Task<QString> switchVersion() override { return git().switchVersion(); }
    QCoro::Task<QString> combineWith() override { return git().combineWith(); }
    QCoro::Task<QString> createVersion() override { return git().createVersion(); }
    std::optional<QString> newBranchRefusal() const override { return git().newBranchRefusal(); }
    QCoro::Task<CloudPushFileDiffResult> diffForPath(QString path, std::optional<QString> editorText) override
    {
        return git().diffForPath(path, editorText);
    }
    QCoro::Task<CloudPushFileDiffResult> diffForCommitPath(QString path, QString sha) override
    {
        return git().diffForCommitPath(path, sha);
    }
    QCoro::Task<QList<CloudPushFileChangeView>> changesForCommit(QString sha) override
    {
        return git().changesForCommit(sha);
    }

    std::optional<QString> userId() const override
    {
        // A supplied function replaces the account entirely: when it returns none, that is the
        // answer, and the account is not tried next.
        if (m_controllers.userId)
            return m_controllers.userId();
        const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
        // The user, its provider record and a non-empty uid are all required, so a returned id is
        // never an empty string from the account.
        if (!user || !user->userProvider || user->userProvider->uid.isEmpty())
            return std::nullopt;
        return user->userProvider->uid;
    }
    bool openedAsSupport() const override { return projectController().isOpenedAsSupport(); }
    std::optional<ProjectModel> selectedProject() const override { return projectController().project(); }
    std::optional<QString> projectRoot() const override
    {
        return appContainer().port<ProjectEditorSession>().projectRoot();
    }
    bool hasVisibleUnsavedEdits() const override
    {
        return appContainer().port<ProjectEditorSession>().hasVisibleUnsavedEdits();
    }
    // Hooks may be unset, and calling an empty std::function throws, so each one is tested first
    // and has a neutral result to fall back on, here an empty list.
    QStringList unsavedPaths() const override { return hooks().unsavedPaths ? hooks().unsavedPaths() : QStringList(); }
    qint64 localWriteCounter() const override
    {
        // Without a hook each reading is 0, so comparing two readings shows no write.
        return hooks().localWriteCounter ? hooks().localWriteCounter() : 0;
    }
    std::optional<QString> editedContentForPath(const QString &path) const override
    {
        return hooks().editedContentForPath ? hooks().editedContentForPath(path) : std::nullopt;
    }
    QString resolveEditorRelativePath(const QString &path) const override
    {
        // Without a hook the path comes back as given, which treats it as already relative to the
        // project.
        return hooks().resolveEditorRelativePath ? hooks().resolveEditorRelativePath(path) : path;
    }
    bool fileExists(const QString &root, const QString &path) const override
    {
        return ProjectWorkspaceHelper::projectRelativeFileExists(root, path);
    }
    bool aiTurnWorkPending(const QString &projectId) const override
    {
        return appContainer().port<ProjectAssistant>().hasPendingChatTurnWorkForProject(projectId);
    }
    bool firebaseSetupActive(const QString &projectId) const override
    {
        // The && doubles as the check for a missing hook, which reads as not active.
        return hooks().firebaseSetupActive && hooks().firebaseSetupActive(projectId);
    }
    qint64 usedGitBytes() const override { return hooks().usedGitBytes ? hooks().usedGitBytes() : 0; }
    void openBuyStorage(QWidget *context, const ProjectModel &project, qint64 usedBytes) override
    {
        // Without a hook the request does nothing, and the caller is not told.
        if (hooks().openBuyStorage)
            hooks().openBuyStorage(context, project, usedBytes);
    }
    QWidget *createDiffView(const QString &path, const CloudPushFileDiffResult &result) override
    {
        // The result is null without a hook, so callers must be ready to show something else. The
        // same goes for createMediaPreview().
        return hooks().createDiffView ? hooks().createDiffView(path, result) : nullptr;
    }
    QWidget *createMediaPreview(const QString &path, const std::optional<QString> &projectRoot) override
    {
        return hooks().createMediaPreview ? hooks().createMediaPreview(path, projectRoot) : nullptr;
    }

private:
    Controllers m_controllers;
    // Kept for comparing addresses only and never dereferenced, so a pointer to a destroyed
    // controller does no harm here.
    QList<ChangeNotifier *> m_sources;
    // One link per entry of m_sources, in the same order.
    QList<QMetaObject::Connection> m_connections;
};

// The one holder of the shared port. With create false it returns null until app() has been
// called, so a notice does not build a port and pull in the controllers. The port is not deleted
// and lives until the process ends, so pointers from app() stay valid.
CloudSyncAppPort *cloudSyncAppPortIfCreated(bool create)
{
    static CloudSyncAppPort *port = nullptr;
    if (!port && create)
        port = new CloudSyncAppPort({});
    return port;
}

} // namespace

CloudSyncViewPort *CloudSyncViewPort::app()
{
    CloudSyncAppPort *port = cloudSyncAppPortIfCreated(true);
    // Needed for a port made earlier, whose controllers may have been replaced since. For one just
    // created it returns early, as the constructor has already connected it.
    port->connectSources();
    return port;
}

std::unique_ptr<CloudSyncViewPort> CloudSyncViewPort::over(Controllers controllers)
{
    // The caller owns this port. Its links are made once, in the constructor, because the app()
    // path that renews them concerns the shared port alone.
    return std::make_unique<CloudSyncAppPort>(std::move(controllers));
}

CloudSyncViewHooks &CloudSyncViewHooks::installed()
{
    // One set for the whole process, made on first use. The port reads it on each call, so a hook
    // installed late takes effect at once.
    static CloudSyncViewHooks hooks;
    return hooks;
}

void CloudSyncViewHooks::notifyChanged()
{
    // Reaches the shared port only; ports from over() hear nothing. If the shared port does not
    // exist yet, it has no listeners and the notice can be dropped.
    if (CloudSyncAppPort *port = cloudSyncAppPortIfCreated(false))
        Q_EMIT port->changed();
}

void CloudSyncViewHooks::notifyLocalWrite()
{
    // Raise the counter before calling this: a directly connected listener that reads
    // localWriteCounter() runs the hook during the emit and would otherwise see the old value.
    if (CloudSyncAppPort *port = cloudSyncAppPortIfCreated(false))
        Q_EMIT port->localWriteCounterChanged();
}

} // namespace orvane
