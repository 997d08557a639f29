#pragma once

#include "app/billing/billing_period.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

enum class SubscriptionType { hosting, support, deployMaintenance, gitStorage, domain };
enum class SubscriptionStatus { active, cancelled, expired };
enum class SubscriptionPaymentKind { initial, renewal };

namespace SubscriptionTypes {
QString toWire(SubscriptionType type);
// Lower-cased; a text none of the kinds accept reads as hosting, so the
// document is still listed.
SubscriptionType fromString(const QString &text);
QString label(SubscriptionType type);
QString debugText(SubscriptionType type);
} // namespace SubscriptionTypes

namespace SubscriptionStatuses {
QString toWire(SubscriptionStatus status);
// Lower-cased: "cancelled" and "canceled", "expired"; anything else active.
SubscriptionStatus fromString(const QString &text);
QString debugText(SubscriptionStatus status);
} // namespace SubscriptionStatuses

// One recurring service of a user, as the back end writes it after a
// hosted checkout and renews it.
struct SubscriptionModel {
    QString id;
    QString userUid;
    SubscriptionType type = SubscriptionType::hosting;
    BillingPeriod period = BillingPeriod::monthly;
    SubscriptionStatus status = SubscriptionStatus::active;
    double usdAmount = 0;
    QDateTime renewDate;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool cancelAtPeriodEnd = false;
    std::optional<QString> projectId;
    std::optional<QString> tier;
    std::optional<QString> hostingPlanId;
    std::optional<QString> note;
    std::optional<QString> cybersourceSubscriptionId;
    std::optional<QString> domainName;
    std::optional<QString> enforcementPhase;
    std::optional<QDateTime> storageGraceStartedAt;

    static constexpr qint64 storageGraceSeconds = 2678400; // 31 days

    // None when "renewDate", "createdAt" or "updatedAt" is not a store
    // timestamp.
    static std::optional<SubscriptionModel> fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
    QString debugText() const;

    bool isActive(const QDateTime &now) const;
    bool isStorageDeletionGrace() const;
    // Midnight UTC of the grace's first day (in UTC), 31 days on.
    std::optional<QDateTime> storageDeletionOn() const;
};

} // namespace orvane
