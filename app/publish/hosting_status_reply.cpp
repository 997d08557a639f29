/*
 * Reads an untyped reply into typed fields one key at a time, so a missing or wrongly typed part
 * falls back by itself and leaves the rest usable. The nested maps are handed on to the models'
 * own readers.
 */
#include "app/publish/hosting_status_reply.h"

#include "app/publish/hosting_record_readers.h"

namespace orvane {

namespace R = HostingRecordReaders;

HostingStatusReply HostingStatusReply::fromMap(const QVariantMap &reply, const QString &projectId)
{
    HostingStatusReply status;
    status.entitled = R::isTrue(reply.value(QStringLiteral("entitled")));
    status.accountStorage = AccountStorageQuotaModel::fromMap(R::mapOf(reply.value(QStringLiteral("accountStorage"))));
    status.domainPurchaseAvailable = R::isTrue(reply.value(QStringLiteral("domainPurchaseAvailable")));
    const QVariant domains = reply.value(QStringLiteral("accountDomains"));
    // A missing key or a value of another type leaves the list empty.
    if (domains.typeId() == QMetaType::QVariantList) {
        for (const QVariant &entry : domains.toList()) {
            if (entry.typeId() != QMetaType::QVariantMap)
                continue;
            AccountDomainModel domain = AccountDomainModel::fromMap(entry.toMap());
            // The name is tested after parsing, so an entry that yields no name is dropped.
            if (!domain.domain.isEmpty())
                status.accountDomains << domain;
        }
    }
    QVariantMap hosting = R::mapOf(reply.value(QStringLiteral("hosting")));
    // Must be decided before the ids are inserted below, as these would make an empty map look
    // filled.
    status.hasSite = !hosting.isEmpty();
    if (status.hasSite) {
        // The site's own ids win; an empty one takes the asked-for project.
        const QString replyProject = R::text(hosting.value(QStringLiteral("projectId")));
        const QString replySite = R::text(hosting.value(QStringLiteral("siteId")));
        // Asked for "p1", a reply with project "" and site "s1" gives "p1" and "s1".
        hosting.insert(QStringLiteral("projectId"), replyProject.isEmpty() ? projectId : replyProject);
        hosting.insert(QStringLiteral("siteId"), replySite.isEmpty() ? projectId : replySite);
        status.hosting = SiteHostingModel::fromMap(hosting);
    } else {
        status.hosting = SiteHostingModel::empty(projectId);
    }
    const QVariant deploys = reply.value(QStringLiteral("deploys"));
    if (deploys.typeId() == QMetaType::QVariantList) {
        for (const QVariant &entry : deploys.toList()) {
            // Reply order is kept, and HostingReleaseListHelper falls back to the first entry.
            if (entry.typeId() == QMetaType::QVariantMap)
                status.deploys << HostingDeployModel::fromMap(entry.toMap());
        }
    }
    return status;
}

} // namespace orvane
