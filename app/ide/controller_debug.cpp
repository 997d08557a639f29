/*
 * Runs the hosted web preview: it asks the gateway for a build, follows its log and publishes the
 * outcome in one session value that listeners read. Starts and stops overlap across awaits, so
 * both raise a generation number, and a start compares its own number with the current one before
 * it publishes. Log lines from the build are announced at most once per frame, while state changes
 * notify at once. After an await the coroutines check a QPointer before touching members, since
 * the controller may have been destroyed meanwhile.
 */
#include "app/ide/controller_debug.h"

#include "app/ai/composer/ai_ide_evidence_helper.h"
#include "app/core/after_frame.h"
#include "app/core/async.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/ide/preview/app_controller_debug_sources.h"
#include "app/platform/app_exit_state.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/toolchain/hosted_preview_error_helper.h"
#include "app/toolchain/preview_target_platform_helper.h"
#include "app/workspace/workspace_gateway_client.h"

#include <QPointer>
#include <QScopeGuard>

namespace orvane {

ControllerDebug::ControllerDebug() : ControllerDebug(std::make_shared<AppControllerDebugSources>()) {}

ControllerDebug::ControllerDebug(std::shared_ptr<ControllerDebugSources> sources) : m_sources(std::move(sources)) {}

ControllerDebug::~ControllerDebug() = default;

WorkspaceGatewayClient &ControllerDebug::gateway() const
{
    return m_sources->gateway();
}

// The arguments are taken by value because the coroutine goes on using them after the caller's own
// have gone out of scope.
QCoro::Task<void> ControllerDebug::startDebug(QString projectRoot, std::optional<PreviewTargetPlatform> platform,
                                              bool rebuild, bool force)
{
    // A stop that is still waiting for its cancel reports the old session as
    // running; a start now would be overwritten by the stop and then publish
    // its result after it.
    if (m_startInFlight || m_stopping)
        co_return;
    // A rebuild passes this check while a preview is running, but the check above still drops it
    // while another start is in flight.
    if (isRunning() && !rebuild)
        co_return;
    // A refresh of a live preview keeps showing it while the rebuild runs,
    // and falls back to it when the rebuild fails.
    std::optional<DebugSessionModel> base;
    // A rebuild without a live preview or with a blank address has nothing to fall back to, so it
    // goes on as a fresh start.
    if (rebuild && m_hostedPreviewLive && !m_session.previewUrl.value_or(QString()).trimmed().isEmpty())
        base = m_session;
    // There is no suspension between the check at the top and this line, so a second call on the
    // same thread cannot slip in between.
    m_startInFlight = true;
    if (!base)
        m_hostedPreviewLive = false;
    m_buildStartedAt = Clock::instance().now().toLocalTime();
    projectRoot.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_previewPlatform = platform ? PreviewTargetPlatformHelper::normalizePlatform(*platform) : PreviewTargetPlatform::ide;
    // Example: this start takes 5 and a stop raises the counter to 6. When the build returns, 5 no
    // longer equals 6 and its result is dropped.
    const int generation = ++m_generation;
    QPointer<ControllerDebug> self(this);

    // A cloud root names its project itself; for other roots the open project is used. If both are
    // blank, the error is raised inside the try block below, so it ends in the session like other
    // failures.
    QString projectId = CloudWorkspaceHelper::projectIdFromRoot(projectRoot).value_or(QString()).trimmed();
    if (projectId.isEmpty())
        projectId = m_sources->openProjectId().trimmed();
    Subscription queue;
    if (!projectId.isEmpty()) {
        queue = gateway().addQueueListener(projectId, [self](const QString &reason) {
            if (!self || self->m_disposed)
                return;
            self->m_queueReason = reason;
            self->notifyListeners();
        });
    }

    if (base) {
        m_session = base->copyWith({.state = DebugSessionState::starting, .clearError = true});
    } else {
        DebugSessionModel fresh;
        fresh.state = DebugSessionState::starting;
        fresh.deviceId = deviceIdWebServer;
        m_session = fresh;
    }
    notifyListeners();

    // The exception is kept and handled after the block, so that the check for a destroyed
    // controller comes before members are touched.
    std::exception_ptr failure;
    try {
        if (projectId.isEmpty())
            throw OrvaneError(QStringLiteral("Open a project before running preview."));
        _appendLog(QStringLiteral("Building hosted Flutter web preview…"));
        WebBuildOptions options;
        options.force = force;
        options.onLog = [self](const QString &line) {
            if (self)
                self->_appendLog(line);
        };
        // The check keeps a late callback of an overtaken start from replacing the id of the
        // current build, which stopDebug would then cancel wrongly.
        options.onBuildStarted = [self, generation](const QString &buildId) {
            if (self && self->m_generation == generation)
                self->m_activeBuildId = buildId;
        };
        // Turns true as soon as a stop or newer start raises the generation, or the controller is
        // gone.
        options.isCancelled = [self, generation] { return !self || self->m_generation != generation; };
        const std::optional<QString> chatId = m_sources->selectedChatId();
        QCoro::Task<std::optional<QString>> building = gateway().buildWeb(chatId, projectId, options);
        const std::optional<QString> address = co_await std::move(building);
        if (!self)
            co_return;
        queue.cancel();
        m_queueReason.clear();
        if (m_generation == generation) {
            const QString url = address.value_or(QString()).trimmed();
            // Thrown inside the try block, so a build that returns no address takes the same path
            // as one that fails.
            if (url.isEmpty())
                throw OrvaneError(QStringLiteral("Could not build the hosted web preview."));
            m_session = m_session.copyWith(
                {.state = DebugSessionState::running, .previewUrl = url, .deviceId = deviceIdWebServer});
            m_hostedPreviewLive = true;
            m_buildStartedAt.reset();
            ++m_completedBuilds;
            appendLogLine(QStringLiteral("Preview: ") + url);
            notifyListeners();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The failure is logged even when the start has been overtaken; only the session is left
        // alone in that case.
        log(QStringLiteral("ControllerDebug.startDebug: ") + errorWithStack(errorText(failure)));
        if (m_generation == generation) {
            m_buildStartedAt.reset();
            const QString message = HostedPreviewErrorHelper::userMessage(failure);
            const QString prompt = HostedPreviewErrorHelper::agentFixPrompt(failure);
            if (base) {
                // Goes back to the earlier live session and its address, but takes the log lines
                // from the current one, so the output of the failed rebuild stays readable.
                m_session = base->copyWith({.logLines = m_session.logLines, .errorMessage = message,
                                            .agentFixPrompt = prompt});
                m_hostedPreviewLive = true;
                appendLogLine(QStringLiteral("Preview refresh failed: ") + message);
            } else {
                m_session = m_session.copyWith({.state = DebugSessionState::failed, .errorMessage = message,
                                                .agentFixPrompt = prompt, .clearPreviewUrl = true});
                appendLogLine(QStringLiteral("Preview failed: ") + message);
            }
            notifyListeners();
        }
    }
    queue.cancel();
    m_queueReason.clear();
    // An overtaken start must leave the flag alone, because by now it may belong to a newer start.
    if (m_generation == generation)
        m_startInFlight = false;
}

QString ControllerDebug::projectIdForStop() const
{
    const std::optional<QString> root = m_sources->ideProjectRoot();
    if (root && CloudWorkspaceHelper::isVirtualRoot(*root))
        return CloudWorkspaceHelper::projectIdFromRoot(*root).value_or(QString()).trimmed();
    return m_sources->openProjectId().trimmed();
}

QCoro::Task<void> ControllerDebug::stopDebug()
{
    // A hosted build keeps running on the gateway when the app quits.
    if (AppExitState::appExiting() || m_stopping)
        co_return;
    // A failed session can be stopped as well, which clears its error. With nothing running,
    // failed or in flight, the call does nothing.
    if (!isRunning() && m_session.state != DebugSessionState::failed && !m_startInFlight)
        co_return;
    // Raised before the first await, so a start that resumes during the cancel already finds
    // itself overtaken.
    ++m_generation;
    m_startInFlight = false;
    m_hostedPreviewLive = false;
    m_stopping = true;
    m_buildStartedAt.reset();
    const QString buildId = std::exchange(m_activeBuildId, QString());
    QPointer<ControllerDebug> self(this);
    // Clears the flag on whichever way the coroutine ends. Left set, it would block later starts
    // and stops.
    const auto clearStopping = qScopeGuard([self] {
        if (self)
            self->m_stopping = false;
    });
    const QString projectId = projectIdForStop();
    // Without a build id the start request is still out: the gateway client
    // cancels that build itself when it returns and sees the new generation.
    if (!projectId.isEmpty() && !buildId.isEmpty()) {
        try {
            // The wait is limited to 3000 milliseconds, and a timeout or failed cancel is
            // swallowed: the session is marked stopped either way.
            QCoro::Task<void> cancelling = withTimeout(gateway().cancelBuildWeb(projectId, buildId), stopCancelLimitMs);
            co_await std::move(cancelling);
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    m_session = m_session.copyWith({.state = DebugSessionState::stopped, .clearPreviewUrl = true, .clearError = true});
    if (!m_disposed) {
        appendLogLine(QStringLiteral("Debug session stopped."));
        notifyListeners();
    }
}

void ControllerDebug::hotRestartDebug()
{
    if (!isRunning() && !m_hostedPreviewLive)
        return;
    const QString root = m_sources->ideProjectRoot().value_or(QString()).trimmed();
    if (root.isEmpty())
        return;
    // Both flags are true: the first lets the call pass while a preview is running, the second is
    // handed to the build options as force.
    spawn(startDebug(root, m_previewPlatform, true, true), QStringLiteral("ControllerDebug.hotRestartDebug"));
}

QCoro::Task<bool> ControllerDebug::openHostedPreviewInBrowser()
{
    QString address = m_session.previewUrl.value_or(QString()).trimmed();
    const QString projectId = m_sources->openProjectId().trimmed();
    // Without a published address, one is derived from the open project's id and the current time.
    if (address.isEmpty() && !projectId.isEmpty())
        address = CloudWorkspaceHelper::hostedPreviewUrl(Clock::instance().nowMs(), projectId);
    // Strict mode rejects a malformed address, where the default mode would try to repair it.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (address.isEmpty() || !url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        appendLogLine(QStringLiteral("Preview URL is not ready yet. Press Play first."));
        notifyListeners();
        co_return false;
    }
    const QString host = url.host().toLower();
    if (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1")) {
        appendLogLine(QStringLiteral("Hosted preview is not a local URL."));
        notifyListeners();
        co_return false;
    }
    try {
        const bool opened = m_sources->openInBrowser(url);
        appendLogLine(opened ? QStringLiteral("Browser: ") + address : QStringLiteral("Could not open the browser."));
        notifyListeners();
        co_return opened;
    } catch (...) {
        const QString error = errorText(std::current_exception());
        log(QStringLiteral("ControllerDebug.openHostedPreviewInBrowser: ") + errorWithStack(error));
        appendLogLine(QStringLiteral("Could not open the browser: ") + error);
        notifyListeners();
        co_return false;
    }
}

void ControllerDebug::setPreviewPlatform(PreviewTargetPlatform platform)
{
    const PreviewTargetPlatform normalized = PreviewTargetPlatformHelper::normalizePlatform(platform);
    if (normalized == m_previewPlatform)
        return;
    m_previewPlatform = normalized;
    notifyListeners();
}

QString ControllerDebug::agentSessionEvidenceSection() const
{
    return AiIdeEvidenceHelper::instance()
        .formatDebugSessionSection(m_session.errorMessage, m_session.previewUrl,
                                   DebugSessionModel::stateName(m_session.state))
        .value_or(QString());
}

void ControllerDebug::_appendLog(const QString &line)
{
    if (m_disposed)
        return;
    appendLogLine(line);
    requestDeferredNotify();
}

void ControllerDebug::appendLogLine(const QString &line)
{
    if (m_disposed)
        return;
    QStringList lines = m_session.logLines;
    lines.append(line);
    // Drops the oldest lines: with a limit of 200, a list of 201 is cut from index 1 and keeps the
    // newest 200.
    if (lines.size() > DebugSessionModel::maxLogLines)
        lines = lines.mid(lines.size() - DebugSessionModel::maxLogLines);
    m_session = m_session.copyWith({.logLines = lines});
}

void ControllerDebug::requestDeferredNotify()
{
    // A burst of log lines shares the one notification already scheduled.
    if (m_notifyPending || m_disposed)
        return;
    m_notifyPending = true;
    QPointer<ControllerDebug> self(this);
    AfterFrame::schedule(this, [self] {
        if (!self)
            return;
        // Reset before notifying, so that a line logged by a listener can schedule the next
        // notification.
        self->m_notifyPending = false;
        if (!self->m_disposed)
            self->notifyListeners();
    });
}

void ControllerDebug::dispose()
{
    // Set before stopDebug is called, so the stop still cancels the build but neither logs nor
    // notifies.
    m_disposed = true;
    spawn(stopDebug(), QStringLiteral("ControllerDebug.dispose"));
}

} // namespace orvane
