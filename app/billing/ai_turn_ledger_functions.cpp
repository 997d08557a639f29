/*
 * Holds, charges and releases a user's AI tokens through four callable functions that install()
 * registers by name. Each one checks the caller, packs its arguments into a body and runs that
 * body in one store transaction, then turns the outcome into a reply map or an exception. A turn
 * starts with a hold under its id, is charged by usage reports that shrink the hold, and is closed
 * by recovery, which empties the holds map. Inside a transaction the reads come before the writes,
 * an order to keep when adding a step. The three turn functions also write a starting grant that
 * is due.
 */
#include "app/billing/ai_turn_ledger_functions.h"

#include "app/billing/transaction_history_writer.h"

#include "app/ai/activity/user_token_billing_helper.h"
#include "app/ai/model/ai_billing_settings.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/billing/transaction_history_writer.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/document_store.h"
#include "app/platform/controller_config.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/embedded_token_grant.h"
#include "app/remote/orvane_callable_exception.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvane {

namespace {

// These functions are the back end: they check their caller themselves and
// write through the back end's own handle, which no client rule binds.

const QString kLedgerInsufficient = QStringLiteral("Insufficient tokens. Add tokens to your account to continue.");
// One message covers a malformed id, an unknown or closed turn and a wrong run token, so the reply
// does not tell which check failed.
const QString kLedgerNotReady = QStringLiteral("AI billing session is not ready. Retry your message.");
// Field of the holds document: a map from turn id to the tokens still held for that turn.
const QString kLedgerHolds = QStringLiteral("holds");
const QString kLedgerBalance = QStringLiteral("tokenBalance");
// Status a turn is created with and must still have for a usage report to be charged; recovery
// replaces it.
const QString kLedgerOpen = QStringLiteral("open");

QString ledgerUserPath(const QString &uid) { return AppConstant::usersCollection + QLatin1Char('/') + uid; }

// Gives 64 lowercase hex characters, so the value stored at the start of a turn can be compared as
// text with the hash of the token a report sends.
QByteArray ledgerTokenHash(const QString &runToken)
{
    return QCryptographicHash::hash(runToken.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// Draws 256 bits from the system's random source. The 32 bytes become 43 characters of URL-safe
// Base64 once the single padding sign is dropped.
QString ledgerNewRunToken()
{
    std::array<quint32, 8> words{};
    // fillRange counts 32-bit words here, not bytes, hence size(); the byte length is needed only
    // for the QByteArray.
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Falls back to 0 if the value yields no integer or a negative one, so a negative figure in a
// request cannot lower a charge.
qint64 ledgerCount(const QVariantMap &request, const QString &key)
{
    return std::max<qint64>(0, UserTokenBillingHelper::readReplyInteger(request.value(key)).value_or(0));
}

// Sums the holds of one user. An entry that is negative or yields no integer adds 0 and so cannot
// offset what another turn holds; entries of 50, -20 and 30 give 80.
qint64 ledgerHeld(const QVariantMap &holds)
{
    qint64 held = 0;
    for (auto it = holds.cbegin(); it != holds.cend(); ++it)
        held += std::max<qint64>(0, UserTokenBillingHelper::readReplyInteger(it.value()).value_or(0));
    return held;
}

// Returns the trimmed uid from which the caller's record paths are built, and throws before the
// store is touched if it is blank.
QString ledgerCaller(const QString &callerUid)
{
    if (callerUid.trimmed().isEmpty())
        throw OrvaneCallableException(QStringLiteral("unauthenticated"), QStringLiteral("Sign in first."));
    return callerUid.trimmed();
}

// The user record with the starting grant applied; the grant is written with
// the transaction's other writes.
struct LedgerAccount {
    // While this is false the other fields keep their defaults and mean nothing.
    bool exists = false;
    qint64 balance = 0;
    int discountPercent = 0;
    // Set if a starting grant applies; balance then has the same value.
    std::optional<qint64> grant;
    // Kept from the read because writeGrant needs it later, when the reads are over.
    QVariantMap standing;
};

// Writes nothing, so a caller can go on reading before its first write. A grant takes the place of
// the stored balance and is not added to it.
QCoro::Task<LedgerAccount> ledgerReadAccount(Transaction &tx, QString uid)
{
    const DocumentSnapshot user = co_await tx.get(ledgerUserPath(uid));
    const DocumentSnapshot standing = co_await tx.get(EmbeddedTokenGrant::standingPath(uid));
    LedgerAccount account;
    if (!user.exists)
        co_return account;
    account.exists = true;
    account.standing = standing.data;
    account.grant = EmbeddedTokenGrant::grantFor(user.data, account.standing);
    account.balance = account.grant ? *account.grant : EmbeddedTokenGrant::balanceOf(user.data);
    // Keeps the discount within 0 to 90 percent: a stored 120 counts as 90, and -5 or a value that
    // yields no integer as 0.
    account.discountPercent = int(std::clamp<qint64>(
        UserTokenBillingHelper::readReplyInteger(user.data.value(QStringLiteral("aiModelDiscountPercent"))).value_or(0),
        0, 90));
    co_return account;
}

// Call this before the first write of an attempt: it leaves the transaction body by exception,
// with nothing booked.
void ledgerRequireAccount(const LedgerAccount &account)
{
    if (!account.exists)
        throw OrvaneCallableException(QStringLiteral("not-found"), QStringLiteral("User record not found."));
}

// ---- beginAiTurn ----

struct LedgerBeginOutcome {
    // Refusal is passed back as a flag because an exception inside the body would end the
    // transaction before it could commit the starting grant. ledgerBeginFunction throws
    // afterwards.
    bool refused = false;
    QString turnId;
    QString runToken;
    qint64 reserved = 0;
    // Balance when the turn begins; a hold does not lower it, only a charge does.
    qint64 balance = 0;
};

// Opens a turn if the balance less all current holds covers the new hold. With a balance of 100
// and 60 held, a floor of 40 passes and a floor of 41 is refused.
QCoro::Task<LedgerBeginOutcome> ledgerBeginAttempt(Transaction &tx, QString uid, QVariantMap request)
{
    const LedgerAccount account = co_await ledgerReadAccount(tx, uid);
    ledgerRequireAccount(account);
    const DocumentSnapshot open = co_await tx.get(AiTurnLedgerFunctions::holdsPath(uid));
    QVariantMap holds = open.data.value(kLedgerHolds).toMap();
    // At least 1 token is held, so an empty balance is refused even if the request carries no
    // estimate.
    const qint64 floor = std::max<qint64>(1, ledgerCount(request, QStringLiteral("estimateBillableFloor")));
    if (account.grant)
        EmbeddedTokenGrant::writeGrant(tx, uid, *account.grant, account.standing);
    LedgerBeginOutcome outcome;
    outcome.balance = account.balance;
    // The grant is kept even when the turn is refused.
    if (account.balance - ledgerHeld(holds) < floor) {
        outcome.refused = true;
        co_return outcome;
    }
    outcome.turnId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The caller gets the plain token once, in the reply, and must send it with each usage report.
    outcome.runToken = ledgerNewRunToken();
    outcome.reserved = floor;
    QVariantMap turn{
        {QStringLiteral("uid"), uid},
        {QStringLiteral("status"), kLedgerOpen},
        {QStringLiteral("reservedBillable"), floor},
        {QStringLiteral("charged"), qint64(0)},
        {QStringLiteral("runTokenHash"), QString::fromLatin1(ledgerTokenHash(outcome.runToken))},
        {QStringLiteral("fastMode"), request.value(QStringLiteral("fastMode")).toBool()},
        {QStringLiteral("createdAt"), Clock::instance().now()},
    };
    // A key the request lacks is stored as an empty string. The rates of later reports follow the
    // model recorded here, not one named in the report.
    for (const char *key : {"modelId", "modelTier", "projectId", "chatId", "messageId"})
        turn.insert(QLatin1String(key), request.value(QLatin1String(key)).toString());
    tx.set(AiTurnLedgerFunctions::turnPath(uid, outcome.turnId), turn);
    // Turn and hold share one id and one transaction, which lets recovery find the turn record
    // from the holds map.
    holds.insert(outcome.turnId, floor);
    tx.set(AiTurnLedgerFunctions::holdsPath(uid), {{kLedgerHolds, holds}});
    co_return outcome;
}

// Bodies are built outside the coroutines: g++ 12 mishandles a lambda in a
// coroutine that captures one of the coroutine's parameters.
std::function<QCoro::Task<LedgerBeginOutcome>(Transaction &)> ledgerBeginBody(QString uid, QVariantMap request)
{
    // The attempt takes uid and request by value, so its coroutine frame owns copies that last
    // across each co_await. Only tx is a reference and must outlive the run.
    return [uid, request](Transaction &tx) { return ledgerBeginAttempt(tx, uid, request); };
}

QCoro::Task<QVariantMap> ledgerBeginFunction(QVariantMap request, QString callerUid)
{
    const QString uid = ledgerCaller(callerUid);
    const auto body = ledgerBeginBody(uid, request);
    // Held in the coroutine's frame, the shared pointer keeps the store alive while the
    // transaction is suspended.
    std::shared_ptr<DocumentStore> store = BackendApp::backEndStore();
    const LedgerBeginOutcome outcome = co_await store->runTransaction<LedgerBeginOutcome>(body);
    if (outcome.refused)
        throw OrvaneCallableException(QStringLiteral("failed-precondition"), kLedgerInsufficient);
    co_return QVariantMap{
        {QStringLiteral("turnId"), outcome.turnId},
        {QStringLiteral("runToken"), outcome.runToken},
        {QStringLiteral("reservedBillable"), outcome.reserved},
        {QStringLiteral("balanceAfter"), outcome.balance},
    };
}

// ---- reportAiTurnUsage ----

struct LedgerRates {
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheRead = 0;
    qint64 cacheWrite = 0;
};

// The config may not be registered in the container, so its presence is tested before it is read;
// the defaults stand in for it.
AiBillingSettings ledgerBillingSettings()
{
    if (!appContainer().contains<ControllerConfig>())
        return AiBillingSettings::defaults();
    return AiBillingSettings::fromRemoteConfig(appContainer().read<ControllerConfig>().remoteConfig());
}

// Looks the model up twice: first by the stored tier, or by the model id if the tier is empty, as
// a Firebase model id, then by the model id as a catalogue id. An unknown model gives nullopt, and
// the report then charges nothing.
std::optional<LedgerRates> ledgerRatesFor(const QVariantMap &turn)
{
    const QString tier = turn.value(QStringLiteral("modelTier")).toString();
    const QString modelId = turn.value(QStringLiteral("modelId")).toString();
    std::optional<AiModelOption> model = AiModelCatalog::findByFirebaseModelId(tier.isEmpty() ? modelId : tier);
    if (!model)
        model = AiModelCatalog::findById(modelId);
    if (!model)
        return std::nullopt;
    // Fast rates need both the turn's flag and a model that supports them; on another model the
    // flag has no effect.
    const bool fast = turn.value(QStringLiteral("fastMode")).toBool() && AiModelCatalog::modelSupportsCursorFast(model);
    // The configured settings are tried first and the defaults second, so a model that the
    // configuration leaves without rates can still be billed.
    for (const AiBillingSettings &settings : {ledgerBillingSettings(), AiBillingSettings::defaults()}) {
        LedgerRates rates{AiModelCatalog::effectiveInputTokenPerCentForModel(settings, *model, fast),
                          AiModelCatalog::effectiveOutputTokenPerCentForModel(settings, *model, fast),
                          AiModelCatalog::effectiveCacheReadTokenPerCentForModel(settings, fast, *model),
                          AiModelCatalog::effectiveCacheWriteTokenPerCentForModel(settings, fast, *model)};
        // Input and output decide whether a set of rates is usable: 0 for either moves on to the
        // next settings, and nullopt is returned once both sets have failed.
        if (rates.input >= 1 && rates.output >= 1)
            return rates;
    }
    return std::nullopt;
}

struct LedgerReportOutcome {
    // Like a refused begin, this flag and the next let the transaction finish normally;
    // ledgerReportFunction throws once it is over.
    bool notReady = false;
    bool noRates = false;
    qint64 balance = 0;
    // Tokens taken by this report alone; the running total of the turn is in its record.
    qint64 charged = 0;
    // True if the balance did not cover the discounted charge, in which case only part of it, or
    // nothing, was taken.
    bool shortPaid = false;
};

// Needs an outcome whose charge and new balance are already settled, since amount, note and
// balanceAfter are copied from it.
TransactionHistoryEntry ledgerDebitEntry(const QString &uid, const QVariantMap &turn, const QVariantMap &request,
                                         qint64 balanceBefore, const LedgerReportOutcome &outcome)
{
    TransactionHistoryEntry entry;
    entry.userUid = uid;
    entry.type = QStringLiteral("ai_debit");
    entry.category = QStringLiteral("token");
    // A debit is booked as a positive amount and told apart by its type, whereas an
    // administrator's adjustment carries a sign.
    entry.amount = outcome.charged;
    entry.note = QStringLiteral("Orvane AI turn \u2014 input %1 output %2 settled %3")
                     .arg(ledgerCount(request, QStringLiteral("inputTokens")))
                     .arg(ledgerCount(request, QStringLiteral("outputTokens")))
                     .arg(outcome.charged);
    entry.balanceBefore = balanceBefore;
    entry.balanceAfter = outcome.balance;
    const QString tier = turn.value(QStringLiteral("modelTier")).toString().trimmed();
    const QString modelId = turn.value(QStringLiteral("modelId")).toString().trimmed();
    // The model id wins over the tier here, the reverse of the rate lookup; if both are blank the
    // field is left unset.
    if (!tier.isEmpty() || !modelId.isEmpty())
        entry.modelTier = modelId.isEmpty() ? tier : modelId;
    return entry;
}

// Charges the usage of one report. A turn may report several times, and each run lowers the
// balance, adds to the turn's total and shrinks its hold. These writes share a transaction, so the
// three figures cannot drift apart if one fails.
QCoro::Task<LedgerReportOutcome> ledgerReportAttempt(Transaction &tx, QString uid, QVariantMap request)
{
    LedgerReportOutcome outcome;
    const QString turnId = request.value(QStringLiteral("turnId")).toString().trimmed();
    const QString runToken = request.value(QStringLiteral("runToken")).toString().trimmed();
    // An id that would leave the caller's own turns is no turn of the caller.
    if (turnId.isEmpty() || runToken.isEmpty() || turnId.contains(QLatin1Char('/'))) {
        outcome.notReady = true;
        co_return outcome;
    }
    const QString path = AiTurnLedgerFunctions::turnPath(uid, turnId);
    const DocumentSnapshot turn = co_await tx.get(path);
    const LedgerAccount account = co_await ledgerReadAccount(tx, uid);
    const DocumentSnapshot open = co_await tx.get(AiTurnLedgerFunctions::holdsPath(uid));
    ledgerRequireAccount(account);
    if (account.grant)
        EmbeddedTokenGrant::writeGrant(tx, uid, *account.grant, account.standing);
    outcome.balance = account.balance;
    // The turn has to exist, be open, carry the caller's uid and match the token's hash. A failure
    // here leaves a starting grant queued above in place but charges nothing.
    if (!turn.exists || turn.data.value(QStringLiteral("status")).toString() != kLedgerOpen ||
        turn.data.value(QStringLiteral("uid")).toString() != uid ||
        turn.data.value(QStringLiteral("runTokenHash")).toString().toLatin1() != ledgerTokenHash(runToken)) {
        outcome.notReady = true;
        co_return outcome;
    }
    const std::optional<LedgerRates> rates = ledgerRatesFor(turn.data);
    if (!rates) {
        outcome.noRates = true;
        co_return outcome;
    }
    // All arguments are plain integers, so a swap would still compile: the input and output rates
    // follow both of their counts, while each cache count is followed directly by its own rate.
    const qint64 usage = UserTokenBillingHelper::billingTokensForVertexUsage(
        ledgerCount(request, QStringLiteral("inputTokens")), ledgerCount(request, QStringLiteral("outputTokens")),
        rates->input, rates->output, ledgerCount(request, QStringLiteral("cacheReadTokens")), rates->cacheRead,
        ledgerCount(request, QStringLiteral("cacheWriteTokens")), rates->cacheWrite);
    // The discount comes before the cap below, so shortPaid is judged against the reduced price.
    const qint64 charge = UserTokenBillingHelper::applyModelDiscount(usage, account.discountPercent);
    // Takes no more than the balance holds: a charge of 120 on 100 takes 100, leaves 0 and is
    // short paid, while a charge of 30 leaves 70. The max keeps a negative balance from becoming a
    // negative charge.
    outcome.charged = std::min(charge, std::max<qint64>(0, account.balance));
    outcome.shortPaid = outcome.charged < charge;
    outcome.balance = account.balance - outcome.charged;
    // Has to follow writeGrant, because the new balance was worked out from the granted one and
    // must be the value that stands.
    EmbeddedTokenGrant::writeBalance(tx, uid, outcome.balance);
    const qint64 chargedBefore =
        UserTokenBillingHelper::readReplyInteger(turn.data.value(QStringLiteral("charged"))).value_or(0);
    // Adds to what earlier reports took: 20 on record and 30 now give 50.
    tx.update(path, {{QStringLiteral("charged"), chargedBefore + outcome.charged}});
    // The wallet's history shows every debit; a turn that took nothing did
    // not move the wallet and leaves no record.
    if (outcome.charged > 0)
        TransactionHistoryWriter::write(tx, ledgerDebitEntry(uid, turn.data, request, account.balance, outcome));
    // What the turn has paid no longer needs holding.
    QVariantMap holds = open.data.value(kLedgerHolds).toMap();
    const qint64 held = UserTokenBillingHelper::readReplyInteger(holds.value(turnId)).value_or(0);
    // A hold of 50 falls to 20 after a charge of 30, and to 0 after one of 80. The id stays in the
    // map even at 0, because recovery finds the turns to close by these keys.
    holds.insert(turnId, std::max<qint64>(0, held - outcome.charged));
    tx.set(AiTurnLedgerFunctions::holdsPath(uid), {{kLedgerHolds, holds}});
    co_return outcome;
}

std::function<QCoro::Task<LedgerReportOutcome>(Transaction &)> ledgerReportBody(QString uid, QVariantMap request)
{
    return [uid, request](Transaction &tx) { return ledgerReportAttempt(tx, uid, request); };
}

QCoro::Task<QVariantMap> ledgerReportFunction(QVariantMap request, QString callerUid)
{
    const QString uid = ledgerCaller(callerUid);
    const auto body = ledgerReportBody(uid, request);
    std::shared_ptr<DocumentStore> store = BackendApp::backEndStore();
    const LedgerReportOutcome outcome = co_await store->runTransaction<LedgerReportOutcome>(body);
    if (outcome.notReady)
        throw OrvaneCallableException(QStringLiteral("failed-precondition"), kLedgerNotReady);
    if (outcome.noRates)
        throw OrvaneCallableException(QStringLiteral("failed-precondition"),
                                      QStringLiteral("Billing rates are not configured for this model."));
    // stopRun is also true when the charge was paid in full but used up the balance: 100 charged
    // on 100 gives shortPaid false and stopRun true.
    co_return QVariantMap{
        {QStringLiteral("balanceAfter"), outcome.balance},
        {QStringLiteral("charged"), outcome.charged},
        {QStringLiteral("shortPaid"), outcome.shortPaid},
        {QStringLiteral("stopRun"), outcome.shortPaid || outcome.balance < 1},
    };
}

// ---- recoverAiTurns ----

QCoro::Task<qint64> ledgerRecoverAttempt(Transaction &tx, QString uid)
{
    // Recovery closes the turns listed in the holds map and empties it, which frees the held
    // tokens without charging them. A missing user record raises no error here, unlike in begin
    // and report.
    const LedgerAccount account = co_await ledgerReadAccount(tx, uid);
    const DocumentSnapshot open = co_await tx.get(AiTurnLedgerFunctions::holdsPath(uid));
    const QVariantMap holds = open.data.value(kLedgerHolds).toMap();
    // Paths are gathered during the reads and updated afterwards; updating inside the loop would
    // put a write before the next turn's read.
    QList<QString> closable;
    for (auto it = holds.cbegin(); it != holds.cend(); ++it) {
        const DocumentSnapshot turn = co_await tx.get(AiTurnLedgerFunctions::turnPath(uid, it.key()));
        // A hold without a turn record has nothing to close, yet it is still dropped with the map
        // and counted.
        if (turn.exists)
            closable.append(turn.path);
    }
    if (account.grant)
        EmbeddedTokenGrant::writeGrant(tx, uid, *account.grant, account.standing);
    const QDateTime now = Clock::instance().now();
    for (const QString &path : closable)
        tx.update(path, {{QStringLiteral("status"), QStringLiteral("closed")}, {QStringLiteral("closedAt"), now}});
    // With no holds document there is nothing to empty, and none is created.
    if (open.exists)
        tx.set(AiTurnLedgerFunctions::holdsPath(uid), {{kLedgerHolds, QVariantMap()}});
    // Counts map entries, not closed records: three holds of which one has lost its turn give 3.
    co_return qint64(holds.size());
}

std::function<QCoro::Task<qint64>(Transaction &)> ledgerRecoverBody(QString uid)
{
    return [uid](Transaction &tx) { return ledgerRecoverAttempt(tx, uid); };
}

// The request is ignored. The caller's uid alone selects the turns, and all those listed are
// closed, including any still running.
QCoro::Task<QVariantMap> ledgerRecoverFunction(QVariantMap, QString callerUid)
{
    const QString uid = ledgerCaller(callerUid);
    const auto body = ledgerRecoverBody(uid);
    std::shared_ptr<DocumentStore> store = BackendApp::backEndStore();
    const qint64 closed = co_await store->runTransaction<qint64>(body);
    co_return QVariantMap{{QStringLiteral("recovered"), closed}};
}

// ---- adminSetUserTokenBalance ----

struct LedgerAdjustment {
    // Balance with a due starting grant counted in, which can differ from the stored field.
    qint64 before = 0;
    qint64 after = 0;
};

// Lower-casing makes "Admin" pass as well; a record without a role gives an empty string and
// fails.
bool ledgerIsAdministrator(const QVariantMap &callerRecord)
{
    const QString role = callerRecord.value(QStringLiteral("userRole")).toString().toLower();
    return role == QLatin1String("admin") || role == QLatin1String("superadmin");
}

// A whole number of at least 0; a fraction, a text or a negative amount is
// refused rather than rounded, so the ledger never books what was not asked.
qint64 ledgerAdjustmentAmount(const QVariant &value)
{
    // Judges the stored type, because a conversion would also let the text "5" through. So 5 and
    // 5.0 pass, while 2.5, "5" and -1 throw.
    const int type = value.typeId();
    // A double must be finite, have no fraction and stay below 9e15, a range in which doubles
    // represent whole numbers exactly.
    const bool integral = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
                          type == QMetaType::ULongLong ||
                          (type == QMetaType::Double && std::isfinite(value.toDouble()) &&
                           std::floor(value.toDouble()) == value.toDouble() && std::abs(value.toDouble()) < 9e15);
    if (!integral || value.toDouble() < 0)
        throw OrvaneCallableException(QStringLiteral("invalid-argument"),
                                      QStringLiteral("amount must be a whole number of at least 0."));
    return qint64(value.toDouble());
}

QCoro::Task<LedgerAdjustment> ledgerAdjustAttempt(Transaction &tx, QString callerUid, QString targetUid, QString mode,
                                                  qint64 amount, QString note)
{
    // The role comes from the caller's stored record, read in the same transaction that changes
    // the balance, and not from the request.
    const DocumentSnapshot caller = co_await tx.get(ledgerUserPath(callerUid));
    if (!caller.exists || !ledgerIsAdministrator(caller.data))
        throw OrvaneCallableException(QStringLiteral("permission-denied"),
                                      QStringLiteral("Only administrators can change token balances."));
    const LedgerAccount account = co_await ledgerReadAccount(tx, targetUid);
    ledgerRequireAccount(account);
    LedgerAdjustment adjustment;
    adjustment.before = account.balance;
    // The last branch is "subtract", as ledgerAdjustFunction lets only three modes through. It
    // stops at 0: 30 less 50 gives 0.
    if (mode == QLatin1String("set"))
        adjustment.after = amount;
    else if (mode == QLatin1String("add"))
        adjustment.after = account.balance + amount;
    else
        adjustment.after = std::max<qint64>(0, account.balance - amount);
    EmbeddedTokenGrant::writeBalance(tx, targetUid, adjustment.after);
    TransactionHistoryEntry entry;
    entry.userUid = targetUid;
    entry.type = QStringLiteral("adjustment");
    entry.category = QStringLiteral("token");
    // Books the change that took place, not the amount asked for: setting 100 to 40 gives -60, and
    // taking 50 from 30 gives -30.
    entry.amount = adjustment.after - adjustment.before;
    entry.note = note;
    entry.balanceBefore = adjustment.before;
    entry.balanceAfter = adjustment.after;
    // Recorded even if the balance stays the same, unlike a turn's debit.
    TransactionHistoryWriter::write(tx, entry);
    co_return adjustment;
}

std::function<QCoro::Task<LedgerAdjustment>(Transaction &)> ledgerAdjustBody(QString callerUid, QString targetUid,
                                                                             QString mode, qint64 amount, QString note)
{
    return [callerUid, targetUid, mode, amount, note](Transaction &tx) {
        return ledgerAdjustAttempt(tx, callerUid, targetUid, mode, amount, note);
    };
}

// The arguments are checked here, before a transaction is opened; whether the caller may do this
// is decided inside it.
QCoro::Task<QVariantMap> ledgerAdjustFunction(QVariantMap request, QString callerUid)
{
    const QString uid = ledgerCaller(callerUid);
    const QString target = request.value(QStringLiteral("targetUid")).toString().trimmed();
    const QString mode = request.value(QStringLiteral("mode")).toString();
    // A slash would make the user path name something other than one user's record, so it is
    // refused like an empty uid.
    if (target.isEmpty() || target.contains(QLatin1Char('/')))
        throw OrvaneCallableException(QStringLiteral("invalid-argument"), QStringLiteral("targetUid is required."));
    if (mode != QLatin1String("set") && mode != QLatin1String("add") && mode != QLatin1String("subtract"))
        throw OrvaneCallableException(QStringLiteral("invalid-argument"),
                                      QStringLiteral("mode must be set, add or subtract."));
    const qint64 amount = ledgerAdjustmentAmount(request.value(QStringLiteral("amount")));
    const QString note = request.value(QStringLiteral("note")).toString().trimmed();
    const auto body = ledgerAdjustBody(uid, target, mode, amount, note);
    std::shared_ptr<DocumentStore> store = BackendApp::backEndStore();
    const LedgerAdjustment adjustment = co_await store->runTransaction<LedgerAdjustment>(body);
    co_return QVariantMap{{kLedgerBalance, adjustment.after}};
}

} // namespace

// Joins the parts as given, so an id that comes from a request must be checked for emptiness and
// slashes first, as ledgerReportAttempt does.
QString AiTurnLedgerFunctions::turnPath(const QString &uid, const QString &turnId)
{
    return ledgerUserPath(uid) + QStringLiteral("/AiTurns/") + turnId;
}

QString AiTurnLedgerFunctions::holdsPath(const QString &uid)
{
    return ledgerUserPath(uid) + QStringLiteral("/AiTurnLedger/open");
}

// Callers reach the functions by these exact strings, so a renamed one has to change on both
// sides.
void AiTurnLedgerFunctions::install()
{
    EmbeddedFunctions::registerFunction(QStringLiteral("beginAiTurn"), &ledgerBeginFunction);
    EmbeddedFunctions::registerFunction(QStringLiteral("reportAiTurnUsage"), &ledgerReportFunction);
    EmbeddedFunctions::registerFunction(QStringLiteral("recoverAiTurns"), &ledgerRecoverFunction);
    EmbeddedFunctions::registerFunction(QStringLiteral("adminSetUserTokenBalance"), &ledgerAdjustFunction);
}

} // namespace orvane
