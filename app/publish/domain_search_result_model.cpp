/*
 * Converts a domain search result to and from a QVariantMap. Reading is strict about the two
 * flags, so that an unclear reply leaves a domain unchecked or its availability unknown.
 */
#include "app/publish/domain_search_result_model.h"

#include "app/billing/checkout_wire_reader.h"

#include <QDebug>

namespace orvane {

namespace {

QString domainResultText(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }

} // namespace

DomainSearchResultModel DomainSearchResultModel::fromMap(const QVariantMap &map)
{
    DomainSearchResultModel result;
    result.domain = domainResultText(map.value(QStringLiteral("domain")));
    result.tld = domainResultText(map.value(QStringLiteral("tld")));
    // A price that cannot be read becomes 0, the same value as a price of zero.
    result.usd = CheckoutWireReader::usd(map.value(QStringLiteral("usd"))).value_or(0);
    const QVariant checked = map.value(QStringLiteral("checked"));
    // Needs a real bool: the string "true" or the number 1 reads as false.
    result.checked = checked.typeId() == QMetaType::Bool && checked.toBool();
    const QVariant available = map.value(QStringLiteral("available"));
    if (available.typeId() == QMetaType::Bool)
        result.available = available.toBool();
    return result;
}

QVariantMap DomainSearchResultModel::toMap() const
{
    // Unknown availability is written as an invalid QVariant under its key, which fromMap() reads
    // back as unset.
    return {{QStringLiteral("domain"), domain},
            {QStringLiteral("tld"), tld},
            {QStringLiteral("usd"), usd},
            {QStringLiteral("checked"), checked},
            {QStringLiteral("available"), available ? QVariant(*available) : QVariant()}};
}

QString DomainSearchResultModel::toString() const
{
    QString text;
    QDebug(&text).noquote() << toMap();
    return text;
}

} // namespace orvane
