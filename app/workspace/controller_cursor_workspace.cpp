/*
 * Keeps the index state of the attached cloud project for display: phase, file count, progress
 * text and error. A refresh runs as a spawned coroutine behind a shared outcome and lists the
 * files through the gateway client, with retries. A generation number marks the newest refresh,
 * and an older one drops its listing when it finds the number changed. Label and percentage are
 * worked out from the phase on request, and a ticker has listeners ask again while indexing.
 */
#include "app/workspace/controller_cursor_workspace.h"

#include "app/core/errors.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/workspace_gateway_client.h"

#include <cmath>

namespace orvane {

ControllerCursorWorkspace::ControllerCursorWorkspace(WorkspaceGatewayClient *client, GetStorageHelper *storage)
    : m_client(client), m_storage(storage ? storage : &GetStorageHelper::instance())
{
    // A key that was never stored also keeps its default. If the second read throws, the value
    // from the first one stays.
    try {
        if (const auto value = m_storage->getByKey<bool>(autoIndexKey))
            m_autoIndexEnabled = *value;
        if (const auto value = m_storage->getByKey<bool>(respectIgnoreKey))
            m_respectIgnoreFiles = *value;
    } catch (...) {
        // A store that is not ready keeps the defaults.
    }
}

ControllerCursorWorkspace::~ControllerCursorWorkspace() { m_ticker.cancel(); }

WorkspaceGatewayClient &ControllerCursorWorkspace::client() const
{
    // Looked up on each call, so the shared instance is not touched until a client is first
    // needed.
    return m_client ? *m_client : WorkspaceGatewayClient::instance();
}

void ControllerCursorWorkspace::writePreference(const QString &key, bool value)
{
    try {
        m_storage->setByKey(key, value);
    } catch (...) {
        // The value in memory stays.
    }
}

void ControllerCursorWorkspace::attachProject(const QString &projectRoot, bool syncNow)
{
    QString root = projectRoot.trimmed();
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A blank root becomes none and so detaches the project. Comparing in this cleaned form makes
    // a repeated attach do nothing, which preserves the phase and the count.
    const std::optional<QString> attached = root.isEmpty() ? std::nullopt : std::optional<QString>(root);
    if (attached == m_projectRoot)
        return;
    m_projectRoot = attached;
    m_errorMessage.reset();
    m_phase = CodebaseIndexPhase::idle;
    m_done = m_total = m_fileCount = 0;
    m_lastIndexedAt.reset();
    m_progressText.reset();
    notifyListeners();
    // An unforced refresh gets through because the phase is idle by now. Were it still ready, with
    // m_listingLoaded set by the former project, refreshStatus would return without listing.
    if (syncNow && m_autoIndexEnabled && m_projectRoot)
        spawn(refreshStatus(), QStringLiteral("ControllerCursorWorkspace.refreshStatus"));
}

QCoro::Task<void> ControllerCursorWorkspace::refreshStatus(bool force)
{
    // Unforced calls join a refresh in flight, or return at once when a listing is loaded. The
    // idle and error phases, and a forced call, start a new refresh that takes over
    // m_refreshInFlight.
    if (!force && (m_phase == CodebaseIndexPhase::indexing || (m_phase == CodebaseIndexPhase::ready && m_listingLoaded))) {
        if (m_refreshInFlight)
            co_await detail::awaitSharedOutcome(m_refreshInFlight);
        co_return;
    }
    auto outcome = std::make_shared<RefreshOutcome>();
    m_refreshInFlight = outcome;
    spawn(runRefresh(outcome), QStringLiteral("ControllerCursorWorkspace.refresh"));
    // Waits on the local pointer, because runRefresh may already have reset the member by this
    // point.
    co_await detail::awaitSharedOutcome(outcome);
}

QCoro::Task<void> ControllerCursorWorkspace::runRefresh(std::shared_ptr<RefreshOutcome> outcome)
{
    try {
        co_await _performCloudRefresh();
    } catch (...) {
        outcome->error = std::current_exception();
    }
    // A forced refresh may have stored its own outcome meanwhile; clearing that one would leave
    // later callers nothing to join.
    if (m_refreshInFlight == outcome)
        m_refreshInFlight.reset();
    outcome->finish();
}

QCoro::Task<void> ControllerCursorWorkspace::sync() { co_await refreshStatus(true); }

void ControllerCursorWorkspace::onQueueReason(quint64 generation, const QString &reason)
{
    // Reasons can arrive from the listener of an older refresh, and these must not overwrite the
    // newer one's text. An unknown reason leaves the present text standing.
    if (generation != m_refreshGeneration)
        return;
    QString text;
    if (reason == QLatin1String("waiting_for_node"))
        text = QStringLiteral("Getting this project ready.");
    else if (reason == QLatin1String("pod_booting"))
        text = QStringLiteral("Opening this project…");
    else if (reason == QLatin1String("workspace_busy"))
        text = QStringLiteral("This project is busy. Waiting for a turn.");
    else if (reason == QLatin1String("project_runner_busy"))
        text = QStringLiteral("Another prompt is still running on this project.");
    else
        return;
    m_progressText = text;
    notifyListeners();
}

QCoro::Task<void> ControllerCursorWorkspace::_performCloudRefresh()
{
    const std::optional<QString> projectId =
        m_projectRoot ? CloudWorkspaceHelper::projectIdFromRoot(*m_projectRoot) : std::nullopt;
    if (!projectId) {
        m_phase = CodebaseIndexPhase::error;
        m_errorMessage = QStringLiteral("No cloud project");
        m_listingLoaded = false;
        notifyListeners();
        co_return;
    }
    // Taking a new number is what makes a refresh still waiting on the gateway abandon its result.
    const quint64 g = ++m_refreshGeneration;
    m_phase = CodebaseIndexPhase::indexing;
    m_errorMessage.reset();
    // Zero done makes percentComplete estimate from the elapsed time instead of from a count.
    m_done = 0;
    m_total = 100;
    m_progressText = QStringLiteral("Listing cloud files…");
    m_listingStartedAtMs = Clock::instance().nowMs();
    m_ticker.cancel();
    // The estimate moves with the clock and no event announces that, so listeners are prompted
    // once a second.
    m_ticker = Clock::instance().periodic(1000, this, [this](const TimerHandle &) {
        if (m_phase == CodebaseIndexPhase::indexing)
            notifyListeners();
    });
    Subscription queue = client().addQueueListener(*projectId, [this, g](const QString &r) { onQueueReason(g, r); });
    notifyListeners();

    std::optional<QStringList> paths;
    std::exception_ptr lastError;
    bool abandoned = false;
    for (int k = 0; k < listingAttempts; ++k) {
        if (m_refreshGeneration != g) {
            abandoned = true;
            break;
        }
        try {
            paths = co_await client().listFiles(*projectId);
        } catch (...) {
            // C++ does not allow co_await inside a handler, so the error is stored and the pause
            // before the next attempt comes after the block.
            lastError = std::current_exception();
        }
        // Any listing that arrived ends the loop, even an empty one. The last attempt leaves here
        // too, so no pause follows it.
        if (paths || k == listingAttempts - 1)
            break;
        m_progressText = k == 0 ? QStringLiteral("Waiting for workspace…") : QStringLiteral("Retrying index…");
        notifyListeners();
        // The pause grows with each attempt: 800 ms after the first, 1600 ms after the second.
        co_await Clock::delay((k + 1) * 800);
    }
    // Checked again because a newer refresh may have begun during the last listing, after the
    // check at the top of the loop.
    abandoned = abandoned || m_refreshGeneration != g;
    if (!abandoned && paths) {
        m_listingLoaded = true;
        m_fileCount = int(paths->size());
        m_done = m_total = 100;
        m_lastIndexedAt = Clock::instance().now();
        m_phase = CodebaseIndexPhase::ready;
        m_errorMessage.reset();
        m_progressText.reset();
    } else if (!abandoned) {
        // No exception is stored when the attempts ended without a listing but none of them threw;
        // the fixed text covers that case.
        const QString failure = lastError ? errorText(lastError) : QStringLiteral("Index failed");
        m_listingLoaded = false;
        m_phase = CodebaseIndexPhase::error;
        m_errorMessage = CloudWorkspaceHelper::friendlyGatewayError(failure);
        m_progressText.reset();
        m_lastIndexedAt = Clock::instance().now();
    }
    queue.cancel();
    // Once a newer refresh has started, the ticker and start time belong to it, so an older one
    // may cancel only its own queue listener.
    if (m_refreshGeneration == g) {
        m_ticker.cancel();
        m_ticker = TimerHandle();
        m_listingStartedAtMs.reset();
        if (!abandoned)
            notifyListeners();
    }
}

void ControllerCursorWorkspace::reset()
{
    m_projectRoot.reset();
    m_phase = CodebaseIndexPhase::idle;
    m_lastIndexedAt.reset();
    m_errorMessage.reset();
    m_done = m_total = m_fileCount = 0;
    m_listingLoaded = false;
    m_progressText.reset();
    notifyListeners();
}

// Changes only the state in memory and keeps the project attached. With the phase back at idle,
// the next unforced refresh lists the files again.
void ControllerCursorWorkspace::deleteIndex()
{
    m_phase = CodebaseIndexPhase::idle;
    m_done = m_total = m_fileCount = 0;
    m_lastIndexedAt.reset();
    m_errorMessage.reset();
    m_progressText.reset();
    notifyListeners();
}

void ControllerCursorWorkspace::setAutoIndexEnabled(bool enabled)
{
    if (enabled == m_autoIndexEnabled)
        return;
    m_autoIndexEnabled = enabled;
    writePreference(autoIndexKey, enabled);
    notifyListeners();
    // Uses the forced sync, since a plain refresh would return early if a listing were already
    // loaded.
    if (enabled)
        spawn(sync(), QStringLiteral("ControllerCursorWorkspace.sync"));
}

void ControllerCursorWorkspace::setRespectIgnoreFiles(bool respect)
{
    if (respect == m_respectIgnoreFiles)
        return;
    m_respectIgnoreFiles = respect;
    writePreference(respectIgnoreKey, respect);
    notifyListeners();
    if (m_autoIndexEnabled)
        spawn(sync(), QStringLiteral("ControllerCursorWorkspace.sync"));
}

QString ControllerCursorWorkspace::statusLabel() const
{
    switch (m_phase) {
    case CodebaseIndexPhase::idle:
        return m_fileCount != 0 ? QStringLiteral("%1 files").arg(m_fileCount) : QStringLiteral("Not indexed");
    case CodebaseIndexPhase::indexing:
        return m_progressText.value_or(QStringLiteral("Syncing…"));
    case CodebaseIndexPhase::ready:
        return m_fileCount < 1 ? QStringLiteral("Ready") : QStringLiteral("%1 files indexed").arg(m_fileCount);
    case CodebaseIndexPhase::error:
        return QStringLiteral("Index error");
    }
    return QString();
}

int ControllerCursorWorkspace::percentComplete() const
{
    switch (m_phase) {
    case CodebaseIndexPhase::error:
        return 0;
    case CodebaseIndexPhase::ready:
        return 100;
    case CodebaseIndexPhase::idle:
        return m_fileCount != 0 ? 100 : 0;
    case CodebaseIndexPhase::indexing:
        break;
    }
    if (m_done > 0) {
        if (m_total < 1)
            return 8;
        // Dividing as double keeps the fraction: 50 of 100 gives 50, where integer division would
        // give 0. The bounds lift 3 of 100 to 8 and hold 999 of 1000 at 99, leaving 100 to the
        // ready phase.
        return std::clamp(int(std::lround(double(m_done) / m_total * 100)), 8, 99);
    }
    if (!m_listingStartedAtMs)
        return 8;
    const double f = RunnerWaitCopy::openFraction(Clock::instance().nowMs() - *m_listingStartedAtMs);
    // A fraction of 0.5 shows 50, and a full 1.0 is held at 94, so a long wait does not look
    // finished.
    return std::clamp(int(std::lround(100 * f)), 8, 94);
}

} // namespace orvane
