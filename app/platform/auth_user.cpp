/*
 * Converts a user to and from the JSON form kept in account files. Writing puts in every field
 * except unset times, and reading insists only on a non-empty uid, so the two directions must keep
 * using the same key names.
 */
#include "app/platform/auth_user.h"

#include <QJsonArray>

namespace orvane {

QJsonObject AuthUser::toJson() const
{
    const AuthUser &user = *this;
    QJsonObject json{{QStringLiteral("uid"), user.uid},
                     {QStringLiteral("displayName"), user.displayName},
                     {QStringLiteral("email"), user.email},
                     {QStringLiteral("photoUrl"), user.photoUrl},
                     {QStringLiteral("isAnonymous"), user.isAnonymous},
                     {QStringLiteral("providerId"), user.providerId},
                     {QStringLiteral("emailVerified"), user.emailVerified},
                     {QStringLiteral("phoneNumber"), user.phoneNumber},
                     {QStringLiteral("providerIds"), QJsonArray::fromStringList(user.providerIds)}};
    // Times are written in UTC with milliseconds, so the text does not depend on the machine's
    // zone: 10:00 at +02:00 is stored as 08:00:00.000Z. An unset time gets no key.
    if (user.creationTime)
        json.insert(QStringLiteral("creationTime"), user.creationTime->toUTC().toString(Qt::ISODateWithMs));
    if (user.lastSignInTime)
        json.insert(QStringLiteral("lastSignInTime"), user.lastSignInTime->toUTC().toString(Qt::ISODateWithMs));
    return json;
}

std::optional<AuthUser> AuthUser::fromJson(const QJsonObject &json)
{
    if (!json.value(QStringLiteral("uid")).isString() || json.value(QStringLiteral("uid")).toString().isEmpty())
        return std::nullopt;
    // From here on nothing fails: a key that is absent or of the wrong type reads as empty text,
    // false or an empty list.
    AuthUser user;
    user.uid = json.value(QStringLiteral("uid")).toString();
    user.displayName = json.value(QStringLiteral("displayName")).toString();
    user.email = json.value(QStringLiteral("email")).toString();
    user.photoUrl = json.value(QStringLiteral("photoUrl")).toString();
    user.isAnonymous = json.value(QStringLiteral("isAnonymous")).toBool();
    user.providerId = json.value(QStringLiteral("providerId")).toString();
    user.emailVerified = json.value(QStringLiteral("emailVerified")).toBool();
    user.phoneNumber = json.value(QStringLiteral("phoneNumber")).toString();
    for (const QJsonValue &id : json.value(QStringLiteral("providerIds")).toArray())
        user.providerIds.append(id.toString());
    // Each key is paired with a pointer to its member, so the assignment below writes into user. A
    // missing or malformed time leaves that member unset.
    for (auto [key, target] : {std::pair{QStringLiteral("creationTime"), &user.creationTime},
                               std::pair{QStringLiteral("lastSignInTime"), &user.lastSignInTime}}) {
        const QDateTime parsed = QDateTime::fromString(json.value(key).toString(), Qt::ISODateWithMs);
        if (parsed.isValid())
            *target = parsed;
    }
    return user;
}

} // namespace orvane
