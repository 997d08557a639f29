#pragma once

#include "app/core/async.h"
#include "app/core/http_client.h"
#include "app/remote/orvane_callable_result.h"
#include "app/remote/windows_firebase_callable_helper.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace orvane {

// The client of the named back-end functions. Every call first checks that
// the network is reachable (offline answers none, without a request), then
// goes through WindowsFirebaseCallableHelper.
class Services {
public:
    static constexpr qint64 reachabilityTimeoutMs = 10000;

    static Services &instance();

    // Whether a named function can answer here: it has an endpoint, or the
    // embedded back end handles it in process. Callers of what the embedded
    // back end does not do (payments, site hosting, subscriptions) ask first
    // and say the matching sentence below instead of calling.
    static bool isAnswered(const QString &name);
    static inline const QString paymentsNotConfiguredText = QStringLiteral(
        "Payments are not configured on this installation. Set functionsBaseUrl to make purchases.");
    static inline const QString siteHostingNotConfiguredText = QStringLiteral(
        "Site hosting is not configured on this installation. Set functionsBaseUrl to publish sites.");
    static inline const QString subscriptionsNotConfiguredText =
        QStringLiteral("Subscriptions are not configured on this installation.");

    // True when the probe host resolves to at least one address. Never
    // throws: a failure is logged and answers false.
    QCoro::Task<bool> checkInternetConnection();

    // Single flight: callers that overlap share one request and its outcome.
    QCoro::Task<std::optional<QVariantMap>> recoverAiTurns();

    // ---- The back-end functions ----------------------------------------------
    // Map operations answer the reply's object, or none when offline or when
    // the reply is not an object. Unless noted, a callable failure is logged
    // (name + " failed: " + code + " " + message) and rethrown; other
    // failures are rethrown without a line. "Unlogged" operations rethrow
    // every failure without a line.

    static constexpr qint64 siteHostingStatusTimeoutMs = 120000;
    static constexpr qint64 deleteProjectRemoteTimeoutMs = 540000;
    static constexpr qint64 publishAppReleaseTimeoutMs = 600000;
    static constexpr int salesPortfolioPageLimit = 25;
    static constexpr qint64 downloadTimeoutMs = 30000;

    // AI-turn billing. A callable failure is logged with its summary.
    QCoro::Task<std::optional<QVariantMap>> beginAiTurn(qint64 estimateBillableFloor, QString modelId, bool fastMode,
                                                        QString modelTier = QString(), QString projectId = QString(),
                                                        QString chatId = QString(), QString messageId = QString());
    // Token counts of 0 or less are left out of the request.
    QCoro::Task<std::optional<QVariantMap>> reportAiTurnUsage(QString turnId, qint64 contextTokens, QString runToken,
                                                              qint64 inputTokens = 0, qint64 outputTokens = 0,
                                                              qint64 cacheReadTokens = 0, qint64 cacheWriteTokens = 0,
                                                              qint64 imagenCount = 0, QString runId = QString(),
                                                              QString note = QString());
    // Logged with its summary.
    QCoro::Task<std::optional<QVariantMap>> beginWorkspaceSession(QString projectId);

    // Accounts. Unlogged; none means not sent.
    QCoro::Task<std::optional<OrvaneCallableResult>> sendWelcomeEmail(QString mailto, QString displayName = QString());
    QCoro::Task<std::optional<OrvaneCallableResult>> sendVerificationEmail(QString code, QString mailto);
    QCoro::Task<std::optional<QVariantMap>> applySalesReferralCode(QString code);

    // Projects, machines and integrations.
    QCoro::Task<std::optional<QVariantMap>> deleteProjectRemote(QString projectId); // unlogged
    QCoro::Task<std::optional<QVariantMap>> setProjectMachine(QString projectId, QString planId);
    QCoro::Task<std::optional<QVariantMap>> getIntegrationVault(QString providerId);               // unlogged
    QCoro::Task<std::optional<QVariantMap>> putIntegrationVault(QString providerId, QVariantMap secret); // unlogged

    // Hosting and publishing.
    QCoro::Task<std::optional<QVariantMap>> getSiteHostingStatus(QString projectId);
    QCoro::Task<std::optional<QVariantMap>> createHostingCheckout(QString projectId, QString projectName, QString period,
                                                                  QString planId, QString fleetSlug = QString(),
                                                                  QString fleetMode = QString(),
                                                                  QString fleetRegion = QString());
    QCoro::Task<std::optional<QVariantMap>> createStorageBundleCheckout(QString projectId, QString projectName,
                                                                        QString kind, qint64 cpu, qint64 ramGb,
                                                                        qint64 storageGb);
    QCoro::Task<std::optional<QVariantMap>> createDomainCheckout(QString projectId, QString projectName,
                                                                 QString domain);
    QCoro::Task<std::optional<QVariantMap>> searchDomains(QString query, QString domain = QString());
    // "remove" is sent (as true) only when removing.
    QCoro::Task<std::optional<QVariantMap>> setSiteDomain(QString projectId, QString hostname, QString edgeMode,
                                                          bool remove = false);
    QCoro::Task<std::optional<QVariantMap>> linkAccountDomain(QString projectId, QString domain);
    QCoro::Task<std::optional<QVariantMap>> unlinkAccountDomain(QString projectId, QString domain);
    QCoro::Task<std::optional<QVariantMap>> unpublishProjectSite(QString projectId);
    QCoro::Task<std::optional<QVariantMap>> transferOwnedDomainOut(QString projectId);
    QCoro::Task<std::optional<QVariantMap>> createDeployStoreCheckout(QString projectId, QString projectName,
                                                                      QStringList channels, bool includeMaintenance,
                                                                      std::optional<QString> maintenancePeriod,
                                                                      QString storeAccountMode,
                                                                      QString credentialsNote = QString());

    // Billing.
    QCoro::Task<std::optional<QVariantMap>> createTokenCheckout(double usd);
    // None on success, otherwise the failure text for the user; never throws.
    // Unanswered: the subscriptions sentence, nothing sent.
    QCoro::Task<std::optional<QString>> cancelSubscriptionRenewal(QString subscriptionId);
    QCoro::Task<std::optional<QString>> reactivateSubscriptionRenewal(QString subscriptionId);
    // Never throws: failures are logged. Unanswered: sends nothing.
    QCoro::Task<void> syncOrvaneSubscriptions(QString projectId = QString());
    QCoro::Task<std::optional<QVariantMap>> createSupportSubscriptionCheckout(QString projectId, QString projectName,
                                                                              QString period);

    // Sales and user administration.
    QCoro::Task<std::optional<QVariantMap>> getSalesAdminOverview(QString periodScope, int year,
                                                                  std::optional<int> month = std::nullopt);
    QCoro::Task<std::optional<QVariantMap>> getSalesTeamReps(int year, int month);
    QCoro::Task<std::optional<QVariantMap>> rotateSalesReferralCode();
    QCoro::Task<std::optional<QVariantMap>> listSalesPortfolioMembers();
    QCoro::Task<std::optional<QVariantMap>> searchUsersForSales(QString email);
    QCoro::Task<std::optional<QVariantMap>> promoteUserToSales(QString targetUid);
    QCoro::Task<std::optional<QVariantMap>> promoteUserToSalesManager(QString targetUid);
    QCoro::Task<std::optional<QVariantMap>> setSalesRepCommissionPercent(QString targetUid, int commissionPercent);
    QCoro::Task<std::optional<QVariantMap>> adminSetUserBanned(QString targetUid, bool banned);
    QCoro::Task<std::optional<QVariantMap>> adminSetUserTokenBalance(QString targetUid, QString mode, qint64 amount,
                                                                     QString note = QString());

    // Staff release tool.
    QCoro::Task<std::optional<QVariantMap>> publishAppRelease(QString version, QString changelogTitle,
                                                              QString changelogBody,
                                                              std::optional<QString> macStoragePath = std::nullopt,
                                                              std::optional<QString> windowsStoragePath = std::nullopt);

    // Invitations need no back-end function: completes at once, no request.
    QCoro::Task<void> sendNotificationFireBaseNJS();

    // ---- Plain downloads ---------------------------------------------------
    // GET of an http(s) address, answered whatever its status. None when
    // offline, for an empty or unusable address, and for time-out, socket,
    // handshake and other HTTP-client failures (each logged); other failures
    // propagate. Credentials in the address never reach the log.
    QCoro::Task<std::optional<HttpResponse>> downloadFile(QString address);
    // An absolute http or https address with a host.
    static bool isDownloadableAddress(const QString &trimmedAddress);

    // ---- Error log ---------------------------------------------------------
    // Where download failures are reported: (code, description, error text,
    // stack). Until one is set, reports are dropped.
    using ErrorLogWriter = std::function<QCoro::Task<void>(QString code, QString label, QString text, QString stack)>;
    void setErrorLogWriter(ErrorLogWriter writer) { m_errorLogWriter = std::move(writer); }
    const ErrorLogWriter &errorLogWriter() const { return m_errorLogWriter; }

private:
    friend class ServicesTestPeer;

    // How a failing function is reported to its caller.
    enum class FailureLog {
        CodeAndMessage, // log name + " failed: " + code + " " + message, rethrow
        Summary,        // log name + " failed: " + summary, rethrow
        None,           // rethrow without a line
    };

    Services() = default;

    QCoro::Task<std::optional<QVariantMap>> callMap(QVariantMap request, QString name, FailureLog failureLog,
                                                    qint64 timeoutMs = WindowsFirebaseCallableHelper::defaultTimeoutMs);
    QCoro::Task<std::optional<QVariantMap>> callMapCallable(QVariantMap request, QString name,
                                                            qint64 timeoutMs = WindowsFirebaseCallableHelper::defaultTimeoutMs);
    QCoro::Task<std::optional<QString>> callSubscriptionRenewal(QString subscriptionId, QString name, QString verb);
    static void logCallableFailure(const QString &name, FailureLog failureLog, const std::exception_ptr &error);

    // None when offline; every failure of the call propagates unchanged.
    QCoro::Task<std::optional<OrvaneCallableResult>> _callFirebaseCallableUrl(
        QVariantMap request, QString name, QString endpoint,
        qint64 timeoutMs = WindowsFirebaseCallableHelper::defaultTimeoutMs);
    // None when offline or when the result is not a JSON object. A callable
    // failure is logged (name + " failed: " + code + " " + message) and
    // rethrown.
    QCoro::Task<std::optional<QVariantMap>> _callMapCallable(
        QVariantMap request, QString name, QString endpoint,
        qint64 timeoutMs = WindowsFirebaseCallableHelper::defaultTimeoutMs);
    QCoro::Task<std::optional<QVariantMap>> recoverAiTurnsBody();

    static std::optional<QVariantMap> resultAsMap(const std::optional<OrvaneCallableResult> &result);

    SharedOperation<std::optional<QVariantMap>> m_recoverAiTurns;
    ErrorLogWriter m_errorLogWriter;
};

} // namespace orvane
