/*
 * Turns user records between maps and UserModel objects. A map has one of two forms: the local
 * copy, with dates as ISO text, and the document, with dates as Timestamp values; the "local" flag
 * picks the form in both directions. UserModel::fromMap() reads the identity through
 * UserProvider::fromMap(), settles the provider name, and leaves the remaining fields to
 * SharedFieldReader. fromDirectoryMap() reads a record without a signed-in user and shares that
 * last step. Malformed required parts throw through failRead(), while most optional ones fall back
 * to a default.
 */
#include "app/account/user_model.h"

#include "app/core/errors.h"
#include "app/core/map_readers.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/timestamp.h"

#include <QJsonDocument>

namespace orvane {

namespace {

const QString kUserProviderKey = QStringLiteral("userProvider");
const QString kProfileKey = QStringLiteral("profile");
const QString kSalesKey = QStringLiteral("sales");
// The published domain of Apple's private e-mail relay.
const QString kAppleRelayDomain = QStringLiteral("privaterelay.appleid.com");

[[noreturn]] void failRead(const QString &what)
{
    throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("user record: ") + what);
}

// Unreadable or blank text gives none, so each caller decides whether that is an error.
std::optional<QDateTime> parseDateLeniently(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

bool isTimestamp(const QVariant &value) { return value.metaType() == QMetaType::fromType<Timestamp>(); }
bool isDateTime(const QVariant &value) { return value.typeId() == QMetaType::QDateTime; }

// The local form is converted to UTC before it is written as text, so the result does not depend
// on the machine's time zone: 14:00 at +02:00 is stored as 12:00 with a "Z".
QVariant dateValue(const QDateTime &value, bool local)
{
    if (local)
        return value.toUTC().toString(Qt::ISODateWithMs);
    return QVariant::fromValue(Timestamp::fromDateTime(value));
}

// Blank text is left out entirely, so in these maps a missing key is how an unset field is
// written.
void putTrimmedIfFilled(QVariantMap &map, const QString &key, const std::optional<QString> &value)
{
    if (value && !value->trimmed().isEmpty())
        map.insert(key, value->trimmed());
}

// Demands a real boolean: the text "true" and the number 1 both count as false, and so does a
// missing key.
bool isExactlyTrue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool hasNonNull(const QVariantMap &map, const QString &key) { return map.contains(key) && !map.value(key).isNull(); }

// A required local date: text parsed strictly, a timestamp converted.
QDateTime readLocalDateStrict(const QVariant &value, const QString &key)
{
    if (isTimestamp(value))
        return value.value<Timestamp>().toDateTime();
    if (value.typeId() != QMetaType::QString)
        failRead(key + QStringLiteral(" is not a date"));
    // The parser itself never throws; what makes this reader strict is that a missing result fails
    // the read. A null value has already failed the type check above.
    auto parsed = parseDateLeniently(value.toString());
    if (!parsed)
        failRead(key + QStringLiteral(" is not a valid date"));
    return *parsed;
}

// An optional local date of the identity: text leniently, timestamps
// converted, null none; any other type fails the read.
std::optional<QDateTime> readLocalOptionalDate(const QVariantMap &map, const QString &key)
{
    if (!hasNonNull(map, key))
        return std::nullopt;
    const QVariant value = map.value(key);
    if (isTimestamp(value))
        return value.value<Timestamp>().toDateTime();
    if (isDateTime(value))
        return value.toDateTime();
    if (value.typeId() != QMetaType::QString)
        failRead(key + QStringLiteral(" is not a date"));
    return parseDateLeniently(value.toString());
}

// Reads the fields that have the same layout in each form; "local" matters only for dates. It
// keeps a reference to the map, so it must not outlive it. Callers use it as a temporary within
// one statement.
struct SharedFieldReader {
    const QVariantMap &map;
    bool local;

    void read(UserModel &user) const
    {
        const QVariant role = map.value(QStringLiteral("userRole"));
        // A role of the wrong type fails the whole read instead of turning into some default role.
        // A missing or null one is passed on as none.
        if (!role.isNull() && role.typeId() != QMetaType::QString)
            failRead(QStringLiteral("userRole is not text"));
        user.userRole = userRoleFromString(role.isNull() ? std::nullopt : std::optional<QString>(role.toString()));
        // Missing or unreadable numbers become 0, while number text is accepted: "250" gives 250.
        user.tokenBalance = UserModel::_readInt(map.value(QStringLiteral("tokenBalance"))).value_or(0);
        user.aiModelDiscountPercent =
            int(UserModel::_readInt(map.value(QStringLiteral("aiModelDiscountPercent"))).value_or(0));
        user.marketplaceEarningsUsd =
            UserModel::_readDouble(map.value(QStringLiteral("marketplaceEarningsUsd"))).value_or(0.0);
        user.aiAccessExpiresAt = UserModel::_readOptionalDateTime(map.value(QStringLiteral("aiAccessExpiresAt")), local);
        user.personalCursorApiKey = UserModel::_readOptionalString(map.value(QStringLiteral("personalCursorApiKey")));
        user.isBanned = isExactlyTrue(map, QStringLiteral("isBanned"));

        const QVariantMap profile = UserModel::_childMap(map, kProfileKey);
        // The nested profile is asked first and the top-level key of the same name second. The
        // fallback also applies when the nested text is blank, so an empty profile city gives way
        // to a filled top-level one.
        auto profileText = [&](const QString &key) {
            auto value = UserModel::_readOptionalString(profile.value(key));
            return value ? value : UserModel::_readOptionalString(map.value(key));
        };
        user.companyName = profileText(QStringLiteral("companyName"));
        user.city = profileText(QStringLiteral("city"));
        user.country = profileText(QStringLiteral("country"));
        user.jobTitle = profileText(QStringLiteral("jobTitle"));
        // Here the presence of the nested key decides, not its value: a profile with "complete"
        // set to false stays incomplete even if the old "profileComplete" is true.
        user.complete = profile.contains(QStringLiteral("complete")) ? isExactlyTrue(profile, QStringLiteral("complete"))
                                                                     : isExactlyTrue(map, QStringLiteral("profileComplete"));
        user.composerSettings = UserModel::_readComposerSettings(map);
        readSales(user);
    }

    // Sales fields have a nested key and an older top-level key. For text, dates and numbers the
    // old value is used whenever the nested one can't be read: a nested member count of "abc"
    // beside an old 7 gives 7.
    void readSales(UserModel &user) const
    {
        const QVariantMap sales = UserModel::_childMap(map, kSalesKey);
        auto value = [&](const char *key, const char *legacy) -> std::pair<QVariant, QVariant> {
            return {sales.value(QLatin1String(key)), map.value(QLatin1String(legacy))};
        };
        auto text = [&](const char *key, const char *legacy) {
            auto [fresh, old] = value(key, legacy);
            auto read = UserModel::_readOptionalString(fresh);
            return read ? read : UserModel::_readOptionalString(old);
        };
        auto date = [&](const char *key, const char *legacy) {
            auto [fresh, old] = value(key, legacy);
            auto read = UserModel::_readOptionalDateTime(fresh, local);
            return read ? read : UserModel::_readOptionalDateTime(old, local);
        };
        auto integer = [&](const char *key, const char *legacy, qint64 fallback) {
            auto [fresh, old] = value(key, legacy);
            // The test is for a readable number, not for a non-zero one, so a stored 0 is kept and
            // does not fall through to the old key or the fallback.
            auto read = UserModel::_readInt(fresh);
            return read ? *read : UserModel::_readInt(old).value_or(fallback);
        };
        auto real = [&](const char *key, const char *legacy) {
            auto [fresh, old] = value(key, legacy);
            auto read = UserModel::_readDouble(fresh);
            return read ? *read : UserModel::_readDouble(old).value_or(0.0);
        };
        // Volume maps differ from the other fields: only a missing or null nested value lets the
        // old map in. An empty nested map is a real answer and hides the old figures.
        auto volumes = [&](const char *key, const char *legacy) {
            auto [fresh, old] = value(key, legacy);
            return UserModel::_readDailyVolumeMap(fresh.isNull() ? old : fresh);
        };
        user.portfolioOwnerUid = text("portfolioOwnerUid", "salesPortfolioOwnerUid");
        user.referralCode = text("referralCode", "salesReferralCode");
        user.referralCodeExpiresAt = date("referralCodeExpiresAt", "salesReferralCodeExpiresAt");
        user.portfolioMemberCount = integer("portfolioMemberCount", "salesPortfolioMemberCount", 0);
        user.monthKey = text("monthKey", "salesMonthKey");
        user.monthPurchaseVolumeUsd = real("monthPurchaseVolumeUsd", "salesMonthPurchaseVolumeUsd");
        user.monthDailyVolumeUsd = volumes("monthDailyVolumeUsd", "salesMonthDailyVolumeUsd");
        user.monthlyVolumeUsd = volumes("monthlyVolumeUsd", "salesMonthlyVolumeUsd");
        // The commission is 5 when neither key holds a number; a stored 0 remains 0.
        user.repCommissionPercent = int(integer("repCommissionPercent", "salesRepCommissionPercent", 5));
        user.teamOverrideMonthKey = text("teamOverrideMonthKey", "salesTeamOverrideMonthKey");
        user.teamOverrideMonthPurchaseVolumeUsd =
            real("teamOverrideMonthPurchaseVolumeUsd", "salesTeamOverrideMonthPurchaseVolumeUsd");
        user.teamOverrideMonthDailyVolumeUsd =
            volumes("teamOverrideMonthDailyVolumeUsd", "salesTeamOverrideMonthDailyVolumeUsd");
        user.teamOverrideMonthlyVolumeUsd = volumes("teamOverrideMonthlyVolumeUsd", "salesTeamOverrideMonthlyVolumeUsd");
    }
};

} // namespace

// --- UserProvider -------------------------------------------------------------

std::optional<QString> UserProvider::_normalizeEmail(const std::optional<QString> &email)
{
    if (!email)
        return std::nullopt;
    const QString normalized = email->trimmed().toLower();
    if (normalized.isEmpty())
        return std::nullopt;
    return normalized;
}

bool UserProvider::isApplePrivateRelayEmail(const std::optional<QString> &email)
{
    const auto normalized = _normalizeEmail(email);
    return normalized && normalized->contains(QLatin1Char('@') + kAppleRelayDomain);
}

// Refuses only blank addresses and Apple relay ones; the form of the address is not examined.
bool UserProvider::isUsableContactEmail(const std::optional<QString> &email)
{
    return _normalizeEmail(email).has_value() && !isApplePrivateRelayEmail(email);
}

std::optional<QString> UserProvider::_contactEmailFromAuth(const std::optional<QString> &email)
{
    if (!isUsableContactEmail(email))
        return std::nullopt;
    return _normalizeEmail(email);
}

// The local form takes everything from the map and ignores the signed-in user, "now" and the photo
// path. The document form takes the uid, anonymity and sign-in times from the signed-in user, and
// lets the map override the name, e-mail, phone number and photo URL.
UserProvider UserProvider::fromMap(const std::optional<AuthUser> &authUser, bool local, const QVariantMap &map,
                                   const QDateTime &now, const std::optional<QString> &photoPath)
{
    UserProvider p;
    if (local) {
        const QVariant uid = map.value(QStringLiteral("uid"));
        const QVariant displayName = map.value(QStringLiteral("displayName"));
        const QVariant isAnonymous = map.value(QStringLiteral("isAnonymous"));
        // These three values have no fallback in the local form, so a missing one or one of
        // another type fails the read. toMap() writes them every time.
        if (uid.typeId() != QMetaType::QString || displayName.typeId() != QMetaType::QString ||
            isAnonymous.typeId() != QMetaType::Bool)
            failRead(QStringLiteral("userProvider is malformed"));
        p.uid = uid.toString();
        p.displayName = displayName.toString();
        p.isAnonymous = isAnonymous.toBool();
        p.email = _contactEmailFromAuth(readString(map, QStringLiteral("email")));
        // The address was filtered one step earlier, so a relay address that was dropped takes its
        // verified flag with it.
        p.emailVerified = isExactlyTrue(map, QStringLiteral("emailVerified")) && isUsableContactEmail(p.email);
        p.phoneNumber = readString(map, QStringLiteral("phoneNumber"));
        p.photoURL = readString(map, QStringLiteral("photoURL"));
        p.photoPath = readString(map, QStringLiteral("photoPath"));
        p.creationTime = readLocalOptionalDate(map, QStringLiteral("creationTime"));
        p.lastSignInTime = readLocalOptionalDate(map, QStringLiteral("lastSignInTime"));
        p.lastAutoSignInTime = readLocalOptionalDate(map, QStringLiteral("lastAutoSignInTime"));
        return p;
    }
    if (!authUser)
        failRead(QStringLiteral("the document form needs the signed-in user"));
    p.uid = authUser->uid;
    // The name comes from the document, then from the signed-in user, and is "User" when both are
    // empty.
    const QString storedName = readStringOr(map, QStringLiteral("displayName")).trimmed();
    if (!storedName.isEmpty())
        p.displayName = storedName;
    else if (!authUser->displayName.isEmpty())
        p.displayName = authUser->displayName;
    else
        p.displayName = QStringLiteral("User");
    if (map.contains(QStringLiteral("email")))
        p.email = _contactEmailFromAuth(UserModel::_readOptionalString(map.value(QStringLiteral("email"))));
    // Also reached when the document holds a blank or relay address, not just when the key is
    // missing.
    if (!p.email)
        p.email = _contactEmailFromAuth(authUser->email);
    // A stored flag overrides the signed-in user's even when it is false. It counts only together
    // with a usable address.
    const bool verified = map.contains(QStringLiteral("emailVerified")) ? isExactlyTrue(map, QStringLiteral("emailVerified"))
                                                                        : authUser->emailVerified;
    p.emailVerified = verified && isUsableContactEmail(p.email);
    p.isAnonymous = authUser->isAnonymous;
    // A null phone number in the document is treated like a missing one and falls back to the
    // signed-in user.
    if (hasNonNull(map, QStringLiteral("phoneNumber")))
        p.phoneNumber = map.value(QStringLiteral("phoneNumber")).toString().trimmed();
    else if (!authUser->phoneNumber.isEmpty())
        p.phoneNumber = authUser->phoneNumber;
    // Unlike the phone number, the key's presence is enough here: a stored null or blank URL
    // leaves the photo unset, and the signed-in user's picture does not come back.
    if (map.contains(QStringLiteral("photoURL")))
        p.photoURL = UserModel::_readOptionalString(map.value(QStringLiteral("photoURL")));
    else if (!authUser->photoUrl.isEmpty())
        p.photoURL = authUser->photoUrl;
    p.photoPath = photoPath;
    p.creationTime = authUser->creationTime;
    p.lastSignInTime = authUser->lastSignInTime;
    // Reading the document form stamps this time with "now"; a value stored in the map is not
    // read.
    p.lastAutoSignInTime = now;
    return p;
}

// Builds the identity when there is no stored map yet. lastAutoSignInTime is left unset, and
// toMap() then omits it.
UserProvider UserProvider::signUp(const AuthUser &authUser, const std::optional<QString> &photoPath)
{
    UserProvider p;
    p.uid = authUser.uid;
    p.displayName = authUser.displayName.isEmpty() ? QStringLiteral("User") : authUser.displayName;
    p.email = _contactEmailFromAuth(authUser.email);
    // The address has already been filtered, so having one at all means that it is usable.
    p.emailVerified = authUser.emailVerified && p.email.has_value();
    p.isAnonymous = authUser.isAnonymous;
    if (!authUser.phoneNumber.isEmpty())
        p.phoneNumber = authUser.phoneNumber;
    if (!authUser.photoUrl.isEmpty())
        p.photoURL = authUser.photoUrl;
    p.creationTime = authUser.creationTime;
    p.lastSignInTime = authUser.lastSignInTime;
    p.photoPath = photoPath;
    return p;
}

// Four keys are written every time and the optional ones only when set, so a reader meets missing
// keys and no nulls. Dates follow the form chosen by "local".
QVariantMap UserProvider::toMap(bool local) const
{
    QVariantMap map{{QStringLiteral("uid"), uid},
                    {QStringLiteral("displayName"), displayName},
                    {QStringLiteral("emailVerified"), emailVerified},
                    {QStringLiteral("isAnonymous"), isAnonymous}};
    auto putText = [&](const char *key, const std::optional<QString> &value) {
        if (value)
            map.insert(QLatin1String(key), *value);
    };
    auto putDate = [&](const char *key, const std::optional<QDateTime> &value) {
        if (value)
            map.insert(QLatin1String(key), dateValue(*value, local));
    };
    putText("email", email);
    putText("phoneNumber", phoneNumber);
    putText("photoPath", photoPath);
    putText("photoURL", photoURL);
    putDate("creationTime", creationTime);
    putDate("lastSignInTime", lastSignInTime);
    putDate("lastAutoSignInTime", lastAutoSignInTime);
    return map;
}

// --- UserModel: readers --------------------------------------------------------

std::optional<qint64> UserModel::_readInt(const QVariant &value)
{
    // Null and unreadable values give none, which lets callers tell "no number" from a stored 0.
    if (value.isNull())
        return std::nullopt;
    // Real numbers are cut toward zero, so 12.9 gives 12. The text "12.9" takes the branch below
    // and gives none, because toLongLong() accepts whole numbers only.
    if (isNumberVariant(value))
        return integerFromNumber(value, IntegerFromReal::Truncate);
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> UserModel::_readDouble(const QVariant &value)
{
    // Follows the same rules as _readInt(), but number text may have a fraction: "12.5" gives
    // 12.5. A decimal comma, as in "12,5", gives none.
    if (value.isNull())
        return std::nullopt;
    if (isNumberVariant(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> UserModel::_readOptionalString(const QVariant &value)
{
    // Scalars that Qt can turn into text are accepted, so the number 42 gives "42", while a map or
    // a null gives none.
    if (value.isNull() || !value.canConvert<QString>())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QDateTime> UserModel::_readOptionalDateTime(const QVariant &value, bool local)
{
    if (value.isNull())
        return std::nullopt;
    // Timestamp and QDateTime values belong to the document form. In the local form they give
    // none, and only text is read. No type makes this reader fail, unlike the two local date
    // readers above.
    if (!local && isTimestamp(value))
        return value.value<Timestamp>().toDateTime();
    if (!local && isDateTime(value))
        return value.toDateTime();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return parseDateLeniently(value.toString());
}

QDateTime UserModel::_readFirestoreDateTime(const QVariant &value, const QDateTime &fallback)
{
    // The fallback covers unreadable text and wrong types as well as null, so this reader gives a
    // date for whatever is stored.
    return _readDirectoryDateTime(value).value_or(fallback);
}

std::optional<QDateTime> UserModel::_readDirectoryDateTime(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    // Accepts each type a date may arrive in, without asking for the form.
    if (isTimestamp(value))
        return value.value<Timestamp>().toDateTime();
    if (isDateTime(value))
        return value.toDateTime();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return parseDateLeniently(value.toString());
}

QMap<QString, double> UserModel::_readDailyVolumeMap(const QVariant &value)
{
    QMap<QString, double> result;
    if (value.typeId() != QMetaType::QVariantMap)
        return result;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Unreadable entries are skipped one by one, so a bad day does not lose the others: {"01":
        // 5, "02": "x"} gives {"01": 5.0}.
        if (auto read = _readDouble(it.value()))
            result.insert(it.key(), *read);
    }
    return result;
}

QVariantMap UserModel::_childMap(const QVariantMap &map, const QString &key)
{
    // An empty map stands for a missing one, so callers can look up keys without checking first.
    return readMap(map, key).value_or(QVariantMap());
}

std::optional<AiComposerSettings> UserModel::_readComposerSettings(const QVariantMap &map)
{
    auto settings = readMap(map, QStringLiteral("composerSettings"));
    if (!settings)
        return std::nullopt;
    return AiComposerSettings::fromMap(*settings);
}

// A stored name wins unless it is blank or "guest". A stored "guest" is looked at again, so an
// account that has since gained a Google or Apple sign-in is no longer reported as a guest. The
// first known id in the user's provider list decides: with Apple before Google the result is
// "apple".
QString UserModel::resolveProvider(const std::optional<AuthUser> &authUser, const std::optional<QString> &stored)
{
    const QString trimmed = stored.value_or(QString()).trimmed();
    if (!trimmed.isEmpty() && trimmed != QLatin1String("guest"))
        return trimmed;
    if (authUser && !authUser->isAnonymous) {
        for (const QString &id : authUser->providers()) {
            if (id == QLatin1String(kGoogleAuthProviderId))
                return QStringLiteral("google");
            if (id == QLatin1String(kAppleAuthProviderId))
                return QStringLiteral("apple");
        }
    }
    return QStringLiteral("guest");
}

// A document may exist with other fields and still have no profile; what counts is a userProvider
// map with a non-blank uid.
bool UserModel::hasFirestoreProfile(const std::optional<QVariantMap> &map)
{
    if (!map || map->isEmpty())
        return false;
    const QVariantMap provider = _childMap(*map, kUserProviderKey);
    return !provider.isEmpty() && !provider.value(QStringLiteral("uid")).toString().trimmed().isEmpty();
}

// --- UserModel: records ---------------------------------------------------------

UserModel UserModel::fromMap(const std::optional<AuthUser> &authUser, bool local, const QVariantMap &map,
                             const QDateTime &now, const std::optional<QString> &photoPath)
{
    UserModel user;
    // Both dates start at "now" and keep it when the map has no such key.
    user.createdAt = now;
    user.updatedAt = now;
    auto providerMap = readMap(map, kUserProviderKey);
    if (!providerMap)
        failRead(QStringLiteral("no userProvider map"));
    // For the local form the signed-in user is dropped here, so the identity and the provider name
    // depend on the map alone. A local record without a stored provider therefore becomes "guest".
    const std::optional<AuthUser> auth = local ? std::nullopt : authUser;
    user.userProvider = UserProvider::fromMap(auth, local, *providerMap, now, local ? std::nullopt : photoPath);
    const QVariant storedProvider = map.value(QStringLiteral("provider"));
    user.provider = resolveProvider(auth, storedProvider.isNull() ? std::nullopt
                                                                   : std::optional<QString>(storedProvider.toString()));
    user.sessionId = _readOptionalString(map.value(QStringLiteral("sessionId")));
    // A key that is present is treated differently in the two forms: in the local one a null or
    // unreadable date fails the read, in the document it becomes "now".
    for (auto [key, target] : {std::pair{QStringLiteral("createdAt"), &user.createdAt},
                               std::pair{QStringLiteral("updatedAt"), &user.updatedAt}}) {
        if (!map.contains(key))
            continue;
        *target = local ? readLocalDateStrict(map.value(key), key) : _readFirestoreDateTime(map.value(key), now);
    }
    // Has to run before the reset below, because it fills personalCursorApiKey from the map.
    SharedFieldReader{map, local}.read(user);
    if (local)
        user.personalCursorApiKey.reset(); // an older copy may still hold one
    return user;
}

// The provider is fixed to "google" and not worked out from the user's provider list. Fields not
// set here keep the defaults of UserModel.
UserModel UserModel::signUp(const AuthUser &authUser, const QDateTime &now, const std::optional<QString> &photoPath)
{
    UserModel user;
    user.provider = QStringLiteral("google");
    user.createdAt = now;
    user.updatedAt = now;
    user.userProvider = UserProvider::signUp(authUser, photoPath);
    return user;
}

// Reads a record without a signed-in user to fill its gaps. Identity values of the wrong type
// become empty or default instead of failing, so an incomplete record can still be listed. A role
// that is not text still throws, through SharedFieldReader.
UserModel UserModel::fromDirectoryMap(const QVariantMap &map, const QDateTime &now)
{
    const QVariantMap identity = _childMap(map, kUserProviderKey);
    UserProvider p;
    // The top-level uid is preferred to the one in the identity map. If neither is text, the uid
    // stays empty.
    if (map.value(QStringLiteral("uid")).typeId() == QMetaType::QString)
        p.uid = map.value(QStringLiteral("uid")).toString();
    else if (identity.value(QStringLiteral("uid")).typeId() == QMetaType::QString)
        p.uid = identity.value(QStringLiteral("uid")).toString();
    p.displayName = identity.value(QStringLiteral("displayName")).typeId() == QMetaType::QString
                        ? identity.value(QStringLiteral("displayName")).toString()
                        : QStringLiteral("User");
    // The address is taken as stored: relay addresses are kept here, though fromMap() drops them.
    p.email = _readOptionalString(identity.value(QStringLiteral("email")));
    p.phoneNumber = _readOptionalString(identity.value(QStringLiteral("phoneNumber")));
    p.photoURL = _readOptionalString(identity.value(QStringLiteral("photoURL")));
    p.photoPath = _readOptionalString(identity.value(QStringLiteral("photoPath")));
    p.emailVerified = isExactlyTrue(identity, QStringLiteral("emailVerified"));
    p.isAnonymous = isExactlyTrue(identity, QStringLiteral("isAnonymous"));
    p.creationTime = _readDirectoryDateTime(identity.value(QStringLiteral("creationTime")));
    p.lastSignInTime = _readDirectoryDateTime(identity.value(QStringLiteral("lastSignInTime")));
    p.lastAutoSignInTime = _readDirectoryDateTime(identity.value(QStringLiteral("lastAutoSignInTime")));

    UserModel user;
    user.userProvider = p;
    const QVariant storedProvider = map.value(QStringLiteral("provider"));
    // Without a signed-in user, a blank or "guest" value can only end as "guest".
    user.provider = resolveProvider(std::nullopt, storedProvider.isNull()
                                                      ? std::nullopt
                                                      : std::optional<QString>(storedProvider.toString()));
    user.createdAt = _readDirectoryDateTime(map.value(QStringLiteral("createdAt"))).value_or(now);
    user.updatedAt = _readDirectoryDateTime(map.value(QStringLiteral("updatedAt"))).value_or(now);
    user.sessionId = _readOptionalString(map.value(QStringLiteral("sessionId")));
    // Passing false lets timestamps through. This also reads the key that is cleared next, so the
    // two steps must keep this order.
    SharedFieldReader{map, false}.read(user);
    // Staff views have no business holding another user's secret.
    user.personalCursorApiKey.reset();
    user.personalCursorApiKeyFingerprint =
        _readOptionalString(map.value(QStringLiteral("personalCursorApiKeyFingerprint")));
    return user;
}

// Writes the fields that both forms share. The sales fields and personalCursorApiKey are not
// written, so a model read back from this map has them at their defaults.
QVariantMap UserModel::toMap(bool local) const
{
    QVariantMap map;
    // The key is written even without an identity, with a null value.
    map.insert(kUserProviderKey, userProvider ? QVariant(userProvider->toMap(local)) : QVariant());
    map.insert(QStringLiteral("provider"), provider);
    putTrimmedIfFilled(map, QStringLiteral("sessionId"), sessionId);
    map.insert(QStringLiteral("createdAt"), dateValue(createdAt, local));
    map.insert(QStringLiteral("updatedAt"), dateValue(updatedAt, local));
    map.insert(QStringLiteral("userRole"), toWire(userRole));
    map.insert(QStringLiteral("tokenBalance"), tokenBalance);
    map.insert(QStringLiteral("marketplaceEarningsUsd"), marketplaceEarningsUsd);
    if (aiAccessExpiresAt)
        map.insert(QStringLiteral("aiAccessExpiresAt"), dateValue(*aiAccessExpiresAt, local));
    map.insert(QStringLiteral("aiModelDiscountPercent"), aiModelDiscountPercent);
    // Written only when true; the reader takes a missing key as not banned.
    if (isBanned)
        map.insert(QStringLiteral("isBanned"), true);
    QVariantMap profile;
    putTrimmedIfFilled(profile, QStringLiteral("companyName"), companyName);
    putTrimmedIfFilled(profile, QStringLiteral("city"), city);
    putTrimmedIfFilled(profile, QStringLiteral("country"), country);
    putTrimmedIfFilled(profile, QStringLiteral("jobTitle"), jobTitle);
    // Written even when false, because the reader turns to the old "profileComplete" key only if
    // this one is missing.
    profile.insert(QStringLiteral("complete"), complete);
    map.insert(kProfileKey, profile);
    if (composerSettings)
        map.insert(QStringLiteral("composerSettings"), composerSettings->toMap());
    return map;
}

// Picks a fixed list of keys from the full document form. The role, balance, earnings, AI access
// date, discount and ban flag are not on it, so they are not sent with this map. A new field in
// toMap() is left out as well until its key is added here.
QVariantMap UserModel::toFirestoreMap() const
{
    const QVariantMap full = toMap(false);
    QVariantMap map;
    for (const char *key : {"userProvider", "provider", "sessionId", "createdAt", "updatedAt", "profile",
                            "composerSettings"}) {
        const QString name = QLatin1String(key);
        // Optional keys that toMap() omitted, such as a blank sessionId, stay out and are not
        // written as null.
        if (full.contains(name))
            map.insert(name, full.value(name));
    }
    // These top-level keys are what SharedFieldReader falls back to. Deleting them keeps an old
    // value from reappearing: without this, a cleared profile city would be filled again from the
    // old "city".
    for (const char *legacy : {"companyName", "city", "country", "jobTitle", "profileComplete"})
        map.insert(QLatin1String(legacy), QVariant::fromValue(FieldValue::deleteField()));
    return map;
}

QString UserModel::toString() const
{
    // The local form is used because its dates are already text, which JSON can hold.
    const QVariant printable = toMap(true);
    return QString::fromUtf8(QJsonDocument::fromVariant(printable).toJson(QJsonDocument::Compact));
}

} // namespace orvane
