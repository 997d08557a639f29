#pragma once

#include <QString>

namespace orvane {

// What one line of a site's domain list is; never stored or sent.
enum class SiteDomainKind { orvaneUrl, connected, orvaneOwned, pendingSetup, transferringOut };

// One line of a site's domain list.
struct SiteDomainEntryModel {
    QString host;
    SiteDomainKind kind = SiteDomainKind::orvaneUrl;
    QString statusLabel;

    // The host as an https address unless it already is an address.
    QString displayUrl() const;
};

} // namespace orvane
