/*
 * Checks what a stop does to a running assistant turn: to the chat's messages, the cloud run, the
 * billing and the queued prompts. Some tests stream a run through a fake gateway that holds it
 * open until a cancel arrives, while others make a turn session busy by hand and call the abort
 * methods directly. The message tests load a user message, bind the turn to it and stop the turn,
 * then let the writes settle before they read the store or the local file. The message caches, the
 * local transcript store and the checkpoint helper are reached through shared instances, so the
 * test that plays a restart has to clear the caches itself.
 */
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/sessions/cloud_assistant_message_id.h"
#include "app/ai/sessions/turn_session.h"
#include "app/core/spawn.h"
#include "app/platform/backend/query.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QPromise>

#include <atomic>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kStopChat = QStringLiteral("A");
const QString kStopUser = QStringLiteral("u1");
// The fake gateway spells this id out in its JSON and its paths, so a change here has to be made
// there too. The restart test also derives the id of the reply from it.
const QString kStopRunId = QStringLiteral("run-S1");
const QString kStopPartial = QStringLiteral("Moving the header into a sticky bar");
// The text the stop leaves on a user message. Tests compare it exactly, both as the remembered
// error and as the stored stop reason.
const QString kStopped = QStringLiteral("Stopped.");
constexpr auto kStopNone = MessageAssistantDeliveryStatus::none;
constexpr auto kStopPending = MessageAssistantDeliveryStatus::pending;
constexpr auto kStopFailed = MessageAssistantDeliveryStatus::failed;

// Messages made here share one creation time, so nothing in these tests can tell two of them apart
// by age. The chat is set to A; a message for another chat needs its chatId replaced afterwards.
MessageModel stopMessage(const QString &id, MessageRole role, const QString &content)
{
    MessageModel message;
    message.uid = id;
    message.projectId = AssistantFixture::kProjectId;
    message.chatId = kStopChat;
    message.role = role;
    message.content = content;
    message.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
    // A user message starts as pending, which differs from both outcomes of a stop, none and
    // failed. A stop that changed nothing would therefore be noticed in either case.
    if (role == MessageRole::user)
        message.assistantDeliveryStatus = kStopPending;
    return message;
}

// The chat is part of the item's id, for example q-A for chat A, so items queued in several chats
// at once keep different ids.
AiPromptQueueItem stopQueued(const QString &chatId)
{
    AiPromptQueueItem item;
    item.id = QStringLiteral("q-") + chatId;
    item.chatId = chatId;
    item.text = QStringLiteral("And the footer");
    return item;
}

// Chat A of project P on screen, its user message stored, and turns made
// busy by hand where a test needs no agent run.
class TurnStopTest : public AssistantFixture {
public:
    TurnStopTest()
    {
        // Chat A is selected before a test body runs, so stopStreaming(), which takes no chat,
        // finds it on screen.
        useAppStorage();
        selectChat(assistant(), kStopChat);
    }

    // Puts the same messages in the three places a stop touches: the transcript on screen, the
    // snapshot cache and the store. Only the given messages are written to the store, so a
    // document with another id from an earlier load stays there.
    void load(const QList<MessageModel> &messages)
    {
        // The list is assigned directly rather than through a method of the transcript, so the
        // revision has to be raised by hand for the change to count as a new state.
        AiAssistantTranscript &transcript = assistant().transcript();
        transcript._messages = messages;
        transcript._transcriptRevision += 1;
        AiChatMessageSnapshotCache::instance().put(kStopChat, messages);
        for (const MessageModel &message : messages)
            store.put(messagesPath + QStringLiteral("/") + message.uid, message.toMap(false));
    }

    // A streaming turn whose agent run is outstanding, with a subscription
    // that counts its cancels.
    std::shared_ptr<TurnSession> busyTurn(const QString &chatId, const QString &projectId = kProjectId)
    {
        // The two flags and the held completer together make the session look like one with an
        // agent run. The promise is started but never finished here, so the turn stays outstanding
        // until the code under test lets go of it.
        const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(chatId);
        turn->pinProjectId(projectId);
        turn->setStreaming(true);
        turn->setActiveTurn(true);
        auto waiter = std::make_shared<QPromise<void>>();
        waiter->start();
        turn->holdTurnCompleter(waiter);
        // The map and the subscription's callback share one counter. A second busyTurn for the
        // same chat puts a new counter in the map, so cancelsOf then starts again at 0 and reports
        // only the newest subscription.
        std::shared_ptr<int> cancels = subscriptionCancels[chatId] = std::make_shared<int>(0);
        turn->holdStreamSubscription(AiTurnStreamSubscription::of(Subscription([cancels] { ++*cancels; })));
        return turn;
    }

    // A first poll of a run: one event with `text` as the start of its reply.
    static QByteArray partialPoll(const QString &text)
    {
        return R"({"events":[{"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":")" +
               text.toUtf8().replace("\n", "\\n") + R"("}]}}}]})";
    }

    // Run S1 streams `text` as the start of its reply, then keeps running
    // until the gateway is asked to cancel it.
    void serveRunStreamingUntilCancelled(const QString &text)
    {
        // The server keeps the handler and calls it after this method has returned, so the flag is
        // held by a shared pointer copied into the handler instead of being a local.
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        const QByteArray firstPoll = partialPoll(text);
        server.setHandler([cancelled, firstPoll](const FakeRequest &request) {
            // The workspace method and path are read from headers, not from the request line, and
            // gatewayCalls compares the same two headers.
            const QByteArray method = request.headers.value("x-orvane-workspace-method");
            const QByteArray path = request.headers.value("x-orvane-workspace-path");
            if (method == "POST" && path == "/v1/turns")
                return json(200, R"({"runId":"run-S1"})");
            if (method == "POST" && path.endsWith("/cancel")) {
                *cancelled = true;
                return json(200, "{}");
            }
            // This test must come before the general events test below, whose prefix matches this
            // path too. A poll with after=0 gets the partial text; once event 1 is taken, a poll
            // with after=1 falls through and gets no events.
            if (method == "GET" && path.startsWith("/v1/runs/run-S1/events?after=0&"))
                return json(200, firstPoll);
            // An empty event list without a status keeps the run going, so the stream ends only
            // after a cancel request has set the flag.
            if (method == "GET" && path.startsWith("/v1/runs/run-S1/events?"))
                return json(200, *cancelled ? R"({"events":[],"status":"cancelled"})" : R"({"events":[]})");
            return json(404, R"({"error":"not_found"})");
        });
    }

    // Needs an earlier busyTurn for the chat, since the counter is read without a check for a
    // missing entry.
    int cancelsOf(const QString &chatId) const { return *subscriptionCancels.value(chatId); }

    // A message that isn't shown reads as none as well. An expected none therefore says something
    // only next to a check that the message is there, such as the size of the transcript.
    MessageAssistantDeliveryStatus visibleStatus(const QString &id)
    {
        const std::optional<MessageModel> message = shownMessage(id);
        return message ? message->assistantDeliveryStatus : kStopNone;
    }

    // A missing document and a missing field both come back as an empty string. Tests use that to
    // say that no failed or pending status is left: they expect QString().
    QString storedField(const QString &id, const QString &key)
    {
        return store.read(messagesPath + QStringLiteral("/") + id).value_or(QVariantMap()).value(key).toString();
    }

    QString storedStatus(const QString &id) { return storedField(id, QStringLiteral("assistantDeliveryStatus")); }

    // Queries the whole collection rather than known ids, so a second reply written under another
    // id would show up in the list and break the comparison.
    QStringList storedReplyIds()
    {
        QStringList ids;
        for (const DocumentSnapshot &doc : runTask(store.shared()->get(Query(messagesPath))).docs) {
            if (doc.data.value(QStringLiteral("role")).toString() == QStringLiteral("assistant"))
                ids << doc.id;
        }
        return ids;
    }

    std::optional<QString> rememberedError(const QString &userMessageId)
    {
        return assistant().delivery().deliveryErrorForUserMessage(userMessageId);
    }

    // Counts exact paths over the requests the server has recorded, so a cancel sent to a
    // different run isn't counted for this one.
    int gatewayCalls(const QByteArray &method, const QByteArray &path) const
    {
        int count = 0;
        for (const FakeRequest &request : server.requests()) {
            if (request.headers.value("x-orvane-workspace-method") == method &&
                request.headers.value("x-orvane-workspace-path") == path)
                ++count;
        }
        return count;
    }

    // Names chat A of project P, so the stored readers above see that chat only. The test with a
    // second chat builds its own path for it.
    const QString messagesPath = QStringLiteral("Projects/P/Chats/") + kStopChat + QStringLiteral("/Messages");
    QHash<QString, std::shared_ptr<int>> subscriptionCancels;
};

} // namespace

TEST_F(TurnStopTest, StopSealsTheStreamedReplyOnceAndItsMessageStaysAnswered)
{
    load({stopMessage(kStopUser, MessageRole::user, QStringLiteral("Keep the header on top"))});
    const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(kStopChat);
    // startAgentStream below gets the chat and the prompt's text but no message id. The binding is
    // what ties the turn to u1, and with it the reply's parent and the status the stop settles.
    turn->bindPrompt(kStopUser);

    serveRunStreamingUntilCancelled(kStopPartial);
    auto run = observe(assistant().turnRunner().startAgentStream(
        kStopChat, {AiChatContent::user(QStringLiteral("Keep the header on top"))}, {}, kProjectId));
    ASSERT_TRUE(driveUntil(
        [&] {
            // The streamed text moves between these fields on its way through the turn, so the
            // wait accepts it in whichever one holds it at the moment.
            return turn->record().streamingLegBuffer.contains(kStopPartial)
                || turn->record().streamingLegText.contains(kStopPartial)
                || turn->record().currentStreamText.contains(kStopPartial);
        },
        1000));
    // The run must still be going here, or the stop would meet a turn that had already ended and
    // the checks below would test something else.
    ASSERT_FALSE(run->done);

    assistant().stopStreaming();

    // At once: the partial reply is the chat's finished reply; the message
    // it answers keeps the stop's own text, and no failure is shown.
    const QList<MessageModel> &visible = assistant().transcript().messages();
    // Nothing is pumped between the stop and these checks, so the sealing has to be finished
    // inside the call itself. The size is asserted because the next line reads index 1.
    ASSERT_EQ(visible.size(), 2);
    const QString replyId = visible.at(1).uid;
    EXPECT_TRUE(replyId.startsWith(QStringLiteral("asst_"))) << replyId.toStdString();
    EXPECT_EQ(visible.at(1).role, MessageRole::assistant);
    EXPECT_TRUE(visible.at(1).content.contains(kStopPartial));
    EXPECT_EQ(visible.at(1).parentMessageId, kStopUser);
    EXPECT_EQ(visibleStatus(kStopUser), kStopNone);
    // The remembered text and the failed state are separate: the message carries "Stopped." while
    // its delivery row must not count as failed.
    EXPECT_EQ(rememberedError(kStopUser), kStopped);
    EXPECT_FALSE(assistant().delivery().userMessageDeliveryUi(kStopUser).failed);
    EXPECT_TRUE(assistant().core().isUserAbortedTurn(kStopChat));
    EXPECT_FALSE(turn->record().isStreaming);
    EXPECT_FALSE(turn->record().isActiveTurn);
    // The sealed reply is cut short by the user, and feedback on it is expected to be held back
    // under its own id.
    EXPECT_TRUE(assistant().delivery().isFeedbackSuppressed(replyId));
    const std::optional<QList<MessageModel>> cached = AiChatMessageSnapshotCache::instance().peek(kStopChat);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->size(), 2);

    // Stored: one reply document, no failed status, and the local file.
    settleWrites();
    // The replies are compared with the id shown on screen, so this fails both for a second
    // document and for one stored under a different id.
    EXPECT_EQ(storedReplyIds(), QStringList{replyId});
    EXPECT_EQ(storedStatus(kStopUser), QString());
    // The pending save is flushed first, so that the load below reads the file as the stop left it
    // and not an earlier state.
    runTask(AiChatLocalTranscriptStore::instance().flushPending());
    const auto file = runTask(AiChatLocalTranscriptStore::instance().loadAsync(kStopChat, kProjectId));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->messages.size(), 2);
    EXPECT_TRUE(file->messages.at(1).content.contains(kStopPartial));

    // The cloud run was asked to stop; when it ends, it adds no reply of its own.
    ASSERT_TRUE(driveUntil([&] { return run->done; }, 1000));
    int cancelCalls = 0;
    // Matches the end of the path whatever the run id is, so a second cancel sent to another run
    // would raise the count as well.
    for (const FakeRequest &request : server.requests())
        cancelCalls += request.headers.value("x-orvane-workspace-path").endsWith("/cancel") ? 1 : 0;
    EXPECT_EQ(cancelCalls, 1);
    settleWrites();
    // The same check as before the run ended. It is repeated because a late write from the ending
    // run could still add a reply after the stop has sealed one.
    EXPECT_EQ(storedReplyIds(), QStringList{replyId});
    QStringList visibleIds;
    for (const MessageModel &message : assistant().transcript().messages())
        visibleIds << message.uid;
    EXPECT_EQ(visibleIds, QStringList({kStopUser, replyId}));
    // Nor does the run's end settle the message over the stop.
    EXPECT_EQ(visibleStatus(kStopUser), kStopNone);
    EXPECT_EQ(storedStatus(kStopUser), QString());
    EXPECT_EQ(rememberedError(kStopUser), kStopped);
}

// The program is started again after a stop: what memory held is gone, and
// the chat is read back from its local file and the store. The stopped
// reply's prompt still tells the stop (the row reads it, not a failure), and
// the reply is the text the stop sealed, not the longer live checkpoint of
// the same stream the local file held before the stop.
TEST_F(TurnStopTest, AfterARestartTheStoppedReplyIsTheSealedOneAndItsPromptTellsTheStop)
{
    // The id follows from the run's id, so the checkpoint loaded here, the reply sealed by the
    // stop and the one read back later are all the same message.
    const QString replyId = CloudAssistantMessageId::forRun(kStopRunId);
    const QString opening = QStringLiteral("Checking the header first.\nIt sits in index.html.\n");
    const QString sealedText = opening + QStringLiteral("login.css is as it was.");
    // Both texts share the opening and differ in the last line: 65 characters in the checkpoint
    // against 23 in the sealed text. A restore that preferred the longer of two versions would
    // bring back the wrong one.
    MessageModel checkpoint = stopMessage(replyId, MessageRole::assistant,
                                          opening + QStringLiteral("login.css +10 -4, six lines to come back to once "
                                                                   "the form stands."));
    checkpoint.replyForm = MessageReplyForm::checkpoint;
    const MessageModel prompt = stopMessage(kStopUser, MessageRole::user, QStringLiteral("Keep the header on top"));
    load({prompt, checkpoint});
    // Writes the checkpoint to the local file before the stop, so that the stop has an older
    // version on disk to replace.
    runTask(AiChatLocalTranscriptStore::instance().saveNow(kStopChat, {prompt, checkpoint}, kProjectId));
    const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(kStopChat);
    turn->bindPrompt(kStopUser);

    serveRunStreamingUntilCancelled(sealedText);
    auto run = observe(assistant().turnRunner().startAgentStream(
        kStopChat, {AiChatContent::user(QStringLiteral("Keep the header on top"))}, {}, kProjectId));
    // Waits for words near the end of the streamed text, so the stop seals all of it and the later
    // comparison can be exact.
    ASSERT_TRUE(
        driveUntil([&] { return turn->record().currentStreamText.contains(QStringLiteral("as it was")); }, 1000));
    // A checkpoint of the stream bound the turn's reply to its id.
    turn->bindReplyId(replyId);
    assistant().stopStreaming();
    ASSERT_TRUE(driveUntil([&] { return run->done; }, 1000));
    // Both the store and the local file must hold the outcome of the stop before the controller
    // goes, because after the restart they are all that is left to read from.
    settleWrites();
    runTask(AiChatLocalTranscriptStore::instance().flushPending());
    ASSERT_EQ(assistant().transcript().messages().size(), 2);
    EXPECT_EQ(assistant().transcript().messages().at(1).content, sealedText);

    assistant().dispose();
    // These caches outlive the controller. If they kept their entries, the new controller could
    // show messages from memory and the test would prove nothing about the file and the store.
    AiChatMessageSnapshotCache::instance().clear();
    AiMessageDisplayCache::instance().clear();
    ControllerAiAssistant &again = makeController();
    again.chat().selectChat(kStopChat);
    // Two messages alone aren't enough: a list can be filled while loading is still going on, so
    // the wait also asks for the loading to have ended.
    const auto restored = [&] {
        const QList<MessageModel> &messages = again.transcript().messages();
        return !again.transcript().isLoadingMessages() && messages.size() == 2;
    };
    ASSERT_TRUE(driveUntil(restored, 1000));
    settleWrites();

    const QList<MessageModel> &messages = again.transcript().messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(1).uid, replyId);
    EXPECT_EQ(messages.at(1).content, sealedText);
    EXPECT_EQ(messages.at(1).replyForm, MessageReplyForm::sealed);
    EXPECT_EQ(messages.at(0).assistantDeliveryStatus, kStopNone);
    // This controller never saw the stop, so the text can only come from what was kept with the
    // message.
    EXPECT_EQ(again.delivery().deliveryErrorForUserMessage(kStopUser), kStopped);
    EXPECT_FALSE(again.delivery().userMessageDeliveryUi(kStopUser).failed);
}

// Two chats stream side by side, B off screen. One Stop ends both, and each
// keeps its partial reply as the answer to its own message: B is judged by
// its own transcript, not by the one on screen.
TEST_F(TurnStopTest, OneStopEndsTwoStreamingChatsAndNeitherMessageFails)
{
    const QString offChat = QStringLiteral("B");
    const QString offUser = QStringLiteral("u2");
    const QString offPartial = QStringLiteral("Putting the footer below the grid");
    load({stopMessage(kStopUser, MessageRole::user, QStringLiteral("Keep the header on top"))});
    MessageModel offMessage = stopMessage(offUser, MessageRole::user, QStringLiteral("And the footer"));
    // stopMessage files its messages under chat A. Chat B's message is therefore corrected here
    // and put in the cache and the store by hand, since load() also writes to chat A only.
    offMessage.chatId = offChat;
    const QString offPath = QStringLiteral("Projects/P/Chats/") + offChat + QStringLiteral("/Messages");
    AiChatMessageSnapshotCache::instance().put(offChat, {offMessage});
    store.put(offPath + QStringLiteral("/") + offUser, offMessage.toMap(false));

    // Each chat's run streams a part of its reply, then runs on until asked
    // to cancel.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    server.setHandler([cancelled, onScreen = partialPoll(kStopPartial),
                       offScreen = partialPoll(offPartial)](const FakeRequest &request) {
        const QByteArray method = request.headers.value("x-orvane-workspace-method");
        const QByteArray path = request.headers.value("x-orvane-workspace-path");
        // The start request tells the two runs apart by the chat named in its body: chat B gets
        // run-S2 and any other chat gets run-S1. The poll paths below then lead to each run's own
        // text.
        if (method == "POST" && path == "/v1/turns")
            return json(200, request.body.contains(R"("stickyChatId":"B")") ? R"({"runId":"run-S2"})"
                                                                             : R"({"runId":"run-S1"})");
        // One flag serves both runs, so a cancel of either makes the polls of both answer with the
        // cancelled status.
        if (method == "POST" && path.endsWith("/cancel")) {
            *cancelled = true;
            return json(200, "{}");
        }
        if (method == "GET" && path.startsWith("/v1/runs/run-S1/events?after=0&"))
            return json(200, onScreen);
        if (method == "GET" && path.startsWith("/v1/runs/run-S2/events?after=0&"))
            return json(200, offScreen);
        if (method == "GET" && path.contains("/events?"))
            return json(200, *cancelled ? R"({"events":[],"status":"cancelled"})" : R"({"events":[]})");
        return json(404, R"({"error":"not_found"})");
    });
    const auto streamed = [](const TurnSession &turn, const QString &text) {
        return turn.record().streamingLegBuffer.contains(text) || turn.record().streamingLegText.contains(text)
            || turn.record().currentStreamText.contains(text);
    };
    const std::shared_ptr<TurnSession> onTurn = assistant().core().ensureTurnSession(kStopChat);
    onTurn->bindPrompt(kStopUser);
    const std::shared_ptr<TurnSession> offTurn = assistant().core().ensureTurnSession(offChat);
    offTurn->bindPrompt(offUser);
    auto onRun = observe(assistant().turnRunner().startAgentStream(
        kStopChat, {AiChatContent::user(QStringLiteral("Keep the header on top"))}, {}, kProjectId));
    auto offRun = observe(assistant().turnRunner().startAgentStream(
        offChat, {AiChatContent::user(QStringLiteral("And the footer"))}, {}, kProjectId));
    // Both replies need some text before the stop, because a turn that streamed nothing would have
    // no reply to seal and its message would end as failed.
    ASSERT_TRUE(driveUntil([&] { return streamed(*onTurn, kStopPartial) && streamed(*offTurn, offPartial); }, 1000));
    // The case depends on chat A still being the one on screen, with B streaming behind it.
    ASSERT_EQ(assistant().chat().selectedChatId(), kStopChat);

    assistant().stopStreaming();

    // Falls back to pending, not to none as visibleStatus does. If the message were missing from
    // the cache, the check for none below would fail instead of passing by accident.
    const auto offStatus = [&] {
        const std::optional<QList<MessageModel>> cached = AiChatMessageSnapshotCache::instance().peek(offChat);
        for (const MessageModel &message : cached.value_or(QList<MessageModel>())) {
            if (message.uid == offUser)
                return message.assistantDeliveryStatus;
        }
        return kStopPending;
    };
    const auto offStored = [&] {
        return store.read(offPath + QStringLiteral("/") + offUser)
            .value_or(QVariantMap())
            .value(QStringLiteral("assistantDeliveryStatus"))
            .toString();
    };
    settleWrites();
    EXPECT_FALSE(onTurn->record().isStreaming);
    EXPECT_FALSE(offTurn->record().isStreaming);
    EXPECT_EQ(visibleStatus(kStopUser), kStopNone);
    EXPECT_EQ(storedStatus(kStopUser), QString());
    // The chat off screen: its reply sealed into its own transcript, which
    // answers its message.
    const std::optional<QList<MessageModel>> offCached = AiChatMessageSnapshotCache::instance().peek(offChat);
    // The size and content of B's cached list show that the reply went into B's own transcript.
    // Index 1 is read only after the size has been asserted.
    ASSERT_TRUE(offCached);
    ASSERT_EQ(offCached->size(), 2);
    EXPECT_EQ(offCached->at(1).role, MessageRole::assistant);
    EXPECT_TRUE(offCached->at(1).content.contains(offPartial));
    EXPECT_EQ(offStatus(), kStopNone);
    EXPECT_EQ(offStored(), QString());
    EXPECT_EQ(rememberedError(offUser), kStopped);
    runTask(AiChatLocalTranscriptStore::instance().flushPending());
    const auto offFile = runTask(AiChatLocalTranscriptStore::instance().loadAsync(offChat, kProjectId));
    ASSERT_TRUE(offFile);
    ASSERT_EQ(offFile->messages.size(), 2);
    EXPECT_EQ(offFile->messages.at(0).assistantDeliveryStatus, kStopNone);

    // Shown later, chat B offers no retry for what the stop ended.
    ASSERT_TRUE(driveUntil([&] { return onRun->done && offRun->done; }, 3000));
    // Chat B is opened only after both runs have ended, so what it shows includes anything the end
    // of a run might still have written.
    assistant().chat().selectChat(offChat);
    ASSERT_TRUE(driveUntil([&] { return shownMessage(offUser).has_value(); }, 1000));
    EXPECT_FALSE(assistant().delivery().userMessageDeliveryUi(offUser).failed);
    EXPECT_EQ(visibleStatus(offUser), kStopNone);
}

// One way for a turn to end and the state its user message must be left in. The screen and the
// store have separate expectations, because a view-only member sees a change that is not stored.
struct StopDeliveryRow {
    const char *name;
    bool withReply;
    bool userInterrupt;
    bool seal;
    // Used only where userInterrupt is false. A text of nothing but blanks counts as no message,
    // and the turn's composer error is shown in its place.
    std::optional<QString> failureMessage;
    std::optional<QString> composerError;
    MessageAssistantDeliveryStatus expected;
    QString storedStatus;
    QString remembered;
    // A view-only member changes the local copies only.
    bool viewOnly;
    // The stop's reason the message's document keeps, empty for none.
    QString storedReason;
};

TEST_F(TurnStopTest, TheUserMessageEndsAsTheWayItsTurnEndedSays)
{
    const QString noTokens = QStringLiteral("Insufficient tokens. Add tokens to your account to continue.");
    // An interrupt is judged by whether a reply exists: with r1 the message ends as none and its
    // document keeps the reason, without it the message fails. A failure fails the message even
    // when r1 is there. r1 is given no parentMessageId, yet the interrupt rows still count the
    // message as answered.
    const QList<StopDeliveryRow> rows{
        {"interrupt after a valid reply", true, true, false, std::nullopt, std::nullopt, kStopNone, QString(),
         kStopped, false, kStopped},
        {"interrupt without a reply", false, true, false, std::nullopt, std::nullopt, kStopFailed,
         QStringLiteral("failed"), kStopped, false, QString()},
        {"stop that seals, after a reply", true, true, true, std::nullopt, std::nullopt, kStopNone, QString(),
         kStopped, false, kStopped},
        {"billing failure after a reply", true, false, false, noTokens, std::nullopt, kStopFailed,
         QStringLiteral("failed"), noTokens, false, QString()},
        {"failure shows the turn's error", false, false, false, QStringLiteral("  "),
         QStringLiteral("The workspace dropped. Tap Retry when it is back."), kStopFailed, QStringLiteral("failed"),
         QStringLiteral("The workspace dropped. Tap Retry when it is back."), false, QString()},
        {"view-only stop", false, true, true, std::nullopt, std::nullopt, kStopFailed, QStringLiteral("pending"),
         kStopped, true, QString()},
    };
    for (const StopDeliveryRow &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture. Without this reset, the "Stopped." remembered in the first
        // row, or its abort mark, could satisfy the checks of the second row even if that abort
        // had set nothing.
        assistant().delivery()._deliveryErrorsByUserMessageId.clear();
        assistant().core()._userAbortedTurnChatIds.clear();
        // The role decides whether the outcome reaches the store. In the view-only row the screen
        // says failed while the document still holds the pending that load() wrote.
        world.ide.lockRole = row.viewOnly ? ProjectRole::view : ProjectRole::owner;
        QList<MessageModel> messages{stopMessage(kStopUser, MessageRole::user, QStringLiteral("Fix the header"))};
        if (row.withReply)
            messages << stopMessage(QStringLiteral("r1"), MessageRole::assistant, QStringLiteral("The header is fixed."));
        load(messages);
        const std::shared_ptr<TurnSession> turn = busyTurn(kStopChat);
        turn->bindPrompt(kStopUser);
        turn->showComposerError(row.composerError);

        // The two ways in: an interrupt by the user and an abort after a failure. The seal flag is
        // passed to both, though here no text has streamed that could be sealed.
        if (row.userInterrupt) {
            AiAbortOptions options;
            options.sealPartialStreamOnAbort = row.seal;
            assistant().turnStop()._abortActiveTurn(kStopChat, true, options);
        } else {
            assistant().turnStop()._abortChatTurnAfterFailure(kStopChat, row.failureMessage.value_or(QString()), true,
                                                              row.seal);
        }
        settleWrites();

        EXPECT_EQ(visibleStatus(kStopUser), row.expected);
        EXPECT_EQ(storedStatus(kStopUser), row.storedStatus);
        EXPECT_EQ(storedField(kStopUser, QStringLiteral("assistantStopReason")), row.storedReason);
        EXPECT_EQ(rememberedError(kStopUser), row.remembered);
        // Only an interrupt marks the chat as stopped by the user; after a failure the mark must
        // be absent.
        EXPECT_EQ(assistant().core().isUserAbortedTurn(kStopChat), row.userInterrupt);
        // Nothing streamed: the transcript is what it was.
        EXPECT_EQ(assistant().transcript().messages().size(), messages.size());
        EXPECT_FALSE(turn->record().isStreaming);
        EXPECT_FALSE(turn->record().isActiveTurn);
        EXPECT_TRUE(turn->record().agentTurnCompleter == nullptr);
        // The settlement ends the session; here nothing settles it.
        turn->clearBillingSettlementPending();
        // Removes the session so that busyTurn in the next row begins with a new one instead of
        // inheriting this row's prompt and composer error.
        assistant().core()._removeTurnSession(kStopChat);
    }
}

// A turn stopped with work to bill settles two seconds later; a turn that
// started in the chat meanwhile keeps its events.
TEST_F(TurnStopTest, TheSettlementOfAStoppedTurnLeavesTheStreamOfTheNextTurnAlone)
{
    load({stopMessage(kStopUser, MessageRole::user, QStringLiteral("Fix the header"))});
    const std::shared_ptr<TurnSession> turn = busyTurn(kStopChat);
    turn->bindPrompt(kStopUser);
    turn->addBilledUsage(300);
    assistant().turnStop()._abortActiveTurn(kStopChat, true);
    settleWrites();
    // The rest of the test depends on a settlement that is still to come. Without one, the next
    // turn's stream would be left alone for no reason worth testing.
    ASSERT_TRUE(turn->record().billingSettlementPending);

    // The next turn takes over the session: the stopped one's events are let
    // go as an interrupt does, and the new stream subscribes.
    spawn(turn->cancelStreamSubscription(), QStringLiteral("test"));
    // The count is 1 at once and comes from this cancel, since the abort had left the events
    // subscribed for the settlement.
    EXPECT_EQ(cancelsOf(kStopChat), 1);
    // The next stream gets a counter of its own, so a late cancel of the old stream can't be
    // mistaken for a cancel of the new one.
    auto nextCancels = std::make_shared<int>(0);
    turn->setStreaming(true);
    turn->setActiveTurn(true);
    turn->holdStreamSubscription(AiTurnStreamSubscription::of(Subscription([nextCancels] { ++*nextCancels; })));

    // Waits until the settlement has run its course. Checking the new stream any earlier would
    // miss a cancel made at its end.
    EXPECT_TRUE(driveUntil([&turn] { return !turn->record().billingSettlementPending; }, 3000));
    EXPECT_EQ(*nextCancels, 0);
    EXPECT_TRUE(turn->record().streamSubscription.has_value());
    // A settlement normally ends the session of its turn. Here a newer turn is using that session,
    // so the same object must still be registered.
    EXPECT_EQ(assistant().core().turnSession(kStopChat), turn);
    turn->setStreaming(false);
    turn->setActiveTurn(false);
}

TEST_F(TurnStopTest, AbortWithBillableWorkSettlesWhatItSawOnceAndWithoutAProjectForgetsThePendingBilling)
{
    load({stopMessage(kStopUser, MessageRole::user, QStringLiteral("Fix the header"))});
    // Fills in the rates, the billed usage, the estimate floor and a billed run. The first half
    // expects the pending work to survive the abort, and the second half expects these values to
    // be forgotten.
    const auto billable = [this](const QString &chatId) {
        const std::shared_ptr<TurnSession> turn = busyTurn(chatId);
        turn->bindPrompt(kStopUser);
        turn->bindTokenRate(40);
        turn->bindInputTokenRate(30);
        turn->bindOutputTokenRate(90);
        turn->addBilledUsage(300);
        turn->holdEstimateFloor(1000, turn->record().estimateContextTokens);
        turn->markRunUsageBilled(QStringLiteral("run-B1"));
        return turn;
    };

    // With the project: the work is captured for the settlement, and the
    // events stay subscribed until the settlement has taken the last one.
    const std::shared_ptr<TurnSession> turn = billable(kStopChat);
    assistant().turnStop()._abortActiveTurn(kStopChat, true);
    settleWrites();
    EXPECT_TRUE(turn->record().billingSettlementPending);
    ASSERT_TRUE(turn->record().billingWorkSnapshot);
    EXPECT_EQ(cancelsOf(kStopChat), 0);
    EXPECT_TRUE(turn->record().streamSubscription.has_value());
    // 40 is the rate bound in billable and 300 its usage. Both must outlast the abort, because the
    // settlement that works with them hasn't run yet.
    EXPECT_EQ(turn->record().pendingTurnTokenPerCent, 40);
    EXPECT_EQ(turn->record().usageBilledTokens, 300);
    EXPECT_EQ(assistant().core().turnSession(kStopChat), turn);
    EXPECT_FALSE(turn->record().isStreaming);
    EXPECT_TRUE(turn->record().agentTurnCompleter == nullptr);

    // A second abort before the settlement ran settles what the first saw.
    AiTurnBillingWorkSnapshot seen = *turn->record().billingWorkSnapshot;
    // 777 is neither the floor of 1000 set before the first abort nor the 5000 held next. Finding
    // it after the second abort shows that the existing snapshot was kept; a snapshot taken anew
    // would not hold it.
    seen.estimateBillableFloor = 777;
    turn->keepBillingWorkSnapshot(seen);
    turn->holdEstimateFloor(5000, turn->record().estimateContextTokens);
    assistant().turnStop()._abortActiveTurn(kStopChat, true);
    ASSERT_TRUE(turn->record().billingWorkSnapshot);
    EXPECT_EQ(turn->record().billingWorkSnapshot->estimateBillableFloor, 777);
    turn->clearBillingSettlementPending();
    assistant().core()._removeTurnSession(kStopChat);

    // Without a project (and none being left) nothing can settle: the
    // pending billing goes, the events are let go and the session ends.
    // The message still shows that its turn stopped.
    world.openProjectId.reset();
    // busyTurn still pins project P to this turn; what is missing is an open project. It also
    // gives the chat a new cancel counter, so the count of 1 below belongs to this turn alone.
    const std::shared_ptr<TurnSession> orphan = billable(kStopChat);
    orphan->holdTurnCompleter(nullptr);
    // The first half has already settled the message, so it is loaded again to start as pending.
    load({stopMessage(kStopUser, MessageRole::user, QStringLiteral("Fix the header"))});
    assistant().turnStop()._abortActiveTurn(kStopChat, true);
    settleWrites();
    // The session is no longer registered by now, but the test's own pointer keeps the object
    // alive and its record readable.
    EXPECT_FALSE(orphan->record().billingSettlementPending);
    EXPECT_FALSE(orphan->record().billingWorkSnapshot);
    EXPECT_EQ(orphan->record().pendingTurnTokenPerCent, std::nullopt);
    EXPECT_EQ(orphan->record().pendingTurnOutputTokenPerCent, std::nullopt);
    EXPECT_EQ(orphan->record().usageBilledTokens, 0);
    EXPECT_TRUE(orphan->record().billedUsageRunIds.isEmpty());
    EXPECT_EQ(orphan->record().pendingTurnUserMessageId, std::nullopt);
    EXPECT_FALSE(orphan->record().streamSubscription.has_value());
    EXPECT_EQ(cancelsOf(kStopChat), 1);
    EXPECT_EQ(assistant().core().turnSession(kStopChat), nullptr);
    EXPECT_EQ(visibleStatus(kStopUser), kStopFailed);
    EXPECT_EQ(rememberedError(kStopUser), kStopped);
}

TEST_F(TurnStopTest, LeavingAProjectEndsItsTurnsDropsItsQueuesAndWaitsForTheSettlements)
{
    // Chat A has a turn in project P and chat B one in project Q. Chat C gets a queued prompt
    // under P but no turn session.
    const std::shared_ptr<TurnSession> a = busyTurn(QStringLiteral("A"));
    const std::shared_ptr<TurnSession> b = busyTurn(QStringLiteral("B"), QStringLiteral("Q"));
    AiAssistantChat &chat = assistant().chat();
    for (const QString &id : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        holdQueuedPrompts(id, {stopQueued(id)}, id == QStringLiteral("B") ? QStringLiteral("Q") : kProjectId);

    // A settlement of an earlier turn is still running.
    QPromise<void> earlier;
    earlier.start();
    // Puts an unfinished settlement at the head of the chain, so the settlement of A's turn has to
    // wait behind it and the test decides when it may begin.
    assistant().settlement()._turnBillingSettlementChain = earlier.future();

    // The blanks around P are intended: the name has to be trimmed before it is compared with the
    // project pinned to a turn.
    auto leaving = observe(assistant().abortActiveTurnForWorkspaceLeave(QStringLiteral(" P ")));
    pumpFrames(3);
    EXPECT_FALSE(leaving->done);
    EXPECT_FALSE(a->record().isStreaming);
    EXPECT_TRUE(a->record().billingSettlementPending);
    EXPECT_TRUE(assistant().core().isUserAbortedTurn(QStringLiteral("A")));
    EXPECT_TRUE(b->record().isStreaming);
    EXPECT_FALSE(assistant().core().isUserAbortedTurn(QStringLiteral("B")));
    // A's queue goes together with its turn. C's prompt is filed under P as well, but C has no
    // turn session, and at this point its queue is expected to be still there.
    EXPECT_EQ(chat.queuedPromptCountForChat(QStringLiteral("A")), 0);
    EXPECT_EQ(chat.queuedPromptCountForChat(QStringLiteral("B")), 1);
    EXPECT_EQ(chat.queuedPromptCountForChat(QStringLiteral("C")), 1);

    // Then A's own settlement runs, after its pause on the clock; leaving
    // ends only once it has.
    earlier.finish();
    pumpFrames(3);
    // The earlier settlement is finished now, yet leaving must go on waiting, because A's own
    // settlement has only just got its turn in the chain.
    EXPECT_FALSE(leaving->done);
    ASSERT_TRUE(driveUntil([&] { return leaving->done; }, 5000));
    EXPECT_FALSE(leaving->error);
    EXPECT_FALSE(a->record().billingSettlementPending);

    // Leaving without naming a project ends every turn and every queue.
    auto all = observe(assistant().abortActiveTurnForWorkspaceLeave(std::nullopt));
    // With no name given, B of project Q is stopped too, and the queues of B and C, which the
    // first leave kept, are dropped.
    ASSERT_TRUE(driveUntil([&] { return all->done; }, 5000));
    EXPECT_FALSE(b->record().isStreaming);
    EXPECT_TRUE(assistant().core().isUserAbortedTurn(QStringLiteral("B")));
    for (const QString &id : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        EXPECT_FALSE(assistant().promptQueues().hasListForChat(id)) << id.toStdString();
}

TEST_F(TurnStopTest, AMachineChangeDropsTheProjectsQueuesAndInterruptsItsBusyTurns)
{
    std::atomic<int> cancels{0};
    server.setHandler([&cancels](const FakeRequest &request) {
        if (request.headers.value("x-orvane-workspace-method") == "POST" &&
            request.headers.value("x-orvane-workspace-path").endsWith("/cancel")) {
            ++cancels;
            return json(200, "{}");
        }
        return json(404, R"({"error":"not_found"})");
    });
    const std::shared_ptr<TurnSession> a = busyTurn(QStringLiteral("A"));
    // Gives the turn a cloud run, so the interrupt has something to cancel at the gateway. The
    // resume request that follows is there to show that the interrupt takes it back.
    a->apply(TurnRunAdvanced{.runId = QStringLiteral("run-M1")});
    a->requestRunResume();
    // B of the same project is idle: only its queue goes.
    const std::shared_ptr<TurnSession> b = assistant().core().ensureTurnSession(QStringLiteral("B"));
    // The session was made without busyTurn, so its project has to be pinned by hand for B to
    // count as one of P's chats.
    b->pinProjectId(kProjectId);
    const std::shared_ptr<TurnSession> c = busyTurn(QStringLiteral("C"), QStringLiteral("Q"));
    c->apply(TurnRunAdvanced{.runId = QStringLiteral("run-Q1")});
    AiAssistantChat &chat = assistant().chat();
    for (const QString &id : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        holdQueuedPrompts(id, {stopQueued(id)}, id == QStringLiteral("C") ? QStringLiteral("Q") : kProjectId);

    auto change = observe(assistant().stopTurnsForMachineChange(QStringLiteral(" P ")));
    ASSERT_TRUE(driveUntil([&] { return change->done; }, 1000));
    EXPECT_FALSE(change->error);

    EXPECT_EQ(chat.queuedPromptCountForChat(QStringLiteral("A")), 0);
    EXPECT_EQ(chat.queuedPromptCountForChat(QStringLiteral("B")), 0);
    // C's prompt and its turn both belong to project Q, so a change of machine in P must leave
    // them as they are.
    EXPECT_EQ(chat.queuedPromptCountForChat(QStringLiteral("C")), 1);
    // A is interrupted, its cloud run cancelled and its events let go.
    EXPECT_TRUE(assistant().core().isUserAbortedTurn(QStringLiteral("A")));
    EXPECT_FALSE(a->record().isStreaming);
    EXPECT_FALSE(a->record().resumeExistingRun);
    EXPECT_FALSE(a->record().streamSubscription.has_value());
    EXPECT_EQ(cancelsOf(QStringLiteral("A")), 1);
    // One cancel: the interrupt's own, not a second one of the abort's.
    EXPECT_EQ(gatewayCalls("POST", "/v1/runs/run-M1/cancel"), 1);
    EXPECT_EQ(gatewayCalls("POST", "/v1/runs/run-Q1/cancel"), 0);
    // B had no turn to interrupt, so only its queue is dropped and the chat must not be marked as
    // stopped by the user.
    EXPECT_FALSE(assistant().core().isUserAbortedTurn(QStringLiteral("B")));
    // The other project's turn goes on.
    EXPECT_TRUE(c->record().isStreaming);
    EXPECT_FALSE(assistant().core().isUserAbortedTurn(QStringLiteral("C")));
    EXPECT_EQ(cancelsOf(QStringLiteral("C")), 0);
}

TEST_F(TurnStopTest, StopWithoutARunningTurnMarksTheChatAndQuittingLeavesCloudTurnsAlone)
{
    // No turn exists yet. The stop must still leave its mark on the chat on screen, and it must
    // not create a session in doing so.
    assistant().stopStreaming();
    EXPECT_TRUE(assistant().core().isUserAbortedTurn(kStopChat));
    EXPECT_EQ(assistant().core().turnSession(kStopChat), nullptr);

    // From the quit request on, a stop neither ends nor cancels a turn.
    assistant().core()._userAbortedTurnChatIds.clear();
    const std::shared_ptr<TurnSession> turn = busyTurn(kStopChat);
    // With a run id on the turn, a cancel would have a target, so the absence of requests below
    // means that the cancel was held back and not that there was nothing to cancel.
    turn->apply(TurnRunAdvanced{.runId = kStopRunId});
    // Has to come before the stop, because it is what turns the stop and the cancel after it into
    // calls without effect.
    assistant().keepCloudTurnOnLocalStreamDrop();
    assistant().stopStreaming();
    // Asks for the cancel directly as well, past stopStreaming. The call must complete, yet send
    // nothing.
    auto cancel = observe(assistant().turnRunner().cancelActiveCursorRun(kStopChat));
    ASSERT_TRUE(pumpUntil([&] { return cancel->done; }));
    EXPECT_TRUE(turn->record().isStreaming);
    EXPECT_FALSE(assistant().core().isUserAbortedTurn(kStopChat));
    EXPECT_EQ(cancelsOf(kStopChat), 0);
    EXPECT_EQ(server.requestCount(), 0);
}

// Quitting while turns run keeps a resume point for each run, under the
// turn's own project (else the open one); a turn still without a run has
// nothing to resume.
TEST_F(TurnStopTest, QuittingKeepsAResumePointForEveryTurnWithARun)
{
    const std::shared_ptr<TurnSession> own = busyTurn(QStringLiteral("K1"), QStringLiteral("Q"));
    // The run id, the agent id and the sequence number arrive in three separate steps. The saved
    // checkpoint holds all three, so no step may wipe what an earlier one set.
    own->apply(TurnRunAdvanced{.runId = QStringLiteral("run-K1")});
    own->apply(TurnRunAdvanced{.agentId = QStringLiteral("agent-K1")});
    own->apply(TurnRunAdvanced{.seq = 12});
    // An empty project on the turn makes the checkpoint fall back to the open one. The run id is
    // given with blanks around it and is expected back as run-K2.
    const std::shared_ptr<TurnSession> open = busyTurn(QStringLiteral("K2"), QString());
    open->apply(TurnRunAdvanced{.runId = QStringLiteral(" run-K2 ")});
    open->apply(TurnRunAdvanced{.seq = 3});
    busyTurn(QStringLiteral("K3"));

    assistant().keepCloudTurnOnLocalStreamDrop();

    EXPECT_TRUE(assistant().quitKeepsCloudTurn());
    AiCursorDurableCheckpointHelper &checkpoints = AiCursorDurableCheckpointHelper::instance();
    // The checkpoints are read straight after the call with no pumping in between, so they must be
    // saved before it returns: a program that is quitting may get no further chance.
    const std::optional<AiCursorDurableCheckpoint> first = checkpoints.load(QStringLiteral("K1"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->runId, QStringLiteral("run-K1"));
    EXPECT_EQ(first->afterSeq, 12);
    EXPECT_EQ(first->projectId, QStringLiteral("Q"));
    EXPECT_EQ(first->agentId, QStringLiteral("agent-K1"));
    const std::optional<AiCursorDurableCheckpoint> second = checkpoints.load(QStringLiteral("K2"));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->runId, QStringLiteral("run-K2"));
    EXPECT_EQ(second->afterSeq, 3);
    EXPECT_EQ(second->projectId, kProjectId);
    // K3 is as busy as the others but was never given a run id, so no checkpoint may exist for it.
    EXPECT_FALSE(checkpoints.load(QStringLiteral("K3")).has_value());
    // The turns go on in the cloud: nothing was stopped.
    EXPECT_TRUE(own->record().isStreaming);
    EXPECT_EQ(cancelsOf(QStringLiteral("K1")), 0);
}

TEST_F(TurnStopTest, DisposingTheControllerLetsGoOfEveryTurnsEvents)
{
    busyTurn(QStringLiteral("A"));
    busyTurn(QStringLiteral("B"), QStringLiteral("Q"));
    // The chat list is live: a chat stored now is listed.
    assistant().loadForProject();
    settleWrites();
    store.put(QStringLiteral("Projects/P/Chats/L1"), projectChat(QStringLiteral("L1")).toMap(false));
    settleWrites();
    // Shows that the listing is live before the dispose. Without this, the absence of L2 at the
    // end could just as well mean that stored chats are never listed.
    ASSERT_TRUE(listedChat(QStringLiteral("L1")));

    assistant().dispose();
    settleWrites();
    // The two turns belong to different projects, and disposing has to let go of both, each
    // exactly once.
    EXPECT_EQ(cancelsOf(QStringLiteral("A")), 1);
    EXPECT_EQ(cancelsOf(QStringLiteral("B")), 1);
    // The listing let go: a chat stored after the dispose is not listed.
    store.put(QStringLiteral("Projects/P/Chats/L2"), projectChat(QStringLiteral("L2")).toMap(false));
    settleWrites();
    EXPECT_FALSE(listedChat(QStringLiteral("L2")));
}
