/*
 * Turns loosely typed reply maps into plain records. Each fromMap pulls its fields by key through
 * the readers of SalesRecordReader, mostly by way of two local helpers that supply 0.0 for a
 * missing amount and a given text for a missing string. Amounts are taken as sent and not checked
 * against each other. Manager rows also read their nested rep rows, through the list template,
 * which calls the rep record's own fromMap.
 */
#include "app/sales/sales_records.h"

#include "app/account/user_model.h"

namespace orvane {

namespace SalesRecordReader {

QString text(const QVariantMap &map, const QString &key, const QString &fallback)
{
    const QVariant value = map.value(key);
    // Only absence counts here: a name stored as an empty string stays empty and does not become
    // the fallback.
    if (!value.isValid() || value.isNull())
        return fallback;
    // A number such as 42 becomes "42", while a value with no text form, such as a map, gives an
    // empty string and not the fallback.
    return value.toString();
}

std::optional<double> money(const QVariantMap &map, const QString &key)
{
    // The result stays optional so that a caller can try another key before settling on 0, as
    // SalesRepModel does for its volume.
    return UserModel::_readDouble(map.value(key));
}

int integer(const QVariantMap &map, const QString &key, int fallback)
{
    const std::optional<qint64> value = UserModel::_readInt(map.value(key));
    // The test is on the optional and not on the number, so a stored 0 is kept: a commission of 0
    // percent does not turn into the default of 5.
    return value ? int(*value) : fallback;
}

} // namespace SalesRecordReader

namespace {

double salesMoney(const QVariantMap &map, const char *key)
{
    return SalesRecordReader::money(map, QString::fromLatin1(key)).value_or(0.0);
}

QString salesText(const QVariantMap &map, const char *key, const QString &fallback = QString())
{
    return SalesRecordReader::text(map, QString::fromLatin1(key), fallback);
}

// Matches the default in the record structs, so a reply without a name reads like a record that
// was never filled.
const QString kSalesDefaultName = QStringLiteral("User");

} // namespace

SalesRepModel SalesRepModel::fromMap(const QVariantMap &map)
{
    SalesRepModel rep;
    rep.uid = salesText(map, "uid");
    rep.displayName = salesText(map, "displayName", kSalesDefaultName);
    rep.email = salesText(map, "email");
    rep.commissionPercent = SalesRecordReader::integer(map, QStringLiteral("commissionPercent"), 5);
    // The second key counts only when the first gives no number. A purchaseVolumeUsd of 0
    // therefore wins over a monthPurchaseVolumeUsd of 120.
    rep.purchaseVolumeUsd = SalesRecordReader::money(map, QStringLiteral("purchaseVolumeUsd"))
                                .value_or(salesMoney(map, "monthPurchaseVolumeUsd"));
    rep.commissionUsd = salesMoney(map, "commissionUsd");
    return rep;
}

SalesTeamLeaderModel SalesTeamLeaderModel::fromMap(const QVariantMap &map)
{
    SalesTeamLeaderModel leader;
    // The leader falls back to "You" where the other records use "User".
    leader.displayName = salesText(map, "displayName", QStringLiteral("You"));
    leader.email = salesText(map, "email");
    leader.personalVolumeUsd = salesMoney(map, "personalVolumeUsd");
    leader.personalCommissionUsd = salesMoney(map, "personalCommissionUsd");
    leader.overrideCommissionUsd = salesMoney(map, "overrideCommissionUsd");
    leader.youEarnUsd = salesMoney(map, "youEarnUsd");
    return leader;
}

SalesTeamTotalsModel SalesTeamTotalsModel::fromMap(const QVariantMap &map)
{
    // The values are matched to the members by position. All three are doubles, so reordering the
    // struct's members would still compile and silently swap the figures.
    return {salesMoney(map, "repsCommissionUsd"), salesMoney(map, "teamVolumeUsd"), salesMoney(map, "teamCommissionUsd")};
}

SalesAdminRepRowModel SalesAdminRepRowModel::fromMap(const QVariantMap &map)
{
    SalesAdminRepRowModel rep;
    rep.displayName = salesText(map, "displayName", kSalesDefaultName);
    rep.email = salesText(map, "email");
    rep.commissionPercent = SalesRecordReader::integer(map, QStringLiteral("commissionPercent"), 5);
    // There is no second key here, unlike in SalesRepModel: without this one the volume is 0.
    rep.purchaseVolumeUsd = salesMoney(map, "purchaseVolumeUsd");
    rep.commissionUsd = salesMoney(map, "commissionUsd");
    return rep;
}

SalesAdminManagerRowModel SalesAdminManagerRowModel::fromMap(const QVariantMap &map)
{
    SalesAdminManagerRowModel row;
    row.uid = salesText(map, "uid");
    row.displayName = salesText(map, "displayName", kSalesDefaultName);
    row.email = salesText(map, "email");
    row.personalVolumeUsd = salesMoney(map, "personalVolumeUsd");
    row.personalCommissionUsd = salesMoney(map, "personalCommissionUsd");
    row.teamOverrideCommissionUsd = salesMoney(map, "teamOverrideCommissionUsd");
    // Read from the reply, not added up from the personal and override amounts above, so it can
    // differ from their sum.
    row.totalCommissionUsd = salesMoney(map, "totalCommissionUsd");
    row.repsCommissionUsd = salesMoney(map, "repsCommissionUsd");
    row.teamVolumeUsd = salesMoney(map, "teamVolumeUsd");
    row.teamCommissionUsd = salesMoney(map, "teamCommissionUsd");
    // A missing key or a value that is not a list leaves the manager with no reps; the row itself
    // is still returned.
    row.reps = SalesRecordReader::list<SalesAdminRepRowModel>(map.value(QStringLiteral("reps")));
    return row;
}

SalesAdminOverviewTotalsModel SalesAdminOverviewTotalsModel::fromMap(const QVariantMap &map)
{
    return {salesMoney(map, "allCommissionUsd")};
}

SalesUserSearchHit SalesUserSearchHit::fromMap(const QVariantMap &map)
{
    // Filled by position: uid, name, email, role. All four are strings, so the compiler would not
    // notice a changed order.
    return {salesText(map, "uid"), salesText(map, "displayName", kSalesDefaultName), salesText(map, "email"),
            salesText(map, "userRole", QStringLiteral("member"))};
}

SalesPortfolioMemberModel SalesPortfolioMemberModel::fromMap(const QVariantMap &map)
{
    // Also filled by position, with the name before the email.
    return {salesText(map, "displayName", kSalesDefaultName), salesText(map, "email")};
}

} // namespace orvane
