/*
 * Checks how an interrupted cloud run of a chat is picked up again: resumed from its saved
 * checkpoint, adopted from the machine's queue state, or continued on request. A loopback gateway
 * answers from a script and can hold a reply until the test releases it. Tests typically start a
 * task, wait for its request to arrive, change the script or the fake clock, release the server,
 * and then read the transcript, the store, the checkpoint and the recorded requests. The
 * checkpoint helper and the message snapshot cache are shared instances, so the controllers of one
 * test see the same data.
 */
#include "app/ai/composer/ai_prompt_queue_item.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/platform/backend/query.h"
#include "app/platform/app_constant.h"
#include "app/platform/get_storage_helper.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QSignalSpy>
#include <QUrlQuery>

#include <functional>
#include <mutex>

using namespace orvane;
using namespace orvane::test;

namespace {

// The queue bodies in the tests spell this id out as the JSON key "C", so a change here has to be
// made there too.
const QString kResumeChat = QStringLiteral("C");

// The visible transcript's message with the id.
std::optional<MessageModel> messageShownBy(ControllerAiAssistant &controller, const QString &id)
{
    // Gives a copy, so a caller's result outlasts a change of the transcript's list.
    for (const MessageModel &message : controller.transcript().messages()) {
        if (message.uid == id)
            return message;
    }
    return std::nullopt;
}
const QString kResumePrompt = QStringLiteral("Add a login screen");
constexpr auto kResumeNone = MessageAssistantDeliveryStatus::none;
constexpr auto kResumePending = MessageAssistantDeliveryStatus::pending;
constexpr auto kResumeFailed = MessageAssistantDeliveryStatus::failed;

MessageModel resumeMessage(const QString &id, MessageRole role, const QString &content, int second,
                           MessageAssistantDeliveryStatus status = kResumeNone)
{
    MessageModel message;
    message.uid = id;
    message.projectId = AssistantFixture::kProjectId;
    message.chatId = kResumeChat;
    message.role = role;
    message.content = content;
    // `second` is an offset from a fixed base time: u1 at second 1 is dated 1,000,000 microseconds
    // before its reply at second 2. The LL factor makes the product 64 bits wide before it is
    // added.
    message.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000 + second * 1'000'000LL);
    message.assistantDeliveryStatus = status;
    return message;
}

QByteArray resumeTextEvent(int seq, const QString &text)
{
    // The text goes into the JSON as it stands, without escaping, so it must hold no quote,
    // backslash or line break.
    return R"({"seq":)" + QByteArray::number(seq) +
           R"(,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":")" +
           text.toUtf8() + R"("}]}}})";
}

QByteArray resumeEditEvent(int seq, const QString &path)
{
    // The call id is made from seq, so seq 1 gives "e1" and two edits of one run are two different
    // calls.
    return R"({"seq":)" + QByteArray::number(seq) +
           R"(,"event":"message","payload":{"type":"tool_call","name":"edit","status":"completed","call_id":"e)" +
           QByteArray::number(seq) + R"(","args":{"path":")" + path.toUtf8() + R"("}}})";
}

QByteArray resumeDoneEvent(int seq, const QString &runId)
{
    // This event ends a run. A log without it leaves a follow open, which the fresh-session test
    // uses to look at the resume point halfway through.
    return R"({"seq":)" + QByteArray::number(seq) + R"(,"event":"done","payload":{"status":"finished","runId":")" +
           runId.toUtf8() + R"("}})";
}

// What the loopback gateway answers for the routes a resume uses. The
// server thread reads it, the test thread changes it: under the lock.
struct ResumeGatewayScript {
    std::mutex mutex;
    // With these defaults a probe reports a running run and the queue reports no chat, so a test
    // sets just the answers it depends on.
    int probeStatus = 200;
    QByteArray probeBody = R"({"status":"running"})";
    // The hold flags are read when a request arrives. Clearing one later affects new requests
    // only; a reply already held waits for the server's release.
    bool holdProbe = false;
    bool holdCancel = false;
    int queueStatus = 200;
    QByteArray queueBody = R"({"chats":{}})";
    bool holdQueue = false;
    bool holdEvents = false;
    // The run log of each run: (seq, event JSON).
    QHash<QString, QList<QPair<int, QByteArray>>> runs;
    // The run a new turn start answers with.
    QString startedRunId = QStringLiteral("r-new");
};

// Chat C of project P on screen, its first turn u1 still open (pending),
// all of it stored; the gateway answers what the script says.
class CloudResumeTest : public AssistantFixture {
public:
    CloudResumeTest()
    {
        useAppStorage();
        ChatSessionModel chat;
        chat.uid = kResumeChat;
        chat.projectId = kProjectId;
        chat.title = QStringLiteral("Conversation 1");
        chat.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
        chat.updatedAt = chat.createdAt;
        store.put(QStringLiteral("Projects/P/Chats/") + kResumeChat, chat.toMap(false));
        // The list and the tabs are filled by hand and not through a store snapshot, so the chat
        // is on screen as soon as the constructor ends.
        assistant().chat()._chats = {chat};
        selectChat(assistant(), kResumeChat);
        assistant().chat()._openChatTabIds = {kResumeChat};
        messagesPath = AppConstant::chatMessagesPath(kProjectId, kResumeChat);
        // The handler captures this object, while the server belongs to the base class and
        // outlives the script. That is why the destructor has to put another handler in its place.
        server.setHandler([this](const FakeRequest &request) { return answer(request); });
    }
    // Another controller of the same program (a restart, a window of its
    // own) showing the chat as this one does.
    void showResumeChatIn(ControllerAiAssistant &other)
    {
        // Fills the chat list and the tabs only; the callers select the chat in the other
        // controller themselves.
        other.chat()._chats = assistant().chat().chats();
        other.chat()._openChatTabIds = {kResumeChat};
    }

    ~CloudResumeTest() override
    {
        // The order matters. Held replies are let go first, because background work waiting for
        // one could not settle, and the handler is replaced only after that work has ended.
        server.release();
        settleBackgroundWork();
        // The helper is a shared instance, so a checkpoint left behind could be found by a later
        // test that uses the same chat id.
        checkpoints().clear(kResumeChat, AiCursorCheckpointClearReason::terminalSuccess);
        // Nothing reaches the script once it is gone.
        server.setHandler([](const FakeRequest &) { return json(404, R"({"error":"not_found"})"); });
    }

    static AiCursorDurableCheckpointHelper &checkpoints() { return AiCursorDurableCheckpointHelper::instance(); }
    AiAssistantDelivery &delivery() { return assistant().delivery(); }

    FakeResponse answer(const FakeRequest &request)
    {
        // The workspace call is named by two headers, and the routing below looks at nothing else
        // of the request.
        const QByteArray method = request.headers.value("x-orvane-workspace-method");
        const QString path = QString::fromUtf8(request.headers.value("x-orvane-workspace-path"));
        // Taken once for the whole answer, so that a reply's status, body and hold flag come from
        // one state of the script even when the test thread is changing it.
        std::lock_guard<std::mutex> lock(script.mutex);
        const auto held = [](FakeResponse response) {
            response.hold = true;
            return response;
        };
        if (method == "POST" && path == QLatin1String("/v1/turns"))
            return json(200, R"({"runId":")" + script.startedRunId.toUtf8() + R"("})");
        if (method == "GET" && path == QLatin1String("/v1/prompt-queue")) {
            const FakeResponse reply = json(script.queueStatus, script.queueBody);
            return script.holdQueue ? held(reply) : reply;
        }
        if (!path.startsWith(QLatin1String("/v1/runs/")))
            return json(404, R"({"error":"not_found"})");
        // The prefix "/v1/runs/" is 9 characters long, so "/v1/runs/r1/events?after=7" leaves
        // "r1/events?after=7".
        const QString rest = path.mid(9);
        if (method == "POST" && rest.endsWith(QLatin1String("/cancel"))) {
            const FakeResponse reply = json(200, "{}");
            return script.holdCancel ? held(reply) : reply;
        }
        if (method == "GET" && rest.contains(QLatin1String("/events?"))) {
            const QString runId = QUrl::fromPercentEncoding(rest.section(QLatin1Char('/'), 0, 0).toUtf8());
            // A missing or unreadable `after` converts to 0, which sends the run's log from its
            // first event.
            const qint64 after = QUrlQuery(rest.section(QLatin1Char('?'), 1)).queryItemValue("after").toLongLong();
            QByteArray events = "[";
            // Sends only what lies past the caller's position: of a log with seq 1, 8 and 9,
            // `after=7` gets 8 and 9, and `after=0` gets all three.
            for (const auto &[seq, event] : script.runs.value(runId)) {
                if (seq <= after)
                    continue;
                // The buffer starts as "[", so a size above 1 means an event is already in it and
                // a comma is due.
                events += (events.size() > 1 ? "," : "") + event;
            }
            const FakeResponse reply = json(200, R"({"events":)" + events + "]}");
            return script.holdEvents ? held(reply) : reply;
        }
        // A GET that gets this far is taken as the probe, so the events route has to be matched
        // before it.
        if (method == "GET") {
            const FakeResponse reply = json(script.probeStatus, script.probeBody);
            return script.holdProbe ? held(reply) : reply;
        }
        return json(404, R"({"error":"not_found"})");
    }

    void setRun(const QString &runId, const QList<QPair<int, QByteArray>> &events)
    {
        // Replaces the run's whole log, so a test that lets a run go on passes the earlier events
        // again along with the new ones.
        std::lock_guard<std::mutex> lock(script.mutex);
        script.runs.insert(runId, events);
    }
    void setProbe(int status, const QByteArray &body, bool hold = false)
    {
        // Leaving out `hold` also ends an earlier hold for new requests. Tests call this a second
        // time and then release the server, which lets the waiting reply through and keeps later
        // probes from hanging.
        std::lock_guard<std::mutex> lock(script.mutex);
        script.probeStatus = status;
        script.probeBody = body;
        script.holdProbe = hold;
    }
    void setQueue(int status, const QByteArray &body, bool hold = false)
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        script.queueStatus = status;
        script.queueBody = body;
        script.holdQueue = hold;
    }

    // Into the first controller unless another is named.
    void load(const QList<MessageModel> &messages, ControllerAiAssistant *controller = nullptr)
    {
        // Puts the same messages into the visible transcript, the snapshot cache and the store, so
        // that whichever of them a resume reads agrees with the others.
        AiAssistantTranscript &transcript = (controller ? *controller : assistant()).transcript();
        transcript._messages = messages;
        // Assigning the list directly does not raise the revision, so it is raised here to mark
        // the change.
        transcript._transcriptRevision += 1;
        transcript._firstLoadDoneChatIds.insert(kResumeChat);
        AiChatMessageSnapshotCache::instance().put(kResumeChat, messages);
        for (const MessageModel &message : messages)
            store.put(messagesPath + QStringLiteral("/") + message.uid, message.toMap(false));
    }
    void loadOpenTurn()
    {
        load({resumeMessage(QStringLiteral("u1"), MessageRole::user, kResumePrompt, 1, kResumePending)});
    }

    // Runs a task to its end and reports a timeout or an error as a failure without stopping the
    // test. The value may then be empty, so a caller has to be ready for that. A void task has
    // nothing to return, and bool stands in as its result type.
    template<typename T>
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> finish(QCoro::Task<T> &&task,
                                                                         qint64 maxWaitMs = 2000)
    {
        auto out = observe(std::move(task));
        EXPECT_TRUE(driveUntil([&out] { return out->done; }, maxWaitMs));
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        return out->value;
    }
    void autoResume() { finish(delivery()._tryAutoResumeDurableCheckpoint(kResumeChat)); }
    std::optional<QString> continueRun(const QString &userMessageId, qint64 maxWaitMs = 2000)
    {
        // Folds two optionals into one: a task that did not finish reads as no sentence, just like
        // a continue that went through. The two still differ in the test's result, because
        // `finish` has reported the failure.
        return finish(assistant().continueInterruptedCloudRun(userMessageId), maxWaitMs).value_or(std::nullopt);
    }

    int requests(const QByteArray &method, const QString &pathPrefix) const
    {
        // Paths are matched by prefix, so "/v1/runs/r1" counts the run's event polls as well as
        // its probes. An exact count under that prefix is meaningful only while no poll has been
        // made.
        int count = 0;
        for (const FakeRequest &request : server.requests()) {
            if (request.headers.value("x-orvane-workspace-method") == method &&
                QString::fromUtf8(request.headers.value("x-orvane-workspace-path")).startsWith(pathPrefix))
                ++count;
        }
        return count;
    }
    // The `after` of every event poll of the run, in order.
    QList<qint64> pollsFrom(const QString &runId) const
    {
        // A result of {0} is one read from the start, {7} one read of what follows seq 7, and an
        // empty list means the run's log was not read.
        QList<qint64> afters;
        const QString prefix = QStringLiteral("/v1/runs/") + runId + QStringLiteral("/events?");
        for (const FakeRequest &request : server.requests()) {
            const QString path = QString::fromUtf8(request.headers.value("x-orvane-workspace-path"));
            if (path.startsWith(prefix))
                afters << QUrlQuery(path.mid(prefix.size())).queryItemValue("after").toLongLong();
        }
        return afters;
    }
    // Workspace calls in the order they reached the gateway ("POST /v1/turns").
    QStringList calls() const
    {
        // The query is cut off, so event polls from different positions look alike here;
        // `pollsFrom` tells them apart.
        QStringList list;
        for (const FakeRequest &request : server.requests())
            list << QString::fromUtf8(request.headers.value("x-orvane-workspace-method") + " " +
                                      request.headers.value("x-orvane-workspace-path"))
                        .section(QLatin1Char('?'), 0, 0);
        return list;
    }

    MessageAssistantDeliveryStatus visibleStatus(const QString &id)
    {
        const std::optional<MessageModel> message = messageShownBy(assistant(), id);
        // A message that is not shown reads as `none`, the same as a settled one, so this check
        // alone does not prove that the message is there.
        return message ? message->assistantDeliveryStatus : kResumeNone;
    }
    QString visibleContent(const QString &id)
    {
        const std::optional<MessageModel> message = messageShownBy(assistant(), id);
        return message ? message->content : QString();
    }
    // Looks in the store only: a reply that is on screen but was not written yet gives false.
    bool stored(const QString &id) { return store.read(messagesPath + QStringLiteral("/") + id).has_value(); }
    bool busy()
    {
        const std::shared_ptr<TurnSession> session = assistant().core().turnSession(kResumeChat);
        // A chat without a turn session counts as not busy.
        return session && session->record().isBusy();
    }

    ResumeGatewayScript script;
    QString messagesPath;
};

// ---- The automatic resume, row by row ---------------------------------------------------------

struct AutoResumeRow {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    QByteArray probe;
    // The position the last save records. A followed run is polled from here, a replayed one from
    // 0.
    qint64 afterSeq;
    // Time between the runner's last save and the resume.
    qint64 sinceSaveMs;
    // Whether the reply asst_r1 is already in the store, though the transcript on screen does not
    // show it.
    bool replyDocumentStored;
    QList<qint64> expectedPolls;
    MessageAssistantDeliveryStatus expectedStatus;
    // Judged by what `load` gives back, so a checkpoint that is too old counts as not kept.
    bool checkpointKept;
    bool expectedEligible;
    // The reply of u1 afterwards; empty for none.
    QString expectedReply;
    // The "AiCursorResume" line; empty for none.
    QString expectedLog;
};

class AutoResumeRowTest : public CloudResumeTest, public ::testing::WithParamInterface<AutoResumeRow> {};

// Neither part contains the other, so a reply's text shows which events went into it.
const QString kPartOne = QStringLiteral("Part one is in place.");
const QString kPartTwo = QStringLiteral("Part two is in place.");
// A reply cut off in its thinking: the turn did not finish.
const QString kCutOffReply = QStringLiteral("```orvane-thinking\nLooking at the router first");

// The same "finished" probe leads two ways: with the reply already stored the turn settles without
// a poll, and without it the log is replayed from 0. A running run is followed from 7, so its
// reply starts with part two. The last row's age is 6 * 3600 * 1000 + 1000 = 21,601,000 ms, one
// second past six hours. Its checkpoint counts as none, and the default queue body names no run to
// take its place.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoResumeRowTest,
    ::testing::Values(
        AutoResumeRow{"RunningIsFollowedFromTheCheckpoint", R"({"status":"running"})", 7, 5000, false, {7},
                      kResumeNone, false, true, kPartTwo, "AiCursorResume: outcome=follow_live detail=running"},
        AutoResumeRow{"FinishedWithAnAdoptableReplySettles", R"({"status":"finished"})", 7, 5000, true, {},
                      kResumeNone, false, false, QStringLiteral("The stored reply."),
                      "AiCursorResume: outcome=keep_partial detail=finished"},
        AutoResumeRow{"ExpiredSettlesWithoutAReply", R"({"status":"expired"})", 7, 5000, false, {}, kResumeNone,
                      false, false, QString(), "AiCursorResume: outcome=keep_partial detail=finished"},
        AutoResumeRow{"FinishedOtherwiseIsReplayedFromTheStart", R"({"status":"finished"})", 7, 5000, false, {0},
                      kResumeNone, false, false, kPartOne, "AiCursorResume: outcome=keep_partial detail=finished"},
        AutoResumeRow{"ReplayedFromTheStartAlsoRightAfterTheRunnersSave", R"({"finished":true})", 7, 300, false, {0},
                      kResumeNone, false, false, kPartOne, "AiCursorResume: outcome=keep_partial detail=finished"},
        AutoResumeRow{"RecoverableKeepsThePartialWork", R"({"status":"recoverable"})", 7, 5000, false, {},
                      kResumePending, true, true, QString(), "AiCursorResume: outcome=keep_partial detail=recoverable"},
        AutoResumeRow{"AnUnplacedRunKeepsThePartialWork", R"({"status":"starting"})", 7, 5000, false, {},
                      kResumePending, true, false, QString(), "AiCursorResume: outcome=keep_partial detail=unknown"},
        AutoResumeRow{"ACheckpointSixHoursAndASecondOldCountsAsNone", R"({"status":"running"})", 7,
                      6 * 3600 * 1000 + 1000, false, {}, kResumePending, false, false, QString(), QString()}),
    [](const ::testing::TestParamInfo<AutoResumeRow> &info) { return std::string(info.param.name); });

TEST_P(AutoResumeRowTest, ActsAsTheRunsStateCallsFor)
{
    const AutoResumeRow &row = GetParam();
    loadOpenTurn();
    // The run's whole log: a first part, then the part after seq 7.
    setRun(QStringLiteral("r1"), {{1, resumeTextEvent(1, kPartOne)},
                                  {8, resumeTextEvent(8, kPartTwo)},
                                  {9, resumeDoneEvent(9, QStringLiteral("r1"))}});
    setProbe(200, row.probe);
    // Written after the transcript was loaded, so the reply is in the store alone and the resume
    // has to find it there to adopt it.
    if (row.replyDocumentStored)
        store.put(messagesPath + QStringLiteral("/asst_r1"),
                  resumeMessage(QStringLiteral("asst_r1"), MessageRole::assistant, QStringLiteral("The stored reply."),
                                2)
                      .toMap(false));
    // The runner's own saves: the last one `sinceSaveMs` before the resume.
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 6, QStringLiteral("agent-1"));
    clock.advance(2000);
    // The later save replaces the earlier one: the followed row polls from 7 and not from 6.
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, row.afterSeq, QStringLiteral("agent-1"));
    clock.advance(row.sinceSaveMs);

    autoResume();
    // Writes may still be under way when the resume's task ends, so they are settled before the
    // store is read.
    settleWrites();

    EXPECT_EQ(pollsFrom(QStringLiteral("r1")), row.expectedPolls);
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), row.expectedStatus);
    EXPECT_EQ(checkpoints().load(kResumeChat).has_value(), row.checkpointKept);
    EXPECT_EQ(delivery()._isDurableResumeEligible(kResumeChat), row.expectedEligible);
    // The reply is found by its place after u1, and only then is its id compared with "asst_" plus
    // the run id.
    const std::optional<QString> reply = delivery()._latestAssistantMessageIdAfterUser(QStringLiteral("u1"));
    if (row.expectedReply.isEmpty()) {
        EXPECT_EQ(reply, std::nullopt);
    } else {
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, QStringLiteral("asst_r1"));
        // Only the beginning is compared, because a reply replayed from the start goes on with
        // part two.
        EXPECT_TRUE(visibleContent(*reply).startsWith(row.expectedReply)) << visibleContent(*reply).toStdString();
        EXPECT_TRUE(stored(*reply));
    }
    // A row without a line of its own requires that no resume outcome was logged at all, whatever
    // its detail.
    if (row.expectedLog.isEmpty())
        EXPECT_EQ(logs.count(QStringLiteral("AiCursorResume:")), 0);
    else
        EXPECT_EQ(logs.count(row.expectedLog), 1);
    // However the resume ends, no busy turn and no running mark may be left. The busy-turn rows
    // further down show that a busy turn can hold back the next resume.
    EXPECT_FALSE(busy());
    EXPECT_TRUE(delivery().autoResumeRunningChatIds().isEmpty());
}

TEST_F(CloudResumeTest, AReplayReadsTheWholeRunSoTheReplyHoldsEveryPart)
{
    loadOpenTurn();
    setRun(QStringLiteral("r1"), {{1, resumeTextEvent(1, kPartOne)},
                                  {8, resumeTextEvent(8, kPartTwo)},
                                  {9, resumeDoneEvent(9, QStringLiteral("r1"))}});
    setProbe(200, R"({"status":"finished"})");
    // The checkpoint stands at 7, yet the finished run without a stored reply is read from 0. Read
    // from 7, the reply would hold part two alone.
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 7);
    clock.advance(300);
    autoResume();
    settleWrites();
    const QString reply = visibleContent(QStringLiteral("asst_r1"));
    EXPECT_TRUE(reply.contains(kPartOne) && reply.contains(kPartTwo)) << reply.toStdString();
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), kResumeNone);
}

// The user opens another chat while the probe is out: the followed run's
// reply and status land on the resumed chat only.
TEST_F(CloudResumeTest, AResumeWhoseChatIsLeftMeanwhileLandsOnItsOwnChat)
{
    loadOpenTurn();
    setRun(QStringLiteral("r1"), {{1, resumeTextEvent(1, kPartOne)}, {2, resumeDoneEvent(2, QStringLiteral("r1"))}});
    setProbe(200, R"({"status":"running"})", true);
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 0);
    // Starts the resume without waiting for its end, so the test can change the open chat while
    // the probe is held.
    auto resume = observe(delivery()._tryAutoResumeDurableCheckpoint(kResumeChat));
    ASSERT_TRUE(pumpUntil([this] { return requests("GET", QStringLiteral("/v1/runs/r1")) == 1; }));

    MessageModel other = resumeMessage(QStringLiteral("d1"), MessageRole::user, QStringLiteral("Other chat"), 3);
    other.chatId = QStringLiteral("D");
    selectChat(assistant(), QStringLiteral("D"));
    // Chat D gets a message of its own, so a reply or a status that landed on the visible
    // transcript by mistake would change this list.
    assistant().transcript()._messages = {other};
    assistant().transcript()._transcriptRevision += 1;
    setProbe(200, R"({"status":"running"})");
    server.release();
    ASSERT_TRUE(driveUntil([&resume] { return resume->done; }, 1000));
    settleWrites();

    // One poll from the start: leaving the chat neither stops the follow nor begins a second one.
    EXPECT_EQ(pollsFrom(QStringLiteral("r1")), QList<qint64>{0});
    ASSERT_EQ(assistant().transcript().messages().size(), 1);
    EXPECT_EQ(assistant().transcript().messages().first().uid, QStringLiteral("d1"));
    // The resumed chat is off screen by now, so its messages are read from the snapshot cache and
    // not from the transcript.
    const QList<MessageModel> own = AiChatMessageSnapshotCache::instance().peek(kResumeChat).value_or(QList<MessageModel>());
    QStringList ownIds;
    for (const MessageModel &message : own)
        ownIds << message.uid;
    EXPECT_EQ(ownIds, (QStringList{"u1", "asst_r1"}));
    EXPECT_EQ(own.first().assistantDeliveryStatus, kResumeNone);
    EXPECT_TRUE(stored(QStringLiteral("asst_r1")));
    // A settled status shows in the stored document as a missing key, not as a value that says
    // none.
    EXPECT_FALSE(store.read(messagesPath + QStringLiteral("/u1"))
                     .value_or(QVariantMap())
                     .contains(QStringLiteral("assistantDeliveryStatus")));
}

// A chat whose turn looks busy is resumed only when its stream is known to
// be gone: detached, or a start that never got a stream.
struct BusyTurnRow {
    const char *name;
    // Puts the chat into the set of detached runs, whose stream this controller no longer reads.
    bool detached;
    // The label matters for a turn that is not detached: "Starting workspace…" without a
    // subscription is the start that never got its stream.
    QString label;
    bool withSubscription;
    // A run that is already being followed is left alone, even with the detached mark set.
    bool following;
    bool resumed;
};

class BusyTurnResumeTest : public CloudResumeTest, public ::testing::WithParamInterface<BusyTurnRow> {};

INSTANTIATE_TEST_SUITE_P(
    Table, BusyTurnResumeTest,
    ::testing::Values(BusyTurnRow{"RunningTurnIsLeftAlone", false, QStringLiteral("Thinking…"), true, false, false},
                      BusyTurnRow{"FollowedRunIsLeftAlone", true, QStringLiteral("Resuming…"), false, true, false},
                      BusyTurnRow{"DetachedTurnIsResumed", true, QStringLiteral("Thinking…"), true, false, true},
                      BusyTurnRow{"StartWithoutAStreamIsResumed", false, QStringLiteral("Starting workspace…"), false,
                                  false, true},
                      BusyTurnRow{"StartWithAStreamIsLeftAlone", false, QStringLiteral("Starting workspace…"), true,
                                  false, false}),
    [](const ::testing::TestParamInfo<BusyTurnRow> &info) { return std::string(info.param.name); });

TEST_P(BusyTurnResumeTest, ResumesOnlyATurnWhoseStreamIsGone)
{
    const BusyTurnRow &row = GetParam();
    loadOpenTurn();
    setRun(QStringLiteral("r1"), {{1, resumeTextEvent(1, kPartOne)}, {2, resumeDoneEvent(2, QStringLiteral("r1"))}});
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 0);
    const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(kResumeChat);
    // The busy state is set by hand, so each row controls the stream, the follow mark and the
    // label separately without a real run behind them.
    turn->setStreaming(true);
    turn->setActiveTurn(true);
    if (row.following)
        turn->markFollowingRun();
    else
        turn->endFollowingRun();
    turn->setPhaseLabel(row.label);
    // The turn keeps the closure below, so the flag is shared with it and is not a plain local
    // that the closure could outlive.
    auto cancelled = std::make_shared<bool>(false);
    if (row.withSubscription)
        turn->holdStreamSubscription(AiTurnStreamSubscription{[cancelled]() -> QCoro::Task<void> {
            *cancelled = true;
            co_return;
        }});
    if (row.detached)
        delivery()._detachedCloudRunChatIds.insert(kResumeChat);

    autoResume();
    settleWrites();

    EXPECT_EQ(requests("GET", QStringLiteral("/v1/runs/r1")) > 0, row.resumed);
    EXPECT_EQ(pollsFrom(QStringLiteral("r1")), row.resumed ? QList<qint64>{0} : QList<qint64>{});
    // The old stream is cancelled exactly when a resume takes over a turn that has one.
    // DetachedTurnIsResumed expects true; StartWithoutAStreamIsResumed is resumed as well but has
    // nothing to cancel.
    EXPECT_EQ(*cancelled, row.resumed && row.withSubscription);
    // A resume takes the detached mark away, while the followed run that is left alone keeps it.
    EXPECT_EQ(delivery().isCloudRunDetached(kResumeChat), row.detached && !row.resumed);
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), row.resumed ? kResumeNone : kResumePending);
    if (!row.resumed) {
        // Left as it was: the turn's own run ends it.
        turn->dropStreamSubscription();
        turn->setStreaming(false);
        turn->setActiveTurn(false);
        turn->endFollowingRun();
    }
}

// A view-only member leaves the run to members who may change the chat.
TEST_F(CloudResumeTest, AViewOnlyMemberResumesNothing)
{
    loadOpenTurn();
    setRun(QStringLiteral("r1"), {{1, resumeTextEvent(1, kPartOne)}, {2, resumeDoneEvent(2, QStringLiteral("r1"))}});
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 0);
    world.ide.lockRole = ProjectRole::view;
    autoResume();
    // The list of calls has to be empty, so not even a probe goes out. The checkpoint stays where
    // it is, for a session that may act on it.
    EXPECT_TRUE(calls().isEmpty()) << calls().join(", ").toStdString();
    EXPECT_TRUE(checkpoints().load(kResumeChat).has_value());
}

// ---- One resume at a time per chat ---------------------------------------------------------------

// Asked three more times while its probe is out, the resume runs exactly
// once more after the first.
TEST_F(CloudResumeTest, RequestsWhileAResumeRunsReplayItExactlyOnce)
{
    loadOpenTurn();
    // A recoverable run is not followed, so each pass of the resume makes one probe and no poll,
    // and the passes can be counted by their requests.
    setProbe(200, R"({"status":"recoverable"})", true);
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 3);
    auto first = observe(delivery()._tryAutoResumeDurableCheckpoint(kResumeChat));
    ASSERT_TRUE(pumpUntil([this] { return requests("GET", QStringLiteral("/v1/runs/r1")) == 1; }));
    // These calls finish while the first one is still waiting for its probe: they leave a mark and
    // return. The marks are a set of chat ids, so three requests come to one repeat.
    for (int i = 0; i < 3; ++i)
        finish(delivery()._tryAutoResumeDurableCheckpoint(kResumeChat));
    EXPECT_EQ(delivery().autoResumeRequeuedChatIds(), QSet<QString>{kResumeChat});
    setProbe(200, R"({"status":"recoverable"})");
    server.release();
    // The first task ending is not enough, as the repeat has to have sent its own probe too. The
    // next wait then lets the repeat finish.
    ASSERT_TRUE(driveUntil([&] { return first->done && requests("GET", QStringLiteral("/v1/runs/r1")) == 2; }, 2000));
    ASSERT_TRUE(driveUntil([this] { return delivery().autoResumeRunningChatIds().isEmpty(); }, 2000));
    settleWrites();
    // Counted once more after all has settled, so a third pass that started late would be seen.
    EXPECT_EQ(requests("GET", QStringLiteral("/v1/runs/r1")), 2);
    EXPECT_TRUE(delivery().autoResumeRequeuedChatIds().isEmpty());
    EXPECT_EQ(logs.count(QStringLiteral("AiCursorResume: outcome=keep_partial detail=recoverable")), 2);
}

// After a restart the chat's transcript hydrates while the window's
// catch-up asks too: the run is followed once, its reply stored once.
TEST_F(CloudResumeTest, ACheckpointedRunIsFollowedOnceWhenHydrationAndCatchUpBothAsk)
{
    // This second controller plays the program after the restart. The fixture's first one goes on
    // existing, but nothing asks it to resume.
    ControllerAiAssistant &restarted = makeController();
    selectChat(restarted, kResumeChat);
    showResumeChatIn(restarted);
    const QList<MessageModel> open{
        resumeMessage(QStringLiteral("u1"), MessageRole::user, kResumePrompt, 1, kResumePending)};
    restarted.transcript()._messages = open;
    store.put(messagesPath + QStringLiteral("/u1"), open.first().toMap(false));
    setRun(QStringLiteral("r1"), {{1, resumeTextEvent(1, kPartOne)}, {2, resumeDoneEvent(2, QStringLiteral("r1"))}});
    setProbe(200, R"({"status":"running"})", true);
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 0);

    // Both askers start while the probe is held, so they are sure to overlap whatever the timing.
    auto hydration = observe(restarted.transcript()._runHydrateHeavySideEffects());
    auto catchUp = observe(restarted.delivery()._tryAutoResumeDurableCheckpoint(kResumeChat));
    // At least one probe, since the number the two askers send is left open. What has to happen
    // once is the reading of the run's events.
    ASSERT_TRUE(driveUntil([this] { return requests("GET", QStringLiteral("/v1/runs/r1")) >= 1; }, 100));
    setProbe(200, R"({"status":"running"})");
    server.release();
    ASSERT_TRUE(driveUntil([&] { return hydration->done && catchUp->done; }, 2000));
    ASSERT_TRUE(driveUntil([&] { return restarted.delivery().autoResumeRunningChatIds().isEmpty(); }, 2000));
    settleWrites();

    EXPECT_EQ(pollsFrom(QStringLiteral("r1")), QList<qint64>{0});
    // Counted by role and not by id, so a second reply under another id would be noticed too.
    qsizetype replies = 0;
    for (const MessageModel &message : restarted.transcript().messages())
        replies += message.role == MessageRole::assistant ? 1 : 0;
    EXPECT_EQ(replies, 1);
    EXPECT_TRUE(stored(QStringLiteral("asst_r1")));
    EXPECT_FALSE(checkpoints().load(kResumeChat).has_value());
}

// After a restart the machine may also report the run it is running for the
// chat: the checkpoint's resume and the queue's follow of that run are two
// askers of one run, and the run is still read once.
TEST_F(CloudResumeTest, ARunTheMachineAlsoReportsIsFollowedOnceAfterARestart)
{
    ControllerAiAssistant &restarted = makeController();
    selectChat(restarted, kResumeChat);
    showResumeChatIn(restarted);
    const QList<MessageModel> open{
        resumeMessage(QStringLiteral("u1"), MessageRole::user, kResumePrompt, 1, kResumePending)};
    restarted.transcript()._messages = open;
    store.put(messagesPath + QStringLiteral("/u1"), open.first().toMap(false));
    setRun(QStringLiteral("r1"), {{1, resumeTextEvent(1, kPartOne)}, {2, resumeDoneEvent(2, QStringLiteral("r1"))}});
    // The queue names the same r1 that the checkpoint holds, which gives the run its second asker.
    setQueue(200, R"({"chats":{"C":{"pendingIds":[],"activeRunId":"r1"}}})");
    setProbe(200, R"({"status":"running"})", true);
    {
        // The braces end the lock before the test waits for a request, because the server thread
        // needs the same mutex to answer one.
        std::lock_guard<std::mutex> lock(script.mutex);
        script.holdEvents = true;
    }
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 0);

    // The resume waits for its probe while the queue's follow starts reading
    // the run; real time only, so that no limit of the fake clock runs out.
    auto catchUp = observe(restarted.delivery()._tryAutoResumeDurableCheckpoint(kResumeChat));
    ASSERT_TRUE(pumpUntil([this] { return requests("GET", QStringLiteral("/v1/runs/r1")) >= 1; }));
    // The second asker comes in while the resume is still held at its probe. The events are held
    // as well, so the follow cannot finish before the resume goes on.
    restarted.promptQueues()._startNextQueuedPrompt(kResumeChat);
    ASSERT_TRUE(pumpUntil([this] { return requests("GET", QStringLiteral("/v1/runs/r1/events")) >= 1; }));
    {
        // Both holds are lifted before the release, so requests sent as a result of the released
        // replies are answered directly.
        std::lock_guard<std::mutex> lock(script.mutex);
        script.holdProbe = false;
        script.holdEvents = false;
    }
    server.release();
    ASSERT_TRUE(driveUntil([&] { return catchUp->done && stored(QStringLiteral("asst_r1")); }, 2000));
    // A stored reply does not yet mean that the turn is over. The counts below are taken only once
    // the resume's mark and the busy turn are both gone.
    ASSERT_TRUE(driveUntil(
        [&] {
            const std::shared_ptr<TurnSession> turn = restarted.core().turnSession(kResumeChat);
            return restarted.delivery().autoResumeRunningChatIds().isEmpty() && !(turn && turn->record().isBusy());
        },
        2000));
    settleWrites();

    EXPECT_EQ(pollsFrom(QStringLiteral("r1")), QList<qint64>{0});
    qsizetype replies = 0;
    for (const MessageModel &message : restarted.transcript().messages())
        replies += message.role == MessageRole::assistant ? 1 : 0;
    EXPECT_EQ(replies, 1);
}

// ---- Asking the project machine --------------------------------------------------------------------

struct MachineLookupRow {
    const char *name;
    int status;
    QByteArray body;
    // Holds the queue's reply back, so that the lookup ends by its own time limit.
    bool hold;
    AiMachineRunLookup expected;
    // The checkpoint saved: run id and agent id; empty run for none.
    QString savedRun;
    QString savedAgent;
    // Empty requires that the lookup logs nothing under its name; otherwise the line has to appear
    // once.
    QString expectedLog;
};

class MachineLookupTest : public CloudResumeTest, public ::testing::WithParamInterface<MachineLookupRow> {};

// `none` is a definite answer that the machine runs nothing for this chat, and a sleeping or
// missing machine counts as that. `unknown` is for a failure or a timeout, where a run may still
// exist. The run id is trimmed: " R1 " is saved as R1, and two blanks are no run.
INSTANTIATE_TEST_SUITE_P(
    Table, MachineLookupTest,
    ::testing::Values(
        MachineLookupRow{"ActiveRunIsFound", 200, R"({"chats":{"C":{"pendingIds":[],"activeRunId":" R1 ","agentId":"ag-1"}}})",
                         false, AiMachineRunLookup::found, "R1", "ag-1", QString()},
        MachineLookupRow{"ActiveRunWithoutAgent", 200, R"({"chats":{"C":{"activeRunId":"R1"}}})", false,
                         AiMachineRunLookup::found, "R1", QString(), QString()},
        MachineLookupRow{"BlankRunIsNone", 200, R"({"chats":{"C":{"activeRunId":"  "}}})", false,
                         AiMachineRunLookup::none, QString(), QString(), QString()},
        MachineLookupRow{"OtherChatOnlyIsNone", 200, R"({"chats":{"D":{"activeRunId":"R9"}}})", false,
                         AiMachineRunLookup::none, QString(), QString(), QString()},
        MachineLookupRow{"ChatsNotAMapIsNone", 200, R"({"chats":[{"C":{"activeRunId":"R1"}}]})", false,
                         AiMachineRunLookup::none, QString(), QString(), QString()},
        MachineLookupRow{"EntryNotAMapIsNone", 200, R"({"chats":{"C":"R1"}})", false, AiMachineRunLookup::none,
                         QString(), QString(), QString()},
        MachineLookupRow{"SleepingMachineIsNone", 404, R"({"error":"runner_asleep"})", false,
                         AiMachineRunLookup::none, QString(), QString(), QString()},
        MachineLookupRow{"MissingMachineIsNone", 404, R"({"error":"not_found"})", false, AiMachineRunLookup::none,
                         QString(), QString(), QString()},
        MachineLookupRow{"AFailureIsUnknown", 500, R"({"error":"boom"})", false, AiMachineRunLookup::unknown,
                         QString(), QString(), "ControllerAiAssistant._adoptMachineActiveRun: "},
        MachineLookupRow{"ASlowMachineIsUnknownAfterThreeSeconds", 200, R"({"chats":{"C":{"activeRunId":"R1"}}})",
                         true, AiMachineRunLookup::unknown, QString(), QString(),
                         "ControllerAiAssistant._adoptMachineActiveRun: gateway timed out"}),
    [](const ::testing::TestParamInfo<MachineLookupRow> &info) { return std::string(info.param.name); });

TEST_P(MachineLookupTest, AnswersFromTheMachinesQueueState)
{
    const MachineLookupRow &row = GetParam();
    setQueue(row.status, row.body, row.hold);
    auto out = observe(delivery()._adoptMachineActiveRun(kResumeChat));
    // The request has to reach the gateway before the clock moves. At 2,999 ms the lookup is still
    // open, and one more millisecond ends it.
    if (row.hold) {
        ASSERT_TRUE(pumpUntil([this] { return requests("GET", QStringLiteral("/v1/prompt-queue")) == 1; }));
        clock.advance(2999);
        pumpFrames();
        EXPECT_FALSE(out->done);
        clock.advance(1);
    }
    ASSERT_TRUE(driveUntil([&out] { return out->done; }, 1000));
    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, row.expected);
    const std::optional<AiCursorDurableCheckpoint> saved = checkpoints().load(kResumeChat);
    // Only a found run leaves a checkpoint; `none` and `unknown` must not create one.
    if (row.savedRun.isEmpty()) {
        EXPECT_FALSE(saved);
    } else {
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->runId, row.savedRun);
        // The queue state names a run but no position in its log, so the adopted checkpoint starts
        // at 0 and a follow reads the run from its first event.
        EXPECT_EQ(saved->afterSeq, 0);
        EXPECT_EQ(saved->projectId, kProjectId);
        // A missing agent id and an empty one compare as equal here.
        EXPECT_EQ(saved->agentId.value_or(QString()), row.savedAgent);
    }
    if (row.expectedLog.isEmpty())
        EXPECT_EQ(logs.count(QStringLiteral("_adoptMachineActiveRun")), 0);
    else
        EXPECT_EQ(logs.count(row.expectedLog), 1);
}

TEST_F(CloudResumeTest, AMachineAnswerAfterTheControllerIsDisposedAdoptsNothing)
{
    setQueue(200, R"({"chats":{"C":{"activeRunId":"R1"}}})", true);
    ControllerAiAssistant &leaving = makeController();
    auto out = observe(leaving.delivery()._adoptMachineActiveRun(kResumeChat));
    ASSERT_TRUE(pumpUntil([this] { return requests("GET", QStringLiteral("/v1/prompt-queue")) == 1; }));
    // Disposed but not destroyed, and before the release, so the lookup wakes up in a controller
    // that still exists and is no longer in use.
    leaving.dispose();
    server.release();
    ASSERT_TRUE(driveUntil([&out] { return out->done; }, 1000));
    ASSERT_TRUE(out->value);
    // For a live controller this body would give `found`, so the result shows that the disposal is
    // noticed after the wait.
    EXPECT_EQ(*out->value, AiMachineRunLookup::unknown);
    EXPECT_FALSE(checkpoints().load(kResumeChat));
}

// The chat's window may close while the resume or "Continue" waits for the
// machine: what it would have started next (a follow, a restart, a new
// checkpoint) is left to the next session, and nothing of the gone
// controller is touched when the machine answers.
struct GoneControllerRow {
    const char *name;
    // The panel's "Continue", else the automatic resume.
    bool continueRun;
    // With a checkpoint the run's probe is held, without one the machine's
    // queue read.
    bool withCheckpoint;
};

class ResumeControllerGoneTest : public CloudResumeTest, public ::testing::WithParamInterface<GoneControllerRow> {};

INSTANTIATE_TEST_SUITE_P(Table, ResumeControllerGoneTest,
                         ::testing::Values(GoneControllerRow{"ResumeDuringTheMachineRead", false, false},
                                           GoneControllerRow{"ResumeDuringTheProbe", false, true},
                                           GoneControllerRow{"ContinueDuringTheMachineRead", true, false},
                                           GoneControllerRow{"ContinueDuringTheProbe", true, true}),
                         [](const ::testing::TestParamInfo<GoneControllerRow> &info) {
                             return std::string(info.param.name);
                         });

// Drops the sentence, so that both kinds of request are a task of void and fit into one
// conditional expression. The inner task is taken by value and therefore lives in this coroutine's
// frame until it has finished.
QCoro::Task<void> continueWithoutAnswer(QCoro::Task<std::optional<QString>> continuing)
{
    (void)co_await std::move(continuing);
}

TEST_P(ResumeControllerGoneTest, TheMachinesAnswerStartsNothingForTheGoneController)
{
    const GoneControllerRow &row = GetParam();
    ControllerAiAssistant &leaving = makeController();
    selectChat(leaving, kResumeChat);
    showResumeChatIn(leaving);
    load({resumeMessage(QStringLiteral("u1"), MessageRole::user, kResumePrompt, 1, kResumePending)}, &leaving);
    // R1 is reported as running and has a complete log, so a live controller could follow it. That
    // no poll is made later is then due to the controller being gone.
    setRun(QStringLiteral("R1"), {{1, resumeTextEvent(1, kPartOne)}, {2, resumeDoneEvent(2, QStringLiteral("R1"))}});
    setQueue(200, R"({"chats":{"C":{"activeRunId":"R1"}}})", !row.withCheckpoint);
    setProbe(200, R"({"status":"running"})", row.withCheckpoint);
    if (row.withCheckpoint)
        checkpoints().save(kResumeChat, QStringLiteral("R1"), kProjectId, 0);

    auto out = observe(row.continueRun ? continueWithoutAnswer(leaving.continueInterruptedCloudRun(QStringLiteral("u1")))
                                       : leaving.delivery()._tryAutoResumeDurableCheckpoint(kResumeChat));
    const QString held = row.withCheckpoint ? QStringLiteral("/v1/runs/R1") : QStringLiteral("/v1/prompt-queue");
    ASSERT_TRUE(pumpUntil([&] { return requests("GET", held) == 1; }));
    // Destroyed while the reply is still held, so the waiting task continues only after its
    // controller no longer exists.
    destroyController(leaving);
    server.release();
    // Below the waits' own limits, so that the machine's answer is what ends them.
    ASSERT_TRUE(driveUntil([&out] { return out->done; }, 100));
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    settleWrites();

    EXPECT_TRUE(pollsFrom(QStringLiteral("R1")).isEmpty());
    EXPECT_EQ(requests("POST", QStringLiteral("/v1/turns")), 0);
    // An existing checkpoint stays for the next session, and the machine's answer creates no new
    // one.
    EXPECT_EQ(checkpoints().load(kResumeChat).has_value(), row.withCheckpoint);
    // Going away is not reported as a failure: no line under the controller's name is allowed.
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant.")), 0);
}

TEST_F(CloudResumeTest, WithoutAProjectOrGatewayTheMachineCannotBeAsked)
{
    // The project is taken away in both places, the open project and the chat part's own binding,
    // so neither can stand in for the other.
    world.openProjectId.reset();
    assistant().chat()._projectId.reset();
    EXPECT_EQ(runTask(delivery()._adoptMachineActiveRun(kResumeChat)), AiMachineRunLookup::unknown);
    EXPECT_EQ(runTask(delivery()._adoptMachineActiveRun(QStringLiteral(" "))), AiMachineRunLookup::unknown);
    EXPECT_TRUE(calls().isEmpty());

    world.openProjectId = kProjectId;
    unsetGateway();
    const AiMachineRunLookup lookup = finish(delivery()._adoptMachineActiveRun(kResumeChat)).value();
    EXPECT_EQ(lookup, AiMachineRunLookup::unknown);
    // The count covers all three lookups of this test, so only one of them may log.
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._adoptMachineActiveRun: ")), 1);
    EXPECT_FALSE(checkpoints().load(kResumeChat));
}

// A new controller after a restart finds the machine's run and follows it
// from its first event.
TEST_F(CloudResumeTest, AfterARestartTheMachinesRunGetsACheckpointAtZeroAndIsFollowed)
{
    ControllerAiAssistant &restarted = makeController();
    selectChat(restarted, kResumeChat);
    restarted.chat()._chats = assistant().chat().chats();
    const QList<MessageModel> open{
        resumeMessage(QStringLiteral("u1"), MessageRole::user, kResumePrompt, 1, kResumePending)};
    restarted.transcript()._messages = open;
    store.put(messagesPath + QStringLiteral("/u1"), open.first().toMap(false));
    // No checkpoint is saved in this test, so the run can only come from this answer. R1 is the
    // active run, while P2 is merely waiting.
    setQueue(200, R"({"chats":{"C":{"pendingIds":["P2"],"activeRunId":"R1","agentId":"ag-1"}}})");
    setRun(QStringLiteral("R1"), {{1, resumeTextEvent(1, kPartOne)}, {2, resumeDoneEvent(2, QStringLiteral("R1"))}});

    finish(restarted.delivery()._tryAutoResumeDurableCheckpoint(kResumeChat));
    settleWrites();

    // Position 0 is the one the adopted checkpoint holds, and a single poll reads the log up to
    // its done event.
    EXPECT_EQ(pollsFrom(QStringLiteral("R1")), QList<qint64>{0});
    const std::optional<MessageModel> reply = messageShownBy(restarted, QStringLiteral("asst_R1"));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->content.startsWith(kPartOne));
    EXPECT_EQ(messageShownBy(restarted, QStringLiteral("u1"))->assistantDeliveryStatus, kResumeNone);
}

// A new controller over the same stores after a restart: the chat shows
// what the earlier session kept of the reply up to its resume point. The
// follow of the run from there moves the resume point on as the events land
// and seals the whole reply, the kept part and the followed part, once.
TEST_F(CloudResumeTest, AFollowInAFreshSessionFromALaterEventKeepsItsResumePointAndSealsTheWholeReply)
{
    ControllerAiAssistant &restarted = makeController();
    selectChat(restarted, kResumeChat);
    restarted.chat()._chats = assistant().chat().chats();
    // The kept reply holds part one only and u1 is still pending, which is how a session stopped
    // in the middle of the run leaves the chat.
    const QList<MessageModel> kept{
        resumeMessage(QStringLiteral("u1"), MessageRole::user, kResumePrompt, 1, kResumePending),
        resumeMessage(QStringLiteral("asst_r1"), MessageRole::assistant, kPartOne, 2)};
    restarted.transcript()._messages = kept;
    AiChatMessageSnapshotCache::instance().put(kResumeChat, kept);
    for (const MessageModel &message : kept)
        store.put(messagesPath + QStringLiteral("/") + message.uid, message.toMap(false));
    // The earlier session applied the run's log up to seq 7.
    setRun(QStringLiteral("r1"), {{1, resumeTextEvent(1, kPartOne)}, {8, resumeTextEvent(8, QStringLiteral(" ") + kPartTwo)}});
    setProbe(200, R"({"status":"running"})");
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 7, QStringLiteral("agent-1"));

    // The log has no done event yet, so the follow stays open after seq 8 and the saved position
    // can be read while it runs.
    auto follow = observe(restarted.turnRunner().followLiveCloudRun(kResumeChat, kProjectId, QStringLiteral("r1"),
                                                                    QStringLiteral("u1")));
    // Gives -1 when there is no checkpoint, which differs from every position a test saves, 0
    // included.
    const auto resumePoint = [] {
        const std::optional<AiCursorDurableCheckpoint> point = checkpoints().load(kResumeChat);
        return point ? point->afterSeq : qint64(-1);
    };
    ASSERT_TRUE(driveUntil([&] { return resumePoint() == 8; }, 1000)) << resumePoint();
    EXPECT_FALSE(follow->done);
    // The same log, now with its end. The open follow gets the done event on a later poll, while
    // seq 1 and 8 are listed again because the log is replaced as a whole.
    setRun(QStringLiteral("r1"), {{1, resumeTextEvent(1, kPartOne)},
                                  {8, resumeTextEvent(8, QStringLiteral(" ") + kPartTwo)},
                                  {9, resumeDoneEvent(9, QStringLiteral("r1"))}});
    ASSERT_TRUE(driveUntil([&] { return follow->done; }, 1000));
    ASSERT_FALSE(follow->error) << failureOf(follow).toStdString();
    // The follow's result may arrive before the turn is wound up, so the test waits for that as
    // well.
    ASSERT_TRUE(driveUntil([&] { return !restarted.core().isTurnBusy(kResumeChat); }, 1000));
    settleWrites();

    EXPECT_EQ(follow->value, std::optional<bool>(true));
    // How many polls are made depends on how long the follow stays open. Only the first position
    // is fixed, and a read from 0 would mean that the kept part was fetched again.
    const QList<qint64> polls = pollsFrom(QStringLiteral("r1"));
    ASSERT_FALSE(polls.isEmpty());
    EXPECT_EQ(polls.first(), 7);
    EXPECT_FALSE(polls.contains(0));
    // The text of seq 8 begins with a blank, so the kept part and the followed part join to
    // exactly this. Comparing the whole text also catches a part that is in it twice.
    const QString whole = kPartOne + QStringLiteral(" ") + kPartTwo;
    const std::optional<MessageModel> reply = messageShownBy(restarted, QStringLiteral("asst_r1"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->content, whole);
    qsizetype replies = 0;
    for (const MessageModel &message : restarted.transcript().messages())
        replies += message.role == MessageRole::assistant ? 1 : 0;
    EXPECT_EQ(replies, 1);
    const std::optional<QVariantMap> document = store.read(messagesPath + QStringLiteral("/asst_r1"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->value(QStringLiteral("content")).toString(), whole);
    EXPECT_EQ(messageShownBy(restarted, QStringLiteral("u1"))->assistantDeliveryStatus, kResumeNone);
    EXPECT_FALSE(checkpoints().load(kResumeChat).has_value());
}

// ---- Continue -----------------------------------------------------------------------------------

struct ContinueBlockedRow {
    const char *name;
    QString messageId;
    // Runs after the open turn and its checkpoint are in place, so a row makes only the change
    // that blocks the continue.
    std::function<void(CloudResumeTest &)> setUp;
    QString sentence;
};

class ContinueBlockedTest : public CloudResumeTest, public ::testing::WithParamInterface<ContinueBlockedRow> {};

INSTANTIATE_TEST_SUITE_P(
    Table, ContinueBlockedTest,
    ::testing::Values(
        ContinueBlockedRow{"NoChatOpen", "u1", [](CloudResumeTest &t) { t.selectChat(t.assistant(), std::nullopt); },
                           "Open a chat to continue."},
        ContinueBlockedRow{"ViewOnly", "u1", [](CloudResumeTest &t) { t.world.ide.lockRole = ProjectRole::view; },
                           "You are in view-only mode. Request edit access from the banner above."},
        ContinueBlockedRow{"TurnBusy", "u1",
                           [](CloudResumeTest &t) {
                               const std::shared_ptr<TurnSession> turn =
                                   t.assistant().core().ensureTurnSession(kResumeChat);
                               turn->setStreaming(true);
                               turn->setActiveTurn(true);
                           },
                           "Wait for the current response to finish."},
        ContinueBlockedRow{"Optimizing", "u1",
                           [](CloudResumeTest &t) { t.assistant().billing()._isOptimizingPrompt = true; },
                           "Wait for the current response to finish."},
        ContinueBlockedRow{"ALaterUserMessage", "u1",
                           [](CloudResumeTest &t) {
                               // Extends a copy of the visible list and loads it again, so that
                               // the cache and the store get the later message too.
                               QList<MessageModel> messages = t.assistant().transcript().messages();
                               messages << resumeMessage(QStringLiteral("u2"), MessageRole::user,
                                                         QStringLiteral("And a footer"), 5, kResumePending);
                               t.load(messages);
                           },
                           "Nothing to continue."},
        ContinueBlockedRow{"AnAnsweredTurn", "u1",
                           [](CloudResumeTest &t) {
                               // The common set-up has saved a checkpoint, and an answered turn
                               // has none left, so this row removes it first.
                               t.checkpoints().clear(kResumeChat, AiCursorCheckpointClearReason::terminalSuccess);
                               t.load({resumeMessage(QStringLiteral("u1"), MessageRole::user, kResumePrompt, 1),
                                       resumeMessage(QStringLiteral("asst_r1"), MessageRole::assistant,
                                                     QStringLiteral("The login screen is in place."), 2)});
                           },
                           "Nothing to continue."},
        ContinueBlockedRow{"AnUnknownMessage", "u-gone", [](CloudResumeTest &) {}, "Nothing to continue."}),
    [](const ::testing::TestParamInfo<ContinueBlockedRow> &info) { return std::string(info.param.name); });

TEST_P(ContinueBlockedTest, AnswersItsSentenceAndTouchesNothing)
{
    const ContinueBlockedRow &row = GetParam();
    loadOpenTurn();
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 3);
    row.setUp(*this);
    // Read after the row's set-up, because some rows make the turn busy or settle u1 themselves.
    // The continue has to leave that state as it finds it.
    const bool busyBefore = busy();
    const MessageAssistantDeliveryStatus statusBefore = visibleStatus(QStringLiteral("u1"));

    EXPECT_EQ(continueRun(row.messageId), std::optional<QString>(row.sentence));
    // No call of any kind, so the refusal comes before the run or the machine is asked.
    EXPECT_TRUE(calls().isEmpty()) << calls().join(", ").toStdString();
    EXPECT_EQ(busy(), busyBefore);
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), statusBefore);
    EXPECT_FALSE(delivery().isContinuingInterruptedRun());
}

TEST_F(CloudResumeTest, ContinueFollowsARunThatStillRuns)
{
    loadOpenTurn();
    setRun(QStringLiteral("r1"), {{1, resumeTextEvent(1, kPartOne)}, {2, resumeDoneEvent(2, QStringLiteral("r1"))}});
    setProbe(200, R"({"status":"running"})");
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 0, QStringLiteral("agent-7"));

    // Below the probe's 1,500 ms, so that the probe's answer is awaited.
    EXPECT_EQ(continueRun(QString(), 1000), std::nullopt);
    settleWrites();

    EXPECT_EQ(pollsFrom(QStringLiteral("r1")), QList<qint64>{0});
    // A running run is followed and not started again, so the prompt is not sent twice. The empty
    // message id given to the continue still leads to u1, the open turn.
    EXPECT_EQ(requests("POST", QStringLiteral("/v1/turns")), 0);
    // The agent id comes from the checkpoint and is kept for the chat.
    EXPECT_EQ(delivery().stickyAgentIdsByChatId().value(kResumeChat), QStringLiteral("agent-7"));
    EXPECT_TRUE(visibleContent(QStringLiteral("asst_r1")).startsWith(kPartOne));
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), kResumeNone);
    EXPECT_FALSE(delivery().isContinuingInterruptedRun());
    EXPECT_FALSE(busy());
}

// A probe slower than 1,500 ms cannot say whether the run still works: it
// is cancelled (waiting at most 2 s) before the same prompt starts once
// more, and the replies so far stay.
struct SlowProbeRow {
    const char *name;
    bool cancelHangs;
};

class ContinueSlowProbeTest : public CloudResumeTest, public ::testing::WithParamInterface<SlowProbeRow> {};

INSTANTIATE_TEST_SUITE_P(Table, ContinueSlowProbeTest,
                         ::testing::Values(SlowProbeRow{"CancelAnswers", false}, SlowProbeRow{"CancelHangs", true}),
                         [](const ::testing::TestParamInfo<SlowProbeRow> &info) { return std::string(info.param.name); });

TEST_P(ContinueSlowProbeTest, CancelsTheOldRunAndRestartsThePromptOnceKeepingTheReplies)
{
    // The cut-off reply does not complete the turn, so there is something to continue and also a
    // reply that has to survive the restart.
    load({resumeMessage(QStringLiteral("u1"), MessageRole::user, kResumePrompt, 1, kResumePending),
          resumeMessage(QStringLiteral("asst_r1"), MessageRole::assistant, kCutOffReply, 2)});
    AiPromptQueueItem queued;
    queued.id = QStringLiteral("q1");
    queued.chatId = kResumeChat;
    // The leading blanks check that a queued text is matched with the restarted prompt regardless
    // of them. The other item differs in its words and has to stay in the queue.
    queued.text = QStringLiteral("  ") + kResumePrompt;
    AiPromptQueueItem other = queued;
    other.id = QStringLiteral("q2");
    other.text = QStringLiteral("And a footer");
    holdQueuedPrompts(kResumeChat, {queued, other});
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 4);
    setProbe(200, R"({"status":"running"})", true);
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        script.holdCancel = GetParam().cancelHangs;
        // The restart gets a run id of its own, so its reply becomes asst_r2 and cannot overwrite
        // the kept asst_r1.
        script.startedRunId = QStringLiteral("r2");
    }
    // The restarted run edits and answers: a complete turn.
    setRun(QStringLiteral("r2"), {{1, resumeEditEvent(1, QStringLiteral("lib/login.dart"))},
                                  {2, resumeTextEvent(2, kPartTwo)},
                                  {3, resumeDoneEvent(3, QStringLiteral("r2"))}});

    auto out = observe(assistant().continueInterruptedCloudRun(QStringLiteral("u1")));
    ASSERT_TRUE(pumpUntil([this] { return requests("GET", QStringLiteral("/v1/runs/r1")) == 1; }));
    // The clock moves only after the probe has arrived. At 1,499 ms the probe is still awaited and
    // nothing is cancelled; one more millisecond gives it up.
    clock.advance(1499);
    pumpFrames();
    EXPECT_EQ(requests("POST", QStringLiteral("/v1/runs/r1/cancel")), 0);
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([this] { return requests("POST", QStringLiteral("/v1/runs/r1/cancel")) == 1; }));
    // Only a hanging cancel has to be waited out: after 1,999 ms no new turn may have started, and
    // the step to 2,000 ends the wait.
    if (GetParam().cancelHangs) {
        clock.advance(1999);
        pumpFrames();
        EXPECT_EQ(requests("POST", QStringLiteral("/v1/turns")), 0);
        clock.advance(1);
    }
    ASSERT_TRUE(driveUntil([&out] { return out->done; }, 1000));
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, std::nullopt);
    settleWrites();

    const QStringList order = calls();
    const qsizetype cancel = order.indexOf(QStringLiteral("POST /v1/runs/r1/cancel"));
    const qsizetype start = order.indexOf(QStringLiteral("POST /v1/turns"));
    // A missing call has the index -1, which would put any start after it, so the cancel's
    // presence is asserted before the order is compared.
    ASSERT_GE(cancel, 0);
    EXPECT_GT(start, cancel) << order.join(", ").toStdString();
    EXPECT_EQ(requests("POST", QStringLiteral("/v1/turns")), 1);
    // The old run's log is not read at all: the restart replaces the follow and does not come on
    // top of it.
    EXPECT_TRUE(pollsFrom(QStringLiteral("r1")).isEmpty());
    EXPECT_EQ(visibleContent(QStringLiteral("asst_r1")), kCutOffReply);
    EXPECT_TRUE(stored(QStringLiteral("asst_r1")));
    // The restarted run's reply: its edit's card, then its text.
    EXPECT_TRUE(visibleContent(QStringLiteral("asst_r2")).contains(kPartTwo));
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), kResumeNone);
    // The queued copy of the restarted prompt goes; the other item stays.
    const QList<AiPromptQueueItem> left = assistant().promptQueue();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().id, QStringLiteral("q2"));
    EXPECT_FALSE(delivery().isContinuingInterruptedRun());
}

TEST_F(CloudResumeTest, ContinueEndsQuietlyWhenTheMachineCannotBeAsked)
{
    loadOpenTurn();
    // Without a checkpoint the continue has to ask the queue, and a 500 leaves open whether a run
    // still works. Starting the prompt anyway could run it twice, so u1 stays pending and no error
    // is shown.
    setQueue(500, R"({"error":"boom"})");
    EXPECT_EQ(continueRun(QStringLiteral("u1")), std::nullopt);
    EXPECT_EQ(requests("POST", QStringLiteral("/v1/turns")), 0);
    EXPECT_FALSE(busy());
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), kResumePending);
    EXPECT_FALSE(delivery().isContinuingInterruptedRun());
}

TEST_F(CloudResumeTest, ContinueWithTheGatewayUnreachableFailsTheMessageAtOnce)
{
    loadOpenTurn();
    // Marked before the continue, so the failure comes without a call going out. Unlike the 500
    // above, which leaves u1 pending, this fails the message and gives it a sentence that points
    // to Retry.
    client.markOriginUnreachable();
    EXPECT_EQ(continueRun(QStringLiteral("u1")), std::nullopt);
    settleWrites();
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), kResumeFailed);
    EXPECT_EQ(delivery().assistantDeliveryErrorForUserMessage(QStringLiteral("u1")),
              std::optional<QString>(QStringLiteral("The workspace dropped. Tap Retry when it is back.")));
}

// ---- Eligibility, dead runs and the turn's end --------------------------------------------------

TEST_F(CloudResumeTest, EligibilityNotifiesOnlyWhenItChanges)
{
    QSignalSpy changed(&assistant(), &ChangeNotifier::changed);
    // The first false for an unknown chat counts as a change, from no entry to an entry, although
    // the reader answers false in both cases.
    delivery()._setDurableResumeEligible(QStringLiteral("never-seen"), false);
    pumpFrames();
    EXPECT_EQ(changed.count(), 1);
    delivery()._setDurableResumeEligible(QStringLiteral("never-seen"), false);
    // An empty chat id is refused: it neither notifies nor leaves an entry, so the count stays at
    // 1.
    delivery()._setDurableResumeEligible(QString(), true);
    pumpFrames();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(delivery()._isDurableResumeEligible(QStringLiteral("never-seen")));
    EXPECT_FALSE(delivery()._durableResumeEligibleByChatId.contains(QString()));
    delivery()._setDurableResumeEligible(QStringLiteral("never-seen"), true);
    pumpFrames();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(delivery()._isDurableResumeEligible(QStringLiteral("never-seen")));
}

struct EligibilityRefreshRow {
    const char *name;
    bool withCheckpoint;
    QByteArray probe;
    bool expectedEligible;
    bool checkpointKept;
};

class EligibilityRefreshTest : public CloudResumeTest, public ::testing::WithParamInterface<EligibilityRefreshRow> {};

// Different bodies lead to the same state: "active" counts as running, "done" as finished, and an
// unfinished log without a status as recoverable. "queued" is unknown, which makes the chat
// ineligible but keeps the checkpoint, whereas a finished run loses it.
INSTANTIATE_TEST_SUITE_P(
    Table, EligibilityRefreshTest,
    ::testing::Values(EligibilityRefreshRow{"NoCheckpoint", false, R"({"status":"running"})", false, false},
                      EligibilityRefreshRow{"Running", true, R"({"status":"active"})", true, true},
                      EligibilityRefreshRow{"Recoverable", true, R"({"unfinishedLog":true})", true, true},
                      EligibilityRefreshRow{"Finished", true, R"({"status":"done"})", false, false},
                      EligibilityRefreshRow{"Unknown", true, R"({"status":"queued"})", false, true}),
    [](const ::testing::TestParamInfo<EligibilityRefreshRow> &info) { return std::string(info.param.name); });

TEST_P(EligibilityRefreshTest, FollowsTheRunsProbe)
{
    const EligibilityRefreshRow &row = GetParam();
    // Starts from the opposite of the expected value, so a refresh that writes nothing fails in
    // each row.
    delivery()._durableResumeEligibleByChatId.insert(kResumeChat, !row.expectedEligible);
    if (row.withCheckpoint)
        checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 3);
    setProbe(200, row.probe);
    finish(delivery()._refreshDurableResumeEligibility(kResumeChat));
    EXPECT_EQ(delivery()._isDurableResumeEligible(kResumeChat), row.expectedEligible);
    EXPECT_EQ(checkpoints().load(kResumeChat).has_value(), row.checkpointKept);
    // Without a checkpoint there is no run id to probe, so no request may go out.
    EXPECT_EQ(requests("GET", QStringLiteral("/v1/runs/r1")), row.withCheckpoint ? 1 : 0);
}

TEST_F(CloudResumeTest, ADeadRunKeepsThePartialReplyAndFailsTheMessage)
{
    load({resumeMessage(QStringLiteral("u1"), MessageRole::user, kResumePrompt, 1, kResumePending),
          resumeMessage(QStringLiteral("asst_r1"), MessageRole::assistant, QStringLiteral("Working on the"), 2)});
    finish(delivery()._keepUnfinishedAssistantWorkAndError(kResumeChat, std::nullopt, QStringLiteral("u1")));
    settleWrites();
    EXPECT_TRUE(delivery().isCloudRunConfirmedDead(kResumeChat));
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), kResumeFailed);
    EXPECT_EQ(delivery().assistantDeliveryErrorForUserMessage(QStringLiteral("u1")),
              std::optional<QString>(QStringLiteral("The assistant response failed. Try again.")));
    EXPECT_EQ(visibleContent(QStringLiteral("asst_r1")), QStringLiteral("Working on the"));
    // A dead run offers no Continue, since there is nothing left to follow. The message carries
    // its error text instead, and the partial reply stays visible.
    EXPECT_FALSE(delivery().offersContinueForUserMessage(QStringLiteral("u1")));
}

TEST_F(CloudResumeTest, AnAlreadyDeliveredRunSettlesTheTurn)
{
    load({resumeMessage(QStringLiteral("u1"), MessageRole::user, kResumePrompt, 1, kResumePending),
          resumeMessage(QStringLiteral("asst_r1"), MessageRole::assistant,
                        QStringLiteral("The login screen is in place."), 2)});
    checkpoints().save(kResumeChat, QStringLiteral("r1"), kProjectId, 3);
    // The turn is given the marks of a failed and still open run: dead, checkpointed, streaming,
    // and with a placeholder held. Accepting the delivery has to undo all of them, not just the
    // message's status.
    delivery()._cloudRunDeadChatIds.insert(kResumeChat);
    const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(kResumeChat);
    turn->setStreaming(true);
    turn->holdReattachPlaceholder();
    finish(delivery()._acceptCloudRunAlreadyDelivered(kResumeChat, QStringLiteral("u1")));
    settleWrites();
    EXPECT_FALSE(delivery().isCloudRunConfirmedDead(kResumeChat));
    EXPECT_FALSE(checkpoints().load(kResumeChat));
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), kResumeNone);
    EXPECT_FALSE(busy());
    // The session itself has to be gone. `busy` could not tell that from a session that is merely
    // idle.
    EXPECT_EQ(assistant().core().turnSession(kResumeChat), nullptr);
}

} // namespace
