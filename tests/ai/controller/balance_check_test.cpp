/*
 * Runs assistant turns against an in-process ledger and checks what opening, debiting and halting
 * them leaves on the turn's record, the ledger, the stored intents and the logs. Opening a billed
 * turn gives its chat a billing turn id and a run token, and later debits for that chat depend on
 * them. Tests steer the outcome through the shared user's balance or key, or by registering
 * another back-end function under the same name, which has to happen before the step it should
 * affect. Sessions are looked up by chat id, so two chats in one test are two turns of one user.
 */
#include "app/ai/activity/ai_turn_billing_intent_store.h"
#include "app/ai/activity/user_token_billing_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/platform/app_settings.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/orvane_callable_exception.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDirIterator>
#include <QFile>
#include <QUuid>

#include <qcoro/qcorofuture.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kPersonalKey = QStringLiteral("sk-personal-5d1e2b");

// Uses the formatter of the code under test, so the expected sentences follow its grouping.
QString groupedNumber(qint64 value) { return ConversationContextHelper::_formatGroupedNumber(value); }

// The uid has the form that openTurn binds as the chat's prompt, "m-A" for chat "A". Keep the two
// in step.
MessageModel userMessage(const QString &chatId, const QString &text)
{
    MessageModel message;
    message.uid = QStringLiteral("m-") + chatId;
    message.projectId = AssistantFixture::kProjectId;
    message.chatId = chatId;
    message.role = MessageRole::user;
    message.content = text;
    return message;
}

// A request long enough that its floor runs into thousands of tokens.
QString longRequest()
{
    // Each sentence has 55 characters besides its number, and the numbers 0 to 399 add 1,090
    // digits, which makes 23,090 characters in all.
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("Add a settings screen with a dark mode switch number %1. ").arg(i);
    return text;
}

// Opens billed turns through the billing unit, bound to their chat, against
// the ledger answered in process.
class BalanceCheckTest : public AssistantFixture {
public:
    bool openTurn(const QString &chatId, const QList<MessageModel> &contents)
    {
        AiAssistantCore &core = assistant().core();
        // The prompt id depends on the chat id alone, so a second call for a chat asks for the
        // same turn again instead of starting a new one.
        core.ensureTurnSession(chatId)->bindPrompt(QStringLiteral("m-") + chatId);
        AiAssistantBilling &billing = assistant().billing();
        QList<AiChatContent> chatContents;
        for (const MessageModel &message : contents)
            chatContents.append(AiChatContent::user(message.content));
        auto out = observe(core._runWithTurn<bool>(chatId, [&billing, chatId, contents = chatContents](TurnScope scope) {
            return billing._ensureSufficientBalanceForCursorTurn(scope, chatId, contents, kProjectId);
        }));
        drain(out, 1000);
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        // A turn that did not finish counts as false, just like a refused one. The refusal tests
        // therefore look at the turn's record as well.
        return out->value.value_or(false);
    }

    // Returns the chat's existing session or makes one, so a test can also prepare a turn here
    // before it is opened.
    TurnSession &session(const QString &chatId) { return *assistant().core().ensureTurnSession(chatId); }

    // One usage debit of the chat's turn, bound to the chat: `billable`
    // tokens for 200 input and 100 output tokens (none with `input` 0).
    std::optional<UserTokenBillingResult> debitTurn(const QString &chatId, qint64 billable, qint64 input = 200)
    {
        return runDebit(chatId, billable, input, input / 2);
    }
    std::optional<UserTokenBillingResult> runDebit(const QString &chatId, qint64 billable, qint64 input,
                                                   qint64 output)
    {
        AiTurnDebit debit;
        debit.billableTokens = billable;
        debit.inputTokens = input;
        debit.outputTokens = output;
        // With the default 200 input tokens this is 200 + 100 = 300, the figure the intent later
        // shows as its billed context tokens.
        debit.contextTokens = input + output;
        AiAssistantBilling &billing = assistant().billing();
        using Outcome = std::optional<UserTokenBillingResult>;
        auto out = observe(assistant().core()._runWithTurn<Outcome>(
            chatId, [&billing, debit](TurnScope scope) { return billing._applyTurnDebit(scope, debit); }));
        drain(out, 1000);
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        // The outer optional is empty when the task gave no value, the inner one when there was
        // nothing to debit. Both come back as nullopt.
        return out->value.value_or(std::nullopt);
    }

    void expectNoSecretLogged(const QStringList &secrets)
    {
        for (const QString &line : logs.lines()) {
            // An empty secret is skipped because any line contains the empty string. The scan
            // covers what has been logged so far, so it belongs after the steps that could log the
            // secret.
            for (const QString &secret : secrets)
                EXPECT_FALSE(!secret.isEmpty() && line.contains(secret)) << line.toStdString();
        }
    }
};

} // namespace

// With no content the context estimate is 0, but the floor is still 1. The ledger holds that 1, so
// the floor counts as settled and no separate debit for it is due.
TEST_F(BalanceCheckTest, AnEmptyEstimateStillOpensTheTurnWithAFloorOfOneHeldOnTheLedger)
{
    const qint64 before = world.user->tokenBalance;
    ASSERT_TRUE(openTurn(QStringLiteral("A"), {}));

    TurnSession &a = session(QStringLiteral("A"));
    EXPECT_EQ(a.record().estimateBillableFloor, 1);
    EXPECT_EQ(a.record().estimateContextTokens, 0);
    EXPECT_EQ(a.record().reservedTokens, 1);
    EXPECT_TRUE(a.record().estimateFloorSettled);
    EXPECT_FALSE(a.record().usesPersonalAgentKey);
    ASSERT_TRUE(a.record().billingTurnId);
    ASSERT_TRUE(a.record().runToken);
    EXPECT_FALSE(a.record().runToken->isEmpty());
    EXPECT_GT(a.record().pendingTurnInputTokenPerCent.value_or(0), 0);
    EXPECT_TRUE(a.record().pendingTurnModelTier);
    EXPECT_EQ(a.record().composerError, std::nullopt);
    EXPECT_EQ(ledgerTurnCount(), 1);
    // The hold leaves the stored balance as it was; the reply's balance is kept.
    EXPECT_EQ(assistant().billing().tokenBalance(), ledgerBalance());
    EXPECT_EQ(ledgerBalance(), before);

    // Asked again for the same turn: already open, no second hold.
    ASSERT_TRUE(openTurn(QStringLiteral("A"), {userMessage(QStringLiteral("A"), longRequest())}));
    // The second request is long enough for a floor of 1,000 or more, so a floor that is still 1
    // shows the open turn was not estimated again.
    EXPECT_EQ(session(QStringLiteral("A")).record().estimateBillableFloor, 1);
    EXPECT_EQ(ledgerTurnCount(), 1);
    expectNoSecretLogged({*a.record().runToken});
}

TEST_F(BalanceCheckTest, ABalanceEqualToTheFloorPassesAndOneTokenLessIsRefusedWithGroupedNumbers)
{
    // The floor depends on the text and the rates, so a probe turn measures it first. Chats A and
    // B then send the same text and must arrive at the same floor.
    const QList<MessageModel> probe = {userMessage(QStringLiteral("probe"), longRequest())};
    ASSERT_TRUE(openTurn(QStringLiteral("probe"), probe));
    const qint64 floor = session(QStringLiteral("probe")).record().estimateBillableFloor;
    const qint64 estimated = session(QStringLiteral("probe")).record().estimateContextTokens;
    // From 1,000 on a number has more than one digit group, which the check of the separator below
    // relies on.
    ASSERT_GE(floor, 1000);
    const int turnsBefore = ledgerTurnCount();

    // Exactly the floor is enough, even though the probe's turn is still open: its hold is not
    // taken off this balance.
    world.user->tokenBalance = floor;
    EXPECT_TRUE(openTurn(QStringLiteral("A"), {userMessage(QStringLiteral("A"), longRequest())}));
    EXPECT_EQ(session(QStringLiteral("A")).record().estimateBillableFloor, floor);
    EXPECT_EQ(ledgerTurnCount(), turnsBefore + 1);

    world.user->tokenBalance = floor - 1;
    EXPECT_FALSE(openTurn(QStringLiteral("B"), {userMessage(QStringLiteral("B"), longRequest())}));
    TurnSession &b = session(QStringLiteral("B"));
    EXPECT_TRUE(b.record().streamBillingHalted);
    // A refused turn keeps neither a floor nor a billing turn id, so nothing is left that a later
    // debit could use.
    EXPECT_EQ(b.record().estimateBillableFloor, 0);
    EXPECT_FALSE(b.record().billingTurnId);
    EXPECT_EQ(b.record().composerError,
              QStringLiteral("Insufficient tokens to start this AI request. Need ") + groupedNumber(floor)
                  + QStringLiteral(" tokens (~") + groupedNumber(estimated) + QStringLiteral(" at ")
                  + assistant().billing()._billingCostBadge() + QStringLiteral("), but you have ")
                  + groupedNumber(floor - 1) + QStringLiteral("."));
    // The sentence above is built with the same formatter and would follow a changed separator.
    // This line pins a plain space: for 12 345 it looks for " 345".
    EXPECT_TRUE(b.record().composerError->contains(QLatin1Char(' ') + groupedNumber(floor).right(3)));
    EXPECT_EQ(ledgerTurnCount(), turnsBefore + 1);
    // A halted turn stays refused without another estimate.
    world.user->tokenBalance = floor * 10;
    // The balance is now ten times the floor and the request is empty, so only the halted flag can
    // cause this refusal.
    EXPECT_FALSE(openTurn(QStringLiteral("B"), {}));
    EXPECT_EQ(ledgerTurnCount(), turnsBefore + 1);
}

TEST_F(BalanceCheckTest, APersonalKeyRunsTheTurnUnbilledWithoutACallAndHandsTheKeyToTheRun)
{
    // The blanks around the key are deliberate: the run must get the key without them.
    world.user->personalCursorApiKey = QStringLiteral("  ") + kPersonalKey + QStringLiteral(" ");
    world.user->tokenBalance = 0;
    TurnSession &a = session(QStringLiteral("A"));
    // Credentials left from an earlier billed turn are planted here so that the checks below prove
    // they are cleared, not merely absent.
    a.bindRunToken(QStringLiteral("stale-token"));
    a.bindBillingTurnId(QStringLiteral("stale-turn"));

    EXPECT_TRUE(openTurn(QStringLiteral("A"), {userMessage(QStringLiteral("A"), longRequest())}));
    EXPECT_TRUE(a.record().usesPersonalAgentKey);
    EXPECT_EQ(a.record().estimateBillableFloor, 0);
    // A floor of 0 that counts as settled means the first billable work has nothing to debit.
    EXPECT_TRUE(a.record().estimateFloorSettled);
    EXPECT_FALSE(a.record().runToken);
    EXPECT_FALSE(a.record().billingTurnId);
    EXPECT_EQ(a.record().composerError, std::nullopt);
    EXPECT_EQ(ledgerTurnCount(), 0);
    EXPECT_EQ(assistant().billing()._cursorApiKeyForActiveTurn(QStringLiteral("A")), kPersonalKey);
    // The draft check lets any draft through as well, whatever the balance.
    EXPECT_EQ(assistant().billing().insufficientTokensMessage(longRequest()), std::nullopt);

    // Without the key, a billed turn gets no key.
    world.user->personalCursorApiKey.reset();
    // The key is looked up on the user at the time of asking, so the same turn gets none once the
    // user's key is gone.
    EXPECT_EQ(assistant().billing()._cursorApiKeyForActiveTurn(QStringLiteral("A")), std::nullopt);
    expectNoSecretLogged({kPersonalKey});
}

// The counterpart of the hold of 1 above: there the hold settled the floor, here a hold of 0
// leaves it open although the turn itself started normally.
TEST_F(BalanceCheckTest, AHoldOfZeroLeavesTheFloorToBeDebitedOnTheFirstBillableWork)
{
    // A back end that opens the turn without holding anything.
    EmbeddedFunctions::registerFunction(QStringLiteral("beginAiTurn"), [](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
        co_return QVariantMap{{QStringLiteral("turnId"), QStringLiteral("t-zero")},
                              {QStringLiteral("runToken"), QStringLiteral("rt-zero-91c")},
                              {QStringLiteral("reservedBillable"), 0},
                              {QStringLiteral("balanceAfter"), 4321}};
    });
    ASSERT_TRUE(openTurn(QStringLiteral("A"), {userMessage(QStringLiteral("A"), QStringLiteral("Add a login screen"))}));

    TurnSession &a = session(QStringLiteral("A"));
    EXPECT_GE(a.record().estimateBillableFloor, 1);
    EXPECT_EQ(a.record().reservedTokens, 0);
    EXPECT_FALSE(a.record().estimateFloorSettled);
    EXPECT_EQ(a.record().billingTurnId, QStringLiteral("t-zero"));
    // The balance shown is the one from the reply, not a figure worked out from the earlier
    // balance and the hold.
    EXPECT_EQ(assistant().billing().tokenBalance(), 4321);
    expectNoSecretLogged({QStringLiteral("rt-zero-91c")});
}

// The reply carries a turn id but no run token. Such a partial reply counts as a failed start, and
// its turn id is not adopted either.
TEST_F(BalanceCheckTest, AFailedBeginHaltsTheTurnWithTheBackEndsSentence)
{
    EmbeddedFunctions::registerFunction(QStringLiteral("beginAiTurn"), [](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
        co_return QVariantMap{{QStringLiteral("turnId"), QStringLiteral("t-1")}};
    });
    EXPECT_FALSE(openTurn(QStringLiteral("A"), {userMessage(QStringLiteral("A"), QStringLiteral("Add a login screen"))}));
    TurnSession &a = session(QStringLiteral("A"));
    EXPECT_TRUE(a.record().streamBillingHalted);
    EXPECT_EQ(a.record().composerError, QStringLiteral("Could not start AI billing. Please try again."));
    EXPECT_FALSE(a.record().billingTurnId);
    EXPECT_FALSE(a.record().runToken);
}

TEST_F(BalanceCheckTest, AStartingBalanceOfZeroGivesTheDraftChecksSentenceWithoutACall)
{
    AppSettings::setOverride(QStringLiteral("embeddedStartingTokenBalance"), QStringLiteral("0"));
    world.user->tokenBalance = 0;
    const QString draft = QStringLiteral("Add a login screen");

    AiAssistantBilling &billing = assistant().billing();
    // Taken from the same estimate that the check uses, so the test does not depend on the
    // configured rates.
    const qint64 required = billing.estimateRequiredBillingTokens(draft);
    ASSERT_GT(required, 0);
    const qint64 context = ConversationContextHelper::instance().estimateTokens(draft);
    // The assumed output ratio of the default settings is 100 %: as many
    // output tokens as input.
    EXPECT_EQ(billing.insufficientTokensMessage(draft),
              QStringLiteral("Insufficient tokens. This message needs ") + groupedNumber(required) +
                  QStringLiteral(" tokens (~") + groupedNumber(context * 2) + QStringLiteral(" at ") +
                  billing._billingCostBadge() + QStringLiteral("), but you have 0."));
    // Asking changed nothing and called nothing.
    EXPECT_EQ(ledgerTurnCount(), 0);
    // The draft check only reads: the user's document gets no balance field, and the turn on
    // screen stays unhalted, unlike after a refused opening.
    EXPECT_FALSE(store.read(QStringLiteral("Users/") + kUserId)->contains(QStringLiteral("tokenBalance")));
    EXPECT_FALSE(assistant().core()._uiTurn().record().streamBillingHalted);

    // Enough for the estimate: no sentence.
    world.user->tokenBalance = required;
    EXPECT_EQ(billing.insufficientTokensMessage(draft), std::nullopt);
}

TEST_F(BalanceCheckTest, AnOpenedTurnIsKeptAsADurableIntentWithoutItsRunToken)
{
    ASSERT_TRUE(openTurn(QStringLiteral("A"), {userMessage(QStringLiteral("A"), longRequest())}));
    TurnSession &a = session(QStringLiteral("A"));
    ASSERT_TRUE(a.record().runToken);
    // A second store over the fixture's storage, so the test reads what was written there and not
    // an object held by the assistant.
    const AiTurnBillingIntentStore intents(intentStorage);
    QList<AiTurnBillingIntent> open = intents.listOpenForUid(kUserId);
    ASSERT_EQ(open.size(), 1);
    const AiTurnBillingIntent intent = open.first();
    EXPECT_EQ(a.record().billingIntentId, intent.id);
    // QUuid::Random is a version 4 UUID.
    EXPECT_EQ(QUuid::fromString(intent.id).version(), QUuid::Random);
    EXPECT_EQ(intent.uid, kUserId);
    EXPECT_EQ(intent.projectId, kProjectId);
    EXPECT_EQ(intent.chatId, QStringLiteral("A"));
    EXPECT_EQ(intent.messageId, QStringLiteral("m-A"));
    EXPECT_EQ(intent.modelTier, a.record().pendingTurnModelTier);
    EXPECT_EQ(intent.aiTurnSessionId, a.record().billingTurnId);
    EXPECT_EQ(intent.estimateBillableFloor, a.record().estimateBillableFloor);
    EXPECT_EQ(intent.estimateContextTokens, a.record().estimateContextTokens);
    // A missing rate becomes -1, so it cannot pass as equal to an intent's rate of 0.
    EXPECT_EQ(intent.tokenPerCent, a.record().pendingTurnTokenPerCent.value_or(-1));
    EXPECT_EQ(intent.alreadyBilled, 0);
    EXPECT_FALSE(intent.hadBillableWork);
    EXPECT_EQ(intent.status, AiTurnBillingIntentStatus::open);
    EXPECT_EQ(intent.runToken, std::nullopt);

    // The turn asked again keeps its one intent; a new estimate for the
    // same turn updates it in place.
    ASSERT_TRUE(openTurn(QStringLiteral("A"), {}));
    // Opening the turn again returns early, so the new estimate is passed straight to the
    // settlement. The small values 7 and 9 are easy to tell from the first estimate.
    AiTurnBillingSettlement &settlement = assistant().settlement();
    assistant().core()._runWithTurnSync(QStringLiteral("A"), [&settlement](const TurnScope &scope) {
        settlement._openBillingIntentForActiveTurn(scope, QStringLiteral("A"), 7, 9, kProjectId);
    });
    open = intents.listOpenForUid(kUserId);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first().id, intent.id);
    EXPECT_EQ(open.first().estimateBillableFloor, 7);
    EXPECT_EQ(open.first().estimateContextTokens, 9);
    EXPECT_EQ(open.first().aiTurnSessionId, a.record().billingTurnId);

    // Neither the box nor its files on disk hold the run token.
    ASSERT_TRUE(runTask(intentStorage.flush()));
    QDirIterator files(intentStorageDir.path(), QDir::Files, QDirIterator::Subdirectories);
    int filesRead = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(a.record().runToken->toUtf8())) << file.fileName().toStdString();
        // Searching for the intent's id in the same encoding guards the check above: without a
        // hit, an empty directory would pass as proof that no token was written.
        filesRead += bytes.contains(intent.id.toUtf8()) ? 1 : 0;
    }
    EXPECT_GE(filesRead, 1) << "the intent reached the disk";
    expectNoSecretLogged({*a.record().runToken});
}

TEST_F(BalanceCheckTest, NoIntentIsOpenedForAnUnbilledOrSignedOutTurn)
{
    const AiTurnBillingIntentStore intents(intentStorage);
    AiTurnBillingSettlement &settlement = assistant().settlement();
    // Skips the balance check and calls the settlement directly, so each condition for opening an
    // intent can be broken on its own.
    const auto openFor = [&](const QString &chatId, qint64 floor) {
        assistant().core()._runWithTurnSync(chatId, [&settlement, chatId, floor](const TurnScope &scope) {
            settlement._openBillingIntentForActiveTurn(scope, chatId, floor, 10, kProjectId);
        });
    };

    // A turn without a blended rate, and a floor below 1.
    session(QStringLiteral("A"));
    // The floor of 10 is high enough, so the missing rate is what prevents this intent. Chat B
    // then has a rate but no floor, and after that a rate and a floor but no signed-in user.
    openFor(QStringLiteral("A"), 10);
    session(QStringLiteral("B")).bindTokenRate(50);
    openFor(QStringLiteral("B"), 0);
    // Nobody signed in.
    world.signedInUserId.clear();
    openFor(QStringLiteral("B"), 10);
    world.signedInUserId = kUserId;
    EXPECT_TRUE(intents.listForUid(kUserId).isEmpty());
    EXPECT_FALSE(session(QStringLiteral("B")).record().billingIntentId);

    // A turn on the personal key opens none either.
    world.user->personalCursorApiKey = kPersonalKey;
    ASSERT_TRUE(openTurn(QStringLiteral("C"), {userMessage(QStringLiteral("C"), longRequest())}));
    EXPECT_TRUE(intents.listForUid(kUserId).isEmpty());

    // The control case: B with its rate, a floor of 10 and a signed-in user does get an intent.
    // The personal key is still set, so a key on the user does not by itself prevent one.
    openFor(QStringLiteral("B"), 10);
    EXPECT_EQ(intents.listOpenForUid(kUserId).size(), 1);
}

TEST_F(BalanceCheckTest, AChangedPersonalKeyTakesEveryTurnsBillingCredentials)
{
    ASSERT_TRUE(openTurn(QStringLiteral("A"), {userMessage(QStringLiteral("A"), QStringLiteral("Add a login screen"))}));
    ASSERT_TRUE(openTurn(QStringLiteral("B"), {userMessage(QStringLiteral("B"), QStringLiteral("Add a sign-up screen"))}));
    TurnSession &a = session(QStringLiteral("A"));
    TurnSession &b = session(QStringLiteral("B"));
    // Copied now because the key change takes the token off the record, while the log check at the
    // end still needs it.
    const QString tokenOfA = a.record().runToken.value_or(QString());
    ASSERT_FALSE(tokenOfA.isEmpty());
    // Set by hand after the billed opening, so that the key change has a personal mark to clear as
    // well as the credentials.
    b.markPersonalKey();

    // Before the change the turn's usage is charged and its intent follows.
    const qint64 before = ledgerBalance();
    const std::optional<UserTokenBillingResult> charged = debitTurn(QStringLiteral("A"), 40);
    ASSERT_TRUE(charged && charged->ok);
    const qint64 afterCharge = ledgerBalance();
    EXPECT_LT(afterCharge, before);
    EXPECT_EQ(assistant().billing().tokenBalance(), afterCharge);
    EXPECT_EQ(a.record().turnBillingAccumulator.totalBilled(), 40);
    const std::optional<AiTurnBillingIntent> intent =
        AiTurnBillingIntentStore(intentStorage).read(a.record().billingIntentId.value_or(QString()), kUserId);
    ASSERT_TRUE(intent);
    EXPECT_EQ(intent->alreadyBilled, 40);
    // The 200 input and 100 output tokens of the debit. The intent follows both the billed tokens
    // and the context behind them.
    EXPECT_EQ(intent->alreadyBilledContextTokens, 300);
    EXPECT_TRUE(intent->hadBillableWork);
    EXPECT_EQ(intent->aiTurnSessionId, a.record().billingTurnId);

    // No personal key is set at this point, so the update stands for a removed key. Both turns
    // lose their credentials, not only the one that is debited next.
    assistant().onPersonalCursorApiKeyUpdated();
    for (TurnSession *turn : {&a, &b}) {
        EXPECT_FALSE(turn->record().runToken);
        EXPECT_FALSE(turn->record().billingTurnId);
        EXPECT_FALSE(turn->record().usesPersonalAgentKey);
    }
    // The key went: the turn's next debit has nothing to debit with.
    const std::optional<UserTokenBillingResult> refused = debitTurn(QStringLiteral("A"), 40);
    ASSERT_TRUE(refused);
    // The refusal halts the turn and leaves the ledger as it was after the first charge.
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->message, QStringLiteral("AI billing session is not ready. Retry your message."));
    EXPECT_TRUE(a.record().streamBillingHalted);
    EXPECT_EQ(ledgerBalance(), afterCharge);

    // A key was set: the turn's further debits succeed without a charge.
    world.user->personalCursorApiKey = kPersonalKey;
    assistant().onPersonalCursorApiKeyUpdated();
    // B lost its credentials just as A did. The key on the user is what turns the refusal into a
    // success that charges nothing.
    const std::optional<UserTokenBillingResult> free = debitTurn(QStringLiteral("B"), 40);
    ASSERT_TRUE(free);
    EXPECT_EQ(*free, UserTokenBillingResult::nothingToCharge());
    EXPECT_EQ(b.record().turnBillingAccumulator.totalBilled(), 0);
    EXPECT_FALSE(b.record().streamBillingHalted);
    EXPECT_EQ(ledgerBalance(), afterCharge);
    expectNoSecretLogged({tokenOfA, kPersonalKey});
}

TEST_F(BalanceCheckTest, ADebitWithoutABillingTurnIsRefusedUntilTheTurnIsFinalized)
{
    TurnSession &a = session(QStringLiteral("A"));
    a.bindTokenRate(50);
    // Nothing to debit: no answer at all.
    EXPECT_EQ(debitTurn(QStringLiteral("A"), 0, 0), std::nullopt);

    const std::optional<UserTokenBillingResult> early = debitTurn(QStringLiteral("A"), 40);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->message, QStringLiteral("AI billing session is not ready. Retry your message."));
    EXPECT_TRUE(a.record().streamBillingHalted);

    // The flag from the refused debit is cleared by hand, so the check below shows that a debit on
    // a finalized turn does not set it again.
    a.setStreamBillingHalted(false);
    a.markBillingFinalized();
    EXPECT_EQ(debitTurn(QStringLiteral("A"), 40), UserTokenBillingResult::nothingToCharge());
    EXPECT_FALSE(a.record().streamBillingHalted);

    // Without rates the turn halts before any call.
    TurnSession &c = session(QStringLiteral("C"));
    // A rate of 0 counts as no rate. The billing turn id is bound as well, so the refusal cannot
    // be the one for a missing billing session.
    c.bindTokenRate(0);
    c.bindBillingTurnId(QStringLiteral("t-c"));
    const std::optional<UserTokenBillingResult> unrated = runDebit(QStringLiteral("C"), 40, 0, 0);
    ASSERT_TRUE(unrated);
    EXPECT_EQ(unrated->message, QStringLiteral("Billing rates are not configured for this model."));
    EXPECT_TRUE(c.record().streamBillingHalted);
}

TEST_F(BalanceCheckTest, ADebitThatEmptiesTheBalanceHaltsTheTurn)
{
    ASSERT_TRUE(openTurn(QStringLiteral("A"), {userMessage(QStringLiteral("A"), QStringLiteral("Add a login screen"))}));
    EmbeddedFunctions::registerFunction(QStringLiteral("reportAiTurnUsage"), [](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
        co_return QVariantMap{{QStringLiteral("balanceAfter"), 0}};
    });
    const std::optional<UserTokenBillingResult> result = debitTurn(QStringLiteral("A"), 40);
    // The debit succeeded and its 40 tokens are counted, yet stopRun is set: the balance it left
    // is 0, so the run must not go on.
    ASSERT_TRUE(result && result->ok);
    EXPECT_TRUE(result->stopRun);
    TurnSession &a = session(QStringLiteral("A"));
    EXPECT_TRUE(a.record().streamBillingHalted);
    EXPECT_EQ(a.record().composerError, QStringLiteral("Insufficient tokens. Add tokens to your account to continue."));
    EXPECT_EQ(a.record().turnBillingAccumulator.totalBilled(), 40);
    EXPECT_EQ(assistant().billing().tokenBalance(), 0);
}

TEST_F(BalanceCheckTest, ABusyLedgerShowsItsWaitOnThePreparationLineAndTheUsersStopEndsItWithinHalfASecond)
{
    QList<qint64> beginCalls;
    // Without a co_ keyword this lambda is a plain function, so the exception leaves at the call
    // itself and not from an awaited task.
    EmbeddedFunctions::registerFunction(QStringLiteral("beginAiTurn"),
                                        [this, &beginCalls](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
                                            beginCalls.append(clock.nowMs());
                                            throw OrvaneCallableException(QStringLiteral("resource-exhausted"),
                                                                          QString());
                                        });
    const QString busy = QStringLiteral("Too many AI requests. Please wait and try again.");
    AiAssistantCore &core = assistant().core();
    core.ensureTurnSession(QStringLiteral("A"))->bindPrompt(QStringLiteral("m-A"));
    AiAssistantBilling &billing = assistant().billing();
    const QList<AiChatContent> contents{AiChatContent::user(QStringLiteral("Add a login screen"))};
    // Started without openTurn, because that helper would drain the task before the test could
    // look at the wait.
    auto out = observe(core._runWithTurn<bool>(QStringLiteral("A"), [&billing, contents](TurnScope scope) {
        return billing._ensureSufficientBalanceForCursorTurn(scope, QStringLiteral("A"), contents, kProjectId);
    }));
    processEvents();
    TurnSession &a = session(QStringLiteral("A"));
    ASSERT_EQ(beginCalls.size(), 1);
    EXPECT_EQ(a.record().outgoingPrepLine, busy);

    // Three seconds bring the second attempt. The turn is still pending after it and waits again.
    clock.advance(3000);
    processEvents();
    ASSERT_EQ(beginCalls.size(), 2);
    EXPECT_FALSE(out->done);
    // The stop falls 1.2 seconds into that second wait, so the wait has to be cut short rather
    // than happen to run out.
    clock.advance(1200);
    core._markUserAbortedTurn(QStringLiteral("A"));
    const qint64 stoppedAt = clock.nowMs();
    drain(out, 1000);
    ASSERT_TRUE(out->done);
    EXPECT_LE(clock.nowMs() - stoppedAt, 500);
    EXPECT_EQ(out->value, false);
    // The stop ends the waiting without a third attempt. The busy sentence moves from the
    // preparation line to the composer's error.
    EXPECT_EQ(beginCalls.size(), 2);
    EXPECT_TRUE(a.record().streamBillingHalted);
    EXPECT_EQ(a.record().composerError, busy);
    EXPECT_EQ(a.record().outgoingPrepLine, std::nullopt);
    EXPECT_EQ(a.record().billingIntentId, std::nullopt);
}

TEST_F(BalanceCheckTest, TheFloorIsDebitedOnFirstWorkAndUsageOnlyOncePastWhatWasDebited)
{
    // A back end that holds nothing at the start and records every report.
    EmbeddedFunctions::registerFunction(QStringLiteral("beginAiTurn"), [](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
        co_return QVariantMap{{QStringLiteral("turnId"), QStringLiteral("t-floor")},
                              {QStringLiteral("runToken"), QStringLiteral("rt-floor-5d2")},
                              {QStringLiteral("reservedBillable"), 0},
                              {QStringLiteral("balanceAfter"), 90'000}};
    });
    QList<QVariantMap> reports;
    EmbeddedFunctions::registerFunction(QStringLiteral("reportAiTurnUsage"),
                                        [&reports](QVariantMap request, QString) -> QCoro::Task<QVariantMap> {
                                            reports.append(request);
                                            // The report is appended before the balance is worked
                                            // out, so the first reply says 89,900 and the second
                                            // 89,800.
                                            co_return QVariantMap{{QStringLiteral("balanceAfter"),
                                                                   qint64(90'000 - 100 * reports.size())}};
                                        });
    const QString chat = QStringLiteral("A");
    ASSERT_TRUE(openTurn(chat, {userMessage(chat, QStringLiteral("Add a login screen"))}));
    TurnSession &a = session(chat);
    const qint64 floor = a.record().estimateBillableFloor;
    ASSERT_GE(floor, 1);
    AiAssistantBilling &billing = assistant().billing();
    // Runs one step bound to the chat and finishes it before returning, so the checks that follow
    // see its result.
    const auto bound = [this, chat](std::function<QCoro::Task<void>(TurnScope)> body) {
        auto out = observe(assistant().core()._runWithTurn<void>(chat, std::move(body)));
        drain(out, 1000);
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
    };
    const auto billUsage = [&](qint64 input, qint64 output, const QString &runId) {
        AiCursorUsage usage;
        usage.inputTokens = input;
        usage.outputTokens = output;
        bound([&billing, usage, runId](TurnScope scope) { return billing._billCursorVertexUsage(scope, usage, runId); });
    };

    // No billable work yet: the floor waits.
    bound([&billing](TurnScope scope) { return billing._maybeDebitEstimateFloorOnFirstWork(scope); });
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_FALSE(a.record().estimateFloorSettled);

    // The first tool call is billable work: the floor is debited once, queued
    // on the chat's billing chain.
    a.apply(TurnToolCalled{});
    assistant().core()._runWithTurnSync(chat, [&billing](const TurnScope &scope) {
        billing._enqueueBillableWorkFloorDebit(scope);
    });
    bound([&a](TurnScope) -> QCoro::Task<void> {
        // Enqueuing only puts the debit on the chain, so the chain is awaited before the reports
        // are counted.
        QFuture<void> chain = a.record().billingChain;
        co_await chain;
    });
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.at(0).value(QStringLiteral("note")), QStringLiteral("Orvane AI turn — estimate hold"));
    EXPECT_TRUE(a.record().estimateFloorSettled);
    EXPECT_EQ(a.record().turnBillingAccumulator.totalBilled(), floor);
    EXPECT_EQ(billing.tokenBalance(), 89'900);

    // A usage the floor covers is counted, not debited; one past it is
    // debited in full, and the same run is never billed twice.
    billUsage(1, 1, QStringLiteral("run-1"));
    EXPECT_EQ(reports.size(), 1);
    EXPECT_TRUE(a.record().billedUsageRunIds.contains(QStringLiteral("run-1")));
    const qint64 accruedBefore = a.record().usageBilledTokens;
    // Confirms that the first usage stayed within the floor, which is why it caused no report.
    ASSERT_LE(accruedBefore, floor);
    billUsage(40'000, 10'000, QStringLiteral("run-2"));
    ASSERT_EQ(reports.size(), 2);
    const qint64 secondUsage = a.record().usageBilledTokens - accruedBefore;
    EXPECT_GT(a.record().usageBilledTokens, floor);
    EXPECT_EQ(reports.at(1).value(QStringLiteral("inputTokens")).toLongLong(), 40'000);
    EXPECT_EQ(reports.at(1).value(QStringLiteral("runId")), QStringLiteral("run-2"));
    // The second usage is added whole, not only its part above the floor. With a floor of 500, a
    // first usage of 2 and a second of 3,000, the total is 3,500 and not 3,002.
    EXPECT_EQ(a.record().turnBillingAccumulator.totalBilled(), floor + secondUsage);
    // The run id decides: the same usage under a known id adds no report, and the balance stays at
    // 89,800.
    billUsage(40'000, 10'000, QStringLiteral("run-2"));
    EXPECT_EQ(reports.size(), 2);
    EXPECT_EQ(billing.tokenBalance(), 89'800);
    expectNoSecretLogged({QStringLiteral("rt-floor-5d2")});
}
