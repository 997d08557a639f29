/*
 * Runs the start-up steps as one coroutine and then picks the view to show from the state they
 * leave behind. Each run stores a new run id and compares it with the current one between steps,
 * so a superseded run stops early. A run from the first view also sets a flag that turns other
 * calls away, and holds the navigation lock from the wait for the video until routing is done.
 * Session, settings and user model work is started in the background with a bounded wait, and its
 * errors are logged. install() has to come before instance().
 */
#include "app/shell/init_app_helper.h"

#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/orvane_assert.h"
#include "app/core/spawn.h"

#include <QPointer>

#include <cstdlib>

namespace orvane {

namespace {
// A function-local static is built on first use, so it does not depend on the order in which other
// statics are initialised.
std::unique_ptr<InitAppHelper> &installedInitAppHelper()
{
    static std::unique_ptr<InitAppHelper> helper;
    return helper;
}

bool isMounted(const QPointer<QWidget> &context)
{
    return !context.isNull();
}
} // namespace

InitAppHelper::InitAppHelper(InitAppServices &services, ControllerFirstView &firstView)
    : m_services(services), m_firstView(firstView)
{
}

InitAppHelper &InitAppHelper::instance()
{
    auto &helper = installedInitAppHelper();
    if (!helper) {
        // No helper to hand out: the caller's task fails instead of reading
        // through a null pointer.
        ORVANE_ASSERT(helper != nullptr);
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("InitAppHelper is not installed"));
    }
    return *helper;
}

bool InitAppHelper::isInstalled() { return installedInitAppHelper() != nullptr; }

void InitAppHelper::install(std::unique_ptr<InitAppHelper> helper)
{
    // The previous helper is destroyed here, so a reference obtained from instance() before this
    // call is no longer valid.
    installedInitAppHelper() = std::move(helper);
}

// Only computes the id; initApp() stores it. With _runId at 1000 and the clock at 400 or 1000 the
// result is 1001, with the clock at 5000 it is 5000.
qint64 InitAppHelper::nextRunId()
{
    // Wall-clock milliseconds can repeat (two runs in one millisecond, or the
    // clock set back); a repeated id would let a superseded run go on, so the
    // id only ever grows.
    return std::max(_runId + 1, Clock::instance().nowMs());
}

void InitAppHelper::setProgress(bool fromFirstView, double value)
{
    if (fromFirstView)
        m_firstView.setLoadingValue(value);
}

// On true the caller holds the lock and must call _unlockNavigation() on each way out, including
// an exception.
bool InitAppHelper::_lockNavigationIfCurrent(qint64 runId)
{
    if (runId != _runId || _navigationLocked)
        return false;
    _navigationLocked = true;
    return true;
}

void InitAppHelper::_unlockNavigation() { _navigationLocked = false; }

void InitAppHelper::_runIgnoringHang(QCoro::Task<void> &&operation)
{
    // The lambda captures nothing because its coroutine can outlive this call, and captures would
    // be read from a destroyed lambda object. The operation is a parameter instead, which the
    // coroutine frame keeps.
    auto guarded = [](QCoro::Task<void> op) -> QCoro::Task<void> {
        try {
            // A hang only stops the waiting; the operation itself goes on.
            co_await waitAtMost(std::move(op), kBackgroundGuardMs);
        } catch (...) {
            log(QStringLiteral("InitAppHelper: ") + errorText(std::current_exception()));
        }
    };
    spawn(guarded(std::move(operation)), QStringLiteral("InitAppHelper._runIgnoringHang"));
}

QCoro::Task<void> InitAppHelper::initApp(bool fromFirstView)
{
    // Tested before an id is taken, so a call turned away here does not supersede the active run.
    if (_firstViewRunActive)
        co_return;
    const qint64 runId = nextRunId();
    _runId = runId;
    if (fromFirstView)
        _firstViewRunActive = true;

    bool locked = false;
    try {
        co_await _init(runId, fromFirstView);
        if (_runId != runId) {
            if (fromFirstView)
                _firstViewRunActive = false;
            co_return;
        }
        if (!fromFirstView) {
            QPointer<QWidget> context = m_services.navigatorContext();
            if (isMounted(context))
                co_await _routeByAppState(context);
            co_return;
        }
        if (!_lockNavigationIfCurrent(runId)) {
            _firstViewRunActive = false;
            co_return;
        }
        locked = true;
        while (!m_firstView.isVideoFinished()) {
            co_await Clock::delay(100);
            if (_runId != runId) {
                _unlockNavigation();
                _firstViewRunActive = false;
                co_return;
            }
        }
        // Read after the wait, since the navigator can be mounted or destroyed while the coroutine
        // is suspended.
        QPointer<QWidget> context = m_services.navigatorContext();
        if (!isMounted(context)) {
            _unlockNavigation();
            _firstViewRunActive = false;
            co_return;
        }
        co_await _routeByAppState(context);
        _unlockNavigation();
        _firstViewRunActive = false;
    } catch (...) {
        log(QStringLiteral("InitAppHelper.initApp: ") + errorText(std::current_exception()));
        if (fromFirstView)
            m_firstView.setInitError(ControllerFirstView::kInitErrorText);
        // Set only once this run has the lock, so a failure inside _init() does not release a lock
        // that it never took.
        if (locked)
            _unlockNavigation();
        if (fromFirstView)
            _firstViewRunActive = false;
    }
}

QCoro::Task<void> InitAppHelper::_init(qint64 runId, bool fromFirstView)
{
    auto superseded = [this, runId] { return _runId != runId; };
    if (superseded())
        co_return;
    m_services.checkAppLifeCycle();
    setProgress(fromFirstView, 0.08);

    co_await m_services.ensureLaunchCoreReady();
    if (superseded())
        co_return;
    setProgress(fromFirstView, 0.15);

    // These must finish before the signed-in and connected states are read below.
    std::vector<QCoro::Task<void>> firstPhase;
    firstPhase.push_back(m_services.initConnectivity());
    firstPhase.push_back(m_services.initSignIn());
    firstPhase.push_back(m_services.initConfig());
    co_await whenAll(std::move(firstPhase));
    if (superseded())
        co_return;

    m_services.deleteLeftoverManagedRuntimes();
    setProgress(fromFirstView, 0.55);
    m_services.initNotifications();

    if (m_services.isUserSignedIn() && m_services.isConnected()) {
        // Not awaited, so session and settings may still be loading when the run goes on to
        // routing.
        _runIgnoringHang(m_services.initSession());
        _runIgnoringHang(m_services.hydrateIdeSettings());
        setProgress(fromFirstView, 0.85);
        m_services.loadProjects();
        if (superseded())
            co_return;
    }

    co_await _checkClockSkew();
    if (superseded())
        co_return;
    setProgress(fromFirstView, 1.0);
    co_await m_services.refreshUpdateRequirement();
}

QCoro::Task<void> InitAppHelper::_checkClockSkew()
{
    const bool online = co_await m_services.checkInternetConnection();
    if (!online)
        co_return;
    const qint64 deviceMs = Clock::instance().nowMs();
    try {
        const auto network = co_await waitAtMost(m_services.networkNowUtc(), kNetworkTimeLimitMs);
        if (!network)
            co_return;
        // Whole seconds, rounded towards zero: a difference of 120900 ms gives 120 and passes,
        // 121000 ms gives 121 and is logged. The device time was read before the request, so its
        // duration of up to 5 s is part of the result.
        const qint64 skew = std::llabs((network->toMSecsSinceEpoch() - deviceMs) / 1000);
        if (skew > kClockSkewLimitSeconds)
            log(QStringLiteral("InitAppHelper: clock skew %1s").arg(skew));
    } catch (...) {
        log(QStringLiteral("InitAppHelper: NTP check skipped — ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> InitAppHelper::_routeByAppState(QWidget *contextWidget)
{
    // The widget can be destroyed during the await below; the QPointer then becomes null, where a
    // raw pointer would dangle.
    QPointer<QWidget> context(contextWidget);
    // The order of the tests decides when several states hold: an outdated program in maintenance
    // gets the update view, and maintenance comes before a lost connection.
    const bool outdated = co_await m_services.shouldUpdate();
    if (outdated) {
        if (context)
            m_services.goToOldAppVersionView(context);
        co_return;
    }
    if (!context)
        co_return;
    if (m_services.isMaintenance()) {
        m_services.goToMaintenanceView(context);
        co_return;
    }
    if (m_services.isKnownDisconnected()) {
        m_services.goToNoInternetView(context);
        co_return;
    }
    if (m_services.isUserSignedIn()) {
        _runIgnoringHang(m_services.syncUserModelFromAuth());
        if (context)
            m_services.routeSignedInHome(context);
        co_return;
    }
    m_services.goToSignInView(context);
}

} // namespace orvane
