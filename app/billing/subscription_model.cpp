/*
 * Converts subscriptions between store maps and SubscriptionModel, and answers questions about
 * their state. fromMap requires three timestamps and is lenient with the other fields, falling
 * back to defaults or unset values. toMap writes the canonical wire names, which the fromString
 * functions read back along with some alternative spellings. The state checks work on the fields
 * alone, with the current time passed in where it matters.
 */
#include "app/billing/subscription_model.h"

#include "app/billing/checkout_wire_reader.h"
#include "app/platform/backend/timestamp.h"

#include <QDebug>
#include <QTimeZone>

namespace orvane {

namespace {

std::optional<QDateTime> subscriptionTimestamp(const QVariant &value)
{
    // Date text or a plain QDateTime is refused here, and since fromMap uses this for its required
    // dates, that rejects the whole document.
    if (value.typeId() != qMetaTypeId<Timestamp>())
        return std::nullopt;
    // Local wall clock as a fixed offset: cheap to compare, see the
    // transaction records.
    const QDateTime local = value.value<Timestamp>().toDateTime().toLocalTime();
    // The instant stays the same; a local time two hours ahead of UTC gets a fixed offset of 7200
    // seconds.
    return local.toOffsetFromUtc(local.offsetFromUtc());
}

std::optional<QString> subscriptionOptionalText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    // A missing key and a null both read as unset, but an empty text stays a set, empty value.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Unlike the required dates, the grace start may be a store timestamp, a QDateTime or ISO text,
// and an unreadable value leaves it unset without rejecting the document.
std::optional<QDateTime> subscriptionGraceStart(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == qMetaTypeId<Timestamp>())
        return value.value<Timestamp>().toDateTime().toLocalTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    const QDateTime parsed = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

QString SubscriptionTypes::toWire(SubscriptionType type)
{
    switch (type) {
    case SubscriptionType::hosting: return QStringLiteral("hosting");
    case SubscriptionType::support: return QStringLiteral("support");
    case SubscriptionType::deployMaintenance: return QStringLiteral("deploy_maintenance");
    case SubscriptionType::gitStorage: return QStringLiteral("git_storage");
    case SubscriptionType::domain: return QStringLiteral("domain");
    }
    // Reached when the value matches no enumerator, such as one cast from a stray integer. A new
    // type needs its own case here, in label and in fromString, or it is written and read back as
    // hosting.
    return QStringLiteral("hosting");
}

SubscriptionType SubscriptionTypes::fromString(const QString &text)
{
    const QString wire = text.toLower();
    if (wire == QLatin1String("support"))
        return SubscriptionType::support;
    // The forms without underscore match the enumerator names after lower-casing:
    // "deployMaintenance" becomes "deploymaintenance". For storage, "version_control" is also
    // accepted, the text StorageBundleKinds::toWire gives.
    if (wire == QLatin1String("deploy_maintenance") || wire == QLatin1String("deploymaintenance"))
        return SubscriptionType::deployMaintenance;
    if (wire == QLatin1String("git_storage") || wire == QLatin1String("gitstorage") ||
        wire == QLatin1String("version_control"))
        return SubscriptionType::gitStorage;
    if (wire == QLatin1String("domain"))
        return SubscriptionType::domain;
    return SubscriptionType::hosting;
}

QString SubscriptionTypes::label(SubscriptionType type)
{
    switch (type) {
    case SubscriptionType::hosting: return QStringLiteral("Hosting");
    case SubscriptionType::support: return QStringLiteral("Premium Support");
    case SubscriptionType::deployMaintenance: return QStringLiteral("Store maintenance");
    case SubscriptionType::gitStorage: return QStringLiteral("Version storage");
    case SubscriptionType::domain: return QStringLiteral("Domain");
    }
    return QStringLiteral("Hosting");
}

QString SubscriptionTypes::debugText(SubscriptionType type)
{
    // Indexed by the enum's value, so the order and length must follow the declaration of
    // SubscriptionType.
    static const char *const names[] = {"hosting", "support", "deployMaintenance", "gitStorage", "domain"};
    return QStringLiteral("SubscriptionType.") + QString::fromLatin1(names[int(type)]);
}

QString SubscriptionStatuses::toWire(SubscriptionStatus status)
{
    switch (status) {
    case SubscriptionStatus::active: return QStringLiteral("active");
    case SubscriptionStatus::cancelled: return QStringLiteral("cancelled");
    case SubscriptionStatus::expired: return QStringLiteral("expired");
    }
    return QStringLiteral("active");
}

SubscriptionStatus SubscriptionStatuses::fromString(const QString &text)
{
    const QString wire = text.toLower();
    // Both spellings are read, but toWire writes the one with two l's, so a round trip normalises
    // it.
    if (wire == QLatin1String("cancelled") || wire == QLatin1String("canceled"))
        return SubscriptionStatus::cancelled;
    if (wire == QLatin1String("expired"))
        return SubscriptionStatus::expired;
    // An empty or missing status lands here too and counts as active.
    return SubscriptionStatus::active;
}

QString SubscriptionStatuses::debugText(SubscriptionStatus status)
{
    return QStringLiteral("SubscriptionStatus.") + toWire(status);
}

std::optional<SubscriptionModel> SubscriptionModel::fromMap(const QVariantMap &map)
{
    const auto renew = subscriptionTimestamp(map.value(QStringLiteral("renewDate")));
    const auto created = subscriptionTimestamp(map.value(QStringLiteral("createdAt")));
    const auto updated = subscriptionTimestamp(map.value(QStringLiteral("updatedAt")));
    // Sorting and the activity checks rely on a valid renewal date, so a document lacking one of
    // the three dates is dropped before any other field is read.
    if (!renew || !created || !updated)
        return std::nullopt;
    SubscriptionModel model;
    // The presence of "uid" decides, so an empty "uid" still wins over a filled "id".
    if (map.contains(QStringLiteral("uid")))
        model.id = map.value(QStringLiteral("uid")).toString();
    else
        model.id = map.value(QStringLiteral("id")).toString();
    model.userUid = map.value(QStringLiteral("userUid")).toString();
    model.type = SubscriptionTypes::fromString(map.value(QStringLiteral("type")).toString());
    model.period = BillingPeriods::fromWire(map.value(QStringLiteral("period")).toString());
    model.status = SubscriptionStatuses::fromString(map.value(QStringLiteral("status")).toString());
    // An unreadable amount becomes 0 and the subscription is still listed.
    model.usdAmount = CheckoutWireReader::usd(map.value(QStringLiteral("usdAmount"))).value_or(0);
    model.renewDate = *renew;
    model.createdAt = *created;
    model.updatedAt = *updated;
    const QVariant cancel = map.value(QStringLiteral("cancelAtPeriodEnd"));
    // Requires a real boolean: the text "true" or the number 1 reads as false.
    model.cancelAtPeriodEnd = cancel.typeId() == QMetaType::Bool && cancel.toBool();
    model.projectId = subscriptionOptionalText(map, "projectId");
    model.tier = subscriptionOptionalText(map, "tier");
    model.hostingPlanId = subscriptionOptionalText(map, "hostingPlanId");
    model.note = subscriptionOptionalText(map, "note");
    model.cybersourceSubscriptionId = subscriptionOptionalText(map, "cybersourceSubscriptionId");
    model.domainName = subscriptionOptionalText(map, "domainName");
    model.enforcementPhase = subscriptionOptionalText(map, "enforcementPhase");
    model.storageGraceStartedAt = subscriptionGraceStart(map.value(QStringLiteral("storageGraceStartedAt")));
    return model;
}

// The id is not written, so passing the result straight to fromMap gives a model with an empty id.
QVariantMap SubscriptionModel::toMap() const
{
    QVariantMap map{
        {QStringLiteral("userUid"), userUid},
        {QStringLiteral("type"), SubscriptionTypes::toWire(type)},
        {QStringLiteral("period"), BillingPeriods::toWire(period)},
        {QStringLiteral("status"), SubscriptionStatuses::toWire(status)},
        {QStringLiteral("usdAmount"), usdAmount},
        {QStringLiteral("renewDate"), QVariant(Timestamp::fromDateTime(renewDate))},
        {QStringLiteral("createdAt"), QVariant(Timestamp::fromDateTime(createdAt))},
        {QStringLiteral("updatedAt"), QVariant(Timestamp::fromDateTime(updatedAt))},
        {QStringLiteral("cancelAtPeriodEnd"), cancelAtPeriodEnd},
    };
    const auto put = [&map](const char *key, const std::optional<QString> &value) {
        // Unset fields are omitted instead of being written as null; fromMap reads both the same
        // way.
        if (value)
            map.insert(QString::fromLatin1(key), *value);
    };
    put("projectId", projectId);
    put("tier", tier);
    put("hostingPlanId", hostingPlanId);
    put("note", note);
    put("cybersourceSubscriptionId", cybersourceSubscriptionId);
    put("domainName", domainName);
    put("enforcementPhase", enforcementPhase);
    if (storageGraceStartedAt)
        map.insert(QStringLiteral("storageGraceStartedAt"), QVariant(Timestamp::fromDateTime(*storageGraceStartedAt)));
    return map;
}

QString SubscriptionModel::debugText() const
{
    QString text;
    // The temporary QDebug ends with this statement, so its output is complete in the string
    // before the return.
    QDebug(&text).noquote() << toMap();
    return text;
}

bool SubscriptionModel::isActive(const QDateTime &now) const
{
    // Stricter than SubscriptionHelper::activeSubscriptions: a cancelled subscription with time
    // left is not active here, though that list keeps it.
    return status == SubscriptionStatus::active && renewDate > now;
}

bool SubscriptionModel::isStorageDeletionGrace() const
{
    // Either marker is enough, the phase text or a recorded start. An unset phase compares unequal
    // to the text. With the phase alone this is true while storageDeletionOn has no date to give.
    return type == SubscriptionType::gitStorage && status == SubscriptionStatus::expired &&
           (enforcementPhase == QStringLiteral("storage_grace") || storageGraceStartedAt.has_value());
}

std::optional<QDateTime> SubscriptionModel::storageDeletionOn() const
{
    if (!storageGraceStartedAt)
        return std::nullopt;
    // The day is taken in UTC because the start may be held in local time: 01:00 at two hours
    // ahead of UTC belongs to the previous UTC day. Counting from midnight, a start at 15:00 UTC
    // on day 1 gives 00:00 UTC on day 32, which is 30 days and 9 hours later.
    const QDate day = storageGraceStartedAt->toUTC().date();
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).addSecs(storageGraceSeconds);
}

} // namespace orvane
