/*
 * Gives a user record its starting token balance once and mirrors the balance in a standing
 * document that survives the record. grantFor decides from the two maps alone, writeGrant and
 * writeBalance store the result in both documents through the caller's transaction, and
 * ensureGranted joins these steps in a transaction of its own. Both documents must be read in the
 * same transaction that writes them, or two callers could decide from the same old state.
 */
#include "app/remote/embedded_token_grant.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/map_readers.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/document_store.h"
#include "app/platform/backend/field_value.h"

namespace orvane {

namespace {

const QString kStandingGranted = QStringLiteral("startingBalanceGranted");
const QString kBalance = QStringLiteral("tokenBalance");

// The record's balance with the time it changed: a client that moved its
// shown balance itself takes the record's balance only from a record changed
// after that, so a balance written without a newer time would never show.
QVariantMap balanceFields(qint64 balance)
{
    return {{kBalance, balance}, {QStringLiteral("updatedAt"), QVariant::fromValue(FieldValue::serverTimestamp())}};
}

} // namespace

QString EmbeddedTokenGrant::standingPath(const QString &uid) { return QStringLiteral("UserStanding/") + uid; }

std::optional<qint64> EmbeddedTokenGrant::grantFor(const QVariantMap &userRecord, const QVariantMap &standing)
{
    // The presence of the field counts, not its value: a record with a balance of 0 has been
    // settled and gets nothing more.
    if (userRecord.contains(kBalance))
        return std::nullopt;
    // With 40 kept in the standing, a record written again gets 40, not the starting balance.
    if (standing.contains(kBalance))
        return balanceOf(standing);
    // A granted mark without a kept balance gives 0, so the starting balance is not paid twice.
    if (standing.value(kStandingGranted).toBool())
        return 0;
    return AppConstant::embeddedStartingTokenBalance();
}

void EmbeddedTokenGrant::writeGrant(Transaction &tx, const QString &uid, qint64 grant, const QVariantMap &standing)
{
    QVariantMap user = balanceFields(grant);
    if (standing.value(AppConstant::UserFields::isBanned).toBool())
        user.insert(AppConstant::UserFields::isBanned, true);
    tx.update(AppConstant::usersCollection + QLatin1Char('/') + uid, user);
    // Merging keeps the standing's other fields. A plain set would drop the ban that the next
    // grant has to copy back.
    tx.set(standingPath(uid), {{kStandingGranted, true}, {kBalance, grant}}, WriteMode::Merge);
}

void EmbeddedTokenGrant::writeBalance(Transaction &tx, const QString &uid, qint64 balance)
{
    tx.update(AppConstant::usersCollection + QLatin1Char('/') + uid, balanceFields(balance));
    tx.set(standingPath(uid), {{kStandingGranted, true}, {kBalance, balance}}, WriteMode::Merge);
}

qint64 EmbeddedTokenGrant::balanceOf(const QVariantMap &userRecord)
{
    const QVariant value = userRecord.value(kBalance);
    // Fractions are cut off, so 12.9 reads as 12.
    return integerFromNumber(value, IntegerFromReal::Truncate).value_or(0);
}

bool EmbeddedTokenGrant::ledgerIsEmbedded()
{
    return !BackendApp::isHosted() && AppConstant::backendFunctionEndpoint(QStringLiteral("beginAiTurn")).isEmpty();
}

namespace {

QCoro::Task<bool> tokenGrantAttempt(Transaction &tx, QString uid)
{
    const DocumentSnapshot user = co_await tx.get(AppConstant::usersCollection + QLatin1Char('/') + uid);
    const DocumentSnapshot standing = co_await tx.get(EmbeddedTokenGrant::standingPath(uid));
    // Without a record there is nothing to grant to, and no standing is written either.
    if (!user.exists)
        co_return false;
    const std::optional<qint64> grant = EmbeddedTokenGrant::grantFor(user.data, standing.data);
    if (!grant)
        co_return false;
    EmbeddedTokenGrant::writeGrant(tx, uid, *grant, standing.data);
    co_return true;
}

std::function<QCoro::Task<bool>(Transaction &)> tokenGrantBody(QString uid)
{
    // The uid is passed by value into the coroutine, which therefore doesn't depend on this
    // lambda's capture while it is suspended.
    return [uid](Transaction &tx) { return tokenGrantAttempt(tx, uid); };
}

} // namespace

QCoro::Task<bool> EmbeddedTokenGrant::ensureGranted(QString uid)
{
    if (uid.trimmed().isEmpty() || !BackendApp::isInitialized())
        co_return false;
    // A slash would add path segments: "a/b" would address "UserStanding/a/b", a different place.
    if (uid.contains(QLatin1Char('/')))
        co_return false;
    const auto body = tokenGrantBody(uid.trimmed());
    try {
        std::shared_ptr<DocumentStore> store = BackendApp::backEndStore();
        const bool granted = co_await store->runTransaction<bool>(body);
        co_return granted;
    } catch (...) {
        // The next read of the record tries again.
        log(QStringLiteral("EmbeddedTokenGrant.ensureGranted: ") + errorText(std::current_exception()));
    }
    co_return false;
}

} // namespace orvane
