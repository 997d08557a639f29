#pragma once

#include "app/publish/dns_record_model.h"
#include "app/publish/hosting_enums.h"

#include <QList>

namespace orvane {

// The DNS records a user adds at their DNS host for a host name, by who runs
// the site's edge.
class HostingDnsRecordsHelper {
public:
    static QList<DnsRecordModel> recordsFor(HostingEdgeMode mode, const QString &host);
    // The www host the apex note and the host name prompts name.
    static inline const QString exampleWwwHost = QStringLiteral("www.example.com");

private:
    static bool _isApex(const QString &host);
    static QString _recordHost(const QString &host);
};

} // namespace orvane
