#pragma once

#include "app/billing/billing_period.h"
#include "app/billing/hosted_checkout_waits.h"
#include "app/billing/hosting_quota_helper.h"
#include "app/billing/storage_bundle_kind.h"
#include "app/core/change_notifier.h"
#include "app/project/project_model.h"
#include "app/publish/account_domain_model.h"
#include "app/publish/domain_search_result_model.h"
#include "app/publish/hosting_deploy_model.h"
#include "app/publish/site_hosting_model.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace orvane {

class WorkspaceGatewayClient;

// When a hosting purchase should publish at once, and what it then says.
class HostingFirstPublishHelper {
public:
    static bool shouldPublishAfterCheckout(const QString &currentReleaseId, bool entitled);
    static QString checkoutFollowUpMessage(const std::optional<QString> &message);
};

// What the Publish view knows about the open project's hosting: its status,
// site and releases, the choices of a hosting purchase, and the operations
// that publish, unpublish and buy. Operations answer none on success or one
// sentence for the user; they do not throw.
class ControllerHosting : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString defaultPlanId = QStringLiteral("shared_starter");

    // The shared gateway client when none is given.
    explicit ControllerHosting(WorkspaceGatewayClient *gateway = nullptr);
    ~ControllerHosting() override;

    bool isLoading() const { return m_isLoading; }
    bool isBusy() const { return m_isBusy; }
    bool entitled() const { return m_entitled; }
    const AccountStorageQuotaModel &accountStorage() const { return m_accountStorage; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &projectId() const { return m_projectId; }
    const SiteHostingModel &hosting() const { return m_hosting; }
    const QList<HostingDeployModel> &deploys() const { return m_deploys; }
    HostingEdgeMode draftEdgeMode() const { return m_draftEdgeMode; }
    BillingPeriod checkoutPeriod() const { return m_checkoutPeriod; }
    const QString &checkoutPlanId() const { return m_checkoutPlanId; }
    const QString &fleetSlug() const { return m_fleetSlug; }
    const QString &fleetMode() const { return m_fleetMode; }
    const QString &fleetRegion() const { return m_fleetRegion; }
    bool domainPurchaseAvailable() const { return m_domainPurchaseAvailable; }
    bool isSearchingDomains() const { return m_isSearchingDomains; }
    bool registrarReady() const { return m_registrarReady; }
    const std::optional<QString> &domainSearchError() const { return m_domainSearchError; }
    const std::optional<QString> &checkingDomain() const { return m_checkingDomain; }
    const std::optional<QString> &transferAuthCode() const { return m_transferAuthCode; }
    const QList<DomainSearchResultModel> &domainResults() const { return m_domainResults; }
    const QList<AccountDomainModel> &accountDomains() const { return m_accountDomains; }

    QCoro::Task<void> loadForProject(QString projectId);
    QCoro::Task<void> refresh();
    QCoro::Task<std::optional<QString>> publishSite(ProjectModel project);
    QCoro::Task<std::optional<QString>> unpublishSite(ProjectModel project);
    // `screen` hosts the payment page's wait; gone after the purchase
    // request, the purchase is "Checkout was cancelled.".
    QCoro::Task<std::optional<QString>> startCheckout(QPointer<QWidget> screen, ProjectModel project);
    QCoro::Task<std::optional<QString>> startStorageBundleCheckout(QPointer<QWidget> screen, qint64 cpu,
                                                                   StorageBundleKind kind, ProjectModel project,
                                                                   qint64 ramGb, qint64 storageGb);

    void setFleetSlug(const QString &slug);
    void setFleetRegion(const QString &region);
    void setFleetMode(const QString &mode);
    void setCheckoutPlanId(const QString &planId);
    void setCheckoutPeriod(BillingPeriod period);

    // Domains. Each answers none on success or one sentence; names are
    // trimmed and lower-cased first (a search query is only trimmed).
    // Returns once the hosted checkout and the attach poll are over.
    QCoro::Task<std::optional<QString>> startDomainCheckout(QPointer<QWidget> screen, QString domain,
                                                            ProjectModel project);
    QCoro::Task<std::optional<QString>> checkDomainAvailability(QString domain);
    QCoro::Task<std::optional<QString>> searchDomains(QString query);
    QCoro::Task<std::optional<QString>> saveCustomDomain(QString hostname, ProjectModel project);
    void setDraftEdgeMode(HostingEdgeMode mode);
    QCoro::Task<std::optional<QString>> linkAccountDomain(QString domain, ProjectModel project);
    QCoro::Task<std::optional<QString>> unlinkAccountDomain(QString domain, ProjectModel project);
    QCoro::Task<std::optional<QString>> removeCustomDomain(QString hostname, ProjectModel project);
    QCoro::Task<std::optional<QString>> transferOwnedDomainOut(ProjectModel project);

    // The attach poll's pause between status reads.
    static constexpr qint64 attachPollIntervalMs = 2000;
    static constexpr int attachPollTries = 8;

    // The sentence a failure carries for the user, or none.
    static std::optional<QString> _callableMessage(const std::exception_ptr &error);

private:
    // Reads the status and takes it over, unless a later load replaced the
    // project meanwhile. Sends no notification.
    QCoro::Task<void> _refreshStatus(QString projectId);
    void reselectFleetSlug();
    // Reads the status until the bought name shows up on the site, is
    // pending with a reason (or long enough), or the tries run out.
    QCoro::Task<void> _pollUntilDomainAttached(QString domain, QString projectId);
    // One of link, unlink and remove: the back-end call under the progress
    // dialog, then the status read; the service's "not configured" sentence
    // when it does not answer the call.
    enum class DomainOperation { linkAccount, unlinkAccount, remove };
    struct DomainChangeTexts {
        // Said when no domain is named.
        const char *noDomain;
        const char *callable;
        const char *title;
        const char *icon;
        // Around the domain's name while the call runs.
        const char *progressBefore;
        const char *progressAfter;
        const char *successText;
        const char *fallback;
    };
    static const DomainChangeTexts &domainChangeTexts(DomainOperation operation);
    // A removal sends the site's edge mode along.
    static QCoro::Task<std::optional<QVariantMap>> callDomainChange(DomainOperation operation, QString domain,
                                                                    QString edgeMode, QString projectId);
    QCoro::Task<std::optional<QString>> runDomainChange(DomainOperation operation, QString domain, QString projectId);
    // The name checked (and the plan, for a link), then the change.
    QCoro::Task<std::optional<QString>> changeNamedDomain(DomainOperation operation, QString domain, QString projectId);
    // Runs the hosted checkout of a reply as the purchase's one wait; none
    // when paid, else the sentence.
    QCoro::Task<std::optional<QString>> runPurchase(QPointer<QWidget> screen, QString key, QString purpose,
                                                    std::optional<QVariantMap> reply);

    WorkspaceGatewayClient *m_gateway;
    HostedCheckoutWaits m_waits;

    bool m_isLoading = false;
    bool m_isBusy = false;
    bool m_entitled = false;
    AccountStorageQuotaModel m_accountStorage;
    std::optional<QString> m_error;
    std::optional<QString> m_projectId;
    SiteHostingModel m_hosting = SiteHostingModel::empty(QString());
    QList<HostingDeployModel> m_deploys;
    HostingEdgeMode m_draftEdgeMode = HostingEdgeMode::orvane;
    BillingPeriod m_checkoutPeriod = BillingPeriod::monthly;
    QString m_checkoutPlanId = defaultPlanId;
    QString m_fleetSlug = QStringLiteral("s-1vcpu-1gb");
    QString m_fleetMode = QStringLiteral("shared");
    QString m_fleetRegion = QStringLiteral("ams3");
    bool m_domainPurchaseAvailable = false;
    bool m_isSearchingDomains = false;
    bool m_registrarReady = false;
    std::optional<QString> m_domainSearchError;
    std::optional<QString> m_checkingDomain;
    std::optional<QString> m_transferAuthCode;
    QList<DomainSearchResultModel> m_domainResults;
    QList<AccountDomainModel> m_accountDomains;
};

} // namespace orvane
