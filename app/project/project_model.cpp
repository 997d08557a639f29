/*
 * Translates project documents between the store's key-value form and the ProjectModel value, and
 * answers questions about roles, plan and online state from that value. Reading goes through small
 * checkers: some fields throw ProjectModelTypeError on a wrong kind, while others fall back to a
 * default. Times read as Timestamp are held as local time and wrapped in Timestamp again for
 * writing. Roles stay wire text inside the model and become a ProjectRole only when asked for.
 * Apart from the clock, the functions depend only on their input.
 */
#include "app/project/project_model.h"

#include "app/billing/storage_bundle_pricing_helper.h"
#include "app/core/clock.h"
#include "app/platform/backend/timestamp.h"

namespace orvane {

namespace {

// Tests for the key alone, so a stored null counts as present. That is why requiredText and
// timestampOrNow use their default for a missing key but throw for a null.
bool isPresent(const QVariantMap &map, const QString &key)
{
    return map.contains(key);
}

// Covers a missing key as well, because QVariantMap::value() then returns an invalid QVariant.
bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Compares the exact type, since QVariant would willingly convert: the number 5 would otherwise
// pass as "5".
bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

// Only the kind is required: a missing key gives an empty string, while null, a number or a list
// throws.
QString requiredText(const QVariantMap &map, const QString &key)
{
    if (!isPresent(map, key))
        return QString();
    const QVariant value = map.value(key);
    if (!isText(value))
        throw ProjectModelTypeError(key);
    return value.toString();
}

// A missing key takes the current time, so reading the same document twice can give two different
// values. A present value must be a Timestamp; even a QDateTime throws. toLocalTime() changes the
// representation, not the instant.
QDateTime timestampOrNow(const QVariantMap &map, const QString &key)
{
    if (!isPresent(map, key))
        return Clock::instance().now().toLocalTime();
    const QVariant value = map.value(key);
    if (value.metaType() != QMetaType::fromType<Timestamp>())
        throw ProjectModelTypeError(key);
    return value.value<Timestamp>().toDateTime().toLocalTime();
}

// The lenient counterpart of timestampOrNow: it also takes a valid QDateTime, left in its own time
// zone, and turns anything else into "no date" without throwing.
std::optional<QDateTime> optionalDateTime(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Timestamp>())
        return value.value<Timestamp>().toDateTime().toLocalTime();
    if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    return std::nullopt;
}

// Only the boolean true: QVariant would also compare the text "true" equal.
bool isTrue(const QVariant &value)
{
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

// Wraps the date in the one type timestampOrNow accepts, so what toMap writes can be read back by
// fromMap.
QVariant timestampValue(const QDateTime &dateTime)
{
    return QVariant::fromValue(Timestamp::fromDateTime(dateTime));
}

} // namespace

QString toWire(ProjectRole role)
{
    switch (role) {
    case ProjectRole::edit:
        return QStringLiteral("edit");
    case ProjectRole::owner:
        return QStringLiteral("owner");
    case ProjectRole::view:
        break;
    }
    return QStringLiteral("view");
}

// The match is case-sensitive, so "Owner" yields view. Unknown text thus ends at the role with the
// fewest rights.
ProjectRole projectRoleFromString(const QString &value)
{
    if (value == QLatin1String("edit"))
        return ProjectRole::edit;
    if (value == QLatin1String("owner"))
        return ProjectRole::owner;
    return ProjectRole::view;
}

ProjectModelTypeError::ProjectModelTypeError(const QString &key)
    : OrvaneError(Kind::Argument, QStringLiteral("ProjectModel: \"") + key + QStringLiteral("\" holds a value of the wrong type")),
      m_key(key)
{
}

// The order of the member fields matters: memberUids is read first, ownerUid may fall back to its
// first entry, and memberRoles may be built from both. A throw anywhere abandons the whole model,
// so callers get no half-filled project.
ProjectModel ProjectModel::fromMap(const QVariantMap &map)
{
    ProjectModel p;
    const QVariant uid = map.value(QStringLiteral("uid"));
    // Not type-checked like the texts below: a number 42 becomes "42", and null or a missing key
    // becomes empty.
    p.uid = isNullValue(uid) ? QString() : uid.toString();
    p.name = requiredText(map, QStringLiteral("name"));
    p.description = requiredText(map, QStringLiteral("description"));
    p.iconEmoji = requiredText(map, QStringLiteral("iconEmoji"));

    const QVariant typeId = map.value(QStringLiteral("typeId"));
    p.typeId = isNullValue(typeId) ? QString() : typeId.toString();
    if (p.typeId.isEmpty())
        p.typeId = QStringLiteral("flutter_app");

    if (isPresent(map, QStringLiteral("localDiskPath"))) {
        const QVariant path = map.value(QStringLiteral("localDiskPath"));
        // Null means the same as a missing key here and leaves the path unset, whereas an empty
        // string is kept as a set path.
        if (!isNullValue(path)) {
            if (!isText(path))
                throw ProjectModelTypeError(QStringLiteral("localDiskPath"));
            p.localDiskPath = path.toString();
        }
    }

    if (isPresent(map, QStringLiteral("memberUids"))) {
        const QVariant members = map.value(QStringLiteral("memberUids"));
        // Both list types are accepted, but one entry that is not text rejects the document. Order
        // and duplicates are kept; the order counts because the first member can become the owner
        // below.
        if (members.metaType().id() != QMetaType::QVariantList && members.metaType().id() != QMetaType::QStringList)
            throw ProjectModelTypeError(QStringLiteral("memberUids"));
        for (const QVariant &member : members.toList()) {
            if (!isText(member))
                throw ProjectModelTypeError(QStringLiteral("memberUids"));
            p.memberUids.append(member.toString());
        }
    }

    // Only a missing key falls back: members [a, b] without ownerUid give owner a, but a stored
    // empty ownerUid stays empty.
    if (isPresent(map, QStringLiteral("ownerUid")))
        p.ownerUid = requiredText(map, QStringLiteral("ownerUid"));
    else
        p.ownerUid = p.memberUids.isEmpty() ? QString() : p.memberUids.first();

    // A present map is taken as it is, even when empty, and is not completed from memberUids. Role
    // words are not checked here; roleForMember later reads unknown ones as view.
    if (isPresent(map, QStringLiteral("memberRoles"))) {
        const QVariant roles = map.value(QStringLiteral("memberRoles"));
        if (roles.metaType().id() != QMetaType::QVariantMap)
            throw ProjectModelTypeError(QStringLiteral("memberRoles"));
        const QVariantMap roleMap = roles.toMap();
        for (auto it = roleMap.cbegin(); it != roleMap.cend(); ++it) {
            if (!isText(it.value()))
                throw ProjectModelTypeError(QStringLiteral("memberRoles"));
            p.memberRoles.insert(it.key(), it.value().toString());
        }
    } else if (!p.memberUids.isEmpty()) {
        // Documents written before roles existed: the owner and editors.
        const QString owner = p.ownerUid.isEmpty() ? p.memberUids.first() : p.ownerUid;
        // With members [a, b] and owner b, a gets "edit" and b gets "owner". An owner who is not
        // in the list gets no entry, and roleForMember then recognises them by ownerUid.
        for (const QString &member : std::as_const(p.memberUids))
            p.memberRoles.insert(member, member == owner ? QStringLiteral("owner") : QStringLiteral("edit"));
    }

    p.createdAt = timestampOrNow(map, QStringLiteral("createdAt"));
    p.updatedAt = timestampOrNow(map, QStringLiteral("updatedAt"));
    p.isSkillChanged = isTrue(map.value(QStringLiteral("isSkillChanged")));
    p.deployReadyNotification = isTrue(map.value(QStringLiteral("deployReadyNotification")));
    // Case is ignored, so "Premium" counts; any other or missing value means free.
    p.supportTier = map.value(QStringLiteral("supportTier")).toString().toLower() == QLatin1String("premium")
                        ? SupportTier::premium
                        : SupportTier::free;
    p.hostingStorageBundleCount =
        StorageBundlePricingHelper::countFromValue(map.value(QStringLiteral("hostingStorageBundleCount")), 0);
    p.gitStorageBundleCount =
        StorageBundlePricingHelper::countFromValue(map.value(QStringLiteral("gitStorageBundleCount")), 0);
    p.hostingCpu = StorageBundlePricingHelper::hostingCpuFromMap(map);
    p.hostingRamGb = StorageBundlePricingHelper::hostingRamGbFromMap(map);
    p.hostingStorageGb = StorageBundlePricingHelper::hostingStorageGbFromMap(map);
    p.gitStorageGb = StorageBundlePricingHelper::gitStorageGbFromMap(map);

    const QVariant plan = map.value(QStringLiteral("machinePlan"));
    const QString planText = isNullValue(plan) ? QString() : plan.toString();
    // Trimming serves only the blank test: "  " becomes "free", but " x " is kept with its spaces.
    p.machinePlanId = planText.trimmed().isEmpty() ? QStringLiteral("free") : planText;
    // A malformed date here reads as unset, so it does not stop the project from loading as a bad
    // createdAt would.
    p.machinePlanExpiresAt = optionalDateTime(map.value(QStringLiteral("machinePlanExpiresAt")));
    p.machineOnlineUntil = optionalDateTime(map.value(QStringLiteral("machineOnlineUntil")));
    return p;
}

QVariantMap ProjectModel::toMap() const
{
    // QVariantMap sorts its keys; the store keeps fields by name, so the
    // written order is not observable.
    QVariantMap map;
    map.insert(QStringLiteral("uid"), uid);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("description"), description);
    map.insert(QStringLiteral("iconEmoji"), iconEmoji);
    map.insert(QStringLiteral("typeId"), typeId);
    // An unset path writes no key at all, not a null; the plan's expiry below is handled the same
    // way.
    if (localDiskPath)
        map.insert(QStringLiteral("localDiskPath"), *localDiskPath);
    map.insert(QStringLiteral("ownerUid"), ownerUid);
    // Written as a generic QVariantList; fromMap takes this form and a QStringList alike.
    map.insert(QStringLiteral("memberUids"), QVariant(memberUids).toList());
    map.insert(QStringLiteral("memberRoles"), memberRoles);
    map.insert(QStringLiteral("createdAt"), timestampValue(createdAt));
    map.insert(QStringLiteral("updatedAt"), timestampValue(updatedAt));
    // Derived from the name at each write and not read back by fromMap: " My App " is stored as
    // "my app".
    map.insert(QStringLiteral("nameSortKey"), nameSortKey());
    map.insert(QStringLiteral("isSkillChanged"), isSkillChanged);
    map.insert(QStringLiteral("supportTier"),
               supportTier == SupportTier::premium ? QStringLiteral("premium") : QStringLiteral("free"));
    map.insert(QStringLiteral("deployReadyNotification"), deployReadyNotification);
    map.insert(QStringLiteral("hostingStorageBundleCount"), hostingStorageBundleCount);
    map.insert(QStringLiteral("gitStorageBundleCount"), gitStorageBundleCount);
    map.insert(QStringLiteral("hostingCpu"), hostingCpu);
    map.insert(QStringLiteral("hostingRamGb"), hostingRamGb);
    map.insert(QStringLiteral("hostingStorageGb"), hostingStorageGb);
    map.insert(QStringLiteral("gitStorageGb"), gitStorageGb);
    map.insert(QStringLiteral("machinePlan"), machinePlanId);
    if (machinePlanExpiresAt)
        map.insert(QStringLiteral("machinePlanExpiresAt"), timestampValue(*machinePlanExpiresAt));
    return map;
}

// An empty optional means "keep", so this cannot unset localDiskPath. Members, roles and owner are
// replaced separately and whole; a caller that changes one must supply matching values for the
// others.
ProjectModel ProjectModel::copyWith(const Changes &c) const
{
    ProjectModel p = *this;
    if (c.name)
        p.name = *c.name;
    if (c.localDiskPath)
        p.localDiskPath = *c.localDiskPath;
    if (c.ownerUid)
        p.ownerUid = *c.ownerUid;
    if (c.memberUids)
        p.memberUids = *c.memberUids;
    if (c.memberRoles)
        p.memberRoles = *c.memberRoles;
    if (c.updatedAt)
        p.updatedAt = *c.updatedAt;
    if (c.isSkillChanged)
        p.isSkillChanged = *c.isSkillChanged;
    if (c.supportTier)
        p.supportTier = *c.supportTier;
    if (c.hostingStorageBundleCount)
        p.hostingStorageBundleCount = *c.hostingStorageBundleCount;
    if (c.gitStorageBundleCount)
        p.gitStorageBundleCount = *c.gitStorageBundleCount;
    if (c.hostingCpu)
        p.hostingCpu = *c.hostingCpu;
    if (c.hostingRamGb)
        p.hostingRamGb = *c.hostingRamGb;
    if (c.hostingStorageGb)
        p.hostingStorageGb = *c.hostingStorageGb;
    if (c.gitStorageGb)
        p.gitStorageGb = *c.gitStorageGb;
    if (c.machinePlanId)
        p.machinePlanId = *c.machinePlanId;
    // Since an empty date means "keep", clearing needs its own flag, which wins when a new date is
    // given too.
    if (c.clearMachinePlanExpiresAt)
        p.machinePlanExpiresAt.reset();
    else if (c.machinePlanExpiresAt)
        p.machinePlanExpiresAt = *c.machinePlanExpiresAt;
    return p;
}

const ProjectMachinePlan &ProjectModel::machinePlan() const
{
    return ProjectMachinePlanHelper::effective(machinePlanExpiresAt, machinePlanId);
}

// A missing date means offline, and so does one equal to the current time. The clock is read at
// each call, so the answer can change while the model does not.
bool ProjectModel::isMachineOnline() const
{
    return machineOnlineUntil && machineOnlineUntil->toUTC() > Clock::instance().now();
}

// The first match decides: role map, then ownerUid, then membership as edit. An explicit entry
// beats ownerUid, so an owner listed as "view" gets view. Strangers also get view, so that result
// does not prove membership.
ProjectRole ProjectModel::roleForMember(const QString &userId) const
{
    const auto entry = memberRoles.constFind(userId);
    if (entry != memberRoles.cend())
        return projectRoleFromString(entry->toString());
    if (!ownerUid.isEmpty() && userId == ownerUid)
        return ProjectRole::owner;
    if (memberUids.contains(userId))
        return ProjectRole::edit;
    return ProjectRole::view;
}

QVariantMap projectMemberRolesAfterOwnershipTransfer(const QVariantMap &roles, const QString &newOwnerUid,
                                                     const QString &previousOwnerUid)
{
    QVariantMap result = roles;
    // The order handles a transfer to oneself: "edit" is written first and then overwritten by
    // "owner". Other entries stay, and ownerUid and memberUids are left for the caller to update.
    result.insert(previousOwnerUid, QStringLiteral("edit"));
    result.insert(newOwnerUid, QStringLiteral("owner"));
    return result;
}

QString normalizeProjectEmail(const QString &email)
{
    return email.trimmed().toLower();
}

} // namespace orvane
