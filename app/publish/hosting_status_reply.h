#pragma once

#include "app/billing/hosting_quota_helper.h"
#include "app/publish/account_domain_model.h"
#include "app/publish/hosting_deploy_model.h"
#include "app/publish/site_hosting_model.h"

#include <QList>
#include <QVariantMap>

namespace orvane {

// The reply of the hosting status function, read for the project asked for.
struct HostingStatusReply {
    bool entitled = false;
    AccountStorageQuotaModel accountStorage;
    bool domainPurchaseAvailable = false;
    QList<AccountDomainModel> accountDomains;
    SiteHostingModel hosting;
    // The reply carried a site object (not missing or empty).
    bool hasSite = false;
    QList<HostingDeployModel> deploys;

    // The site always carries a project and a site id: the reply's, else
    // the asked-for project id.
    static HostingStatusReply fromMap(const QVariantMap &reply, const QString &projectId);
};

} // namespace orvane
