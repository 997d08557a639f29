/*
 * Converts a project invitation between its typed form and the backend's key-value map. Reading
 * checks the stored kind of each value before using it and falls back instead of failing, so
 * fromMap yields an invitation from any map. Writing turns role and status into their wire words
 * and both times into backend timestamps. The text form is built from that same map, with the
 * times replaced by ISO text.
 */
#include "app/project/project_invitation_model.h"

#include "app/core/clock.h"
#include "app/platform/backend/timestamp.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {

namespace {

// The stored kind is checked because QVariant would convert other kinds: the number 7 reads as an
// empty text here, not as "7".
QString invitationText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

// A backend Timestamp is turned into local time, while a valid QDateTime is returned with the zone
// it already has.
QDateTime invitationTimeOrNow(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.metaType() == QMetaType::fromType<Timestamp>())
        return value.value<Timestamp>().toDateTime().toLocalTime();
    // An invalid QDateTime counts as missing and falls through to the clock.
    if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    return Clock::instance().now().toLocalTime();
}

} // namespace

// Inverse of projectInvitationStatusFromString: each of the four words reads back as the status it
// came from.
QString toWire(ProjectInvitationStatus status)
{
    switch (status) {
    case ProjectInvitationStatus::pending:
        return QStringLiteral("pending");
    case ProjectInvitationStatus::accepted:
        return QStringLiteral("accepted");
    case ProjectInvitationStatus::rejected:
        return QStringLiteral("rejected");
    case ProjectInvitationStatus::cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only by a value outside the enumerators, for example one cast from an integer.
    return QStringLiteral("pending");
}

// The comparison is exact, so "Accepted" with a capital reads as pending.
ProjectInvitationStatus projectInvitationStatusFromString(const QString &value)
{
    if (value == QLatin1String("accepted"))
        return ProjectInvitationStatus::accepted;
    if (value == QLatin1String("rejected"))
        return ProjectInvitationStatus::rejected;
    if (value == QLatin1String("cancelled"))
        return ProjectInvitationStatus::cancelled;
    return ProjectInvitationStatus::pending;
}

ProjectInvitationModel ProjectInvitationModel::fromMap(const QVariantMap &map)
{
    ProjectInvitationModel invitation;
    invitation.uid = invitationText(map, QStringLiteral("uid"));
    // An absent key keeps the default type "invitation", but a key that holds something other than
    // text makes the type empty.
    if (map.contains(QStringLiteral("type")))
        invitation.type = invitationText(map, QStringLiteral("type"));
    invitation.projectId = invitationText(map, QStringLiteral("projectId"));
    invitation.projectName = invitationText(map, QStringLiteral("projectName"));
    invitation.inviterUid = invitationText(map, QStringLiteral("inviterUid"));
    invitation.inviterName = invitationText(map, QStringLiteral("inviterName"));
    invitation.inviteeEmail = invitationText(map, QStringLiteral("inviteeEmail"));
    const QVariant inviteeUid = map.value(QStringLiteral("inviteeUid"));
    // Only text sets the optional. An empty text still counts as present, so toMap writes it back.
    if (inviteeUid.metaType().id() == QMetaType::QString)
        invitation.inviteeUid = inviteeUid.toString();
    invitation.role = projectRoleFromString(invitationText(map, QStringLiteral("role")));
    invitation.status = projectInvitationStatusFromString(invitationText(map, QStringLiteral("status")));
    invitation.createdAt = invitationTimeOrNow(map, QStringLiteral("createdAt"));
    invitation.updatedAt = invitationTimeOrNow(map, QStringLiteral("updatedAt"));
    return invitation;
}

QVariantMap ProjectInvitationModel::toMap() const
{
    QVariantMap map{
        {QStringLiteral("uid"), uid},
        {QStringLiteral("type"), type},
        {QStringLiteral("projectId"), projectId},
        {QStringLiteral("projectName"), projectName},
        {QStringLiteral("inviterUid"), inviterUid},
        {QStringLiteral("inviterName"), inviterName},
        {QStringLiteral("inviteeEmail"), inviteeEmail},
        {QStringLiteral("role"), orvane::toWire(role)},
        {QStringLiteral("status"), orvane::toWire(status)},
        {QStringLiteral("createdAt"), QVariant::fromValue(Timestamp::fromDateTime(createdAt))},
        {QStringLiteral("updatedAt"), QVariant::fromValue(Timestamp::fromDateTime(updatedAt))},
    };
    // The key is left out when there is no value, so that reading the map back gives none again
    // rather than an empty text.
    if (inviteeUid)
        map.insert(QStringLiteral("inviteeUid"), *inviteeUid);
    return map;
}

QString ProjectInvitationModel::toString() const
{
    QVariantMap printable = toMap();
    // Timestamp has no JSON form of its own, so ISO text overwrites both entries before the map
    // becomes JSON.
    printable.insert(QStringLiteral("createdAt"), createdAt.toString(Qt::ISODateWithMs));
    printable.insert(QStringLiteral("updatedAt"), updatedAt.toString(Qt::ISODateWithMs));
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(printable)).toJson(QJsonDocument::Compact));
}

} // namespace orvane
