/*
 * Converts the Firebase link between the model and its stored variant map, and settles the name an
 * app is shown under. Reading is strict: a value of another type throws instead of being
 * converted, so fromMap returns either a complete model or none. Writing puts out all eight keys,
 * and the update time is a Timestamp in the map but local time in the model.
 */
#include "app/firebase/connect/firebase_config_model.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/platform/backend/timestamp.h"

namespace orvane {

namespace {

[[noreturn]] void firebaseConfigTypeError(const QString &key)
{
    throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("FirebaseConfigModel: wrong type for ") + key);
}

QString firebaseConfigText(const QVariantMap &map, const QString &key)
{
    // Absence is tested with contains, so a key that is present with an invalid value fails the
    // type check below instead of reading as empty text.
    if (!map.contains(key))
        return QString();
    const QVariant value = map.value(key);
    if (value.metaType().id() != QMetaType::QString)
        firebaseConfigTypeError(key);
    return value.toString();
}

bool firebaseConfigFlag(const QVariantMap &map, const QString &key)
{
    if (!map.contains(key))
        return false;
    const QVariant value = map.value(key);
    // Only a real bool passes. The number 1 or the text "true" throws, although toBool would
    // convert both.
    if (value.metaType().id() != QMetaType::Bool)
        firebaseConfigTypeError(key);
    return value.toBool();
}

} // namespace

FirebaseConfigModel FirebaseConfigModel::fromMap(const QVariantMap &map)
{
    FirebaseConfigModel model;
    const QVariant uid = map.value(QStringLiteral("uid"));
    // The uid is more lenient than the other keys: present but null counts as absent and leaves
    // the default empty string.
    if (uid.isValid() && !uid.isNull()) {
        if (uid.metaType().id() != QMetaType::QString)
            firebaseConfigTypeError(QStringLiteral("uid"));
        model.uid = uid.toString();
    }
    model.projectId = firebaseConfigText(map, QStringLiteral("projectId"));
    model.firebaseProjectId = firebaseConfigText(map, QStringLiteral("firebaseProjectId"));
    model.firebaseProjectName = firebaseConfigText(map, QStringLiteral("firebaseProjectName"));
    model.isConnected = firebaseConfigFlag(map, QStringLiteral("isConnected"));
    model.remoteConfigSeeded = firebaseConfigFlag(map, QStringLiteral("remoteConfigSeeded"));
    if (map.contains(QStringLiteral("appIds"))) {
        const QVariant appIds = map.value(QStringLiteral("appIds"));
        if (appIds.metaType().id() != QMetaType::QVariantMap)
            firebaseConfigTypeError(QStringLiteral("appIds"));
        model.appIds = appIds.toMap();
    }
    if (map.contains(QStringLiteral("updatedAt"))) {
        const QVariant updatedAt = map.value(QStringLiteral("updatedAt"));
        if (updatedAt.metaType() != QMetaType::fromType<Timestamp>())
            firebaseConfigTypeError(QStringLiteral("updatedAt"));
        model.updatedAt = updatedAt.value<Timestamp>().toDateTime().toLocalTime();
    } else {
        // A map without a time takes the current one, so reading the same map twice can give
        // models that differ in updatedAt.
        model.updatedAt = Clock::instance().now().toLocalTime();
    }
    return model;
}

QVariantMap FirebaseConfigModel::toMap() const
{
    return {{QStringLiteral("uid"), uid},
            {QStringLiteral("projectId"), projectId},
            {QStringLiteral("firebaseProjectId"), firebaseProjectId},
            {QStringLiteral("firebaseProjectName"), firebaseProjectName},
            {QStringLiteral("isConnected"), isConnected},
            {QStringLiteral("remoteConfigSeeded"), remoteConfigSeeded},
            {QStringLiteral("appIds"), appIds},
            {QStringLiteral("updatedAt"), QVariant::fromValue(Timestamp::fromDateTime(updatedAt))}};
}

FirebaseAppSummary FirebaseAppSummary::make(const QString &appId, const QString &displayName)
{
    const QString id = appId.trimmed();
    const QString name = displayName.trimmed();
    // The name is tested after trimming, so " a1 " with a name of spaces gives "a1" for both
    // fields.
    return FirebaseAppSummary{id, name.isEmpty() ? id : name};
}

} // namespace orvane
