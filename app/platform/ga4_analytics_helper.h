#pragma once

#include "app/core/ordered_json.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

// The measurement client: one request per event to the collect endpoint,
// one session per process, engagement time, and the name and parameter
// rules of the measurement service. Nothing is queued or retried; failures
// are logged and dropped.
//
// The device identifier never leaves the machine as it is: the client id is
// its keyed hash (HMAC-SHA256 with this application's own salt), so the
// service can tell machines apart without learning their ids. The request
// address carries the secret and so never reaches a log line.
class Ga4AnalyticsHelper {
public:
    static inline const QString firstOpenSentKey = QStringLiteral("ga4_analytics_first_open_sent");
    // The one screen class every screen view carries.
    static inline const QString screenClassLabel = QStringLiteral("OrvaneScreen");
    static constexpr qint64 requestTimeoutMs = 10000;
    static constexpr int maxNameLength = 40;
    static constexpr int maxTextValueLength = 100;

    static Ga4AnalyticsHelper &instance();

    bool ready() const { return m_ready; }
    const std::optional<QString> &clientId() const { return m_clientId; }
    const std::optional<QString> &userId() const { return m_userId; }
    std::optional<qint64> gaSessionId() const { return m_gaSessionId; }

    QCoro::Task<void> initializeIfNeeded();
    QCoro::Task<void> logEvent(QString name, QVariantMap params);
    QCoro::Task<void> logScreenView(QString screenName);
    QCoro::Task<void> setUserId(std::optional<QString> userId);

    static QString sanitizeEventName(const QString &text);
    static Json sanitizeEventParams(const QVariantMap &params);
    static QVariantMap eventParamsWithSession(qint64 engagementMs, const QVariantMap &params,
                                              std::optional<qint64> sessionId);
    static Json buildMeasurementProtocolBody(const QString &clientId, const QString &name, const QVariantMap &params,
                                             const std::optional<QString> &userId);
    // The client id sent for a device identifier.
    static QString hashedClientId(const QString &deviceId);

    // Tests only: back to the state of a fresh process.
    void resetForTest();

    // Engagement bookkeeping, registered in the lifecycle helper's lists.
    void _onResume();
    void _onPause();
    qint64 _engagementTimeMsec() const;

private:
    void _startSession();
    void _installLifecycleHooks();
    QCoro::Task<void> _sendFirstOpenIfNeeded();
    QCoro::Task<void> _send(QString name, QVariantMap params);

    bool m_ready = false;
    bool m_lifecycleHooksInstalled = false;
    std::optional<QString> m_clientId;
    std::optional<QString> m_apiSecret;
    std::optional<QString> m_userId;
    std::optional<qint64> m_gaSessionId;
    std::optional<qint64> m_engagementStartedAtMs;
};

} // namespace orvane
