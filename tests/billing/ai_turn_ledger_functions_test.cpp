/*
 * Runs the AI turn ledger in process and checks it through the same helper calls the client makes.
 * Each ledger test writes a user record, opens a turn with begin, charges usage with report and
 * sometimes ends open turns with recover. It then reads the user record, the holds document and
 * the turn record straight from the store. The fixture's own store handle writes freely, while the
 * one from BackendApp::documentStore acts as the signed-in user and is refused on ledger data. The
 * run token and turn id that begin returns must be handed on to report, or the usage is not
 * charged.
 */
#include "app/account/user_model.h"
#include "app/ai/activity/user_token_billing_helper.h"
#include "app/ai/model/ai_billing_settings.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/billing/ai_access_helper.h"
#include "app/billing/ai_turn_ledger_functions.h"
#include "app/billing/billing_transaction_helper.h"
#include "app/billing/token_transaction_record.h"
#include "app/core/app_container.h"
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/query.h"
#include "app/platform/backend/timestamp.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/embedded_token_grant.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The two refusals mean different things: the first is about the free balance, the second answers
// a report whose turn, token or caller does not fit.
const QString kInsufficient = QStringLiteral("Insufficient tokens. Add tokens to your account to continue.");
const QString kNotReady = QStringLiteral("AI billing session is not ready. Retry your message.");

TEST(AiAccessHelperTest, OnlyAnUnbannedUserWithAKeySkipsCreditBilling)
{
    // The first row is the only one that skips billing. Each later row changes one thing about it,
    // so a failure points at that one condition; a key of spaces counts as no key.
    struct Case {
        const char *name;
        std::optional<QString> key;
        bool banned;
        bool signedIn;
        bool skips;
    };
    const Case cases[] = {
        {"key set", QStringLiteral("key_123"), false, true, true},
        {"no key", std::nullopt, false, true, false},
        {"blank key", QStringLiteral("   "), false, true, false},
        {"banned", QStringLiteral("key_123"), true, true, false},
        {"no user", QStringLiteral("key_123"), false, false, false},
    };
    for (const Case &c : cases) {
        std::optional<UserModel> user;
        // The "no user" row leaves the optional empty, so its key never reaches the helper.
        if (c.signedIn) {
            user.emplace();
            user->personalCursorApiKey = c.key;
            user->isBanned = c.banned;
        }
        EXPECT_EQ(AiAccessHelper::skipsOrvaneCreditBilling(user), c.skips) << c.name;
    }
}

// The ledger answered in process, driven through the client's own calls.
class AiTurnLedgerTest : public ::testing::Test {
protected:
    AiTurnLedgerTest()
    {
        // The container is reset first so that nothing kept from an earlier test meets the new
        // store. The caller is handed to the bound store as a function, not a value, because the
        // sign-in comes later and a test may switch users midway.
        appContainer().resetForTest();
        BackendApp::installDocumentStore(store.shared()->boundTo(&BackendApp::signedInCaller), store.shared());
        signIn(QStringLiteral("u1"));
        AuthClient::install(auth);
        AiTurnLedgerFunctions::install();
    }
    ~AiTurnLedgerTest() override
    {
        // These installs are process-wide and must be undone here. The members are destroyed only
        // after this body has run, so the store and the auth client still exist while they are
        // being uninstalled.
        AppSettings::clearOverrides();
        EmbeddedFunctions::clear();
        AuthClient::install(nullptr);
        BackendApp::reset();
    }

    // Switching users goes through the fake that is already installed, so a test can change the
    // caller between two calls without building anything anew.
    void signIn(const QString &uid) { auth->setUser(test::FakeAuthClient::sampleUser(uid)); }

    // No balance and a balance of 0 are different states: std::nullopt leaves the field out, which
    // makes the record eligible for the starting grant, while a written number counts as a balance
    // already held.
    void userWith(const QString &uid, std::optional<qint64> balance, int discount = 0)
    {
        QVariantMap record{{QStringLiteral("uid"), uid}, {QStringLiteral("aiModelDiscountPercent"), discount}};
        if (balance)
            record.insert(QStringLiteral("tokenBalance"), *balance);
        store.put(QStringLiteral("Users/") + uid, record);
    }

    // The record must exist, since the read is dereferenced unchecked. A record without the field
    // reads as 0.
    qint64 storedBalance(const QString &uid = QStringLiteral("u1"))
    {
        return store.read(QStringLiteral("Users/") + uid)->value(QStringLiteral("tokenBalance")).toLongLong();
    }

    // A missing document and an empty map give the same result, so isEmpty() means that nothing is
    // held in either case.
    QVariantMap holds(const QString &uid = QStringLiteral("u1"))
    {
        const auto doc = store.read(AiTurnLedgerFunctions::holdsPath(uid));
        return doc ? doc->value(QStringLiteral("holds")).toMap() : QVariantMap();
    }

    // The floor is both the free balance the turn needs and the amount it holds: begin(600) on
    // 1,000 tokens reserves 600. The ids for chat, message and project are the same on each call,
    // yet every accepted call opens a turn of its own with its own hold.
    UserTokenBillingResult begin(qint64 floor)
    {
        return test::runTask(UserTokenBillingHelper::beginAiTurnSession(
            QStringLiteral("chat-1"), floor, false, [] { return false; }, QStringLiteral("m-1"), model.id,
            model.firebaseModelId, [](const QString &) {}, QStringLiteral("p-1")));
    }

    // Sends usage for a turn that begin returned. The total is derived as input plus output, so
    // the two parts and the sum agree. A given runToken replaces the turn's own, which lets a test
    // send a wrong one; a turn without an id is sent as an empty string.
    UserTokenBillingResult report(const UserTokenBillingResult &turn, qint64 input, qint64 output,
                                  std::optional<QString> runToken = std::nullopt)
    {
        return test::runTask(UserTokenBillingHelper::debitForAiTurn(
            turn.turnId.value_or(QString()), 1, 0, 0, input + output, 0, input, output,
            QStringLiteral("Orvane AI turn"), std::nullopt, runToken ? runToken : turn.runToken));
    }

    // What the ledger charges for this usage at the model's catalogue rates.
    qint64 expectedCharge(qint64 input, qint64 output, int discount)
    {
        // The expectation is worked out with the app's own helpers, so it follows the catalogue
        // when rates change. The discount is applied last, to the converted tokens and not to the
        // raw usage.
        const AiBillingSettings settings = AiBillingSettings::defaults();
        const qint64 tokens = UserTokenBillingHelper::billingTokensForVertexUsage(
            input, output, AiModelCatalog::effectiveInputTokenPerCentForModel(settings, model, false),
            AiModelCatalog::effectiveOutputTokenPerCentForModel(settings, model, false));
        return UserTokenBillingHelper::applyModelDiscount(tokens, discount);
    }

    // Closes the caller's open turns and releases their holds without charging anything. Tests use
    // it to end a turn, as report leaves the turn open.
    void recover() { test::runTask(UserTokenBillingHelper::recoverAiTurnSessions()); }

    // Members are built in this order, so the fake clock exists before the store and outlives it.
    test::FakeClock clock;
    test::StoreFixture store;
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
    // begin and expectedCharge must use the same model, or the expected charge would be worked out
    // at other rates than the ledger's.
    const AiModelOption model = AiModelCatalog::defaultModel();
};

TEST_F(AiTurnLedgerTest, StartingBalanceOfZeroRefusesWithoutAHold)
{
    AppSettings::setOverride(QStringLiteral("embeddedStartingTokenBalance"), QStringLiteral("0"));
    userWith(QStringLiteral("u1"), std::nullopt);
    // Even the smallest floor of 1 is above a balance of 0. The refusal is final rather than
    // retryable, since repeating the message adds no tokens, and it leaves no hold that would need
    // releasing.
    const UserTokenBillingResult refused = begin(1);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.retryable);
    EXPECT_EQ(refused.message, kInsufficient);
    EXPECT_TRUE(holds().isEmpty());
    EXPECT_EQ(storedBalance(), 0) << "the grant of 0 is recorded, so it is not granted again";
}

TEST_F(AiTurnLedgerTest, StartingGrantHappensOnce)
{
    AppSettings::setOverride(QStringLiteral("embeddedStartingTokenBalance"), QStringLiteral("5000"));
    userWith(QStringLiteral("u1"), std::nullopt);
    // The grant happens inside begin: the record has no balance, so 5000 is granted first and the
    // floor of 100 is then checked against it.
    const UserTokenBillingResult turn = begin(100);
    ASSERT_TRUE(turn.ok);
    EXPECT_EQ(turn.balanceAfter, 5000);
    const UserTokenBillingResult debit = report(turn, 1000, 250);
    ASSERT_TRUE(debit.ok);
    const qint64 afterCharge = 5000 - expectedCharge(1000, 250, 0);
    EXPECT_EQ(debit.balanceAfter, afterCharge);
    // Releases the first turn's hold, so that the next begin depends on the balance alone.
    recover();
    const UserTokenBillingResult next = begin(100);
    ASSERT_TRUE(next.ok);
    EXPECT_EQ(next.balanceAfter, afterCharge) << "a spent grant is not granted again";
    // ensureGranted answers whether it gave anything. The record already has a balance, so the
    // answer is false, although part of the grant is spent.
    EXPECT_FALSE(test::runTask(EmbeddedTokenGrant::ensureGranted(QStringLiteral("u1"))));

    // The account's own read grants a record that never held a balance, once.
    userWith(QStringLiteral("u2"), std::nullopt);
    EXPECT_TRUE(test::runTask(EmbeddedTokenGrant::ensureGranted(QStringLiteral("u2"))));
    EXPECT_EQ(storedBalance(QStringLiteral("u2")), 5000);
    EXPECT_FALSE(test::runTask(EmbeddedTokenGrant::ensureGranted(QStringLiteral("u2"))));
    // Without the setting the default applies.
    AppSettings::clearOverrides();
    // Two empty maps carry no earlier balance and no override is left, so the full default comes
    // back.
    EXPECT_EQ(EmbeddedTokenGrant::grantFor(QVariantMap(), QVariantMap()), 1000000);
}

TEST_F(AiTurnLedgerTest, ARecordDeletedAndWrittenAgainKeepsWhatTheBackEndDecided)
{
    AppSettings::setOverride(QStringLiteral("embeddedStartingTokenBalance"), QStringLiteral("5000"));
    userWith(QStringLiteral("u1"), std::nullopt);
    const UserTokenBillingResult turn = begin(100);
    ASSERT_TRUE(turn.ok);
    ASSERT_TRUE(report(turn, 1000, 250).ok);
    recover();
    const qint64 spent = storedBalance();
    // The spent balance has to differ from 5000. Otherwise the checks below could not tell a
    // restored balance from a second grant.
    ASSERT_LT(spent, 5000);
    // An administrator's ban, as the back end writes it.
    test::runTask(store.store().set(QStringLiteral("Users/u1"), {{"isBanned", true}}, WriteMode::Merge));
    // The ban is written in two places. The user can delete its own record, but the standing
    // document survives that, and isBanned is given back from it below.
    test::runTask(store.store().set(EmbeddedTokenGrant::standingPath(QStringLiteral("u1")), {{"isBanned", true}},
                                    WriteMode::Merge));

    // The user deletes its record and writes it again, in two commits of its own.
    const std::shared_ptr<DocumentStore> own = BackendApp::documentStore();
    // Both commits go through the user's own handle, not the fixture's. The new record looks like
    // one that never held a balance, which is the very state that would otherwise earn a starting
    // grant.
    const auto writeAgain = [&] {
        test::runTask(own->remove(QStringLiteral("Users/u1")));
        test::runTask(own->set(QStringLiteral("Users/u1"), {{"provider", "password"}}));
        // An ASSERT inside a lambda leaves only the lambda: the failure is recorded, but the test
        // goes on after the call.
        ASSERT_FALSE(store.read(QStringLiteral("Users/u1"))->contains(QStringLiteral("tokenBalance")));
    };
    writeAgain();
    // The account's read of the record gives back what the back end decided.
    EXPECT_TRUE(test::runTask(EmbeddedTokenGrant::ensureGranted(QStringLiteral("u1"))));
    EXPECT_EQ(storedBalance(), spent) << "the balance it had, not a second start nor nothing";
    EXPECT_EQ(store.read(QStringLiteral("Users/u1"))->value(QStringLiteral("isBanned")), true);

    // The ledger reads the same standing, and keeps it current.
    writeAgain();
    // No ensureGranted runs after this second rewrite, so begin itself has to find the earlier
    // balance. It answers with the spent amount, not 5000.
    const UserTokenBillingResult next = begin(100);
    ASSERT_TRUE(next.ok);
    EXPECT_EQ(next.balanceAfter, spent);
    ASSERT_TRUE(report(next, 1000, 250).ok);
    const qint64 spentAgain = storedBalance();
    ASSERT_LT(spentAgain, spent);
    // The charge just made must have reached the standing as well. If only the user record had
    // been debited, this third rewrite would bring back the higher balance from before the charge.
    writeAgain();
    EXPECT_TRUE(test::runTask(EmbeddedTokenGrant::ensureGranted(QStringLiteral("u1"))));
    EXPECT_EQ(storedBalance(), spentAgain);
    EXPECT_EQ(store.read(QStringLiteral("Users/u1"))->value(QStringLiteral("isBanned")), true);
}

TEST_F(AiTurnLedgerTest, HoldsLimitNewTurnsUntilRecoveryReleasesThem)
{
    userWith(QStringLiteral("u1"), 1000);
    // The numbers run as follows: 1,000 less 600 held leaves 400 free, so a second 600 is refused
    // while exactly 400 is accepted. The two holds then cover the whole balance, though the stored
    // balance never moves.
    const UserTokenBillingResult first = begin(600);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.reservedBillable, 600);
    EXPECT_EQ(first.balanceAfter, 1000) << "a hold is no debit";
    // 32 bytes are 256 bits, which base64 writes in 43 characters once the padding sign is left
    // off.
    EXPECT_EQ(first.runToken->size(), 43) << "32 random bytes";
    const auto record = store.read(AiTurnLedgerFunctions::turnPath(QStringLiteral("u1"), *first.turnId));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value(QStringLiteral("status")).toString(), QStringLiteral("open"));
    // Every field is compared, whatever its name, so the plain token would also be noticed in a
    // field added later.
    for (auto it = record->cbegin(); it != record->cend(); ++it)
        EXPECT_NE(it.value().toString(), *first.runToken) << "the run token is stored only hashed";

    EXPECT_EQ(begin(600).message, kInsufficient) << "1,000 less the 600 held is below the floor";
    EXPECT_TRUE(begin(400).ok) << "the rest of the balance is still there";
    EXPECT_EQ(holds().size(), 2);

    // Both open turns are closed at once, and the 1,000 tokens are free again because nothing was
    // charged to either.
    recover();
    EXPECT_TRUE(holds().isEmpty());
    EXPECT_EQ(store.read(AiTurnLedgerFunctions::turnPath(QStringLiteral("u1"), *first.turnId))
                  ->value(QStringLiteral("status"))
                  .toString(),
              QStringLiteral("closed"));
    EXPECT_EQ(report(first, 100, 0).message, kNotReady) << "a closed turn takes no usage";
    EXPECT_EQ(storedBalance(), 1000);
    EXPECT_TRUE(begin(1000).ok) << "the whole balance is free again";
}

TEST_F(AiTurnLedgerTest, UsageNeedsTheCallersOpenTurnAndItsRunToken)
{
    userWith(QStringLiteral("u1"), 1000);
    userWith(QStringLiteral("u2"), 1000);
    const UserTokenBillingResult turn = begin(10);
    ASSERT_TRUE(turn.ok);
    // All four refusals in this test give the same message, so the answer does not tell the caller
    // whether the token, the id or the user was wrong.
    EXPECT_EQ(report(turn, 100, 100, QStringLiteral("not-the-token")).message, kNotReady);
    UserTokenBillingResult unknown = turn;
    unknown.turnId = QStringLiteral("no-such-turn");
    EXPECT_EQ(report(unknown, 100, 100).message, kNotReady);
    // An id that carries path steps must be refused like an unknown one and must not lead into
    // another user's records.
    unknown.turnId = QStringLiteral("../../u2/AiTurns/") + *turn.turnId;
    EXPECT_EQ(report(unknown, 100, 100).message, kNotReady);
    signIn(QStringLiteral("u2"));
    // The id and the run token are both right here. Only the signed-in user differs, so the token
    // alone does not open the turn.
    EXPECT_EQ(report(turn, 100, 100).message, kNotReady) << "another user's turn";
    signIn(QStringLiteral("u1"));
    EXPECT_EQ(storedBalance(), 1000);
    EXPECT_EQ(storedBalance(QStringLiteral("u2")), 1000);
    // The refused reports neither charged nor closed the turn: its owner can still report real
    // usage on it.
    EXPECT_TRUE(report(turn, 100, 100).ok);
}

TEST_F(AiTurnLedgerTest, ChargesAtCatalogueRatesWithDiscountAndHaltsWhenShort)
{
    userWith(QStringLiteral("u1"), 100000, 50);
    const UserTokenBillingResult turn = begin(10);
    ASSERT_TRUE(turn.ok);
    const qint64 charge = expectedCharge(1000, 250, 50);
    // With a charge of 0 the balance checks below would hold without any debit having taken place.
    ASSERT_GT(charge, 0);
    const UserTokenBillingResult debit = report(turn, 1000, 250);
    EXPECT_TRUE(debit.ok);
    EXPECT_FALSE(debit.shortPaid);
    EXPECT_FALSE(debit.stopRun);
    EXPECT_EQ(debit.balanceAfter, 100000 - charge);
    EXPECT_EQ(storedBalance(), 100000 - charge);

    // A usage worth more than the balance takes what is left and stops the run.
    const UserTokenBillingResult shortPaid = report(turn, 100000000, 100000000);
    EXPECT_TRUE(shortPaid.ok);
    EXPECT_TRUE(shortPaid.shortPaid);
    EXPECT_TRUE(shortPaid.stopRun);
    EXPECT_EQ(shortPaid.balanceAfter, 0);
    EXPECT_EQ(storedBalance(), 0);
    // The turn is still open, so the report is taken, but the balance stays at 0 and does not go
    // negative.
    const UserTokenBillingResult empty = report(turn, 1000, 0);
    EXPECT_TRUE(empty.stopRun) << "an empty balance stops every further run";
    EXPECT_EQ(storedBalance(), 0);
}

TEST_F(AiTurnLedgerTest, EachChargedTurnLeavesOneDebitInTheHistory)
{
    userWith(QStringLiteral("u1"), 100000);
    const UserTokenBillingResult turn = begin(10);
    ASSERT_TRUE(turn.ok);
    // Reads the whole collection without a filter, so a size of 1 below means one record in all,
    // not one per user or type.
    const auto history = [&] {
        return test::runTask(store.documents().get(Query(QStringLiteral("Billing/commerce/TransactionHistory"))));
    };
    ASSERT_TRUE(report(turn, 0, 0).ok);
    EXPECT_TRUE(history().isEmpty()) << "a turn that took nothing moved no tokens";

    const qint64 charge = expectedCharge(12000, 3400, 0);
    ASSERT_GT(charge, 0);
    ASSERT_TRUE(report(turn, 12000, 3400).ok);
    const QuerySnapshot after = history();
    ASSERT_EQ(after.size(), 1);
    const QVariantMap record = after.docs.first().data;
    EXPECT_EQ(record.value("userUid").toString(), "u1");
    EXPECT_EQ(record.value("type").toString(), "ai_debit");
    EXPECT_EQ(record.value("category").toString(), "token");
    EXPECT_EQ(record.value("amount").toLongLong(), charge) << "a debit records its charge as a positive number";
    EXPECT_EQ(record.value("modelTier").toString(), model.id);
    // The note keeps the raw counts and the settled charge as plain numbers. The list text below
    // shortens them, 12000 to 12K and 3400 to 3.4K.
    EXPECT_EQ(record.value("note").toString(),
              QStringLiteral("Orvane AI turn \u2014 input 12000 output 3400 settled %1").arg(charge));
    EXPECT_EQ(record.value("balanceBefore").toLongLong(), 100000);
    EXPECT_EQ(record.value("balanceAfter").toLongLong(), 100000 - charge);
    EXPECT_EQ(record.value("createdAt").value<Timestamp>().millisecondsSinceEpoch(), clock.nowMs());

    // The wallet's activity list shows it as the turn it was.
    QVariantMap listed = record;
    // The document's id is not among its fields, so it is added under "uid" before the map is
    // turned into a row.
    listed.insert("uid", after.docs.first().id);
    const TokenTransactionRecord row = TokenTransactionRecord::fromMap(listed);
    EXPECT_EQ(BillingTransactionHelper::titleFor(row), QStringLiteral("AI turn \u00b7 ") + model.label);
    // Only the start is compared, since the total that follows depends on the catalogue rates.
    EXPECT_TRUE(BillingTransactionHelper::subtitleFor(row, clock.now())
                    .startsWith(QStringLiteral("just now \u00b7 Charged \u2014 input 12K output 3.4K turn total ")));
    // The stored amount is positive, so the minus sign has to come from the label.
    EXPECT_EQ(BillingTransactionHelper::tokenColumnLabel(row).value_or(QString()).front(), QLatin1Char('-'));
}

TEST_F(AiTurnLedgerTest, ClientsCannotWriteTheLedger)
{
    userWith(QStringLiteral("u1"), 1000);
    const UserTokenBillingResult turn = begin(10);
    ASSERT_TRUE(turn.ok);
    // This handle acts as u1, the owner of every path tried below. The refusals therefore show
    // that owning the records gives no right to write them.
    std::shared_ptr<DocumentStore> client = BackendApp::documentStore();
    const QString turnPath = AiTurnLedgerFunctions::turnPath(QStringLiteral("u1"), *turn.turnId);
    struct Case {
        QString path;
        QVariantMap fields;
    };
    // The rows cover closing an open turn, forging one, dropping the holds and raising the
    // balance. Each would let a user spend more than was granted or paid for.
    const Case cases[] = {
        {turnPath, {{QStringLiteral("status"), QStringLiteral("closed")}}},
        {AiTurnLedgerFunctions::turnPath(QStringLiteral("u1"), QStringLiteral("forged")),
         {{QStringLiteral("status"), QStringLiteral("open")}}},
        {AiTurnLedgerFunctions::holdsPath(QStringLiteral("u1")), {{QStringLiteral("holds"), QVariantMap()}}},
        {QStringLiteral("Users/u1"), {{QStringLiteral("tokenBalance"), 99999999}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(test::storeCodeThrownBy([&] { test::runTask(client->set(c.path, c.fields, WriteMode::Merge)); }),
                  StoreCode::PermissionDenied)
            << c.path.toStdString();
    }
    // Deleting is refused too, unlike the user record itself, which its owner may remove.
    EXPECT_EQ(test::storeCodeThrownBy([&] { test::runTask(client->remove(turnPath)); }), StoreCode::PermissionDenied);
    // A refusal must also leave the data alone, so the turn, its hold and the balance are read
    // back through the fixture's handle.
    EXPECT_EQ(store.read(turnPath)->value(QStringLiteral("status")).toString(), QStringLiteral("open"));
    EXPECT_EQ(holds().size(), 1);
    EXPECT_EQ(storedBalance(), 1000);
}

} // namespace
} // namespace orvane
