#pragma once

#include "app/publish/dns_record_model.h"
#include "app/publish/hosting_enums.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace orvane {

// One project's published site, its domain and DNS state.
struct SiteHostingModel {
    QString siteId;
    QString projectId;
    QString slug;
    QString canonicalUrl;
    HostingEdgeMode edgeMode = HostingEdgeMode::orvane;
    HostingSetupMode setupMode = HostingSetupMode::manual;
    HostingDnsStatus dnsStatus = HostingDnsStatus::none;
    bool parked = false;
    QString currentReleaseId;
    qint64 storageBytes = 0;
    qint64 bandwidthBytesMonth = 0;
    QStringList aliases;
    QList<DnsRecordModel> dnsRecords;
    std::optional<QString> customHostname;
    std::optional<QString> ownedDomain;
    std::optional<QString> pendingDomainName;
    // "outbound_requested", "outbound_ready" are the values acted on.
    std::optional<QString> transferStatus;
    std::optional<QString> lastError;
    bool cloudflareConnected = false;
    std::optional<bool> sslFullStrictOk;

    // Never fails: odd values read as the defaults.
    static SiteHostingModel fromMap(const QVariantMap &map);
    static SiteHostingModel empty(const QString &projectId);
    QVariantMap toMap() const;
    QString toString() const;
    bool hasCanonicalUrl() const { return !canonicalUrl.trimmed().isEmpty(); }
};

} // namespace orvane
