/*
 * Converts a DNS record to and from a QVariantMap and renders it as text for logs and for copying.
 * Reading fills in defaults for missing entries, while the two optional fields stay unset and are
 * then left out again on writing.
 */
#include "app/publish/dns_record_model.h"

#include <QDebug>

namespace orvane {

namespace {

QString dnsText(const QVariantMap &map, const char *key, const QString &fallback)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    // An absent key yields an invalid QVariant. An empty string is neither invalid nor null, so an
    // empty "type" stays empty and does not become "CNAME".
    if (!value.isValid() || value.isNull())
        return fallback;
    return value.toString();
}

std::optional<QString> dnsOptionalText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

DnsRecordModel DnsRecordModel::fromMap(const QVariantMap &map)
{
    DnsRecordModel record;
    record.type = dnsText(map, "type", QStringLiteral("CNAME"));
    record.name = dnsText(map, "name", QString());
    record.value = dnsText(map, "value", QString());
    record.copyLabel = dnsText(map, "copyLabel", QStringLiteral("Copy"));
    record.proxyHint = dnsOptionalText(map, "proxyHint");
    record.note = dnsOptionalText(map, "note");
    return record;
}

QVariantMap DnsRecordModel::toMap() const
{
    QVariantMap map{{QStringLiteral("type"), type},
                    {QStringLiteral("name"), name},
                    {QStringLiteral("value"), value},
                    {QStringLiteral("copyLabel"), copyLabel}};
    if (proxyHint)
        map.insert(QStringLiteral("proxyHint"), *proxyHint);
    if (note)
        map.insert(QStringLiteral("note"), *note);
    return map;
}

QString DnsRecordModel::toString() const
{
    QString text;
    // The temporary QDebug writes into text and is destroyed at the end of this statement, so text
    // is complete when it is returned.
    QDebug(&text).noquote() << toMap();
    return text;
}

QString DnsRecordModel::copyText() const { return type + QLatin1Char(' ') + name + QLatin1Char(' ') + value; }

} // namespace orvane
