#include "app/account/user_model.h"

#include "app/core/errors.h"
#include "app/core/map_readers.h"

namespace orvane {

namespace {

std::optional<QString> readOptionalTrimmed(const QVariantMap &map, const QString &key)
{
    auto text = readString(map, key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

std::optional<QString> normalizeEmail(const std::optional<QString> &email)
{
    if (!email)
        return std::nullopt;
    const QString normalized = email->trimmed().toLower();
    if (normalized.isEmpty())
        return std::nullopt;
    return normalized;
}

void putIfFilled(QVariantMap &map, const QString &key, const std::optional<QString> &value)
{
    if (value && !value->trimmed().isEmpty())
        map.insert(key, value->trimmed());
}

} // namespace

QString resolveUserProvider(bool authUserIsAnonymous, const QString &authProviderId, const QString &stored)
{
    const QString trimmed = stored.trimmed();
    if (!trimmed.isEmpty() && trimmed != QLatin1String("guest"))
        return trimmed;
    if (!authUserIsAnonymous) {
        if (authProviderId == QLatin1String("google.com"))
            return QStringLiteral("google");
        if (authProviderId == QLatin1String("apple.com"))
            return QStringLiteral("apple");
    }
    return QStringLiteral("guest");
}

UserProvider UserProvider::fromLocalMap(const QVariantMap &map)
{
    auto uid = readString(map, QStringLiteral("uid"));
    auto displayName = readString(map, QStringLiteral("displayName"));
    auto isAnonymous = readBool(map, QStringLiteral("isAnonymous"));
    if (!uid || !displayName || !isAnonymous)
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("user provider record is malformed"));
    UserProvider p;
    p.uid = *uid;
    p.displayName = *displayName;
    p.isAnonymous = *isAnonymous;
    p.email = normalizeEmail(readString(map, QStringLiteral("email")));
    p.emailVerified = readBoolOr(map, QStringLiteral("emailVerified")) && p.email.has_value();
    p.phoneNumber = readOptionalTrimmed(map, QStringLiteral("phoneNumber"));
    return p;
}

QVariantMap UserProvider::toLocalMap() const
{
    QVariantMap map{{QStringLiteral("uid"), uid},
                    {QStringLiteral("displayName"), displayName},
                    {QStringLiteral("emailVerified"), emailVerified},
                    {QStringLiteral("isAnonymous"), isAnonymous}};
    if (email)
        map.insert(QStringLiteral("email"), *email);
    if (phoneNumber)
        map.insert(QStringLiteral("phoneNumber"), *phoneNumber);
    return map;
}

UserModel UserModel::fromLocalMap(const QVariantMap &map)
{
    auto providerMap = readMap(map, QStringLiteral("userProvider"));
    if (!providerMap)
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("user record has no userProvider"));
    UserModel user;
    user.userProvider = UserProvider::fromLocalMap(*providerMap);
    user.provider = resolveUserProvider(true, QString(), readStringOr(map, QStringLiteral("provider")));
    user.userRole = userRoleFromWire(readStringOr(map, QStringLiteral("userRole")).toLower()).value_or(UserRole::member);
    user.isBanned = readBoolOr(map, QStringLiteral("isBanned"));
    const QVariantMap profile = readMap(map, QStringLiteral("profile")).value_or(QVariantMap());
    auto profileText = [&](const QString &key) {
        auto value = readOptionalTrimmed(profile, key);
        return value ? value : readOptionalTrimmed(map, key);
    };
    user.companyName = profileText(QStringLiteral("companyName"));
    user.city = profileText(QStringLiteral("city"));
    user.country = profileText(QStringLiteral("country"));
    user.jobTitle = profileText(QStringLiteral("jobTitle"));
    user.complete = profile.contains(QStringLiteral("complete"))
                        ? readBoolOr(profile, QStringLiteral("complete"))
                        : readBoolOr(map, QStringLiteral("profileComplete"));
    return user;
}

QVariantMap UserModel::toLocalMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("userProvider"), userProvider ? QVariant(userProvider->toLocalMap()) : QVariant());
    map.insert(QStringLiteral("provider"), provider);
    map.insert(QStringLiteral("userRole"), toWire(userRole));
    if (isBanned)
        map.insert(QStringLiteral("isBanned"), true);
    QVariantMap profile;
    putIfFilled(profile, QStringLiteral("companyName"), companyName);
    putIfFilled(profile, QStringLiteral("city"), city);
    putIfFilled(profile, QStringLiteral("country"), country);
    putIfFilled(profile, QStringLiteral("jobTitle"), jobTitle);
    profile.insert(QStringLiteral("complete"), complete);
    map.insert(QStringLiteral("profile"), profile);
    return map;
}

std::optional<qint64> UserModel::readLenientInt(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 parsed = value.toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    return integerFromNumber(value, IntegerFromReal::Truncate);
}

} // namespace orvane
