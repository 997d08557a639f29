#include "app/ide/workbench/project_editor_bootstrap.h"

#include "app/core/after_frame.h"
#include "app/core/log.h"
#include "app/core/spawn.h"

#include <QPointer>

#include <exception>

namespace orvane {

ProjectEditorBootstrap::ProjectEditorBootstrap(std::shared_ptr<ProjectEditorBootstrapSteps> steps,
                                               std::function<bool()> leaving, QObject *parent)
    : QObject(parent), m_steps(std::move(steps)), m_leaving(std::move(leaving))
{
}

void ProjectEditorBootstrap::request(const Request &request)
{
    if (leaving())
        return;
    if (m_lastBootstrappedProjectId == request.projectId)
        return;
    m_lastBootstrappedProjectId = request.projectId;
    // The waiting callback runs for the project asked last, so that the
    // project remembered as bootstrapped is the one that was.
    m_queuedRequest = request;
    if (m_bootstrapQueued)
        return;
    m_bootstrapQueued = true;
    afterFrame(this, [this] {
        m_bootstrapQueued = false;
        const std::optional<Request> queued = std::exchange(m_queuedRequest, std::nullopt);
        if (queued)
            spawn(runSequence(*queued), QStringLiteral("ProjectEditorView.bootstrap"));
    });
}

QCoro::Task<void> ProjectEditorBootstrap::runSequence(Request request)
{
    QPointer<ProjectEditorBootstrap> self(this);
    // Shared: the page may go while a step waits, and this object with it.
    const std::shared_ptr<ProjectEditorBootstrapSteps> steps = m_steps;
    const auto live = [&self] { return self && !self->leaving(); };

    if (!live())
        co_return;
    const std::optional<QString> displayName = steps->providerDisplayName();

    if (m_editorLockSessionProjectId != request.projectId) {
        m_editorLockSessionProjectId = request.projectId;
        QCoro::Task<void> locking = steps->startEditorLockSession(request);
        co_await std::move(locking);
        if (!live())
            co_return;
        const QString name = displayName.value_or(QStringLiteral("User"));
        QCoro::Task<void> presence = steps->startPresenceSession(name, request);
        co_await std::move(presence);
        if (!live())
            co_return;
    }

    QCoro::Task<void> claiming = steps->claimBackAction();
    co_await std::move(claiming);
    if (!live())
        co_return;
    steps->reloadDiskFileModels();
    steps->attachAgentWorkspace();

    QCoro::Task<bool> preloading = preloadProjectSkills(request.projectId);
    const bool preloaded = co_await std::move(preloading);
    if (!live())
        co_return;
    if (!preloaded)
        spawn(preloadProjectSkills(request.projectId), QStringLiteral("ProjectEditorView.preloadRetry"));
    steps->ensureStackInfrastructure();
    steps->registerWorkbenchCommands();
    QCoro::Task<void> reloading = steps->reloadExtensions();
    co_await std::move(reloading);
}

QCoro::Task<bool> ProjectEditorBootstrap::preloadProjectSkills(QString projectId)
{
    QPointer<ProjectEditorBootstrap> self(this);
    const std::shared_ptr<ProjectEditorBootstrapSteps> steps = m_steps;
    // A failure to load (network, store, time-out) is the user's to retry;
    // anything else is a fault and goes to the guarded zone.
    bool failed = false;
    try {
        QCoro::Task<void> preloading = steps->preloadProjectSkills(projectId);
        co_await std::move(preloading);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!failed)
        co_return true;
    log(preloadFailedLog);
    if (self)
        steps->showSnackBar(preloadFailedMessage, preloadFailedMessageMs);
    co_return false;
}

} // namespace orvane
