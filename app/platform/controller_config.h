#pragma once

#include "app/core/async.h"
#include "app/core/change_notifier.h"
#include "app/core/subscription.h"
#include "app/platform/remote_config_model.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace orvane {

class RemoteConfigClient;

// Owns the remote configuration: registers the in-app defaults, fetches and
// activates the server's values with a bounded retry, follows the live
// update stream, refreshes when the application returns to the foreground,
// moves to the maintenance screen when maintenance is switched on while the
// application runs, and keeps a local copy of the required Windows version
// that came from the server.
class ControllerConfig : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int kFetchAttempts = AppConstant::remoteConfigFetchAttempts;
    static constexpr qint64 kFetchTimeoutMs = AppConstant::remoteConfigFetchTimeout.count();
    static constexpr qint64 kRetryStepMs = 400;
    static constexpr qint64 kResumeRefreshMinAgeMs = 30000;

    ControllerConfig();
    ~ControllerConfig() override;

    // Sets the client up on the first call, fetches on later ones. Calls made
    // while one runs wait for it and then return.
    QCoro::Task<void> initConfig();
    QCoro::Task<void> cancelStreamConfig();

    const RemoteConfigModel &remoteConfig() const { return m_remoteConfig; }
    bool hasRemoteAppVersion() const { return m_hasRemoteAppVersion; }
    bool initialized() const { return m_initialized; }

    const std::shared_ptr<RemoteConfigClient> &remoteConfigClient() const { return m_remoteConfigClient; }
    bool hasConfigUpdateSubscription() const { return m_configUpdateSubscription.isActive(); }
    bool resumeListenerInstalled() const { return m_resumeListenerInstalled; }
    std::optional<QDateTime> lastRemoteRefreshAt() const;

private:
    // The initConfig run under way, or a new one.
    QCoro::Task<void> joinOrStartInit();
    QCoro::Task<void> _initConfigBody();
    QCoro::Task<void> _fetchAndActivateWithRetries(bool allowNavigation);
    RemoteConfigModel _parseRemoteConfig() const;
    bool _parseIsMaintenance() const;
    static QString _versionOrDefault(const QString &value);
    static QString _downloadUrlOrDefault(const QString &value, const QString &fallback);
    void _applyParsedRemoteConfig(const RemoteConfigModel &values, bool allowNavigation);
    bool _hasRemoteSourcedAppVersion() const;
    static QString _remoteConfigVersionKey();
    static QString _platformRequiredVersion(const RemoteConfigModel &values);
    void _persistFetchedRequiredVersion(const RemoteConfigModel &values);
    static QString _persistKeyForPlatform();
    void _initStreamConfig();
    QCoro::Task<void> _onConfigUpdated();
    void _ensureResumeRefreshListener();
    void _refreshRemoteConfigOnResume();
    QCoro::Task<void> _refreshRemoteConfigFromNetwork();
    void _scheduleNavigateToMaintenanceView();
    void _maybeNavigateToMaintenanceView();

    RemoteConfigModel m_remoteConfig;
    std::shared_ptr<RemoteConfigClient> m_remoteConfigClient;
    Subscription m_configUpdateSubscription;
    bool m_resumeListenerInstalled = false;
    bool m_lastKnownMaintenance = false;
    bool m_maintenanceNavigationScheduled = false;
    bool m_initialized = false;
    bool m_hasRemoteAppVersion = false;
    std::optional<qint64> m_lastRemoteRefreshAtMs;
    SharedOperation<void> m_initInFlight;
};

} // namespace orvane
