/*
 * Runs the assistant's prompt rewrite, and the preflight that tells the user what it will cost,
 * against a scripted gateway run. The fixture opens one chat on a temporary project folder and
 * puts a draft in the composer; a test then picks how the call is paid for, by personal key, by
 * run token or by an opened billed turn. Answers are scripted before the task starts, and the task
 * is then drained to its end. The checks read what was left behind: the composer's draft, the
 * request bodies the gateway received, the ledger and the turn's billing record. The last tests
 * make the billed side call directly, without a draft.
 */
#include "app/ai/activity/user_token_billing_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

// The tab, the selection and the turn session all use this one id, so a run token or streaming
// flag set on it belongs to the selected chat.
const QString kOptimizeChat = QStringLiteral("A");
const QString kOptimizeDraft = QStringLiteral("make a login page for my page");
const QString kOptimizeFailed = QStringLiteral("Unable to optimize prompt. Try again.");
const QString kOptimizeSignIn = QStringLiteral("Sign in to use Orvane AI.");
const QString kOptimizePersonalKey =
    QStringLiteral("This rewrite uses your personal API key. Orvane tokens are not charged.");

// Expected sentences group their digits through the app's own helper, so the tests do not fix a
// separator themselves.
QString optimizeTestGrouped(qint64 count) { return ConversationContextHelper::_formatGroupedNumber(count); }

qint64 optimizeTestTokens(const QString &text) { return ConversationContextHelper::instance().estimateTokens(text); }

// The agent's answer as the gateway's run log gives it, with its usage
// when `usage` is not empty.
QList<QByteArray> optimizeRunEvents(const QByteArray &text, const QByteArray &usage = QByteArray())
{
    // Lets Qt do the JSON escaping of the answer. The compact form of a"b is {"t":"a\"b"};
    // dropping the first five characters and the closing brace leaves "a\"b" with its quotes,
    // ready to be spliced in below. Without this, the line breaks and quotes of an answer would
    // break the event.
    const QByteArray escaped = QJsonDocument(QJsonObject{{QStringLiteral("t"), QString::fromUtf8(text)}})
                                   .toJson(QJsonDocument::Compact)
                                   .mid(5)
                                   .chopped(1);
    // The payload stays open here so that a usage member can still be added. The run id is fixed,
    // so a test has to script its run under run-O1 as well.
    QByteArray done = R"({"seq":2,"event":"done","payload":{"status":"finished","runId":"run-O1")";
    // With no usage the member is left out altogether, rather than sent as an empty object; that
    // is how the NoneReported case gets a run without counts.
    if (!usage.isEmpty())
        done += R"(,"usage":)" + usage;
    // Closes the payload and then the event.
    done += "}}";
    return {R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":)" +
                escaped + "}]}}}",
            done};
}

// Chat A open and selected in project P, on a local project folder that
// holds "lib/my page.dart"; the composer holds a draft.
class PromptOptimizationTest : public AssistantFixture {
public:
    PromptOptimizationTest()
    {
        // QFile does not create folders, so lib has to exist before the file in it is opened for
        // writing.
        QDir().mkpath(project.path() + QStringLiteral("/lib"));
        // The space in the name matters: the rewrite test expects a mention of this path to come
        // out in quotes.
        QFile file(project.path() + QStringLiteral("/lib/my page.dart"));
        if (file.open(QIODevice::WriteOnly))
            file.write("class MyPage {}\n");
        world.ide.root = project.path();
        AiAssistantChat &chat = assistant().chat();
        // The chat is set up by writing the fields directly, with no load from the store. The
        // list, the open tabs and the selection must name the same id; the NoOpenTab case breaks
        // just one of them.
        ChatSessionModel a;
        a.uid = kOptimizeChat;
        chat._chats = {a};
        chat._openChatTabIds = {kOptimizeChat};
        chat._selectedChatId = kOptimizeChat;
        draft() = kOptimizeDraft;
    }

    // Hands out a reference to the composer's own text, so a test can set the draft and later see
    // whether the rewrite replaced it.
    QString &draft() { return assistant().composer()._promptText; }
    AiAssistantBilling &billing() { return assistant().billing(); }
    void usePersonalKey() { world.user->personalCursorApiKey = QStringLiteral("sk-personal-1"); }
    // The selected chat's turn holds a run token, as while its billed turn is open.
    void giveRunToken() { assistant().core().ensureTurnSession(kOptimizeChat)->bindRunToken(QStringLiteral("rt-A")); }

    // Takes the text as an argument, whereas rewrite() works on what the composer holds. The error
    // check is an EXPECT because a fatal gtest assertion cannot be used in a function that returns
    // a value.
    AiPromptOptimizationPreflight preflight(const QString &text)
    {
        auto out = observe(assistant().preflightPromptOptimization(text));
        drain(out, 1000);
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        return out->value.value_or(AiPromptOptimizationPreflight{});
    }

    // The outer optional tells whether the task produced a value, the inner one is its answer. No
    // answer is also what a successful rewrite gives, so an unfinished task is turned into a
    // marker text that no test expects.
    std::optional<QString> rewrite()
    {
        auto out = observe(assistant().regeneratePromptWithAi());
        drain(out, 1000);
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        return out->value.value_or(std::optional<QString>(QStringLiteral("<not finished>")));
    }

    // Gives the tests the very texts a rewrite would send, to compare with the request or to
    // estimate from. A task that yields nothing gives a default request, which the balance test
    // rules out before it calculates.
    PromptOptimizationRequest composed(const QString &text)
    {
        auto out = observe(assistant().chat()._composePromptOptimizationRequest(text));
        drain(out, 1000);
        return out->value.value_or(PromptOptimizationRequest{});
    }

    QList<QJsonObject> turnRequests() const { return turnRequestBodies(); }

    // Created before the constructor body uses its path; the folder and its content are removed
    // when the fixture is destroyed.
    QTemporaryDir project;
};

// ---- The checks both operations share --------------------------------------------------------

struct OptimizeStopCase {
    // Becomes part of the gtest name, so it must be unique within the table and hold no spaces or
    // punctuation.
    const char *name;
    // Runs after the key and the draft are in place, so it can take away or block one thing in an
    // otherwise ready state.
    std::function<void(PromptOptimizationTest &)> setup;
    QString draft;
    // None: nothing is done and nothing is said.
    std::optional<QString> answer;
};

class OptimizeStopTest : public PromptOptimizationTest, public ::testing::WithParamInterface<OptimizeStopCase> {};

TEST_P(OptimizeStopTest, PreflightAndRewriteStopAlikeAndCallNothing)
{
    const OptimizeStopCase &c = GetParam();
    // With a key present, a stop cannot be blamed on there being no way to pay; the case's own
    // setup has to cause it.
    usePersonalKey();
    draft() = c.draft;
    c.setup(*this);

    // A stop fills the first member and leaves the cost note empty, so the user is told no price
    // for a rewrite that cannot start.
    EXPECT_EQ(preflight(c.draft), (AiPromptOptimizationPreflight{c.answer, std::nullopt}));
    EXPECT_EQ(rewrite(), c.answer);

    EXPECT_EQ(draft(), c.draft);
    EXPECT_TRUE(turnRequests().isEmpty());
    // Takes back the streaming flag that SelectedChatRunning raised, so the fixture is not torn
    // down with a turn that looks live.
    assistant().core().ensureTurnSession(kOptimizeChat)->setStreaming(false);
}

// The blank draft is white space rather than an empty string, so a plain emptiness test would let
// it through. Guest, anonymous and missing user id are three separate ways of not being signed in
// and share one sentence. The last two cases expect no answer at all, since work is already under
// way.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptimizeStopTest,
    ::testing::Values(
        OptimizeStopCase{"NoOpenTab", [](PromptOptimizationTest &t) { t.assistant().chat()._openChatTabIds.clear(); },
                         kOptimizeDraft, QStringLiteral("Start a new conversation to optimize a prompt.")},
        OptimizeStopCase{"BlankDraft", [](PromptOptimizationTest &) {}, QStringLiteral("  \n "),
                         QStringLiteral("Enter a draft message to optimize.")},
        OptimizeStopCase{"Guest", [](PromptOptimizationTest &t) { t.world.user->provider = QStringLiteral("guest"); },
                         kOptimizeDraft, kOptimizeSignIn},
        OptimizeStopCase{"Anonymous", [](PromptOptimizationTest &t) { t.world.user->userProvider->isAnonymous = true; },
                         kOptimizeDraft, kOptimizeSignIn},
        OptimizeStopCase{"NoUserId", [](PromptOptimizationTest &t) { t.world.signedInUserId.clear(); }, kOptimizeDraft,
                         kOptimizeSignIn},
        OptimizeStopCase{"AnotherRewriteRuns",
                         [](PromptOptimizationTest &t) { t.billing()._isOptimizingPrompt = true; }, kOptimizeDraft,
                         std::nullopt},
        OptimizeStopCase{"SelectedChatRunning",
                         [](PromptOptimizationTest &t) {
                             t.assistant().core().ensureTurnSession(kOptimizeChat)->setStreaming(true);
                         },
                         kOptimizeDraft, std::nullopt}),
    [](const ::testing::TestParamInfo<OptimizeStopCase> &info) { return std::string(info.param.name); });

TEST_F(PromptOptimizationTest, WithoutAKeyOrARunTokenNothingIsPromisedAndNothingCalled)
{
    // The fixture provides neither a key nor a run token by itself, so this is its plain state.
    EXPECT_EQ(preflight(kOptimizeDraft), (AiPromptOptimizationPreflight{kOptimizeFailed, std::nullopt}));
    EXPECT_EQ(rewrite(), kOptimizeFailed);
    EXPECT_TRUE(turnRequests().isEmpty());
    EXPECT_EQ(draft(), kOptimizeDraft);
    // The flag must not stay raised after a refusal: as the AnotherRewriteRuns case shows, a
    // raised flag makes later requests end silently.
    EXPECT_FALSE(billing()._isOptimizingPrompt);
}

TEST_F(PromptOptimizationTest, APersonalKeyIsNamedAndNoBalanceIsAsked)
{
    usePersonalKey();
    // A balance of zero would refuse a rewrite paid in tokens, so passing here shows that the key
    // takes the balance out of the decision.
    world.user->tokenBalance = 0;
    EXPECT_EQ(preflight(kOptimizeDraft), (AiPromptOptimizationPreflight{std::nullopt, kOptimizePersonalKey}));
}

TEST_F(PromptOptimizationTest, TheBalanceMustCoverTheEstimatedRewrite)
{
    // The run token, without a personal key, puts the rewrite on the paid route, where the balance
    // counts.
    giveRunToken();
    // Composed up front so that the expected sentences rest on the same two texts the preflight
    // estimates from.
    const PromptOptimizationRequest request = composed(kOptimizeDraft);
    ASSERT_FALSE(request.userText.isEmpty());
    ASSERT_TRUE(request.userText.contains(kOptimizeDraft));
    const qint64 estimate = billing().estimatePromptOptimizationBillingTokens(request.systemText, request.userText);
    ASSERT_GT(estimate, 0);
    // The sentence shows double the tokens of both texts: if they come to 300 together, it reads
    // "~600". That figure is separate from the charge, which the billing helper works out.
    const qint64 tokens = optimizeTestTokens(request.userText) + optimizeTestTokens(request.systemText);
    const QString about = QStringLiteral(" tokens (~") + optimizeTestGrouped(tokens * 2) + QStringLiteral(" at ") +
                          billing().promptOptimizationCostBadge() + QStringLiteral(")");

    // A balance equal to the estimate is enough. With an estimate of 50, a balance of 50 passes
    // here and 49 is refused below, which pins the limit to the exact token.
    world.user->tokenBalance = estimate;
    EXPECT_EQ(preflight(kOptimizeDraft),
              (AiPromptOptimizationPreflight{
                  std::nullopt, QStringLiteral("Orvane AI will rewrite your draft and charge tokens from your "
                                               "balance. You have ") +
                                    optimizeTestGrouped(estimate) + QStringLiteral(" tokens. Estimated charge: up to ") +
                                    optimizeTestGrouped(estimate) + about + QStringLiteral(".")}));

    world.user->tokenBalance = estimate - 1;
    EXPECT_EQ(preflight(kOptimizeDraft),
              (AiPromptOptimizationPreflight{QStringLiteral("Insufficient tokens. Prompt optimization needs ") +
                                                 optimizeTestGrouped(estimate) + about +
                                                 QStringLiteral(", but you have ") +
                                                 optimizeTestGrouped(estimate - 1) + QStringLiteral("."),
                                             std::nullopt}));
    // The same text stops the rewrite before any call.
    EXPECT_TRUE(rewrite().value_or(QString()).startsWith(QStringLiteral("Insufficient tokens. Prompt optimization")));
    EXPECT_TRUE(turnRequests().isEmpty());
    EXPECT_EQ(draft(), kOptimizeDraft);
}

// ---- The rewrite ------------------------------------------------------------------------------

TEST_F(PromptOptimizationTest, ARewriteOnAPersonalKeyReplacesTheDraftWithoutACharge)
{
    usePersonalKey();
    // Composed before the run so the message that was sent can be compared with it afterwards.
    const PromptOptimizationRequest request = composed(kOptimizeDraft);
    // The answer comes wrapped in a code fence and names a file that exists in the project folder,
    // so both kinds of tidying are exercised. Usage is reported too, which makes the absence of a
    // charge below meaningful.
    scriptRun(QStringLiteral("run-O1"),
              optimizeRunEvents("```\nAdd a login screen to `lib/my page.dart`.\n```",
                                R"({"inputTokens":400,"outputTokens":40})"));
    // Ledger figures are compared before and after, so the test does not depend on what the
    // fixture starts with.
    const int turnsBefore = ledgerTurnCount();
    const qint64 balanceBefore = ledgerBalance();

    // The task is started but not drained, which leaves it waiting with the flag already raised;
    // the second request has to be made in this window.
    auto out = observe(assistant().regeneratePromptWithAi());
    EXPECT_TRUE(billing()._isOptimizingPrompt);
    // A second request while one runs does nothing.
    auto second = observe(assistant().regeneratePromptWithAi());
    // Checked before any draining: the second request has to end at once, not after the first.
    ASSERT_TRUE(second->done && second->value);
    EXPECT_EQ(*second->value, std::nullopt);
    drain(out, 1000);
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();

    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, std::nullopt);
    // The fence lines are gone, the backticked path has become a quoted @ mention, and the full
    // stop after it is kept.
    EXPECT_EQ(draft(), QStringLiteral("Add a login screen to @\"lib/my page.dart\"."));
    EXPECT_FALSE(billing()._isOptimizingPrompt);
    const QList<QJsonObject> sent = turnRequests();
    ASSERT_EQ(sent.size(), 1);
    // Both parts are trimmed and joined by a rule on its own line: "S " and " U" become S, a blank
    // line, ---, a blank line, U.
    EXPECT_EQ(sent.first().value(QStringLiteral("message")).toString(),
              request.systemText.trimmed() + QStringLiteral("\n\n---\n\n") + request.userText.trimmed());
    EXPECT_EQ(sent.first().value(QStringLiteral("apiKey")).toString(), QStringLiteral("sk-personal-1"));
    EXPECT_FALSE(sent.first().contains(QStringLiteral("runToken")));
    EXPECT_EQ(ledgerTurnCount(), turnsBefore);
    EXPECT_EQ(ledgerBalance(), balanceBefore);
}

TEST_F(PromptOptimizationTest, AnEmptyAnswerLeavesTheDraft)
{
    usePersonalKey();
    // The run itself finishes normally; it is the error sentence in its text that counts as no
    // answer. It must not end up in the composer as the user's draft.
    scriptRun(QStringLiteral("run-O1"), optimizeRunEvents("Error: the model is busy"));
    EXPECT_EQ(rewrite(), kOptimizeFailed);
    EXPECT_EQ(draft(), kOptimizeDraft);
    EXPECT_FALSE(billing()._isOptimizingPrompt);
}

TEST_F(PromptOptimizationTest, AViewOnlyMemberCannotRewrite)
{
    usePersonalKey();
    // The key is in place, so the role alone causes the refusal, and it does so before a request
    // goes out.
    world.ide.lockRole = ProjectRole::view;
    EXPECT_EQ(rewrite(), QStringLiteral("You are in view-only mode. Request edit access from the banner above."));
    EXPECT_TRUE(turnRequests().isEmpty());
    EXPECT_EQ(draft(), kOptimizeDraft);
}

TEST_F(PromptOptimizationTest, AFailedChargeIsAnsweredAndTheDraftKept)
{
    // Opens a properly billed turn first, so that the id swapped in below is the one thing wrong
    // with it.
    ASSERT_TRUE(openBilledTurn(kOptimizeChat));
    std::shared_ptr<TurnSession> turn = assistant().core().turnSession(kOptimizeChat);
    ASSERT_TRUE(turn);
    // The back end no longer knows the turn it is asked to charge.
    turn->bindBillingTurnId(QStringLiteral("turn-gone"));
    scriptRun(QStringLiteral("run-O1"),
              optimizeRunEvents("Add a login screen.", R"({"inputTokens":400,"outputTokens":40})"));

    const std::optional<QString> answer = rewrite();

    // The back end's sentence, which also halted the turn.
    EXPECT_EQ(answer, QStringLiteral("AI billing session is not ready. Retry your message."));
    // The same sentence is returned to the caller and kept on the turn.
    EXPECT_EQ(answer, turn->record().composerError);
    // The run did go out, since charging comes after its answer. A failed charge therefore
    // withholds a rewrite that already exists.
    EXPECT_EQ(turnRequests().size(), 1);
    EXPECT_EQ(draft(), kOptimizeDraft);
    EXPECT_FALSE(billing()._isOptimizingPrompt);
    // A refused charge must not be counted as spent on the turn.
    EXPECT_EQ(turn->record().turnBillingAccumulator.metaBilled(), 0);
}

// ---- Billed side calls -----------------------------------------------------------------------

struct MetaUsageCase {
    const char *name;
    // Raw JSON put into the run's done event; empty means the agent reports nothing.
    QByteArray usage;
    // The counts charged, from the texts when the agent reported none.
    std::function<std::pair<qint64, qint64>(const QString &instruction, const QString &content, const QString &answer)>
        counts;
};

class MetaUsageTest : public PromptOptimizationTest, public ::testing::WithParamInterface<MetaUsageCase> {};

// The call is made with an unbound scope, yet its charge and run token are expected on the
// selected chat's open turn.
TEST_P(MetaUsageTest, IsChargedAsMetaWorkOfTheOpenTurn)
{
    const MetaUsageCase &c = GetParam();
    ASSERT_TRUE(openBilledTurn(kOptimizeChat));
    const QString instruction = QStringLiteral("Summarise the design brief in one line.");
    const QString content = QStringLiteral("A calm landing page with a large hero image and two buttons.");
    const QString answer = QStringLiteral("Calm landing page: hero image, two calls to action.");
    scriptRun(QStringLiteral("run-O1"), optimizeRunEvents(answer.toUtf8(), c.usage));
    const qint64 balanceBefore = ledgerBalance();

    auto out = observe(billing()._cursorMetaGenerateBilled(TurnScope::unbound(), QStringLiteral("Orvane AI — design brief"),
                                                          instruction, content));
    drain(out, 1000);
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();

    // The text comes back as the agent wrote it, with none of the tidying a rewritten draft gets.
    EXPECT_EQ(out->value->billingError, std::nullopt);
    EXPECT_EQ(out->value->text, answer);
    const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(kOptimizeChat);
    ASSERT_TRUE(turn);
    const auto [input, output] = c.counts(instruction, content, answer);
    // Uses the rates held on the turn itself, so the expected charge follows whatever
    // openBilledTurn set up.
    const qint64 expected = UserTokenBillingHelper::billingTokensForVertexUsage(
        input, output, turn->record().pendingTurnInputTokenPerCent.value_or(0),
        turn->record().pendingTurnOutputTokenPerCent.value_or(0));
    // Guards against a comparison of zero with zero, which would pass even if nothing had been
    // charged.
    ASSERT_GT(expected, 0);
    EXPECT_EQ(turn->record().turnBillingAccumulator.metaBilled(), expected);
    // The accumulator keeps raw token counts beside the charge: with reported usage this is 400 +
    // 40 = 440, whatever the rates are.
    EXPECT_EQ(turn->record().turnBillingAccumulator.contextTokens(TurnBillingCategory::meta), input + output);
    EXPECT_LT(ledgerBalance(), balanceBefore);
    EXPECT_EQ(turnRequests().first().value(QStringLiteral("runToken")).toString(),
              turn->record().runToken.value_or(QString()));
}

INSTANTIATE_TEST_SUITE_P(
    Usage, MetaUsageTest,
    ::testing::Values(MetaUsageCase{"Reported", R"({"inputTokens":400,"outputTokens":40})",
                                    [](const QString &, const QString &, const QString &) {
                                        return std::pair<qint64, qint64>(400, 40);
                                    }},
                      MetaUsageCase{"NoneReported", QByteArray(),
                                    [](const QString &instruction, const QString &content, const QString &answer) {
                                        // Without a report the input is estimated from the content
                                        // and the instruction together, and the output from the
                                        // answer.
                                        return std::pair<qint64, qint64>(
                                            optimizeTestTokens(content) + optimizeTestTokens(instruction),
                                            optimizeTestTokens(answer));
                                    }}),
    [](const ::testing::TestParamInfo<MetaUsageCase> &info) { return std::string(info.param.name); });

TEST_F(PromptOptimizationTest, ASideCallWithoutAProjectFolderCallsNothing)
{
    // With no folder the call ends with a billing error and no text. It is enough to stop the
    // request, so the check comes before the gateway is reached.
    world.ide.root.reset();
    auto out = observe(billing()._cursorMetaGenerateBilled(TurnScope::unbound(), QStringLiteral("note"),
                                                          QStringLiteral("S"), QStringLiteral("U")));
    drain(out, 1000);
    ASSERT_TRUE(out->value);
    EXPECT_EQ(out->value->billingError, QStringLiteral("Project folder is not ready on disk."));
    EXPECT_EQ(out->value->text, std::nullopt);
    EXPECT_TRUE(turnRequests().isEmpty());
}

} // namespace
