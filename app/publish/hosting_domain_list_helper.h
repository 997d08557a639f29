#pragma once

#include "app/publish/site_domain_entry_model.h"
#include "app/publish/site_hosting_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// Turns a site's hosting record into the ordered host names the Domains page
// lists, and words what happened after a domain checkout.
class HostingDomainListHelper {
public:
    static QList<SiteDomainEntryModel> entriesFor(const SiteHostingModel &site);
    static QString pendingStatusLabel(const std::optional<QString> &lastError);
    static QString pendingDetailCopy(const std::optional<QString> &lastError);
    static QString purchaseFollowUpMessage(const QString &domain, const SiteHostingModel &site);

private:
    // Trimmed, lower-cased, without scheme, path, port and a final dot.
    static QString _normalize(const QString &host);
    static QString _slugHost(const SiteHostingModel &site);
    static QStringList _candidateHosts(const SiteHostingModel &site);
    static bool _isTransferringOut(const SiteHostingModel &site);
    static bool _isRegistrarCreditError(const std::optional<QString> &text);
};

} // namespace orvane
