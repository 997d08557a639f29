/*
 * Converts presence entries between store maps and the typed model, and holds the rules for their
 * age. Reading is lenient: a field of the wrong type falls back to its default, so one malformed
 * document does not spoil a whole list. A heartbeat is optional throughout, and its absence means
 * expired unless mergeIncomingSnapshot brings an earlier time back.
 */
#include "app/project/project_editor_presence_model.h"

#include "app/core/clock.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/timestamp.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {

namespace {

// Checks the stored type first, because QVariant would otherwise turn a number such as 5 into the
// text "5".
QString presenceText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

QString toWire(ProjectEditorPresenceMode mode)
{
    return mode == ProjectEditorPresenceMode::edit ? QStringLiteral("edit") : QStringLiteral("view");
}

ProjectEditorPresenceMode projectEditorPresenceModeFromString(const QString &value)
{
    return value == QLatin1String("edit") ? ProjectEditorPresenceMode::edit : ProjectEditorPresenceMode::view;
}

std::optional<QDateTime> ProjectEditorPresenceModel::_timestampToDate(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Timestamp>())
        return value.value<Timestamp>().toDateTime();
    // An invalid QDateTime is refused here, so a heartbeat that came in this way is a usable time.
    if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    return std::nullopt;
}

ProjectEditorPresenceModel ProjectEditorPresenceModel::fromMap(const QVariantMap &map)
{
    using Fields = AppConstant::PresenceFields;
    ProjectEditorPresenceModel entry;
    entry.uid = presenceText(map, QStringLiteral("uid"));
    entry.displayName = presenceText(map, Fields::displayName);
    const QVariant support = map.value(Fields::isSupport);
    // Only a real boolean counts; the text "true" or the number 1 leaves the flag off.
    entry.isSupport = support.metaType().id() == QMetaType::Bool && support.toBool();
    entry.mode = projectEditorPresenceModeFromString(presenceText(map, Fields::mode));
    entry.heartbeatAt = _timestampToDate(map.value(Fields::heartbeatAt));
    return entry;
}

QVariantMap ProjectEditorPresenceModel::toMap() const
{
    using Fields = AppConstant::PresenceFields;
    QVariantMap map{
        {QStringLiteral("uid"), uid},
        {Fields::displayName, displayName},
        {Fields::isSupport, isSupport},
        {Fields::mode, orvane::toWire(mode)},
    };
    // Without a heartbeat the key is left out, and fromMap reads a missing key back as none.
    if (heartbeatAt)
        map.insert(Fields::heartbeatAt, QVariant::fromValue(Timestamp::fromDateTime(*heartbeatAt)));
    return map;
}

QString ProjectEditorPresenceModel::toString() const
{
    QVariantMap printable = toMap();
    // The map holds the heartbeat as a Timestamp, which has no JSON form of its own, so readable
    // text replaces it.
    if (heartbeatAt)
        printable.insert(AppConstant::PresenceFields::heartbeatAt, heartbeatAt->toString(Qt::ISODateWithMs));
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(printable)).toJson(QJsonDocument::Compact));
}

bool ProjectEditorPresenceModel::isExpired(const QDateTime &now) const
{
    if (!heartbeatAt)
        return true;
    // A heartbeat later than `now`, as when this clock runs behind the server, gives a negative
    // age and counts as active.
    return heartbeatAt->msecsTo(now) > AppConstant::presenceExpiry.count();
}

ProjectEditorPresenceModel ProjectEditorPresenceModel::mergeIncomingSnapshot(
    const ProjectEditorPresenceModel &incoming) const
{
    // Only a pending time of the same user is repaired. An incoming entry with its own heartbeat
    // is taken whole, even if that time is earlier than the one known here.
    if (incoming.uid != uid || incoming.uid.isEmpty() || incoming.heartbeatAt || !heartbeatAt)
        return incoming;
    ProjectEditorPresenceModel merged = incoming;
    // The mode and support flag stay as received; the name is borrowed only when the new one is
    // empty.
    if (merged.displayName.isEmpty())
        merged.displayName = displayName;
    merged.heartbeatAt = heartbeatAt;
    return merged;
}

} // namespace orvane
