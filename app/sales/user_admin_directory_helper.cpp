/*
 * Turns a user record into the text the directory shows and answers its search, filter, sort and
 * permission questions. The functions keep no state between calls and build on one another:
 * initials, search and sorting all start from `displayName`, and the key filter from
 * `hasPersonalKey`. Missing data yields a fallback rather than an error.
 */
#include "app/sales/user_admin_directory_helper.h"

#include "app/platform/backend/agent_key_record.h"

#include <QRegularExpression>

namespace orvane {

QString toWire(UserAdminTokenMode mode)
{
    switch (mode) {
    case UserAdminTokenMode::add:
        return QStringLiteral("add");
    case UserAdminTokenMode::subtract:
        return QStringLiteral("subtract");
    case UserAdminTokenMode::set:
        break;
    }
    return QStringLiteral("set");
}

namespace {

QString userAdminUid(const UserModel &user) { return user.userProvider ? user.userProvider->uid : QString(); }

} // namespace

// Falls back from the trimmed name to the email and then to the uid; without a provider record the
// result is "User".
QString UserAdminDirectoryHelper::displayName(const UserModel &user)
{
    if (!user.userProvider)
        return QStringLiteral("User");
    const QString name = user.userProvider->displayName.trimmed();
    if (!name.isEmpty())
        return name;
    const QString mail = email(user);
    return mail.isEmpty() ? user.userProvider->uid : mail;
}

QString UserAdminDirectoryHelper::email(const UserModel &user)
{
    return user.userProvider ? user.userProvider->email.value_or(QString()).trimmed() : QString();
}

// "Ada Lovelace" gives "AL", a single "ada" gives "AD", and words after the second are ignored.
// Splitting an empty name yields one empty word, hence the test on `first()` that leads to "?".
QString UserAdminDirectoryHelper::initials(const UserModel &user)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = displayName(user).trimmed().split(blanks);
    if (words.isEmpty() || words.first().isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return words.first().left(2).toUpper();
    return (words.at(0).left(1) + words.at(1).left(1)).toUpper();
}

QString UserAdminDirectoryHelper::roleLabel(UserRole role)
{
    switch (role) {
    case UserRole::superAdmin:
        return QStringLiteral("Super admin");
    case UserRole::admin:
        return QStringLiteral("Admin");
    case UserRole::accountant:
        return QStringLiteral("Accountant");
    case UserRole::dev:
        return QStringLiteral("Dev");
    case UserRole::salesManager:
        return QStringLiteral("Sales manager");
    case UserRole::sales:
        return QStringLiteral("Sales");
    case UserRole::member:
        break;
    }
    return QStringLiteral("Member");
}

QString UserAdminDirectoryHelper::roleSearchWord(UserRole role) { return toWire(role); }

// The query is one substring of the joined, lower-cased fields, not a set of words. With the name
// "Ada Lovelace" followed by the email "ada@…", "lovelace ada" matches but "lovelace banned" does
// not. A blank query matches everyone.
bool UserAdminDirectoryHelper::matchesQuery(const QString &query, const UserModel &user)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    QStringList parts{displayName(user), email(user), userAdminUid(user), roleLabel(user.userRole),
                      roleSearchWord(user.userRole)};
    if (user.isBanned)
        parts.append(QStringLiteral("banned"));
    return parts.join(QLatin1Char(' ')).toLower().contains(needle);
}

bool UserAdminDirectoryHelper::hasPersonalKey(const UserModel &user)
{
    return personalCursorApiKeyIsSet(user.personalCursorApiKey) ||
           personalCursorApiKeyIsSet(user.personalCursorApiKeyFingerprint);
}

bool UserAdminDirectoryHelper::matchesKeyFilter(UserAdminKeyFilter filter, const UserModel &user)
{
    switch (filter) {
    case UserAdminKeyFilter::withKey:
        return hasPersonalKey(user);
    case UserAdminKeyFilter::withoutKey:
        return !hasPersonalKey(user);
    case UserAdminKeyFilter::all:
        break;
    }
    return true;
}

// Strictly less-than, as a sort needs; names that differ only in case count as equal.
bool UserAdminDirectoryHelper::compareByName(const UserModel &a, const UserModel &b)
{
    return displayName(a).toLower() < displayName(b).toLower();
}

// Only admins and super admins may ban, not themselves, and a super admin can be banned only by
// another super admin. `signedInUid` is compared as given while the target's uid is trimmed, so
// callers should pass it without surrounding blanks.
bool UserAdminDirectoryHelper::canBanTarget(UserRole signedInRole, const QString &signedInUid, const UserModel &target)
{
    if (signedInRole != UserRole::admin && signedInRole != UserRole::superAdmin)
        return false;
    const QString targetUid = userAdminUid(target).trimmed();
    if (targetUid.isEmpty() || targetUid == signedInUid)
        return false;
    return target.userRole != UserRole::superAdmin || signedInRole == UserRole::superAdmin;
}

QString UserAdminDirectoryHelper::cursorKeyFingerprint(const std::optional<QString> &key)
{
    const QString trimmed = key.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Not set");
    return AgentKeyRecord::fingerprint(trimmed);
}

// A key in the record wins over a stored fingerprint; with neither, the result is "Not set".
QString UserAdminDirectoryHelper::keyFingerprintOf(const UserModel &user)
{
    if (personalCursorApiKeyIsSet(user.personalCursorApiKey))
        return cursorKeyFingerprint(user.personalCursorApiKey);
    if (personalCursorApiKeyIsSet(user.personalCursorApiKeyFingerprint))
        return user.personalCursorApiKeyFingerprint->trimmed();
    return cursorKeyFingerprint(std::nullopt);
}

// Separators are dropped wherever they stand, so "1,250 000" gives 1250000 and "-5_000" gives
// -5000. "12.5" is refused because the point remains, and digits beyond the 64-bit range fail in
// `toLongLong` and also give no value.
std::optional<qint64> UserAdminDirectoryHelper::parseTokenAmount(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,_]"));
    static const QRegularExpression wholeNumber(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    QString rest = text;
    rest.remove(separators);
    if (rest.isEmpty() || !wholeNumber.match(rest).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = rest.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace orvane
