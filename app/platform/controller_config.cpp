/*
 * Loads the remote configuration and keeps it current. The first initConfig run prepares the
 * client, publishes the values at hand, fetches, and then attaches the update stream and the
 * resume listener; later runs only fetch. Startup, stream updates and resumes all pass through
 * _parseRemoteConfig and _applyParsedRemoteConfig, which stores the model, notifies listeners and
 * may schedule the move to the maintenance screen. This object can be destroyed while a coroutine
 * is suspended, so members are touched after an await only once a QPointer check has passed.
 */
#include "app/platform/controller_config.h"

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_lifecycle_helper.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/navigation_service.h"
#include "app/platform/remote_config_client.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <limits>

namespace orvane {
namespace {

// Errors that mean the machine is offline: retrying at once is pointless.
bool isOfflineConfigError(const QString &error)
{
    static const QStringList markers{QStringLiteral("hostname could not be found"),
                                     QStringLiteral("failed host lookup"),
                                     QStringLiteral("nodename nor servname"), QStringLiteral("socketexception")};
    // The markers are written in lower case, so the text is lowered to match "SocketException" as
    // well.
    const QString lower = error.toLower();
    for (const auto &marker : markers) {
        if (lower.contains(marker))
            return true;
    }
    return false;
}

// An integer key that cannot be read counts as 0; so does one beyond the
// range of the record's integers.
int remoteConfigInt(const RemoteConfigClient &client, const QString &key)
{
    // The range is checked in 64 bits before narrowing, so 5000000000 becomes 0 instead of a
    // wrapped number. _parseRemoteConfig then replaces a 0 margin or output ratio with the
    // default, but accepts 0 for the security and commission percentages.
    const qint64 value = client.getInt(key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return int(value);
}

} // namespace

ControllerConfig::ControllerConfig() = default;
ControllerConfig::~ControllerConfig() = default;

std::optional<QDateTime> ControllerConfig::lastRemoteRefreshAt() const
{
    if (!m_lastRemoteRefreshAtMs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*m_lastRemoteRefreshAtMs, Qt::UTC);
}

QCoro::Task<void> ControllerConfig::joinOrStartInit()
{
    return m_initInFlight.run([this] { return _initConfigBody(); });
}

QCoro::Task<void> ControllerConfig::initConfig()
{
    co_await joinOrStartInit();
}

QCoro::Task<void> ControllerConfig::cancelStreamConfig()
{
    m_configUpdateSubscription.cancel();
    co_return;
}

QCoro::Task<void> ControllerConfig::_initConfigBody()
{
    // A set client pointer marks that setup has already been started, so this run only fetches.
    // Navigation is allowed here, though _applyParsedRemoteConfig still requires m_initialized.
    if (m_remoteConfigClient) {
        co_await _fetchAndActivateWithRetries(true);
        co_return;
    }

    QPointer<ControllerConfig> self(this);
    m_remoteConfig = RemoteConfigModel{};
    std::exception_ptr failure;
    try {
        m_remoteConfigClient = RemoteConfigClient::instance();
        // The local shared pointer keeps the client alive through the awaits even if this object
        // goes away, so the self check can wait until members are needed again.
        auto client = m_remoteConfigClient;
        co_await client->setConfigSettings(
            RemoteConfigSettings{.fetchTimeoutMs = kFetchTimeoutMs, .minimumFetchIntervalMs = 0});
        co_await client->setDefaults(RemoteConfigModel::inAppDefaults());
        co_await client->activate();
        if (!self)
            co_return;
        // Publishing before the fetch gives listeners values while the network and its retries
        // run. Navigation is off, but maintenance that is already on gets recorded, so a later
        // fetch does not treat it as newly switched on.
        _applyParsedRemoteConfig(_parseRemoteConfig(), false);
        co_await _fetchAndActivateWithRetries(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A setup failure is logged and not passed to the caller. The steps below still run, and the
    // model keeps what was last applied, or the defaults set above.
    if (failure)
        log(QStringLiteral("ControllerConfig.initConfig: ") + errorText(failure));

    m_lastRemoteRefreshAtMs = Clock::instance().nowMs();
    _initStreamConfig();
    _ensureResumeRefreshListener();
    m_initialized = true;
    notifyListeners();
}

QCoro::Task<void> ControllerConfig::_fetchAndActivateWithRetries(bool allowNavigation)
{
    auto client = m_remoteConfigClient;
    if (!client)
        co_return;
    QPointer<ControllerConfig> self(this);
    for (int attempt = 1; attempt <= kFetchAttempts; ++attempt) {
        QString error;
        try {
            // The time limit applies to each attempt, not to the whole loop. The call's result is
            // not used: values are parsed and applied after every fetch that does not throw.
            co_await withTimeout(client->fetchAndActivate(), kFetchTimeoutMs);
        } catch (...) {
            error = errorText(std::current_exception());
        }
        if (!self)
            co_return;
        if (error.isNull()) {
            _applyParsedRemoteConfig(_parseRemoteConfig(), allowNavigation);
            co_return;
        }
        log(QStringLiteral("ControllerConfig.fetchAndActivate attempt %1/%2: %3").arg(attempt).arg(kFetchAttempts).arg(error));
        // Giving up is silent for the caller: the coroutine returns normally and the current model
        // stays in place.
        if (attempt == kFetchAttempts || isOfflineConfigError(error))
            co_return;
        // The wait grows with the attempt number: 400 ms after the first failure, 800 ms after the
        // second.
        co_await Clock::delay(attempt * kRetryStepMs);
        if (!self)
            co_return;
    }
}

QString ControllerConfig::_versionOrDefault(const QString &value)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? AppConstant::defaultAppVersion : trimmed;
}

QString ControllerConfig::_downloadUrlOrDefault(const QString &value, const QString &fallback)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

bool ControllerConfig::_parseIsMaintenance() const
{
    // Dereferences the client unchecked; _parseRemoteConfig calls this only after its own null
    // check.
    const RemoteConfigValue value = m_remoteConfigClient->getValue(RemoteConfigModel::isMaintenanceKey);
    if (value.source() == RemoteConfigValueSource::none)
        return false;
    if (value.asBool())
        return true;
    // Second chance for a value that asBool() does not read as true: the text is compared without
    // regard to case or outer spaces, so " TRUE " counts.
    const QString text = value.asString().trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1");
}

RemoteConfigModel ControllerConfig::_parseRemoteConfig() const
{
    // Without a client the result is a default model, so callers need no check of their own.
    if (!m_remoteConfigClient)
        return RemoteConfigModel{};
    const RemoteConfigClient &c = *m_remoteConfigClient;
    using M = RemoteConfigModel;
    const RemoteConfigModel defaults;

    const int margin = remoteConfigInt(c, M::billingMarginPercentKey);
    const int security = remoteConfigInt(c, M::billingSecurityPercentKey);
    const int outputRatio = remoteConfigInt(c, M::billingAssumedOutputRatioPercentKey);
    const int commission = remoteConfigInt(c, M::marketplaceCommissionPercentKey);

    // Each field is checked by itself, so one bad value does not discard the rest. A margin of 99
    // is kept, for example, while 0 or 100 falls back to the default; a blank version or download
    // address does the same.
    return RemoteConfigModel{
        .billingMarginPercent = margin >= 1 && margin <= 99 ? margin : defaults.billingMarginPercent,
        .billingSecurityPercent = security >= 0 ? security : defaults.billingSecurityPercent,
        .billingAssumedOutputRatioPercent = outputRatio >= 1 ? outputRatio : defaults.billingAssumedOutputRatioPercent,
        .isMaintenance = _parseIsMaintenance(),
        .appVersionAndroid = _versionOrDefault(c.getString(M::appVersionAndroidKey)),
        .appVersionIos = _versionOrDefault(c.getString(M::appVersionIosKey)),
        .appVersionWeb = _versionOrDefault(c.getString(M::appVersionWebKey)),
        .appVersionWindows = _versionOrDefault(c.getString(M::appVersionWindowsKey)),
        .appVersionMacOS = _versionOrDefault(c.getString(M::appVersionMacOSKey)),
        .appDownloadUrlMacOS = _downloadUrlOrDefault(c.getString(M::appDownloadUrlMacOSKey), defaults.appDownloadUrlMacOS),
        .appDownloadUrlWindows =
            _downloadUrlOrDefault(c.getString(M::appDownloadUrlWindowsKey), defaults.appDownloadUrlWindows),
        .marketplaceCommissionPercent =
            commission >= 0 && commission <= 100 ? commission : defaults.marketplaceCommissionPercent,
    };
}

// This key, the model field read by _platformRequiredVersion and the storage key from
// _persistKeyForPlatform must stay on the same platform. Otherwise the source check would cover
// one version while another is saved.
QString ControllerConfig::_remoteConfigVersionKey() { return RemoteConfigModel::appVersionWindowsKey; }

QString ControllerConfig::_platformRequiredVersion(const RemoteConfigModel &values) { return values.appVersionWindows; }

QString ControllerConfig::_persistKeyForPlatform() { return AppConstant::lastRemoteAppVersionWindowsKey; }

bool ControllerConfig::_hasRemoteSourcedAppVersion() const
{
    // Only a value whose source is the server counts, which keeps an in-app default from being
    // stored as a required version.
    return m_remoteConfigClient
        && m_remoteConfigClient->getValue(_remoteConfigVersionKey()).source() == RemoteConfigValueSource::server;
}

void ControllerConfig::_applyParsedRemoteConfig(const RemoteConfigModel &values, bool allowNavigation)
{
    // Compared with the previous state before that is overwritten, so only a change from off to on
    // counts; repeated "on" values do not trigger the move again.
    const bool maintenanceEntered = values.isMaintenance && !m_lastKnownMaintenance;
    m_lastKnownMaintenance = values.isMaintenance;
    m_hasRemoteAppVersion = _hasRemoteSourcedAppVersion();
    m_remoteConfig = values;
    if (m_hasRemoteAppVersion)
        _persistFetchedRequiredVersion(values);
    // Listeners are told after the model and the version flag are updated, so they read the new
    // values.
    notifyListeners();
    if (allowNavigation && m_initialized && maintenanceEntered)
        _scheduleNavigateToMaintenanceView();
}

void ControllerConfig::_initStreamConfig()
{
    auto client = m_remoteConfigClient;
    if (!client)
        return;
    // The old subscription is cancelled first, so a repeated call does not leave two streams
    // delivering updates.
    m_configUpdateSubscription.cancel();
    QPointer<ControllerConfig> self(this);
    try {
        m_configUpdateSubscription = client->onConfigUpdated(
            [self](const RemoteConfigUpdate &) {
                // The stream can outlast this object, so the callback goes through the QPointer.
                // The work is a coroutine and is spawned because the callback cannot await it.
                if (self)
                    spawn(self->_onConfigUpdated(), QStringLiteral("ControllerConfig.onConfigUpdated"));
            },
            [](const QString &error) { log(QStringLiteral("ControllerConfig.onConfigUpdated: ") + error); });
    } catch (...) {
        // A failed subscription is only logged, which lets _initConfigBody go on to mark the
        // object initialized.
        log(QStringLiteral("ControllerConfig._initStreamConfig: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> ControllerConfig::_onConfigUpdated()
{
    auto client = m_remoteConfigClient;
    QPointer<ControllerConfig> self(this);
    std::exception_ptr failure;
    try {
        // An update only activates and parses; it does not go through the fetch and retry loop.
        co_await client->activate();
        if (!self)
            co_return;
        const RemoteConfigModel values = _parseRemoteConfig();
        _applyParsedRemoteConfig(values, m_initialized);
        log(values.toString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        log(QStringLiteral("ControllerConfig.onConfigUpdated: ") + errorText(failure));
}

void ControllerConfig::_ensureResumeRefreshListener()
{
    // The listener is added once and this class does not remove it; after destruction the QPointer
    // turns the callback into a no-op.
    if (m_resumeListenerInstalled)
        return;
    m_resumeListenerInstalled = true;
    QPointer<ControllerConfig> self(this);
    AppLifecycleHelper::instance().addOnResumeListener(LifecycleCallback([self] {
        if (self)
            self->_refreshRemoteConfigOnResume();
    }));
}

void ControllerConfig::_refreshRemoteConfigOnResume()
{
    const qint64 now = Clock::instance().nowMs();
    // After a refresh at 100000 ms, a resume at 129999 is skipped and one at 130000 fetches. With
    // no recorded time the fetch starts at once.
    if (m_lastRemoteRefreshAtMs && now - *m_lastRemoteRefreshAtMs < kResumeRefreshMinAgeMs)
        return;
    spawn(_refreshRemoteConfigFromNetwork(), QStringLiteral("ControllerConfig.refreshOnResume"));
}

QCoro::Task<void> ControllerConfig::_refreshRemoteConfigFromNetwork()
{
    // Stamped before the fetch, so a resume that comes while it runs is skipped. A failed fetch
    // counts too and holds back the next resume just as long.
    m_lastRemoteRefreshAtMs = Clock::instance().nowMs();
    co_await _fetchAndActivateWithRetries(m_initialized);
}

void ControllerConfig::_scheduleNavigateToMaintenanceView()
{
    // Requests made before the frame callback has run collapse into one.
    if (m_maintenanceNavigationScheduled)
        return;
    m_maintenanceNavigationScheduled = true;
    afterFrame(this, [this] { _maybeNavigateToMaintenanceView(); });
}

void ControllerConfig::_maybeNavigateToMaintenanceView()
{
    // Cleared before the early returns, so a move that is not made does not block later
    // scheduling.
    m_maintenanceNavigationScheduled = false;
    // Checked again because maintenance may have been switched off between scheduling and this
    // callback.
    if (!m_remoteConfig.isMaintenance)
        return;
    auto &navigator = appContainer().read<ControllerNavigator>();
    if (navigator.currentRoute() == AppRoute::maintenanceView)
        return;
    QWidget *context = NavigationService::currentContext();
    if (!context)
        return;
    navigator.goToMaintenanceView(context);
}

void ControllerConfig::_persistFetchedRequiredVersion(const RemoteConfigModel &values)
{
    const QString version = _platformRequiredVersion(values).trimmed();
    auto &storage = GetStorageHelper::instance();
    // A blank version or storage that is not ready leaves the previously stored copy untouched.
    if (version.isEmpty() || !storage.isReady())
        return;
    storage.setByKey(_persistKeyForPlatform(), version);
}

} // namespace orvane
