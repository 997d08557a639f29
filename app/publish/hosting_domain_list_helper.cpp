/*
 * Builds the list of host names for a site and the wording around domain payments. entriesFor()
 * gathers names in a fixed order: the site's own address, a pending purchase, then aliases, custom
 * host and owned domain. Names are compared after _normalize(), and the first entry for a name
 * wins, so the order decides which kind and label a repeated name gets.
 */
#include "app/publish/hosting_domain_list_helper.h"

#include "app/platform/app_constant.h"
#include "app/publish/hosting_enums.h"

#include <QRegularExpression>
#include <QSet>

namespace orvane {

QString HostingDomainListHelper::_normalize(const QString &host)
{
    // The pattern is in lower case and works because the text is lower-cased before it is applied.
    static const QRegularExpression scheme(QStringLiteral("^https?://"));
    QString text = host.trimmed().toLower();
    text.remove(scheme);
    text = text.section(QLatin1Char('/'), 0, 0);
    text = text.section(QLatin1Char(':'), 0, 0);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString HostingDomainListHelper::_slugHost(const SiteHostingModel &site)
{
    // The canonical address takes precedence; the slug joined to the sites domain stands in when
    // there is none. With neither, the result is empty.
    const QString canonical = _normalize(site.canonicalUrl);
    if (!canonical.isEmpty())
        return canonical;
    const QString slug = site.slug.trimmed().toLower();
    if (slug.isEmpty())
        return QString();
    return slug + QLatin1Char('.') + AppConstant::sitesDomain();
}

QStringList HostingDomainListHelper::_candidateHosts(const SiteHostingModel &site)
{
    // The list may hold blanks and repeats; entriesFor() drops both.
    QStringList hosts = site.aliases;
    hosts << site.customHostname.value_or(QString());
    const QString owned = site.ownedDomain.value_or(QString());
    hosts << owned;
    if (!owned.trimmed().isEmpty())
        hosts << QStringLiteral("www.") + owned.trimmed();
    return hosts;
}

bool HostingDomainListHelper::_isTransferringOut(const SiteHostingModel &site)
{
    const QString status = site.transferStatus.value_or(QString()).trimmed().toLower();
    return status == QLatin1String("outbound_ready") || status == QLatin1String("outbound_requested");
}

bool HostingDomainListHelper::_isRegistrarCreditError(const std::optional<QString> &text)
{
    // Upper-casing makes the search ignore case. Either phrase may stand anywhere in the error
    // text.
    const QString upper = text.value_or(QString()).toUpper();
    return upper.contains(QLatin1String("INSUFFICIENT_FUNDS")) || upper.contains(QLatin1String("NO FUNDS"));
}

QString HostingDomainListHelper::pendingStatusLabel(const std::optional<QString> &lastError)
{
    return _isRegistrarCreditError(lastError) ? QStringLiteral("Payment received · waiting on registrar")
                                              : QStringLiteral("Payment received · finishing setup");
}

QString HostingDomainListHelper::pendingDetailCopy(const std::optional<QString> &lastError)
{
    return _isRegistrarCreditError(lastError)
               ? QStringLiteral("Payment received. Do not pay again. This name is waiting on registrar credit and will "
                                "appear here when registration finishes.")
               : QStringLiteral("Payment received. Do not pay again. We will attach this name when registration finishes.");
}

QList<SiteDomainEntryModel> HostingDomainListHelper::entriesFor(const SiteHostingModel &site)
{
    QList<SiteDomainEntryModel> entries;
    // Holds the normalised names handled so far, so that no later source adds the same host again.
    QSet<QString> listed;
    const QString slugHost = _slugHost(site);
    if (!slugHost.isEmpty()) {
        entries << SiteDomainEntryModel{slugHost, SiteDomainKind::orvaneUrl,
                                        site.canonicalUrl.trimmed().isEmpty() ? QStringLiteral("Reserved")
                                                                              : QStringLiteral("Primary")};
    }
    // An empty slugHost does no harm here, as empty names are skipped below anyway.
    listed.insert(slugHost);

    const QString owned = _normalize(site.ownedDomain.value_or(QString()));
    const QString pending = _normalize(site.pendingDomainName.value_or(QString()));
    // A pending name equal to the owned one is left to the loop below, which lists it as owned.
    // Otherwise it is recorded first, so an alias with the same name cannot show it as connected.
    if (!pending.isEmpty() && pending != owned && !listed.contains(pending)) {
        listed.insert(pending);
        entries << SiteDomainEntryModel{pending, SiteDomainKind::pendingSetup, pendingStatusLabel(site.lastError)};
    }

    const QString dnsLabel = HostingDnsStatuses::label(site.dnsStatus);
    const QString custom = _normalize(site.customHostname.value_or(QString()));
    for (const QString &candidate : _candidateHosts(site)) {
        const QString host = _normalize(candidate);
        if (host.isEmpty() || listed.contains(host))
            continue;
        listed.insert(host);
        const bool ownedName = !owned.isEmpty() && (host == owned || host == QStringLiteral("www.") + owned);
        if (ownedName && _isTransferringOut(site)) {
            entries << SiteDomainEntryModel{host, SiteDomainKind::transferringOut,
                                            site.transferStatus == QStringLiteral("outbound_ready")
                                                ? QStringLiteral("Auth code ready")
                                                : QStringLiteral("Transfer out requested")};
        } else if (ownedName) {
            // The bought name itself shows its origin, while its www form shows the DNS status.
            entries << SiteDomainEntryModel{host, SiteDomainKind::orvaneOwned,
                                            host == owned ? QStringLiteral("Bought from Orvane") : dnsLabel};
        } else {
            // The site has a single DNS status, shown here for the custom host; other names get a
            // fixed label.
            entries << SiteDomainEntryModel{host, SiteDomainKind::connected,
                                            host == custom ? dnsLabel : QStringLiteral("Connected")};
        }
    }
    return entries;
}

QString HostingDomainListHelper::purchaseFollowUpMessage(const QString &domain, const SiteHostingModel &site)
{
    const QString name = _normalize(domain);
    // Must come first: an absent owned domain also normalises to an empty string and would match
    // an empty name.
    if (name.isEmpty())
        return QStringLiteral("Domain checkout completed.");
    // Tested before the pending name, so a domain recorded as both is reported as already on the
    // site.
    if (name == _normalize(site.ownedDomain.value_or(QString())))
        return name + QStringLiteral(" is on this site.");
    if (name == _normalize(site.pendingDomainName.value_or(QString())))
        return QStringLiteral("Payment received. ") + name + QStringLiteral(" is finishing setup — do not pay again.");
    return QStringLiteral("Domain checkout completed.");
}

} // namespace orvane
