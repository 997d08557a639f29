/*
 * Works out which CNAME records to show for a host name. With the orvane edge there is one record,
 * aimed at the sites CNAME target and marked DNS only. With the user's own Cloudflare zone the
 * records aim at the origin host and are marked proxied, and an apex can take its own "@" record.
 */
#include "app/publish/hosting_dns_records_helper.h"

#include "app/platform/app_constant.h"

namespace orvane {

namespace {

const QString kCopyCname = QStringLiteral("Copy CNAME");

DnsRecordModel cnameRecord(const QString &name, const QString &value, const QString &copyLabel,
                           std::optional<QString> hint, std::optional<QString> note)
{
    DnsRecordModel record;
    record.type = QStringLiteral("CNAME");
    record.name = name;
    record.value = value;
    record.copyLabel = copyLabel;
    record.proxyHint = std::move(hint);
    record.note = std::move(note);
    return record;
}

} // namespace

QString HostingDnsRecordsHelper::_recordHost(const QString &host)
{
    // "shop.example.com" has three labels and gives "shop"; "example.com" has two and gives "@",
    // the usual sign for the zone itself.
    const QStringList labels = host.split(QLatin1Char('.'));
    return labels.size() > 2 ? labels.first() : QStringLiteral("@");
}

bool HostingDnsRecordsHelper::_isApex(const QString &host)
{
    const int labels = int(host.split(QLatin1Char('.')).size());
    return host.startsWith(QLatin1String("www.")) ? labels == 3 : labels == 2;
}

QList<DnsRecordModel> HostingDnsRecordsHelper::recordsFor(HostingEdgeMode mode, const QString &host)
{
    // Scheme, port and path are not removed here, so the caller passes a bare host name.
    const QString h = host.trimmed().toLower();
    if (h.isEmpty())
        return {};
    const bool apex = _isApex(h);
    const bool www = h.startsWith(QLatin1String("www."));
    if (mode == HostingEdgeMode::orvane) {
        const QString hint = QStringLiteral("DNS only (grey cloud) if this zone is on Cloudflare");
        // For a bare "example.com" the record offered is for "www", with a note that explains why.
        if (apex && !www) {
            return {cnameRecord(QStringLiteral("www"), AppConstant::sitesCnameTarget(), kCopyCname, hint,
                                QStringLiteral("Apex on Orvane Cloudflare is not supported. Use ") + exampleWwwHost +
                                    QStringLiteral("."))};
        }
        return {cnameRecord(_recordHost(h), AppConstant::sitesCnameTarget(), kCopyCname, hint, std::nullopt)};
    }
    QList<DnsRecordModel> records{
        cnameRecord(_recordHost(h), AppConstant::sitesOriginHost(), kCopyCname, QStringLiteral("Proxied (orange cloud)"),
                    QStringLiteral("SSL/TLS encryption must be Full (strict). Delete leftover A/AAAA on this name."))};
    if (apex && records.first().name != QLatin1String("@")) {
        records << cnameRecord(QStringLiteral("@"), AppConstant::sitesOriginHost(), QStringLiteral("Copy apex CNAME"),
                               QStringLiteral("Proxied (orange cloud) — Cloudflare flattening"), std::nullopt);
    }
    return records;
}

} // namespace orvane
