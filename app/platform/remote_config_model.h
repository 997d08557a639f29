#pragma once

#include "app/platform/app_constant.h"

#include <QString>
#include <QVariantMap>

namespace orvane {

// The remote configuration values in force, parsed and corrected. Built with
// designated initializers; every field left out keeps its in-app default
// (maintenance off). The field names are the keys on the server.
struct RemoteConfigModel {
    int billingMarginPercent = AppConstant::billingMarginPercent;
    int billingSecurityPercent = AppConstant::billingSecurityPercent;
    int billingAssumedOutputRatioPercent = AppConstant::billingAssumedOutputRatioPercent;
    bool isMaintenance = false;
    QString appVersionAndroid = AppConstant::defaultAppVersion;
    QString appVersionIos = AppConstant::defaultAppVersion;
    QString appVersionWeb = AppConstant::defaultAppVersion;
    QString appVersionWindows = AppConstant::defaultAppVersion;
    QString appVersionMacOS = AppConstant::defaultAppVersion;
    QString appDownloadUrlMacOS = AppConstant::appDownloadMacUrl();
    QString appDownloadUrlWindows = AppConstant::appDownloadWindowsUrl();
    int marketplaceCommissionPercent = AppConstant::marketplaceCommissionPercent;

    static inline const QString billingMarginPercentKey = QStringLiteral("billingMarginPercent");
    static inline const QString billingSecurityPercentKey = QStringLiteral("billingSecurityPercent");
    static inline const QString billingAssumedOutputRatioPercentKey = QStringLiteral("billingAssumedOutputRatioPercent");
    static inline const QString isMaintenanceKey = QStringLiteral("isMaintenance");
    static inline const QString appVersionAndroidKey = QStringLiteral("appVersionAndroid");
    static inline const QString appVersionIosKey = QStringLiteral("appVersionIos");
    static inline const QString appVersionWebKey = QStringLiteral("appVersionWeb");
    static inline const QString appVersionWindowsKey = QStringLiteral("appVersionWindows");
    static inline const QString appVersionMacOSKey = QStringLiteral("appVersionMacOS");
    static inline const QString appDownloadUrlMacOSKey = QStringLiteral("appDownloadUrlMacOS");
    static inline const QString appDownloadUrlWindowsKey = QStringLiteral("appDownloadUrlWindows");
    static inline const QString marketplaceCommissionPercentKey = QStringLiteral("marketplaceCommissionPercent");

    // The twelve keys with their in-app defaults, registered with the client.
    static QVariantMap inAppDefaults();

    // One line shaped like a JSON object, for the debug log. Texts are
    // inserted as they are, without escaping.
    QString toString() const;

    bool operator==(const RemoteConfigModel &) const = default;
};

} // namespace orvane
