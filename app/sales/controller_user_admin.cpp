/*
 * Keeps the user directory in m_users and carries out administrators' changes to single accounts.
 * loadUsers fills the list; the search text and key filter are applied each time visibleUsers or a
 * count is asked for, so the loaded list itself is never narrowed. Each action checks the role and
 * the trimmed id, awaits the back end or a batch write, and only on success patches the row
 * through _replaceListedUser. That method notifies listeners and passes balance and ban changes on
 * to the account controller when the target is the signed-in user.
 */
#include "app/sales/controller_user_admin.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/agent_key_record.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/network_time_helper.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "app/sales/user_admin_directory_helper.h"

#include <algorithm>

namespace orvane {

namespace {

// Meant for merge writes, where leaving a field out keeps its old value: an empty text therefore
// becomes a delete marker, which takes the field out of the record.
QVariant userAdminFieldOrDelete(const QString &value)
{
    return value.isEmpty() ? QVariant::fromValue(FieldValue::deleteField()) : QVariant(value);
}

// A message of blanks only counts as none, so the dialog gets the fallback sentence and not an
// empty line.
QString userAdminCallableMessage(const OrvaneCallableException &e, const QString &fallback)
{
    const QString message = e.message().trimmed();
    return message.isEmpty() ? fallback : message;
}

} // namespace

ControllerUserAdmin::ControllerUserAdmin() : ControllerUserAdmin(Dependencies{}) {}

ControllerUserAdmin::ControllerUserAdmin(Dependencies dependencies) : m_deps(std::move(dependencies))
{
    // The pointer is not owned. Whoever passes an account must keep it alive as long as this
    // controller.
    if (!m_deps.account)
        m_deps.account = &appContainer().read<ControllerAccount>();
    if (m_deps.store)
        m_boundFirestore = std::make_unique<CRUDFirestore>(m_deps.store);
}

// Defined here, where CRUDFirestore is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
ControllerUserAdmin::~ControllerUserAdmin() = default;

CRUDFirestore &ControllerUserAdmin::documents()
{
    return m_boundFirestore ? *m_boundFirestore : CRUDFirestore::instance();
}

// Without a signed-in user the answer is member, the role that fails the administrator check, so a
// signed-out session is refused like an ordinary one.
UserRole ControllerUserAdmin::signedInRole() const
{
    const std::optional<UserModel> &user = m_deps.account->user();
    return user ? user->userRole : UserRole::member;
}

QString ControllerUserAdmin::signedInUid() const
{
    const std::optional<UserModel> &user = m_deps.account->user();
    return user && user->userProvider ? user->userProvider->uid : QString();
}

bool ControllerUserAdmin::signedInIsAdministrator() const
{
    const UserRole role = signedInRole();
    return role == UserRole::admin || role == UserRole::superAdmin;
}

// Coroutine that replaces the whole list. A plain call during a running load returns at once; a
// forced one starts a second load that overtakes the first.
QCoro::Task<void> ControllerUserAdmin::loadUsers(bool force)
{
    // Clears the rows as well, so a list loaded under an earlier administrator does not stay on
    // screen after the role is gone.
    if (!signedInIsAdministrator()) {
        m_users.clear();
        m_errorText = QStringLiteral("Not allowed");
        notifyListeners();
        co_return;
    }
    if (m_loading && !force)
        co_return;
    const quint64 sequence = ++m_loadSequence;
    m_loading = true;
    m_errorText.reset();
    notifyListeners();
    // One time is read before the fetch and used for every record, so all rows are judged against
    // the same moment.
    const QDateTime now = co_await NetworkTimeHelper::instance().nowUtc();
    const QString users = AppConstant::usersCollection;
    const std::optional<QList<QVariantMap>> maps = co_await documents().getDocuments(users);
    // An overtaken load leaves without touching m_loading, which now belongs to the newer one.
    // Example: load 1 is waiting when a forced load sets the sequence to 2; load 1 wakes, sees 1
    // != 2 and stops, and the busy state lasts until load 2 ends.
    if (sequence != m_loadSequence)
        co_return;
    m_loading = false;
    // No value means the fetch failed. The previous rows stay and only the error text is set.
    if (!maps) {
        m_errorText = QStringLiteral("Could not load users.");
    } else {
        QList<UserModel> users;
        for (const QVariantMap &map : *maps) {
            // Caught per record, so one malformed user costs its own row and not the whole
            // directory.
            try {
                users.append(UserModel::fromDirectoryMap(map, now));
            } catch (const std::exception &e) {
                log(QStringLiteral("ControllerUserAdmin.loadUsers: skipped user %1: %2")
                        .arg(map.value(QStringLiteral("uid")).toString(), QString::fromUtf8(e.what())));
            }
        }
        m_users = users;
    }
    notifyListeners();
}

// Applies the search text alone. The two counts build on this, so they do not change when the key
// filter does.
QList<UserModel> ControllerUserAdmin::queryMatchedUsers() const
{
    QList<UserModel> matched;
    for (const UserModel &user : m_users) {
        if (UserAdminDirectoryHelper::matchesQuery(m_query, user))
            matched.append(user);
    }
    return matched;
}

QList<UserModel> ControllerUserAdmin::visibleUsers() const
{
    QList<UserModel> visible;
    for (const UserModel &user : queryMatchedUsers()) {
        if (UserAdminDirectoryHelper::matchesKeyFilter(m_keyFilter, user))
            visible.append(user);
    }
    // Stable, so users who compare equal by name keep their order from m_users and do not jump
    // between rebuilds.
    std::stable_sort(visible.begin(), visible.end(), &UserAdminDirectoryHelper::compareByName);
    return visible;
}

int ControllerUserAdmin::withKeyCount() const
{
    const QList<UserModel> matched = queryMatchedUsers();
    return int(std::count_if(matched.begin(), matched.end(), &UserAdminDirectoryHelper::hasPersonalKey));
}

// The complement within the search result: 10 matches of which 4 have a key give 6.
int ControllerUserAdmin::withoutKeyCount() const { return int(queryMatchedUsers().size()) - withKeyCount(); }

void ControllerUserAdmin::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    m_query = text;
    notifyListeners();
}

void ControllerUserAdmin::setKeyFilter(UserAdminKeyFilter filter)
{
    if (filter == m_keyFilter)
        return;
    m_keyFilter = filter;
    notifyListeners();
}

// The id is taken by value because a coroutine's reference parameter could dangle once the
// caller's string is gone and the body resumes after co_await.
QCoro::Task<std::optional<QString>> ControllerUserAdmin::setBanned(bool banned, QString uid)
{
    const QString fallback = QStringLiteral("Could not update ban status.");
    if (!signedInIsAdministrator())
        co_return QStringLiteral("Not allowed");
    const QString target = uid.trimmed();
    if (target.isEmpty())
        co_return QStringLiteral("Missing user id.");
    std::optional<QVariantMap> reply;
    try {
        reply = co_await Services::instance().adminSetUserBanned(target, banned);
    } catch (const OrvaneCallableException &e) {
        co_return userAdminCallableMessage(e, fallback);
    } catch (const std::exception &) {
        // A time-out or lost connection: the dialog must not stay busy.
        co_return fallback;
    }
    // A call that returns without a reply is a failure too; the row is patched only after this
    // point.
    if (!reply)
        co_return fallback;
    _replaceListedUser(target, ListedUserPatch{.isBanned = banned});
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ControllerUserAdmin::setTokenBalance(QString uid, UserAdminTokenMode mode,
                                                                         qint64 amount, QString note)
{
    const QString fallback = QStringLiteral("Could not update token balance.");
    if (!signedInIsAdministrator())
        co_return QStringLiteral("Not allowed");
    const QString target = uid.trimmed();
    if (target.isEmpty())
        co_return QStringLiteral("Missing user id.");
    // Zero passes; only negative amounts are stopped before the call.
    if (amount < 0)
        co_return QStringLiteral("Amount must be zero or greater.");
    std::optional<QVariantMap> reply;
    try {
        const QString wireMode = toWire(mode);
        const QString trimmedNote = note.trimmed();
        reply = co_await Services::instance().adminSetUserTokenBalance(target, wireMode, amount, trimmedNote);
    } catch (const OrvaneCallableException &e) {
        co_return userAdminCallableMessage(e, fallback);
    } catch (const std::exception &) {
        co_return fallback;
    }
    if (!reply)
        co_return fallback;
    // The row takes the balance the reply reports, not one worked out from amount and mode. The
    // number may arrive as any of several numeric types; with another type or no value the row is
    // left alone and the action still counts as done.
    const QVariant balance = reply->value(QStringLiteral("tokenBalance"));
    const int type = balance.typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
        type == QMetaType::ULongLong || type == QMetaType::Double)
        _replaceListedUser(target, ListedUserPatch{.tokenBalance = qint64(balance.toDouble())});
    co_return std::nullopt;
}

QCoro::Task<bool> ControllerUserAdmin::setCursorApiKey(QString key, QString uid)
{
    const QString trimmed = key.trimmed();
    co_return co_await _writeCursorApiKey(trimmed, uid);
}

QCoro::Task<bool> ControllerUserAdmin::clearCursorApiKey(QString uid)
{
    const QString none;
    co_return co_await _writeCursorApiKey(none, uid);
}

// Shared by set and clear: an empty key after trimming means removal, so setCursorApiKey with only
// blanks removes the key as well.
QCoro::Task<bool> ControllerUserAdmin::_writeCursorApiKey(QString key, QString uid)
{
    const QString target = uid.trimmed();
    if (!signedInIsAdministrator() || target.isEmpty())
        co_return false;
    const QString trimmed = key.trimmed();
    // The same time goes into the stored record and the listed row, so both show one updatedAt.
    const QDateTime now = co_await NetworkTimeHelper::instance().nowUtc();
    // The key goes to the user's private record, which no one else reads;
    // its fingerprint, which the directory shows, to the user record, in the
    // same batch so the two never disagree. A key an older release left in
    // the user record goes with it.
    const QString fingerprint = trimmed.isEmpty() ? QString() : AgentKeyRecord::fingerprint(trimmed);
    WriteBatch batch;
    if (trimmed.isEmpty())
        batch.remove(AgentKeyRecord::path(target));
    else
        batch.set(AgentKeyRecord::path(target), {{AgentKeyRecord::keyField, trimmed}});
    // Merge keeps the user record's other fields; only the three named here change.
    batch.set(AppConstant::usersCollection + QLatin1Char('/') + target,
              {{AgentKeyRecord::keyField, QVariant::fromValue(FieldValue::deleteField())},
               {AgentKeyRecord::fingerprintField, userAdminFieldOrDelete(fingerprint)},
               {QStringLiteral("updatedAt"), QVariant::fromValue(Timestamp::fromDateTime(now))}},
              WriteMode::Merge);
    const bool committed = co_await documents().commitBatch(std::move(batch));
    if (!committed)
        co_return false;
    // An unset optional in the patch means "leave as it is", so removing the fingerprint needs its
    // own flag.
    ListedUserPatch patch;
    patch.updatedAt = now;
    if (trimmed.isEmpty())
        patch.clearCursorKey = true;
    else
        patch.personalCursorApiKeyFingerprint = fingerprint;
    _replaceListedUser(target, patch);
    // An administrator changing their own key needs it in the running session too; after a removal
    // the empty string is passed.
    if (target == signedInUid())
        m_deps.account->applyCursorApiKeyFromAdmin(trimmed);
    co_return true;
}

// Rebuilds the list with the matching row patched, then notifies, even if no row matched. The
// account is updated after that, and also when the signed-in user is not in the list.
void ControllerUserAdmin::_replaceListedUser(const QString &uid, const ListedUserPatch &patch)
{
    QList<UserModel> next;
    next.reserve(m_users.size());
    for (const UserModel &user : m_users) {
        // A record without a provider has no id to compare, so it is carried over unchanged.
        if (!user.userProvider || user.userProvider->uid != uid) {
            next.append(user);
            continue;
        }
        UserModel copy = user;
        if (patch.tokenBalance)
            copy.tokenBalance = *patch.tokenBalance;
        if (patch.isBanned)
            copy.isBanned = *patch.isBanned;
        if (patch.personalCursorApiKeyFingerprint)
            copy.personalCursorApiKeyFingerprint = patch.personalCursorApiKeyFingerprint;
        if (patch.clearCursorKey)
            copy.personalCursorApiKeyFingerprint.reset();
        // Done for every patch, whatever it changes, to keep a raw key out of the list.
        copy.personalCursorApiKey.reset();
        // Ban and balance patches carry no time, so they get the local clock's; a key patch brings
        // the network time it stored.
        copy.updatedAt = patch.updatedAt.value_or(Clock::instance().now());
        next.append(copy);
    }
    m_users = next;
    notifyListeners();
    if (uid != signedInUid())
        return;
    if (patch.tokenBalance)
        m_deps.account->applyTokenBalance(*patch.tokenBalance);
    if (patch.isBanned)
        m_deps.account->applyBannedFromAdmin(*patch.isBanned);
}

} // namespace orvane
