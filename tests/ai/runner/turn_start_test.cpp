/*
 * Exercises the start of an assistant turn, from the contents handed to the runner up to the first
 * request that reaches a scripted gateway. The plain tests call text helpers of
 * AiAssistantCursorStream directly. The fixture tests seed a chat with a pending user message,
 * script a run, start the stream through the turn runner and drive the event loop until it is
 * done, then read the turn record, the transcript and the sent run starts. Whatever a test
 * scripts, such as the credential check, a disk scan or the debugger's evidence, has to be in
 * place before the turn step that reads it. The snapshot cache and the installed credential client
 * outlive a single turn, so the table tests use a new chat id for every row.
 */
#include "app/ai/composer/ai_ide_evidence_helper.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/workspace/cursor_agent_client.h"
#include "tests/ai/runner/open_turn_fixture.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/scripted_context_work.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

#include <qcoro/qcorofuture.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The agent credential's check as a test scripts it: an error code (or
// none) at once, or an answer held until the test lets it go.
class ScriptedCredentialClient final : public CursorAgentClient {
public:
    // Default member initialisers run before this body, so m_answer already exists although it is
    // declared last.
    ScriptedCredentialClient() { m_answer->start(); }
    // Finishing here ends a held check with its ordinary answer. A QPromise destroyed unfinished
    // would cancel its future instead.
    ~ScriptedCredentialClient() override { release(); }

    QCoro::Task<std::optional<QString>> validateApiKey() override
    {
        // Counted before the wait, so a test can see that a held check has begun while its answer
        // is still open.
        ++checks;
        // The answer is copied before the wait: a held check returns the code set when it was
        // called, and nothing of this object is read after it resumes.
        const std::optional<QString> answer = code;
        if (held) {
            // Held checks of one client share this single future. Once it is released, later
            // checks no longer wait even with held still true.
            QFuture<void> answered = m_answer->future();
            co_await answered;
        }
        co_return answer;
    }
    void release()
    {
        // The guard makes a second call do nothing. That is needed because a test releases the
        // client itself and the destructor releases it again.
        if (!m_answer->future().isFinished())
            m_answer->finish();
    }

    std::optional<QString> code;
    // Read once per check, so it must be set before the turn starts; changing it later does not
    // free a check that already waits.
    bool held = false;
    int checks = 0;

private:
    std::shared_ptr<QPromise<void>> m_answer = std::make_shared<QPromise<void>>();
};

// A scan of the disk for the prompt's references: one the user is asked
// about, or a failure.
QCoro::Task<AiReferenceLookupResult> startTestAmbiguousScan(bool fails)
{
    // Thrown inside a coroutine, so the caller still gets a task and the exception surfaces where
    // that task is awaited, as it would from a scan that broke midway.
    if (fails)
        throw std::runtime_error("reference_scan_failed");
    AiReferenceLookupResult lookup;
    // The mention is left at its defaults, since the tests look only at the question that comes
    // out.
    lookup.mentions.append(AiReferenceMention{});
    lookup.needsClarification = true;
    lookup.clarificationPrompt = QStringLiteral("Which header do you mean, the site or the app one?");
    co_return lookup;
}

// A scan that answers nothing once the test lets it go: the turn waits in
// its planning meanwhile.
QCoro::Task<AiReferenceLookupResult> startTestHeldScan(QFuture<void> released)
{
    // The future is a by-value parameter, so the coroutine frame keeps its own copy and does not
    // depend on the lambda that passed it.
    co_await released;
    co_return AiReferenceLookupResult{};
}

// The agent parameters as a run start carries them, {id, value} in order.
QJsonArray startTestParams(std::initializer_list<std::pair<const char *, const char *>> params)
{
    // {{"fast", "true"}} becomes [{"id": "fast", "value": "true"}]. Values stay strings, not JSON
    // booleans, and arrays compare in order, so a test's list must match the sent one in both.
    QJsonArray list;
    for (const auto &[id, value] : params)
        list.append(QJsonObject{{QStringLiteral("id"), QString::fromLatin1(id)},
                                {QStringLiteral("value"), QString::fromLatin1(value)}});
    return list;
}

// Chat A's turn, started through the runner while chat B is on screen.
class TurnStartTest : public AssistantFixture {
public:
    TurnStartTest()
    {
        // Chat A gets a transcript and a bound prompt, while B gets only a session and the screen.
        // A test that needs its chat on screen has to select it itself.
        turnA = prepareChat(QStringLiteral("A"));
        assistant().core().ensureTurnSession(QStringLiteral("B"));
        selectChat(assistant(), QStringLiteral("B"));
    }
    // A case that installed its own credential check leaves the process's.
    ~TurnStartTest() override { CursorAgentClient::install(nullptr); }

    // The chat's transcript holds its user turn, which waits for a reply.
    std::shared_ptr<TurnSession> prepareChat(const QString &chatId)
    {
        // The uid is derived from the chat id, for example u-A, so chats prepared in one test do
        // not share a message.
        MessageModel user = chatMessage(QStringLiteral("u-") + chatId, MessageRole::user,
                                        QStringLiteral("Fix the header"), chatId);
        // Pending is the starting point that the failure tests measure against: they expect this
        // same message to end as failed.
        user.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
        // The transcript starts with exactly this one message. The size checks build on that: 1
        // afterwards means no reply was added, 2 means one was.
        AiChatMessageSnapshotCache::instance().put(chatId, {user});
        std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(chatId);
        // Ties the turn to the message it answers; it uses the uid just stored in the transcript.
        turn->bindPrompt(user.uid);
        return turn;
    }

    // Runs a turn to its end. The ASSERT macros return only from this helper, so a fatal failure
    // here does not stop the calling test, and lines after the call still run.
    void startTurn(const QList<AiChatContent> &contents, const QString &chatId = QStringLiteral("A"))
    {
        auto out = observe(assistant().turnRunner().startAgentStream(chatId, contents, {}, kProjectId));
        // The result of the wait is not used, because the assertion on done that follows reports a
        // timeout.
        driveUntil([&out] { return out->done; }, 1000);
        ASSERT_TRUE(out->done);
        // A turn that fails still completes its task without an exception; the failure is read
        // from the turn record. That is why tests of failing turns can use this helper too.
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    }

    // The list grows over the whole test, so tests with several rows remember its size before a
    // start and look only at what came after.
    QStringList runStartMessages() const { return gatewayRunStartMessages(server); }

    static QList<MessageModel> transcriptOf(const QString &chatId)
    {
        // A chat the cache does not know reads as an empty transcript, so the size assertions
        // catch a missing chat as well.
        return AiChatMessageSnapshotCache::instance().peek(chatId).value_or(QList<MessageModel>());
    }

    std::shared_ptr<TurnSession> turnA;
};

} // namespace

TEST(TurnStartHelpersTest, ThePromptIsTheNewestContentThatSaysSomethingAndTheRequestFollowsItsHeading)
{
    // Only the outer blanks of a prompt go: the two spaces before "Fix the header" survive in the
    // prompt column and vanish in the request column, which is trimmed again after the heading is
    // cut off.
    const struct {
        const char *name;
        QList<AiChatContent> contents;
        QString prompt;
        QString request;
    } cases[] = {
        {"NewestWins", {AiChatContent::user("older"), AiChatContent::user(" newer ")}, "newer", "newer"},
        {"BlankNewestFallsBack", {AiChatContent::user("older"), AiChatContent::user(" \n\t ")}, "older", "older"},
        {"PartsJoinedWithoutSeparator",
         {AiChatContent{QStringLiteral("user"), {AiChatTextPart{" Fix"}, AiChatTextPart{"It "}}}},
         "FixIt",
         "FixIt"},
        {"NothingSaid", {AiChatContent::user(" "), AiChatContent{QStringLiteral("user"), {}}}, "", ""},
        {"NoContents", {}, "", ""},
        {"OnlyWhatFollowsTheHeading",
         {AiChatContent::user("## Context\nnotes\n\n## User request\n  Fix the header \n")},
         "## Context\nnotes\n\n## User request\n  Fix the header",
         "Fix the header"},
        {"FirstHeadingCounts",
         {AiChatContent::user("## User request\nquote: ## User request done")},
         "## User request\nquote: ## User request done",
         "quote: ## User request done"},
        {"EmptyAfterHeading", {AiChatContent::user("notes\n## User request   ")}, "notes\n## User request", ""},
    };
    for (const auto &c : cases) {
        // The second helper is fed the first one's result, not the raw contents. Without a heading
        // the request is the whole prompt; with two, the cut is at the first and the later one
        // stays as quoted text.
        const QString prompt = AiAssistantCursorStream::_extractLatestUserPrompt(c.contents);
        EXPECT_EQ(prompt, c.prompt) << c.name;
        EXPECT_EQ(AiAssistantCursorStream::_extractUserRequestBody(prompt), c.request) << c.name;
    }
}

TEST(TurnStartHelpersTest, ALongSkillContextIsPricedByLengthAndAShortOneByTheEstimator)
{
    // Six characters times 700 is 4200, enough to cut a text of exactly 4000.
    const QString words = QStringLiteral("skill ").repeated(700);
    const QString atLimit = words.left(4000);
    ASSERT_EQ(atLimit.size(), 4000);
    const qint64 estimated = ConversationContextHelper::instance().estimateTokens(atLimit);
    // The estimator's count differs from the length rule here, so the table
    // tells which of the two priced the text.
    ASSERT_NE(estimated, 1143);
    // 4000 characters still go to the estimator and 4001 go by length. 7000 characters priced at
    // 2000 tokens is 3.5 characters a token, and 4001 / 3.5 = 1143.1 gives the 1143 of the row
    // just past the limit. An empty text is below the limit, so the estimator prices it.
    const struct {
        QString text;
        qint64 tokens;
    } cases[] = {
        {atLimit, estimated},
        {words.left(4000) + QStringLiteral("s"), 1143},
        {QString(7000, QLatin1Char('x')), 2000},
        {QString(), ConversationContextHelper::instance().estimateTokens(QString())},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AiAssistantCursorStream::_skillPromptTokensForContext(c.text), c.tokens) << c.text.size();
}

TEST(TurnStartHelpersTest, ComposerErrorsKeepTheirPointWithinOneShortLine)
{
    // 150 letters, a blank and 10 letters make 161, one more than fits uncut.
    const QString long161 = QString(150, QLatin1Char('a')) + QStringLiteral(" bbbbbbbbbb");
    ASSERT_EQ(long161.size(), 161);
    // The Error: prefix goes only when text follows it, and inner runs of blanks shrink to one. A
    // text of 160 characters stays whole; a longer one keeps 160 and gains the mark. In the last
    // row the text has 162 characters, the first 160 end in a blank, and dropping it leaves 159
    // before the mark.
    const struct {
        QString error;
        QString shown;
    } cases[] = {
        {"", "The assistant response failed. Try again."},
        {" \n\t ", "The assistant response failed. Try again."},
        {"  Error: \t \n ", "Error:"},
        {"Error:  Workspace\n\n  is   busy ", "Workspace is busy"},
        {QString(160, QLatin1Char('y')), QString(160, QLatin1Char('y'))},
        {long161, long161.left(160) + QStringLiteral("…")},
        // A cut that lands after a blank does not leave it before the mark.
        {QString(159, QLatin1Char('c')) + QStringLiteral(" dd"), QString(159, QLatin1Char('c')) + QStringLiteral("…")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AiAssistantCursorStream::_composerErrorMessage(c.error), c.shown) << c.error.toStdString();
}

TEST_F(TurnStartTest, ContentsThatSayNothingFailTheTurnBeforeAnythingIsBilledOrStarted)
{
    // A run stands ready although none is expected, so the empty list of starts shows that the
    // turn declined to start one, not that it had none to use.
    scriptRun(QStringLiteral("run-blank"), gatewayTextDoneEvents(QStringLiteral("run-blank")));
    startTurn({AiChatContent::user(QStringLiteral("  \n ")), AiChatContent{QStringLiteral("user"), {}}});

    EXPECT_EQ(turnA->record().composerError, QStringLiteral("Enter a message to send."));
    EXPECT_TRUE(runStartMessages().isEmpty());
    EXPECT_EQ(ledgerTurnCount(), 0);
    EXPECT_FALSE(turnA->record().isBusy());
    const QList<MessageModel> transcript = transcriptOf(QStringLiteral("A"));
    // No reply row was added; the one message left is the user's own, moved from pending to
    // failed.
    ASSERT_EQ(transcript.size(), 1);
    EXPECT_EQ(transcript.front().assistantDeliveryStatus, MessageAssistantDeliveryStatus::failed);
}

TEST_F(TurnStartTest, TheRunAsksForTheNewestRequestWithoutTheContextComposedAheadOfIt)
{
    scriptRun(QStringLiteral("run-A1"), gatewayTextDoneEvents(QStringLiteral("run-A1")));
    // The blank newest content is passed over, so the second one is the prompt, and only the text
    // under its heading is the request. header.cpp stands above that heading, which makes it the
    // marker for context that must not be sent.
    startTurn({AiChatContent::user(QStringLiteral("an earlier ask")),
               AiChatContent::user(QStringLiteral("## Working memory\nheader.cpp\n\n## User request\n Fix the header ")),
               AiChatContent::user(QStringLiteral("   "))});

    const QStringList sent = runStartMessages();
    // The run answered without changing the project: one edit leg follows.
    ASSERT_EQ(sent.size(), 2);
    // The follow-up leg repeats the request after its instruction.
    EXPECT_TRUE(sent.at(1).startsWith(QStringLiteral("You stopped before the project changed. Edit it now and finish "
                                                     "the request. Do not plan or ask what they want next.\n\nRequest: ")))
        << sent.at(1).toStdString();
    // Agrees with the two starts: the first run is not a retry, the edit leg is.
    EXPECT_EQ(turnA->record().deliveryRetryCount, 1);
    EXPECT_TRUE(sent.front().startsWith(QStringLiteral("## Orvane composer mode (binding)\n"))) << sent.front().toStdString();
    EXPECT_TRUE(sent.front().contains(QStringLiteral("\n\n## User request\nFix the header\n\n"))) << sent.front().toStdString();
    // The message brings its own heading, so a count of 1 shows that the heading from the prompt
    // was cut off and not sent a second time.
    EXPECT_EQ(sent.front().count(QStringLiteral("## User request")), 1);
    EXPECT_FALSE(sent.front().contains(QStringLiteral("header.cpp")));
    EXPECT_EQ(turnA->record().composerError, std::nullopt);
    const QList<MessageModel> transcript = transcriptOf(QStringLiteral("A"));
    // Two run starts still leave a single reply row, and its uid comes from the id of the scripted
    // run.
    ASSERT_EQ(transcript.size(), 2);
    EXPECT_EQ(transcript.back().uid, QStringLiteral("asst_run-A1"));
}

TEST_F(TurnStartTest, AClarificationQuestionIsTheReplyAndNoRunStarts)
{
    // Asking takes both the flag and a question that is not blank. If either is lacking, the turn
    // runs as usual.
    const struct {
        const char *name;
        bool needsClarification;
        std::optional<QString> question;
        bool asks;
    } cases[] = {
        {"Asked", true, QStringLiteral("  Which header do you mean, the site or the app one?  "), true},
        {"BlankQuestion", true, QStringLiteral(" \n "), false},
        {"NotAmbiguous", false, QStringLiteral("Which header?"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = QString::fromLatin1(c.name);
        const std::shared_ptr<TurnSession> turn = prepareChat(chatId);
        AiReferenceLookupResult lookup;
        lookup.mentions.append(AiReferenceMention{});
        lookup.needsClarification = c.needsClarification;
        lookup.clarificationPrompt = c.question;
        // The lookup is handed to the turn directly, so no disk scan is involved and each row
        // controls exactly what the turn decides on.
        turn->adoptReferenceLookup(lookup);
        const QString runId = QStringLiteral("run-") + chatId;
        scriptRun(runId, gatewayTextDoneEvents(runId));
        const qsizetype startsBefore = runStartMessages().size();
        startTurn({AiChatContent::user(QStringLiteral("Fix the header"))}, chatId);

        const QList<MessageModel> transcript = transcriptOf(chatId);
        ASSERT_EQ(transcript.size(), 2);
        // Both sides are booleans: the count of starts must stay the same exactly in the row that
        // asks, and must change in the other two.
        EXPECT_EQ(runStartMessages().size() == startsBefore, c.asks);
        // The question arrives trimmed. It is dereferenced only in the row that asks, where it has
        // a value.
        EXPECT_EQ(transcript.back().content, c.asks ? c.question->trimmed() : QStringLiteral("Done."));
        EXPECT_EQ(turn->record().composerError, std::nullopt);
        EXPECT_FALSE(turn->record().isBusy());
    }
}

TEST_F(TurnStartTest, TheLiveRowWalksThroughTheStartPhasesInOrderAndAQuestionIsThoughtAbout)
{
    const QString ready = QStringLiteral("Getting ready…");
    // Only these labels are recorded. Both run phases are among them, so a row that showed the
    // wrong one, or both, would fail the comparison.
    const QStringList watched{QStringLiteral("Starting AI assistant…"), QStringLiteral("Starting the turn…"), ready,
                              QStringLiteral("Executing…"), QStringLiteral("Thinking…")};
    // Mode alone does not settle the run phase: Agent shows Executing for a fix but Thinking for a
    // question, and Plan shows Executing when the prompt asks for a fix.
    const struct {
        const char *name;
        AiAgentMode mode;
        // The turn's plan is drawn from the prompt.
        QString prompt;
        QString runPhase;
    } cases[] = {
        {"Agent", AiAgentMode::agent, QStringLiteral("Fix the header jump"), QStringLiteral("Executing…")},
        {"Ask", AiAgentMode::ask, QStringLiteral("Fix the header jump"), QStringLiteral("Thinking…")},
        {"AgentAskingAQuestion", AiAgentMode::agent, QStringLiteral("Why does the header jump?"),
         QStringLiteral("Thinking…")},
        {"PlanForABugfix", AiAgentMode::plan, QStringLiteral("Fix the header jump"), QStringLiteral("Executing…")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = QStringLiteral("phase-") + QString::fromLatin1(c.name);
        const std::shared_ptr<TurnSession> turn = prepareChat(chatId);
        // The mode must be set before the start, because the phase shown for the run depends on
        // it.
        turn->routeAgentMode(c.mode);
        // The labels are observed through the stream surface, so this test puts the turn's own
        // chat on screen instead of leaving it in the background.
        selectChat(assistant(), chatId);
        QStringList seen;
        // Notes a label the first time it appears, so seen holds the order of first appearances
        // and a label that is shown again adds nothing.
        const QMetaObject::Connection watch =
            QObject::connect(&assistant().streamSurface(), &ChangeNotifier::changed, [&seen, &watched, turn] {
                const QString label = turn->record().cachedStreamingStatusLabel.value_or(QString());
                if (watched.contains(label) && !seen.contains(label))
                    seen << label;
            });
        const QString runId = QStringLiteral("run-") + chatId;
        scriptRun(runId, gatewayTextDoneEvents(runId));
        startTurn({AiChatContent::user(c.prompt)}, chatId);
        // The lambda holds references to seen, which lives only for this row, so it must be
        // disconnected before the row ends.
        QObject::disconnect(watch);

        EXPECT_EQ(seen, (QStringList{watched.at(0), watched.at(1), ready, c.runPhase}));
        // The display flag is still set after the turn has finished.
        EXPECT_TRUE(turn->record().cursorOrchestrationDisplayActive);
    }
}

// The agent's credential is checked before any token is held: a refusal
// fails the turn with what the code means to the user, and so does a check
// that has not answered after 110 s; neither starts a run.
TEST_F(TurnStartTest, ACredentialRefusedOrNotCheckedInTimeFailsTheTurnBeforeAnythingIsBilled)
{
    // The first row answers at once with an error code. The second never answers by itself, so its
    // failure text is the turn's own and not the client's.
    const struct {
        const char *name;
        std::optional<QString> code;
        bool held;
        QString failure;
    } cases[] = {
        {"Refused", QStringLiteral("bad_user_api_key"), false, QStringLiteral("bad_user_api_key")},
        {"NoAnswerInTime", std::nullopt, true, QStringLiteral("auth_check_timed_out")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new client per row starts with checks at 0 and an unfinished promise. The test keeps
        // its pointer to read the count and to release the answer.
        const auto client = std::make_shared<ScriptedCredentialClient>();
        client->code = c.code;
        client->held = c.held;
        CursorAgentClient::install(client);
        const QString chatId = QString::fromLatin1(c.name);
        const std::shared_ptr<TurnSession> turn = prepareChat(chatId);
        scriptRun(QStringLiteral("run-") + chatId, gatewayTextDoneEvents(QStringLiteral("run-") + chatId));
        // Started without the startTurn helper, which would drive straight to the end; this test
        // has to move the clock while the turn waits.
        auto out = observe(
            assistant().turnRunner().startAgentStream(chatId, {AiChatContent::user(QStringLiteral("Fix the header"))},
                                                      {}, kProjectId));
        // The clock may move only after the check has begun, or the time would pass before the
        // limit is being measured.
        ASSERT_TRUE(driveUntil([&] { return client->checks == 1; }, 1000));
        if (c.held) {
            // The limit is the check's own: just before it the turn still waits.
            clock.advance(109'999);
            // Gives the turn a chance to react to the advanced clock; without it the next two
            // expectations would hold trivially.
            pumpFrames();
            EXPECT_FALSE(out->done);
            EXPECT_EQ(turn->record().composerError, std::nullopt);
            // 109,999 + 1 = 110,000 ms, which is exactly the limit.
            clock.advance(1);
        }
        ASSERT_TRUE(driveUntil([&out] { return out->done; }, 1000));
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();

        // The raw field keeps the code itself, while composerError holds the sentence the delivery
        // helper makes of it.
        EXPECT_EQ(turn->record().composerErrorRaw, c.failure);
        EXPECT_EQ(turn->record().composerError, AiCursorDeliveryHelper::userMessageFor(c.failure));
        EXPECT_TRUE(runStartMessages().isEmpty());
        EXPECT_EQ(ledgerTurnCount(), 0);
        EXPECT_FALSE(turn->record().isBusy());
        const QList<MessageModel> transcript = transcriptOf(chatId);
        ASSERT_EQ(transcript.size(), 1);
        EXPECT_EQ(transcript.front().assistantDeliveryStatus, MessageAssistantDeliveryStatus::failed);
        // Lets the held check finish only after the results are read, so its late answer plays no
        // part in them.
        client->release();
    }
}

// The debugger's running session reaches the agent in the run's message,
// after the context and ahead of the request; an idle one adds nothing.
TEST_F(TurnStartTest, TheDebuggersSessionReachesTheRunAsEvidenceAndAnIdleOneAddsNothing)
{
    // The section comes from the helper itself, so the test does not repeat its wording. A missing
    // section turns into an empty string, which the assertion below stops on.
    const QString failed = AiIdeEvidenceHelper::instance()
                               .formatDebugSessionSection(QStringLiteral("Port 8080 is in use"),
                                                          QStringLiteral("http://localhost:8080"),
                                                          QStringLiteral("failed"))
                               .value_or(QString());
    ASSERT_FALSE(failed.isEmpty());
    // The first row wraps the section in blanks on purpose: the message must carry it trimmed,
    // with one empty line on either side.
    const struct {
        const char *name;
        QString shown;
        bool sent;
    } cases[] = {
        {"Failed", QStringLiteral(" \n") + failed + QStringLiteral("\n "), true},
        {"Idle", QString(), false},
        {"Blank", QStringLiteral(" \n\t "), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = QStringLiteral("debug-") + QString::fromLatin1(c.name);
        prepareChat(chatId);
        world.ide.debugEvidence = c.shown;
        const QString runId = QStringLiteral("run-") + chatId;
        scriptRun(runId, gatewayTextDoneEvents(runId));
        const qsizetype before = runStartMessages().size();
        startTurn({AiChatContent::user(QStringLiteral("Fix the header"))}, chatId);

        const QStringList sent = runStartMessages();
        ASSERT_GT(sent.size(), before);
        // The size taken before the start is also the index of this row's first run start. An edit
        // leg may follow it, which is why the size is only required to have grown.
        const QString message = sent.at(before);
        const qsizetype at = message.indexOf(QStringLiteral("## IDE debug / preview session"));
        EXPECT_EQ(at >= 0, c.sent) << message.toStdString();
        if (c.sent) {
            EXPECT_TRUE(message.contains(QStringLiteral("\n\n") + failed + QStringLiteral("\n\n"))) << message.toStdString();
            // A missing request heading would give -1 and fail here too, since at is 0 or more in
            // this branch.
            EXPECT_LT(at, message.indexOf(QStringLiteral("## User request")));
        }
    }
}

// A prompt naming a file has its references looked up in the folder the
// turn's agent works in, before the turn decides whether to ask: an
// ambiguous reference is asked about as the reply, and a lookup that fails
// fails the turn; neither starts a run.
TEST_F(TurnStartTest, APromptsReferencesAreLookedUpInTheWorkingFolderBeforeTheTurnAsksOrRuns)
{
    const QString folder = QStringLiteral("/work/site");
    const struct {
        const char *name;
        bool fails;
    } cases[] = {{"Ambiguous", false}, {"LookupFailed", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = QStringLiteral("ref-") + QString::fromLatin1(c.name);
        const std::shared_ptr<TurnSession> turn = prepareChat(chatId);
        // Pinned before the start, because the scan must receive this folder as its project root.
        turn->pinProjectRoot(folder);
        QStringList scanned;
        ScriptedContextWork work;
        // The folder is recorded before the scan can throw, so the failing row can be checked for
        // it as well.
        work.scan = [&scanned, fails = c.fails](AiReferenceScanRequest request) {
            scanned.append(request.projectRoot);
            return startTestAmbiguousScan(fails);
        };
        world.contextWork = &work;
        const QString runId = QStringLiteral("run-") + chatId;
        scriptRun(runId, gatewayTextDoneEvents(runId));
        const qsizetype startsBefore = runStartMessages().size();
        startTurn({AiChatContent::user(QStringLiteral("Fix the header in lib/header.dart"))}, chatId);
        // The world holds a plain pointer to an object local to this row, so it is cleared before
        // the object goes away.
        world.contextWork = nullptr;

        // Comparing with a one-element list checks two things at once: the folder is right, and
        // the scan ran exactly once.
        EXPECT_EQ(scanned, QStringList{folder});
        EXPECT_EQ(runStartMessages().size(), startsBefore);
        EXPECT_FALSE(turn->record().isBusy());
        const QList<MessageModel> transcript = transcriptOf(chatId);
        if (c.fails) {
            ASSERT_EQ(transcript.size(), 1);
            EXPECT_EQ(transcript.front().assistantDeliveryStatus, MessageAssistantDeliveryStatus::failed);
            // The exception thrown by the scan is caught within the turn and logged once with its
            // text.
            EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._startCursorAgentStream: reference_scan_failed")),
                      1);
        } else {
            ASSERT_EQ(transcript.size(), 2);
            EXPECT_EQ(transcript.back().content, QStringLiteral("Which header do you mean, the site or the app one?"));
        }
    }
}

// The skill loader hears the turn's own mode: a turn that writes code
// carries the project type's standing card, an Ask turn goes without it.
TEST_F(TurnStartTest, ATurnThatWritesCodeCarriesTheStandingSkillCardAndAnAskTurnGoesWithoutIt)
{
    const struct {
        const char *name;
        AiAgentMode mode;
        bool carried;
    } cases[] = {
        {"Agent", AiAgentMode::agent, true},
        {"Debug", AiAgentMode::debug, true},
        {"Ask", AiAgentMode::ask, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = QStringLiteral("skill-") + QString::fromLatin1(c.name);
        const std::shared_ptr<TurnSession> turn = prepareChat(chatId);
        turn->routeAgentMode(c.mode);
        const QString runId = QStringLiteral("run-") + chatId;
        scriptRun(runId, gatewayTextDoneEvents(runId));
        const qsizetype before = runStartMessages().size();
        startTurn({AiChatContent::user(QStringLiteral("Fix the header"))}, chatId);

        const QStringList sent = runStartMessages();
        ASSERT_GT(sent.size(), before);
        // The line break straight after the name matters: the message also opens with a heading
        // that starts with "## Orvane" but goes on with more words, and a shorter search text
        // would match that in every mode.
        EXPECT_EQ(sent.at(before).contains(QStringLiteral("\n\n## Orvane\n- ")), c.carried) << sent.at(before).toStdString();
    }
}

// The run goes with the agent parameters of the model the user chose: its
// speed and how much it thinks. They are taken as the turn starts, and once
// more just before the run, so that a choice made while the turn prepared
// is the one the run gets, together with the model it belongs to.
TEST_F(TurnStartTest, TheRunCarriesTheChosenModelsSpeedAndThinkingAsChosenLast)
{
    // Speed comes before effort, and the run must send them in this order.
    const QJsonArray grokFastHigh = startTestParams({{"fast", "true"}, {"reasoning_effort", "high"}});
    const QJsonArray sonnetWithoutThinking = startTestParams({{"thinking", "false"}});
    const auto chooseGrokFastHigh = [this] {
        assistant().setSelectedModelId(QStringLiteral("grok-4.7"));
        assistant().setFastMode(true);
        assistant().setModelEffort(AiModelEffort::high);
    };
    // The rows share one assistant, so speed and effort chosen for the other model were set
    // earlier. The expected list has only the thinking entry, which shows that they do not carry
    // over.
    const auto chooseSonnetWithoutThinking = [this] {
        assistant().setSelectedModelId(QStringLiteral("claude-sonnet-5"));
        assistant().setThinkingEnabled(false);
    };
    const struct {
        const char *name;
        std::function<void()> atStart;
        // Chosen while the turn plans; nothing when empty.
        std::function<void()> whilePlanning;
        QString model;
        QJsonArray params;
    } cases[] = {
        {"FastWithHighEffort", chooseGrokFastHigh, {}, QStringLiteral("grok-4.7"), grokFastHigh},
        {"ThinkingOff", chooseSonnetWithoutThinking, {}, QStringLiteral("claude-sonnet-5"), sonnetWithoutThinking},
        {"ChangedWhilePlanning", chooseGrokFastHigh, chooseSonnetWithoutThinking, QStringLiteral("claude-sonnet-5"),
         sonnetWithoutThinking},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = QStringLiteral("params-") + QString::fromLatin1(c.name);
        const std::shared_ptr<TurnSession> turn = prepareChat(chatId);
        // A local folder: its references are looked up on disk.
        turn->pinProjectRoot(QStringLiteral("/work/site"));
        // Applied before the start, so this is the choice the turn takes first.
        c.atStart();
        auto release = std::make_shared<QPromise<void>>();
        release->start();
        int scans = 0;
        ScriptedContextWork work;
        // The future is copied into the lambda, while the counter is a reference so that the test
        // can watch it.
        work.scan = [&scans, released = release->future()](AiReferenceScanRequest) {
            ++scans;
            return startTestHeldScan(released);
        };
        world.contextWork = &work;
        const QString runId = QStringLiteral("run-") + chatId;
        scriptRun(runId, gatewayTextDoneEvents(runId));
        const qsizetype before = turnRequestBodies().size();
        auto out = observe(assistant().turnRunner().startAgentStream(
            chatId, {AiChatContent::user(QStringLiteral("Fix the header in lib/header.dart"))}, {}, kProjectId));
        // Once the scan has been called the turn is parked in its planning, which gives a fixed
        // moment for changing the choice.
        ASSERT_TRUE(driveUntil([&scans] { return scans == 1; }, 1000));
        // While the turn plans it holds the parameters of the turn's model.
        ASSERT_TRUE(turn->record().cursorTurnModelParams);
        // In the row that changes its model the turn still holds the first model's two entries,
        // speed and effort, while c.params already lists the one entry expected at the end. Hence
        // the literal 2.
        EXPECT_EQ(turn->record().cursorTurnModelParams->toSdkParams().size(), c.whilePlanning ? 2 : c.params.size());
        if (c.whilePlanning)
            c.whilePlanning();
        // Released only after the new choice is made. In the other order the turn could take its
        // final parameters before the change.
        release->finish();
        ASSERT_TRUE(driveUntil([&out] { return out->done; }, 1000));
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
        world.contextWork = nullptr;

        const QList<QJsonObject> bodies = turnRequestBodies();
        ASSERT_GT(bodies.size(), before);
        // Model and parameters are read from the same body, so a new model sent with the old
        // model's parameters would fail one of the two checks.
        EXPECT_EQ(bodies.at(before).value(QStringLiteral("model")).toString(), c.model);
        EXPECT_EQ(bodies.at(before).value(QStringLiteral("modelParams")).toArray(), c.params)
            << QJsonDocument(bodies.at(before)).toJson().toStdString();
    }
}

// Past the start guard, whatever a step throws ends the turn failed with its
// text: the user message fails, the composer is free again and nothing runs.
// Here the debugger's evidence, read just before the run, cannot be read.
TEST_F(TurnStartTest, AStepThatThrowsBeforeTheRunFailsTheTurnWithItsTextAndFreesTheComposer)
{
    const QString failure = QStringLiteral("debugger_unreachable");
    // Makes the evidence read throw. The run is scripted all the same, so the turn could go on if
    // the error were swallowed.
    world.ide.debugEvidenceFailure = failure;
    scriptRun(QStringLiteral("run-A"), gatewayTextDoneEvents(QStringLiteral("run-A")));
    startTurn({AiChatContent::user(QStringLiteral("Fix the header"))});
    world.ide.debugEvidenceFailure.reset();

    EXPECT_TRUE(runStartMessages().isEmpty());
    EXPECT_EQ(turnA->record().composerErrorRaw, failure);
    EXPECT_EQ(turnA->record().composerError, AiCursorDeliveryHelper::userMessageFor(failure));
    EXPECT_FALSE(turnA->record().isBusy());
    // Asked a second time through the assistant by chat id, since the record and the assistant
    // must agree that the chat is free.
    EXPECT_FALSE(assistant().isTurnBusy(QStringLiteral("A")));
    const QString logged = QStringLiteral("ControllerAiAssistant._startCursorAgentStream: ") + failure;
    QStringList thrown = logs.lines();
    // Keeps only the lines that begin with this error, so other log output does not disturb the
    // count of one.
    thrown.removeIf([&logged](const QString &line) { return !line.startsWith(logged); });
    ASSERT_EQ(thrown.size(), 1) << logs.lines().join(u'\n').toStdString();
    // The error, a line break and where it was thrown.
    EXPECT_TRUE(thrown.front().startsWith(QStringLiteral("ControllerAiAssistant._startCursorAgentStream: ") + failure
                                          + QLatin1Char('\n')))
        << thrown.front().toStdString();
    const QList<MessageModel> transcript = transcriptOf(QStringLiteral("A"));
    // The failed turn leaves no reply behind, only the user's message with its status changed.
    ASSERT_EQ(transcript.size(), 1);
    EXPECT_EQ(transcript.front().assistantDeliveryStatus, MessageAssistantDeliveryStatus::failed);
}
