/*
 * Gives a bare host an https prefix and returns an http or https address unchanged.
 */
#include "app/publish/site_domain_entry_model.h"

namespace orvane {

QString SiteDomainEntryModel::displayUrl() const
{
    if (host.startsWith(QLatin1String("http://")) || host.startsWith(QLatin1String("https://")))
        return host;
    return QStringLiteral("https://") + host;
}

} // namespace orvane
