/*
 * Writes out the model's fields in two forms, a key-to-value map of defaults and one line of text.
 * Both list the fields by hand under the same key constants, so a new field has to be added to
 * each.
 */
#include "app/platform/remote_config_model.h"

namespace orvane {

QVariantMap RemoteConfigModel::inAppDefaults()
{
    // The values come from a default-constructed model, so changing a field's initial value
    // changes the in-app default with it.
    const RemoteConfigModel d;
    return {
        {billingMarginPercentKey, d.billingMarginPercent},
        {billingSecurityPercentKey, d.billingSecurityPercent},
        {billingAssumedOutputRatioPercentKey, d.billingAssumedOutputRatioPercent},
        {isMaintenanceKey, d.isMaintenance},
        {appVersionAndroidKey, d.appVersionAndroid},
        {appVersionIosKey, d.appVersionIos},
        {appVersionWebKey, d.appVersionWeb},
        {appVersionWindowsKey, d.appVersionWindows},
        {appVersionMacOSKey, d.appVersionMacOS},
        {appDownloadUrlMacOSKey, d.appDownloadUrlMacOS},
        {appDownloadUrlWindowsKey, d.appDownloadUrlWindows},
        {marketplaceCommissionPercentKey, d.marketplaceCommissionPercent},
    };
}

QString RemoteConfigModel::toString() const
{
    // A key k with the value 5 becomes "k": 5, the number unquoted.
    const auto number = [](const QString &key, qint64 value) {
        return QStringLiteral("\"%1\": %2").arg(key).arg(value);
    };
    const auto text = [](const QString &key, const QString &value) {
        // Both texts go in with a single arg call, which does not search inserted text for
        // markers. With chained calls, a percent sign followed by a digit in the first text could
        // be taken for a place to fill.
        return QStringLiteral("\"%1\": \"%2\"").arg(key, value);
    };
    const QStringList fields{
        number(billingMarginPercentKey, billingMarginPercent),
        number(billingSecurityPercentKey, billingSecurityPercent),
        number(billingAssumedOutputRatioPercentKey, billingAssumedOutputRatioPercent),
        QStringLiteral("\"%1\": %2").arg(isMaintenanceKey, isMaintenance ? QStringLiteral("true") : QStringLiteral("false")),
        text(appVersionAndroidKey, appVersionAndroid),
        text(appVersionIosKey, appVersionIos),
        text(appVersionWebKey, appVersionWeb),
        text(appVersionWindowsKey, appVersionWindows),
        text(appVersionMacOSKey, appVersionMacOS),
        text(appDownloadUrlMacOSKey, appDownloadUrlMacOS),
        text(appDownloadUrlWindowsKey, appDownloadUrlWindows),
        number(marketplaceCommissionPercentKey, marketplaceCommissionPercent),
    };
    // Fields appear in the order listed above, giving a line such as {"a": 1, "b": "x"}.
    return QLatin1Char('{') + fields.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace orvane
