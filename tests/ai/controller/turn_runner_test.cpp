/*
 * Runs whole agent turns through the turn runner against a scripted gateway and checks where the
 * result ends up. The fixture prepares a pending prompt in chat A, puts chat B on screen and keeps
 * both sessions; a test scripts the run's events or breaks the gateway, drives the turn to its
 * end, then reads the session, snapshot cache, local transcript file, stored documents, ledger and
 * logs. The scripts have to be in place before the turn starts. Two static helpers of the stream
 * code, for error text and for merging replies, are tested without a turn.
 */
#include "app/ai/activity/user_token_billing_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/platform/app_constant.h"
#include "app/platform/app_settings.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/query.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/message_firestore_persistence_helper.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace orvane;
using namespace orvane::test;

namespace {

// A recognisable value planted in the session, so that its use in a request or its appearance in a
// log line can be detected by a plain text search.
const QString kRunToken = QStringLiteral("rt-secret-7f3a9c");
const QString kReplyText = QStringLiteral("The header now stays on top.");
// The reply's id is "asst_" followed by the run id the scripts announce, here "run-A1". An id
// derived from the run lets every place that stores the reply agree on one message; a script with
// another run id needs another constant.
const QString kReplyId = QStringLiteral("asst_run-A1");

// Chat A's turn, started through the runner while chat B is on screen.
class TurnRunnerTest : public AssistantFixture {
public:
    // The prompt goes into the snapshot cache only, not into the store, so a document found later
    // under chat A was written by the turn. Both sessions are created before B is selected, and
    // the redraw counter is connected last, so preparing the fixture adds nothing to it.
    TurnRunnerTest()
    {
        userTurn.uid = QStringLiteral("u1");
        userTurn.projectId = kProjectId;
        userTurn.chatId = QStringLiteral("A");
        userTurn.role = MessageRole::user;
        userTurn.content = QStringLiteral("Keep the header on top");
        userTurn.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
        userTurn.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {userTurn});

        AiAssistantCore &core = assistant().core();
        const std::shared_ptr<TurnSession> a = core.ensureTurnSession(QStringLiteral("A"));
        // A finished turn leaves the table; the test still reads what it left.
        sessions.insert(QStringLiteral("A"), a);
        a->bindPrompt(userTurn.uid);
        // A credential left over from an earlier turn: the run must carry the
        // one the ledger hands out for this turn.
        a->bindRunToken(kRunToken);
        sessions.insert(QStringLiteral("B"), core.ensureTurnSession(QStringLiteral("B")));
        selectChat(assistant(), QStringLiteral("B"));
        QObject::connect(&assistant().streamSurface(), &ChangeNotifier::changed, [this] { ++streamRedraws; });
    }

    // Starts the turn directly on the runner, past the composer, and waits for it. A missing
    // gateway or a broken stream also ends without an exception here: such failures arrive as the
    // session's composer error. The assertion leaves only this helper, so the calling test
    // continues after it.
    void runTurnForA()
    {
        auto out = observe(assistant().turnRunner().startAgentStream(
            QStringLiteral("A"), {AiChatContent::user(userTurn.content)}, {}, kProjectId));
        // Waits of the poll loop pass; a request's own time limit does not.
        drain(out, 1000);
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    }

    // Reads the map filled by the constructor, so only "A" and "B" can be asked for.
    TurnSession &session(const QString &chatId)
    {
        const std::shared_ptr<TurnSession> found = sessions.value(chatId);
        EXPECT_TRUE(found) << chatId.toStdString();
        return *found;
    }

    // Returns every document of chat A's message collection without looking at roles. The
    // document's id is added as "uid" because the tests and the loading code that take these maps
    // identify a message by it.
    QList<QVariantMap> replyDocuments()
    {
        const QString path = AppConstant::projectDocumentPath(kProjectId) + QStringLiteral("/Chats/A/Messages");
        const QuerySnapshot snapshot = runTask(store.shared()->get(Query(path)));
        QList<QVariantMap> docs;
        for (const DocumentSnapshot &doc : snapshot.docs) {
            QVariantMap data = doc.data;
            data.insert(QStringLiteral("uid"), doc.id);
            docs << data;
        }
        return docs;
    }

    void expectNoCredentialLogged()
    {
        // Searches for the token anywhere in a line, so one embedded in a longer message is found
        // as well.
        for (const QString &line : logs.lines()) {
            EXPECT_FALSE(line.contains(kRunToken)) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("tok-1"))) << line.toStdString();
        }
    }

    MessageModel userTurn;
    // Shared ownership keeps a session alive for the checks even after the controller has let go
    // of it.
    QHash<QString, std::shared_ptr<TurnSession>> sessions;
    // Counts changes of the live reply's surface: it must stay at zero while B is on screen and
    // rise when A is.
    int streamRedraws = 0;
};

// A complete run in order: thinking, a finished edit, the answer, the usage and the end. The usage
// of 1200 and 300 tokens comes twice, in its own event and again in the closing one, which is what
// puts charging once to the test. The reported balance is deliberately unlike what the ledger will
// hold.
QList<QByteArray> thinkingTextUsageDone()
{
    return {
        R"({"seq":1,"event":"message","payload":{"type":"thinking","text":"Looking at the layout"}})",
        R"({"seq":2,"event":"message","payload":{"type":"tool_call","name":"edit","status":"completed","call_id":"e1","args":{"path":"lib/header.dart"}}})",
        R"({"seq":3,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The header now stays on top."}]}}})",
        R"({"seq":4,"event":"message","payload":{"type":"usage","usage":{"inputTokens":1200,"outputTokens":300}}})",
        R"({"seq":5,"event":"done","payload":{"status":"finished","runId":"run-A1","balanceAfter":987654,"usage":{"inputTokens":1200,"outputTokens":300}}})",
    };
}

} // namespace

TEST_F(TurnRunnerTest, ATurnForAnotherChatStreamsIntoItsOwnSessionAndIsStoredOnceWhereEveryReaderFindsIt)
{
    scriptRun(QStringLiteral("run-A1"), thinkingTextUsageDone());
    runTurnForA();
    ControllerAiAssistant &controller = assistant();

    // The events went to A only; B, on screen, saw nothing of them. The
    // finished turn keeps no live reply: it is the sealed message now.
    TurnSession &a = session(QStringLiteral("A"));
    EXPECT_TRUE(a.record().currentStreamText.isEmpty()) << a.record().currentStreamText.toStdString();
    EXPECT_EQ(a.record().composerError, std::nullopt);
    EXPECT_FALSE(a.record().isBusy());
    TurnSession &b = session(QStringLiteral("B"));
    EXPECT_TRUE(b.record().currentStreamText.isEmpty());
    EXPECT_EQ(&controller.core()._uiTurn(), &b);
    EXPECT_EQ(streamRedraws, 0);
    EXPECT_TRUE(controller.transcript()._messages.isEmpty());
    // The run's usage was charged once, at the catalogue's rates of the
    // turn's model, on top of the floor it held. The finish then forgot the
    // turn's pending billing: what counts is the ledger.
    const AiModelOption model =
        AiModelCatalog::findByFirebaseModelId(controller.chat()._resolvedFirebaseModelId())
            .value_or(AiModelCatalog::resolveModel(controller.chat()._autoModel, controller.chat()._selectedModelId));
    const AiBillingSettings settings = world.billingSettings;
    const qint64 usageTokens = UserTokenBillingHelper::billingTokensForVertexUsage(
        1200, 300, AiModelCatalog::effectiveInputTokenPerCentForModel(settings, model, false),
        AiModelCatalog::effectiveOutputTokenPerCentForModel(settings, model, false));
    // If the usage cost nothing, the balance check further down would hold even when no charge had
    // been made.
    ASSERT_GT(usageTokens, 0);
    EXPECT_GE(a.record().estimateBillableFloor, 1);
    // What was reserved for the turn is exactly the estimated floor, which is at least 1, so even
    // the cheapest turn holds something.
    EXPECT_EQ(a.record().reservedTokens, a.record().estimateBillableFloor);
    EXPECT_FALSE(a.record().pendingTurnInputTokenPerCent);
    EXPECT_TRUE(a.record().billedUsageRunIds.isEmpty());
    // Finished, the turn's billing is settled and its credentials dropped.
    EXPECT_TRUE(a.record().billingSettled);
    EXPECT_TRUE(a.record().turnBillingFinalized);
    EXPECT_FALSE(a.record().billingTurnId);
    EXPECT_FALSE(a.record().runToken);
    // One ledger entry for the whole turn: reservation and final charge belong to the same record.
    EXPECT_EQ(ledgerTurnCount(), 1);
    // The usage was charged once on the ledger, whose balance the account
    // then follows rather than the figure the stream reported before it.
    EXPECT_EQ(ledgerBalance(), 1'000'000 - usageTokens);
    // Equal to the ledger and therefore not the 987654 the closing event carried.
    EXPECT_EQ(controller.billing().tokenBalance(), ledgerBalance());
    EXPECT_FALSE(controller.anyTurnBusy());

    // A's transcript: the user turn, now answered, and the sealed reply.
    const std::optional<QList<MessageModel>> cached = AiChatMessageSnapshotCache::instance().peek(QStringLiteral("A"));
    ASSERT_TRUE(cached);
    ASSERT_EQ(cached->size(), 2);
    // The prompt was pending when the turn began; sealing the reply clears that mark on the
    // message before it.
    EXPECT_EQ(cached->at(0).assistantDeliveryStatus, MessageAssistantDeliveryStatus::none);
    EXPECT_EQ(cached->at(1).uid, kReplyId);
    EXPECT_EQ(cached->at(1).role, MessageRole::assistant);
    EXPECT_TRUE(cached->at(1).content.contains(kReplyText));
    // The thinking text is sealed into the same message as the answer, so the transcript can show
    // it again later.
    EXPECT_TRUE(cached->at(1).content.contains(QStringLiteral("Looking at the layout")));

    // Its file.
    runTask(AiChatLocalTranscriptStore::instance().flushPending());
    // The local file is written with a delay, so pending writes are flushed before it is read.
    const auto file = runTask(AiChatLocalTranscriptStore::instance().loadAsync(QStringLiteral("A"), kProjectId));
    ASSERT_TRUE(file);
    QStringList fileIds;
    for (const MessageModel &m : file->messages)
        fileIds << m.uid;
    // The order matters as well as the ids: the prompt first, then its answer, each once.
    EXPECT_EQ(fileIds, QStringList({QStringLiteral("u1"), kReplyId}));

    // One reply document, in the fields the readers take.
    const QList<QVariantMap> docs = replyDocuments();
    // The prompt's document was never stored by the fixture, so one document means one reply, not
    // a duplicate written on sealing.
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.at(0).value(QStringLiteral("uid")).toString(), kReplyId);

    // After a restart over the same store and HOME: the local copy.
    AiChatMessageSnapshotCache::instance().clear();
    // The cache was emptied just before, so what the checks below find cannot come from memory.
    ControllerAiAssistant &again = makeController();
    const std::optional<QString> path = again.core()._messagesPathForChat(QStringLiteral("A"));
    ASSERT_TRUE(path);
    const auto reread = runTask(AiChatLocalTranscriptStore::instance().loadAsync(QStringLiteral("A"), kProjectId));
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->messages.last().content.contains(kReplyText));

    // On another machine (another HOME): no local copy, the documents.
    {
        // The other HOME lasts as long as this object, that is to the end of the block; everything
        // meant to run on the second machine has to stay inside it.
        const std::unique_ptr<ScopedEnv> otherHome = useOtherHome();
        ControllerAiAssistant &elsewhere = makeController();
        EXPECT_FALSE(runTask(AiChatLocalTranscriptStore::instance().loadAsync(QStringLiteral("A"), kProjectId)));
        const QString messagesPath = elsewhere.core()._messagesPathForChat(QStringLiteral("A")).value_or(QString());
        // The loader is handed the documents newest first. Only the reply comes back, since the
        // prompt lived in the cache and the local file alone.
        const QList<MessageModel> stored = runTask(MessageFirestorePersistenceHelper::loadMessagesProgressive(
            messagesPath, {}, MessageFirestorePersistenceHelper::sortPrimaryMessageDocsByCreatedAtDesc(replyDocuments())));
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.at(0).uid, kReplyId);
        EXPECT_EQ(stored.at(0).chatId, QStringLiteral("A"));
        EXPECT_EQ(stored.at(0).role, MessageRole::assistant);
        EXPECT_TRUE(stored.at(0).content.contains(kReplyText));
    }

    // The ledger's run token went to the gateway, and nowhere into the logs.
    QString sentToken;
    for (const FakeRequest &request : server.requests()) {
        // A body that is no JSON object parses to an empty one, so requests without a body are
        // simply passed over.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (body.contains(QStringLiteral("runToken")))
            sentToken = body.value(QStringLiteral("runToken")).toString();
    }
    EXPECT_FALSE(sentToken.isEmpty());
    // The session began with the planted token; a different one in the request shows that the
    // ledger's token replaced it before the run was started.
    EXPECT_NE(sentToken, kRunToken);
    expectNoCredentialLogged();
    // An empty string is contained in every line, so without the first condition a token that was
    // never sent would also mark all log lines as failures.
    for (const QString &line : logs.lines())
        EXPECT_FALSE(!sentToken.isEmpty() && line.contains(sentToken)) << line.toStdString();
}

TEST_F(TurnRunnerTest, WithoutAGatewayTheTurnEndsWithItsChatsComposerErrorAndNoReplyDocument)
{
    // Taken away before the turn starts, so no run is ever created and the error arises while the
    // turn is being set up.
    unsetGateway();
    runTurnForA();

    EXPECT_EQ(session(QStringLiteral("A")).record().composerError,
              QStringLiteral("No workspace gateway is configured. Set workspaceGatewayEndpoint to run the AI agent."));
    EXPECT_FALSE(session(QStringLiteral("A")).record().isBusy());
    EXPECT_EQ(session(QStringLiteral("B")).record().composerError, std::nullopt);
    // The controller's own composer error is that of the chat on screen, so A's failure must not
    // appear while the user is looking at B.
    EXPECT_EQ(assistant().composerError(), std::nullopt);
    EXPECT_TRUE(replyDocuments().isEmpty());
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant._startAgentStream: ")));
    expectNoCredentialLogged();
}

TEST_F(TurnRunnerTest, WhenItsChatIsOnScreenTheReplyJoinsTheVisibleTranscriptAndTheLiveReplyRedraws)
{
    // Reverses the fixture's choice of B, so the turn's chat and the visible one are now the same.
    selectChat(assistant(), QStringLiteral("A"));
    // The visible list is filled by hand with the pending prompt, since the reply should join it
    // and clear its mark there, not only in the cache.
    assistant().transcript()._messages = {userTurn};
    scriptRun(QStringLiteral("run-A1"), thinkingTextUsageDone());
    runTurnForA();

    const QList<MessageModel> &visible = assistant().transcript()._messages;
    ASSERT_EQ(visible.size(), 2);
    EXPECT_EQ(visible.at(0).assistantDeliveryStatus, MessageAssistantDeliveryStatus::none);
    EXPECT_EQ(visible.at(1).uid, kReplyId);
    EXPECT_GE(streamRedraws, 1);
    EXPECT_EQ(replyDocuments().size(), 1);
}

TEST_F(TurnRunnerTest, WithAHostedBackEndTheRunStoresTheReplyDocumentAndTheAppOnlyKeepsItLocally)
{
    // A hosted back end answers its ledger at the project's own endpoints,
    // never in process.
    BackendApp::setHosted(true);
    test::FakeHttpServer functions;
    // Every call to the functions gets the same answer, whichever endpoint it asks for; the turn
    // needs no more than a turn id and a token from it.
    functions.setHandler([](const test::FakeRequest &) {
        return test::FakeResponse{
            200, R"({"result":{"turnId":"t-1","runToken":"hosted-run","reservedBillable":"0","balanceAfter":1000}})"};
    });
    auto resolver = std::make_shared<test::FakeNameResolver>();
    NameResolver::install(resolver);
    AppSettings::setOverride(QStringLiteral("functionsBaseUrl"), functions.url(QStringLiteral("/")).toString());
    scriptRun(QStringLiteral("run-A1"), thinkingTextUsageDone());
    runTurnForA();
    // The settings and the resolver are process-wide, so they are put back before the checks,
    // where a failed assertion would leave the test early.
    AppSettings::clearOverrides();
    NameResolver::install(nullptr);

    const std::optional<QList<MessageModel>> cached = AiChatMessageSnapshotCache::instance().peek(QStringLiteral("A"));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->last().uid, kReplyId);
    // The reply is in the cache, yet the app wrote no document: with a hosted back end that is the
    // run's task, and a second writer would store it twice.
    EXPECT_TRUE(replyDocuments().isEmpty());
}

TEST_F(TurnRunnerTest, ABrokenEventStreamEndsTheTurnWithAComposerErrorAndNoReply)
{
    // The first batch arrives, then the log can no longer be read.
    int polls = 0;
    // Starting the run succeeds, and every other request counts as a poll. The first poll delivers
    // "Half a" with no closing event, so the runner has to ask again and then meets the 400.
    server.setHandler([&polls](const FakeRequest &request) {
        if (request.headers.value("x-orvane-workspace-path") == "/v1/turns")
            return json(200, R"({"runId":"run-A1"})");
        if (++polls == 1)
            return json(200, R"({"events":[{"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"Half a"}]}}}]})");
        return json(400, R"({"error":"run_log_unreadable"})");
    });
    runTurnForA();

    const std::optional<QString> error = session(QStringLiteral("A")).record().composerError;
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    EXPECT_GE(polls, 2);
    // Only the prompt is left in the cache: the half reply that had already arrived is not sealed
    // as if it were the answer.
    EXPECT_EQ(AiChatMessageSnapshotCache::instance().peek(QStringLiteral("A"))->size(), 1);
    EXPECT_FALSE(session(QStringLiteral("A")).record().isBusy());
    EXPECT_TRUE(replyDocuments().isEmpty());
    expectNoCredentialLogged();
}

TEST(TurnRunnerHelpersTest, ComposerErrorsAreShortCleanSentences)
{
    // Runs of white space become one space and the ends are trimmed. The prefix "Error:" is
    // dropped only when something follows it, so "Error:   " still shows "Error:", while blank
    // input falls back to the general sentence. The limit of 160 counts the text alone: 160
    // characters pass whole, 161 become 160 plus an ellipsis.
    const struct {
        QString error;
        QString shown;
    } cases[] = {
        {"Error:   the   run\n failed", "the run failed"},
        {"Error:", "Error:"},
        {"   ", "The assistant response failed. Try again."},
        {QString(170, QLatin1Char('x')), QString(160, QLatin1Char('x')) + QStringLiteral("…")},
        {"", "The assistant response failed. Try again."},
        {"Error:   ", "Error:"},
        {QString(161, QLatin1Char('y')), QString(160, QLatin1Char('y')) + QStringLiteral("…")},
        {QString(160, QLatin1Char('y')), QString(160, QLatin1Char('y'))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AiAssistantCursorStream::_composerErrorMessage(c.error), c.shown) << c.error.toStdString();
}

// The same reply can arrive more than once under one id. Length decides which copy wins, so a late
// partial copy cannot overwrite the complete one.
TEST(TurnRunnerHelpersTest, AReplyIsAddedOnceAndOnlyALongerCopyReplacesTheStoredOne)
{
    MessageModel stored;
    stored.uid = QStringLiteral("asst_r");
    stored.role = MessageRole::assistant;
    stored.content = QStringLiteral("Partial reply");
    stored.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(5);
    MessageModel longer = stored;
    longer.content = QStringLiteral("Partial reply, now complete");
    // A later time than the stored copy's, 9 against 5, to show which of the two survives the
    // replacement.
    longer.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(9);
    MessageModel shorter = stored;
    shorter.content = QStringLiteral("Part");

    const QList<MessageModel> added = AiAssistantCursorStream::_upsertAssistantMessage(stored, {});
    ASSERT_EQ(added.size(), 1);
    const QList<MessageModel> replaced = AiAssistantCursorStream::_upsertAssistantMessage(longer, added);
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced.at(0).content, longer.content);
    // The replacement takes the new content but keeps the first time, 5, so a reply does not move
    // in the transcript when it is completed.
    EXPECT_EQ(replaced.at(0).createdAt, stored.createdAt);
    // The shorter copy is ignored altogether: the list comes back equal to the one passed in.
    EXPECT_EQ(AiAssistantCursorStream::_upsertAssistantMessage(shorter, replaced), replaced);
    EXPECT_TRUE(AiAssistantCursorStream::_sameMessageList(replaced, replaced));
    // Both lists hold one message with the same id, so the comparison has to look beyond ids and
    // size.
    EXPECT_FALSE(AiAssistantCursorStream::_sameMessageList(added, replaced));
}

// The session's own materialisation stops at 24576 characters; the runner's
// must not, or a long reply would be sealed cut off at that point.
TEST_F(TurnRunnerTest, AReplyLongerThanTheSessionsLimitIsSealedWhole)
{
    // One part of 20,000 characters stays below the session's limit; two make 40,000 and cross it
    // inside the second part.
    const QString part = QString(20'000, QLatin1Char('a'));
    const QString ending = QStringLiteral("The footer now stays at the bottom.");
    // The text is put into the JSON as it is, without escaping, so it must contain no quotation
    // marks, backslashes or line breaks.
    const auto assistantText = [](int seq, const QString &text) {
        return QStringLiteral(R"({"seq":%1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"%2"}]}}})")
            .arg(seq)
            .arg(text)
            .toUtf8();
    };
    scriptRun(QStringLiteral("run-A1"),
              {assistantText(1, part), assistantText(2, part), assistantText(3, ending),
               R"({"seq":4,"event":"done","payload":{"status":"finished","runId":"run-A1"}})"});
    runTurnForA();

    const std::optional<QList<MessageModel>> cached = AiChatMessageSnapshotCache::instance().peek(QStringLiteral("A"));
    ASSERT_TRUE(cached);
    ASSERT_EQ(cached->size(), 2);
    EXPECT_GT(cached->at(1).content.size(), AiActiveTurnSession::kMaterializeLimit);
    // The two parts must follow each other without a gap, so nothing may be lost or inserted where
    // one event ends and the next begins.
    EXPECT_TRUE(cached->at(1).content.contains(part + part)) << cached->at(1).content.size();
    // The last sentence arrives wholly beyond the limit, so finding it shows that the text went on
    // being collected after that point.
    EXPECT_TRUE(cached->at(1).content.contains(ending)) << cached->at(1).content.right(80).toStdString();
}
