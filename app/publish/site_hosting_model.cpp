/*
 * Converts a hosting record between a loose QVariantMap and the typed site model, in both
 * directions. Reading goes key by key through the shared record readers, so one odd value costs
 * its own field and not the whole record. Writing uses the same key names, which must stay in step
 * on both sides for a record to survive the round trip.
 */
#include "app/publish/site_hosting_model.h"

#include "app/publish/hosting_record_readers.h"

#include <QDebug>

namespace orvane {

namespace R = HostingRecordReaders;

SiteHostingModel SiteHostingModel::fromMap(const QVariantMap &map)
{
    SiteHostingModel site;
    const QVariant siteId = map.value(QStringLiteral("siteId"));
    // The uid key is consulted when siteId is missing or null; a siteId that is present but an
    // empty string still counts as given.
    site.siteId = siteId.isValid() && !siteId.isNull() ? R::text(siteId) : R::text(map.value(QStringLiteral("uid")));
    site.projectId = R::text(map.value(QStringLiteral("projectId")));
    site.slug = R::text(map.value(QStringLiteral("slug")));
    site.canonicalUrl = R::text(map.value(QStringLiteral("canonicalUrl")));
    site.edgeMode = HostingEdgeModes::fromString(R::presentText(map.value(QStringLiteral("edgeMode"))));
    site.setupMode = HostingSetupModes::fromString(R::presentText(map.value(QStringLiteral("setupMode"))));
    site.dnsStatus = HostingDnsStatuses::fromString(R::presentText(map.value(QStringLiteral("dnsStatus"))));
    site.parked = R::isTrue(map.value(QStringLiteral("parked")));
    site.currentReleaseId = R::text(map.value(QStringLiteral("currentReleaseId")));
    site.storageBytes = R::bytes(map.value(QStringLiteral("storageBytes")));
    site.bandwidthBytesMonth = R::bytes(map.value(QStringLiteral("bandwidthBytesMonth")));
    const QVariant aliases = map.value(QStringLiteral("aliases"));
    // Both list types must be accepted: toMap stores a QStringList here, while a list built from
    // mixed values arrives as a QVariantList. Empty entries are dropped; order and duplicates are
    // kept.
    if (aliases.typeId() == QMetaType::QVariantList || aliases.typeId() == QMetaType::QStringList) {
        for (const QVariant &alias : aliases.toList()) {
            const QString text = R::text(alias);
            if (!text.isEmpty())
                site.aliases << text;
        }
    }
    const QVariant records = map.value(QStringLiteral("dnsRecords"));
    if (records.typeId() == QMetaType::QVariantList) {
        for (const QVariant &record : records.toList()) {
            // Entries that are not maps are skipped, so a list of map, string, map yields two
            // records.
            if (record.typeId() == QMetaType::QVariantMap)
                site.dnsRecords << DnsRecordModel::fromMap(record.toMap());
        }
    }
    site.customHostname = R::presentText(map.value(QStringLiteral("customHostname")));
    site.ownedDomain = R::presentText(map.value(QStringLiteral("ownedDomain")));
    site.pendingDomainName = R::optionalText(map.value(QStringLiteral("pendingDomainName")));
    site.transferStatus = R::optionalText(map.value(QStringLiteral("transferStatus")));
    site.lastError = R::optionalText(map.value(QStringLiteral("lastError")));
    site.cloudflareConnected = R::isTrue(map.value(QStringLiteral("cloudflareConnected")));
    const QVariant ssl = map.value(QStringLiteral("sslFullStrictOk"));
    // Just a real bool sets this field. A number or the text "true" leaves it unset, which keeps
    // "unknown" apart from "false".
    if (ssl.typeId() == QMetaType::Bool)
        site.sslFullStrictOk = ssl.toBool();
    return site;
}

// The project id doubles as the site id, and the other fields keep the struct's defaults, so
// hasCanonicalUrl() is false for the result.
SiteHostingModel SiteHostingModel::empty(const QString &projectId)
{
    SiteHostingModel site;
    site.siteId = projectId;
    site.projectId = projectId;
    return site;
}

QVariantMap SiteHostingModel::toMap() const
{
    QVariantList records;
    for (const DnsRecordModel &record : dnsRecords)
        records << record.toMap();
    QVariantMap map{
        {QStringLiteral("siteId"), siteId},
        {QStringLiteral("projectId"), projectId},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("canonicalUrl"), canonicalUrl},
        {QStringLiteral("edgeMode"), HostingEdgeModes::toWire(edgeMode)},
        {QStringLiteral("setupMode"), HostingSetupModes::toWire(setupMode)},
        {QStringLiteral("dnsStatus"), HostingDnsStatuses::toWire(dnsStatus)},
        {QStringLiteral("parked"), parked},
        {QStringLiteral("currentReleaseId"), currentReleaseId},
        {QStringLiteral("storageBytes"), storageBytes},
        {QStringLiteral("bandwidthBytesMonth"), bandwidthBytesMonth},
        {QStringLiteral("aliases"), aliases},
        {QStringLiteral("dnsRecords"), records},
        {QStringLiteral("cloudflareConnected"), cloudflareConnected},
    };
    // An unset optional leaves its key out of the map instead of writing an empty string, so
    // readers can still tell absent from blank.
    const auto put = [&map](const char *key, const std::optional<QString> &value) {
        if (value)
            map.insert(QString::fromLatin1(key), *value);
    };
    put("customHostname", customHostname);
    put("ownedDomain", ownedDomain);
    put("pendingDomainName", pendingDomainName);
    put("transferStatus", transferStatus);
    put("lastError", lastError);
    if (sslFullStrictOk)
        map.insert(QStringLiteral("sslFullStrictOk"), *sslFullStrictOk);
    return map;
}

QString SiteHostingModel::toString() const
{
    QString text;
    // The QDebug temporary ends with this statement and flushes into the string, so the text is
    // complete before it is returned.
    QDebug(&text).noquote() << toMap();
    return text;
}

} // namespace orvane
