/*
 * Runs the forced update as a state machine, from a required version through an optional wait for
 * AI work, the download and the install to the restart. refreshUpdateRequirement moves between
 * idle and required; startUpdateFlow takes over from there and ends in _downloadAndInstallBody,
 * either directly or through the polling timer. Each attempt takes a new m_generation, and _fail
 * and _resetToIdle raise it too, so callbacks from an older attempt are recognised and dropped.
 * The free functions turn errors and progress numbers into what the user reads.
 */
#include "app/shell/controller_app_update.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/app_version.h"
#include "app/platform/controller_config.h"
#include "app/remote/controller_network.h"
#include "app/shell/app_self_update_helper.h"
#include "app/toolchain/preview_lifecycle_helper.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

const QString kUpdateRequiredDetail = QStringLiteral("Update required");
const QString kPreparingDownloadDetail = QStringLiteral("Preparing download…");
const QString kClosingDetail = QStringLiteral("Closing Orvane Vivodur…");
const QString kRestartingDetail = QStringLiteral("Restarting Orvane Vivodur…");

// Progress may wobble by this much without counting as going back.
constexpr double kUpdateProgressSlack = 0.0005;

// The needles must be in lower case, since callers pass text that is already lowered.
bool updateTextContainsAny(const QString &lowered, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (lowered.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}

// The first match wins, so the order matters: a text with both "handshake" and "timed out" is
// reported as a stalled download. Text that matches nothing gives the error's own message,
// trimmed.
QString updateErrorSentence(bool isTimeout, const QString &text, const QString &ownMessage)
{
    const QString lowered = text.trimmed().toLower();
    if (isTimeout || updateTextContainsAny(lowered, {"timed out", "timeout"}))
        return QStringLiteral("The update download stalled. Check that the update server is reachable, then retry.");
    if (updateTextContainsAny(lowered, {"failed host lookup", "network is unreachable", "no address associated",
                                  "socketexception"}))
        return QStringLiteral(
            "Could not reach the update server. Your device may still be online — retry the download.");
    if (updateTextContainsAny(lowered, {"handshake", "certificate"}))
        return QStringLiteral("Secure connection to the update server failed. Retry the download.");
    if (lowered.contains(QLatin1String("404")))
        return QStringLiteral(
            "Installer not found on the server (404). Publish a desktop release before forcing an update.");
    if (updateTextContainsAny(lowered, {"403", "401"}))
        return QStringLiteral("The update server refused the download. Retry in a few minutes.");
    if (lowered.contains(QLatin1String("too small")))
        return QStringLiteral("The downloaded file is not a valid installer. Retry the update.");
    return ownMessage.trimmed();
}

// Phases that a refresh must not reset to idle. Required and failed are left out, so both can go
// back to idle once no update is required any more.
bool isPhaseOfScheduledOrRunningUpdate(AppUpdatePhase phase)
{
    return phase == AppUpdatePhase::waitingForAi || phase == AppUpdatePhase::downloading
        || phase == AppUpdatePhase::installing || phase == AppUpdatePhase::relaunching;
}

} // namespace

QString appUpdateUserFacingError(const std::exception &error)
{
    // The longer of the checks, the search for known phrases, uses text(), while the fallback
    // shown to the user is message().
    if (auto *orvane = dynamic_cast<const OrvaneError *>(&error))
        return updateErrorSentence(orvane->kind() == OrvaneError::Kind::Timeout, orvane->text(), orvane->message());
    const QString text = errorText(error);
    return updateErrorSentence(false, text, text);
}

QString appUpdateUserFacingError(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return appUpdateUserFacingError(e);
    } catch (...) {
    }
    // Reached for a null pointer and for thrown values that are not derived from std::exception.
    const QString text = errorText(error);
    return updateErrorSentence(false, text, text);
}

bool appUpdateDetailIsPostDownload(const QString &detail)
{
    // Classifies by the wording of the updater's detail text, so a change of that wording can
    // change the phase set in _applyDownloadProgress.
    return updateTextContainsAny(detail.toLower(), {"install", "copying", "running installer", "restart"});
}

std::optional<double> appUpdateProgressIndicatorValue(double progress)
{
    // Written as a negation so that NaN also counts as no progress; it would fail a plain
    // "progress <= 0" test and reach the clamp.
    if (!(progress > 0))
        return std::nullopt;
    return std::clamp(progress, 0.0, 1.0);
}

std::optional<QString> appUpdatePercentLabel(AppUpdatePhase phase, double progress)
{
    if (phase == AppUpdatePhase::idle || phase == AppUpdatePhase::failed)
        return std::nullopt;
    const auto value = appUpdateProgressIndicatorValue(progress);
    if (!value)
        return std::nullopt;
    // Rounds to the nearest whole number: 0.426 gives "43%", and a tiny 0.004 gives "0%" rather
    // than no label.
    return QString::number(std::lround(*value * 100)) + QLatin1Char('%');
}

ControllerAppUpdate::ControllerAppUpdate() = default;

ControllerAppUpdate::~ControllerAppUpdate() { m_aiPollTimer.cancel(); }

void ControllerAppUpdate::setPhase(AppUpdatePhase phase)
{
    // Skips the notification when nothing changes, unlike _setPhase, which notifies on each call
    // because the detail may be new.
    if (m_phase == phase)
        return;
    _setPhase(phase);
}

void ControllerAppUpdate::setPendingAiWorkProbe(std::function<bool()> probe) { m_pendingAiWorkProbe = std::move(probe); }

void ControllerAppUpdate::setWorkspaceStopper(std::function<QCoro::Task<void>()> stopper)
{
    m_workspaceStopper = std::move(stopper);
}

bool ControllerAppUpdate::_hasPendingAiWork() const
{
    // A probe that has been set replaces the question to the AI assistant entirely.
    if (m_pendingAiWorkProbe)
        return m_pendingAiWorkProbe();
    return appContainer().read<ControllerAiAssistant>().hasPendingChatTurnWork();
}

void ControllerAppUpdate::_setPhase(AppUpdatePhase phase, const QString &detail)
{
    m_phase = phase;
    // An empty detail means keep the current text; the default for a required update is used only
    // when there is none.
    if (!detail.isEmpty())
        m_detail = detail;
    if (phase == AppUpdatePhase::updateRequired && m_detail.isEmpty())
        m_detail = kUpdateRequiredDetail;
    notifyListeners();
}

void ControllerAppUpdate::_resetToIdle()
{
    m_aiPollTimer.cancel();
    // Makes progress callbacks still under way stale, so they cannot bring back a phase after the
    // reset.
    ++m_generation;
    m_phase = AppUpdatePhase::idle;
    m_progress = 0;
    m_detail.clear();
    m_errorMessage.reset();
    m_requiredVersion.reset();
    m_flowActive = false;
}

void ControllerAppUpdate::_fail(const QString &message)
{
    ++m_generation;
    // Set before _setPhase notifies, so listeners see the failed phase and its message together.
    m_errorMessage = message;
    _setPhase(AppUpdatePhase::failed, message);
    m_flowActive = false;
}

void ControllerAppUpdate::_applyDownloadProgress(const QString &detail, int generation, double fraction)
{
    if (generation != m_generation)
        return;
    // NaN is replaced first, because std::clamp would pass it through.
    const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    const bool postDownload = appUpdateDetailIsPostDownload(detail);
    // Drops steps back during the download beyond the slack. At 0.5 a report of 0.4996 is
    // accepted, since 0.5001 is not below 0.5, while 0.4990 is dropped. Details from after the
    // download are exempt, as their fraction may start lower.
    if (!postDownload && clamped + kUpdateProgressSlack < m_progress)
        return;
    m_progress = clamped;
    m_detail = detail;
    if (postDownload) {
        if (detail.toLower().contains(QLatin1String("restart")))
            m_phase = AppUpdatePhase::relaunching;
        else if (m_phase != AppUpdatePhase::relaunching)
            m_phase = AppUpdatePhase::installing;
    } else {
        m_phase = AppUpdatePhase::downloading;
    }
    appContainer().read<ControllerNetwork>().markOnlineFromTraffic();
    notifyListeners();
}

QCoro::Task<void> ControllerAppUpdate::refreshUpdateRequirement()
{
    QPointer<ControllerAppUpdate> self(this);
    const QString current = co_await AppVersion::currentVersion();
    if (!self)
        co_return;
    const QString required = AppVersion::requiredVersionFromRemote();
    if (AppVersion::isUpdateRequired(current, required)) {
        m_requiredVersion = required;
        // A later phase belongs to a flow in progress or a failure, so only the required version
        // is updated and the phase stays.
        if (m_phase == AppUpdatePhase::idle || m_phase == AppUpdatePhase::updateRequired)
            _setPhase(AppUpdatePhase::updateRequired);
        else
            notifyListeners();
        co_return;
    }
    // The running check also covers an install task that has not yet ended although its phase is
    // already outside the protected ones.
    if (!isPhaseOfScheduledOrRunningUpdate(m_phase) && !m_activeInstall.isRunning())
        _resetToIdle();
}

void ControllerAppUpdate::attachConfigListener()
{
    if (m_configListenerAttached)
        return;
    m_configListenerAttached = true;
    auto &config = appContainer().read<ControllerConfig>();
    m_configConnection = connect(&config, &ChangeNotifier::changed, this, [this] {
        spawn(refreshUpdateRequirement(), QStringLiteral("ControllerAppUpdate.refreshUpdateRequirement"));
    });
}

QCoro::Task<void> ControllerAppUpdate::startUpdateFlow()
{
    if (m_activeInstall.isRunning())
        co_return;
    // Covers the time without an install task, when the flow is still refreshing or waiting for AI
    // work. A failed phase passes, so the flow can be started again from there.
    if (m_flowActive && m_phase != AppUpdatePhase::failed)
        co_return;
    m_flowActive = true;
    m_errorMessage.reset();
    QPointer<ControllerAppUpdate> self(this);
    co_await refreshUpdateRequirement();
    if (!self)
        co_return;
    // The refresh has found that no update is required, so the flow ends and may be started again
    // later.
    if (m_phase == AppUpdatePhase::idle) {
        m_flowActive = false;
        co_return;
    }
    if (_hasPendingAiWork()) {
        _setPhase(AppUpdatePhase::waitingForAi, waitingForAiDetail);
        _startAiWait();
        co_return;
    }
    co_await _downloadAndInstall();
}

void ControllerAppUpdate::_startAiWait()
{
    m_aiPollTimer.cancel();
    m_aiPollTimer = Clock::instance().periodic(AppConstant::updatePollInterval.count(), this, [this](const TimerHandle &) {
        if (m_phase != AppUpdatePhase::waitingForAi || _hasPendingAiWork())
            return;
        // Cancelled before the download is spawned, so that the next tick cannot spawn a second
        // one.
        m_aiPollTimer.cancel();
        spawn(_downloadAndInstall(), QStringLiteral("ControllerAppUpdate.downloadAndInstall"));
    });
}

void ControllerAppUpdate::retryAfterFailure()
{
    if (m_phase != AppUpdatePhase::failed)
        return;
    m_errorMessage.reset();
    // Without this, startUpdateFlow would return early once the phase is no longer failed.
    m_flowActive = false;
    _setPhase(AppUpdatePhase::updateRequired);
}

void ControllerAppUpdate::dispose()
{
    m_aiPollTimer.cancel();
    if (m_configListenerAttached) {
        disconnect(m_configConnection);
        // Cleared together with the connection, so attachConfigListener can connect again
        // afterwards.
        m_configListenerAttached = false;
    }
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

QCoro::Task<void> ControllerAppUpdate::_downloadAndInstall()
{
    // Going through m_activeInstall is what makes isRunning() true for the guards in
    // startUpdateFlow and refreshUpdateRequirement.
    return m_activeInstall.run([this] { return _downloadAndInstallBody(); });
}

QCoro::Task<void> ControllerAppUpdate::_downloadAndInstallBody()
{
    // Read on each attempt, so a retry picks up an address that has changed in the remote
    // configuration.
    const QString url = AppVersion::downloadUrlFromRemote().trimmed();
    if (url.isEmpty()) {
        _fail(noDownloadUrlMessage);
        co_return;
    }
    m_aiPollTimer.cancel();
    // The local copy identifies this attempt; comparing it with the member after an await shows
    // whether a reset or failure has ended it.
    const int generation = ++m_generation;
    m_progress = 0;
    _setPhase(AppUpdatePhase::downloading, kPreparingDownloadDetail);

    QPointer<ControllerAppUpdate> self(this);
    // Held for the whole run: a helper installed meanwhile must not pull
    // this one away while it still works.
    const std::shared_ptr<AppSelfUpdateHelper> updater = AppSelfUpdateHelper::instance();
    // Captures the guarded pointer instead of this, since the updater may report progress after
    // the controller is destroyed.
    AppSelfUpdateHelper::ProgressCallback onProgress = [self, generation](double fraction, const QString &detail) {
        if (self)
            self->_applyDownloadProgress(detail, generation, fraction);
    };
    std::exception_ptr failure;
    try {
        co_await updater->downloadAndInstall(url, std::move(onProgress));
        if (!self || m_generation != generation)
            co_return;
        _setPhase(AppUpdatePhase::relaunching, kClosingDetail);
        // A block of its own, so that an exception from stopping child processes does not reach
        // the outer handler, which would report the finished install as failed.
        try {
            auto stop = m_workspaceStopper ? m_workspaceStopper() : PreviewLifecycleHelper::stopWorkspaceChildProcesses();
            // Whether it finished in time or failed, the restart goes ahead.
            const bool stoppedInTime = co_await waitAtMost(std::move(stop), workspaceStopLimitMs);
            Q_UNUSED(stoppedInTime);
        } catch (...) {
        }
        if (!self)
            co_return;
        _setPhase(AppUpdatePhase::relaunching, kRestartingDetail);
        co_await updater->relaunchApp();
    } catch (...) {
        failure = std::current_exception();
    }
    // An error from an outdated attempt is dropped, so it does not overwrite newer state. Moving
    // to relaunching keeps the generation, so a failed relaunch is still reported.
    if (!failure || !self || m_generation != generation)
        co_return;
    log(QStringLiteral("ControllerAppUpdate: ") + errorWithStack(errorText(failure)));
    _fail(appUpdateUserFacingError(failure));
}

} // namespace orvane
