// A prompt sent through the facade, run on the loopback gateway against the
// embedded back end: what the user sees while it runs, and what is stored
// once it has ended.

#include "app/ai/activity/ai_stream_handler.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/panel/ai_assistant_panel_widget.h"
#include "app/ai/panel/ai_chat_message_list.h"
#include "app/ai/panel/ai_turn_progress_strip.h"
#include "app/billing/ai_turn_ledger_functions.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_field.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/document_store.h"
#include "app/platform/backend/query.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/backend/write_batch.h"
#include "app/remote/message_firestore_persistence_helper.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_cloud_file_routes.h"

#include <QApplication>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPromise>
#include <QTest>

#include <qcoro/qcorofuture.h>

#include <future>
#include <mutex>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kTurnRoadPrompt = QStringLiteral("Add a login screen");
const QString kTurnRoadQueued = QStringLiteral("Then a logout button");
// A run id the gateway may hand out: the reply's document id must still be
// a plain one.
const QByteArray kTurnRoadRunId = "run/R 7";
const QString kTurnRoadReplyId = QStringLiteral("asst_run_R_7");

// About 600 KB of UTF-8, in fewer characters than a stored reply keeps
// whole (longer ones are stored as a sample with their recap).
QString turnRoadLongReply()
{
    QString reply = QStringLiteral("The login screen is in place.\n\n");
    const QString line = QStringLiteral("\u767b\u5f55\u8868\u5355\u4f1a\u5148\u68c0\u67e5\u90ae\u7bb1\u5730\u5740\u3002");
    while (reply.size() + line.size() <= 199'000)
        reply += line;
    return reply;
}

QByteArray turnRoadJsonText(const QString &text)
{
    const QByteArray quoted = QJsonDocument(QJsonObject{{QStringLiteral("t"), text}}).toJson(QJsonDocument::Compact);
    // {"t":"..."} -> "..."
    return quoted.mid(5, quoted.size() - 6);
}

// The events as the run's log answers them.
QByteArray turnRoadLog(const QList<QByteArray> &events)
{
    QByteArray out = R"({"events":[)";
    for (qsizetype i = 0; i < events.size(); ++i)
        out += (i ? "," : "") + events.at(i);
    return out + "]}";
}

// With `editsLogin` the agent writes lib/login.dart in the cloud workspace.
QByteArray turnRoadEvents(const QString &reply, bool editsLogin = false)
{
    QList<QByteArray> events = {
        R"({"seq":1,"event":"agent","payload":{"agentId":"agent-R"}})",
        R"({"seq":2,"event":"run","payload":{"runId":")" + kTurnRoadRunId + R"("}})",
        R"({"seq":3,"event":"message","payload":{"type":"thinking","text":"Reading the screens"}})",
        R"({"seq":4,"event":"message","payload":{"type":"tool_call","name":"read","status":"completed","call_id":"c1","args":{"path":"lib/main.dart"}}})",
        R"({"seq":5,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":)" +
            turnRoadJsonText(reply) + R"(}]}}})",
        R"({"seq":6,"event":"done","payload":{"status":"finished","runId":")" + kTurnRoadRunId +
            R"(","durationMs":61234,"usage":{"inputTokens":1200,"outputTokens":300}}})",
    };
    // The edit follows the read, and every later event is numbered on.
    if (editsLogin) {
        events.insert(4, R"({"seq":5,"event":"message","payload":{"type":"tool_call","name":"edit","status":"completed","call_id":"c2","args":{"path":"lib/login.dart"}}})");
        events[5].replace(R"({"seq":5,)", R"({"seq":6,)");
        events[6].replace(R"({"seq":6,)", R"({"seq":7,)");
    }
    return turnRoadLog(events);
}

// A run that fails after it began to think.
QByteArray turnRoadFailedRunEvents()
{
    return R"({"events":[{"seq":1,"event":"agent","payload":{"agentId":"agent-R"}},)"
           R"({"seq":2,"event":"run","payload":{"runId":")" + kTurnRoadRunId + R"("}},)"
           R"({"seq":3,"event":"message","payload":{"type":"thinking","text":"Reading the screens"}},)"
           R"({"seq":4,"event":"error","payload":{"message":"agent_worker_exited","code":"agent_worker_exited"}}]})";
}

// The run's log of "The login screen is in place.", cleanly, or with events
// repeated, out of order and of another run in among its own.
QByteArray turnRoadNoisyEvents(bool noisy)
{
    const QByteArray run = kTurnRoadRunId;
    QList<QByteArray> events = {
        R"({"seq":1,"event":"agent","payload":{"agentId":"agent-R"}})",
        R"({"seq":2,"event":"run","payload":{"runId":")" + run + R"("}})",
        R"({"seq":3,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The login screen"}]}}})",
    };
    if (noisy)
        events += {
            R"({"seq":3,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The login screen"}]}}})",
            R"({"seq":2,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":" late"}]}}})",
            R"({"seq":4,"event":"message","payload":{"type":"usage","runId":"run-other","usage":{"inputTokens":90000,"outputTokens":90000}}})",
            R"({"seq":5,"event":"done","payload":{"status":"error","runId":"run-other","error":"other_run_failed","usage":{"inputTokens":90000,"outputTokens":90000}}})",
        };
    events += {
        R"({"seq":6,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":" is in place."}]}}})",
        R"({"seq":7,"event":"done","payload":{"status":"finished","runId":")" + run
            + R"(","usage":{"inputTokens":1200,"outputTokens":300}}})",
    };
    if (noisy)
        events += R"({"seq":6,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":" is in place."}]}}})";
    return turnRoadLog(events);
}

// The project machine: the run's log is held until the test lets it go
// (unless told otherwise); the prompt queue it is handed is kept.
struct TurnRoadMachine {
    std::mutex mutex;
    QByteArray events;
    bool holdLog = true;
    QList<QByteArray> publishedQueues;
    int turnStarts = 0;
    // Once the first run's log went out, the machine runs the queued prompt.
    bool firstRunServed = false;
    QString chatId;
    // While set, a run's cancel is answered only once the test lets it go.
    std::shared_future<void> cancelGate;
    int cancelsAsked = 0;
};

class TurnRoadTest : public AssistantFixture {
public:
    TurnRoadTest()
    {
        useAppStorage();
        m_machine->events = turnRoadEvents(turnRoadLongReply());
        server.setHandler([machine = m_machine](const FakeRequest &request) { return answer(*machine, request); });
    }
    ~TurnRoadTest() override
    {
        server.release();
        settleBackgroundWork();
        server.setHandler([](const FakeRequest &) { return json(404, R"({"error":"not_found"})"); });
    }

    static FakeResponse answer(TurnRoadMachine &machine, const FakeRequest &request)
    {
        const QByteArray method = request.headers.value("x-orvane-workspace-method");
        const QByteArray path = request.headers.value("x-orvane-workspace-path");
        if (method == "POST" && path.endsWith("/cancel")) {
            std::shared_future<void> gate;
            {
                std::lock_guard<std::mutex> lock(machine.mutex);
                ++machine.cancelsAsked;
                gate = machine.cancelGate;
            }
            if (gate.valid())
                gate.wait();
            return json(404, R"({"error":"not_found"})");
        }
        std::lock_guard<std::mutex> lock(machine.mutex);
        if (method == "POST" && path == "/v1/turns") {
            ++machine.turnStarts;
            return json(200, R"({"runId":")" + kTurnRoadRunId + R"("})");
        }
        if (method == "GET" && path.contains("/events?")) {
            if (!path.contains("after=0"))
                return json(200, R"({"events":[]})");
            if (path.startsWith("/v1/runs/run-Q/"))
                return json(
                    200,
                    R"({"events":[{"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The logout button is next to the title."}]}}},)"
                    R"({"seq":2,"event":"done","payload":{"status":"finished","runId":"run-Q"}}]})");
            machine.firstRunServed = true;
            FakeResponse reply = json(200, machine.events);
            reply.hold = machine.holdLog;
            return reply;
        }
        if (method == "GET" && path == "/v1/runs/run-Q")
            return json(200, R"({"status":"running"})");
        if (path == "/v1/prompt-queue") {
            if (method == "POST") {
                machine.publishedQueues.append(request.body);
                return json(200, "{}");
            }
            if (!machine.firstRunServed || machine.chatId.isEmpty())
                return json(200, R"({"chats":{}})");
            return json(200, R"({"chats":{")" + machine.chatId.toUtf8() + R"(":{"pendingIds":[],"activeRunId":"run-Q"}}})");
        }
        return json(404, R"({"error":"not_found"})");
    }

    QList<QVariantMap> storedDocuments(const QString &chatId)
    {
        const QString path = QStringLiteral("Projects/P/Chats/") + chatId + QStringLiteral("/Messages");
        QList<QVariantMap> out;
        for (const DocumentSnapshot &doc : runTask(store.shared()->get(Query(path))).docs) {
            QVariantMap data = doc.data;
            data.insert(QStringLiteral("uid"), doc.id);
            out << data;
        }
        return out;
    }
    QList<QByteArray> publishedQueues()
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        return m_machine->publishedQueues;
    }
    int eventPolls() const
    {
        int count = 0;
        for (const FakeRequest &request : server.requests())
            count += request.headers.value("x-orvane-workspace-path").contains("/events?") ? 1 : 0;
        return count;
    }
    void setMachineChat(const QString &chatId)
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        m_machine->chatId = chatId;
    }
    // The message the machine writes for the queued prompt when it starts it.
    void appendMachineTurn(const QString &chatId)
    {
        MessageModel machineTurn = chatMessage(QStringLiteral("u-machine"), MessageRole::user, kTurnRoadQueued, chatId);
        machineTurn.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(
            assistant().transcript()._messages.last().createdAt.microsecondsSinceEpoch() + 60'000'000);
        machineTurn.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
        assistant().transcript()._messages.append(machineTurn);
    }
    void setReply(const QString &reply, bool editsLogin = false)
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        m_machine->events = turnRoadEvents(reply, editsLogin);
    }
    void setEvents(const QByteArray &events)
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        m_machine->events = events;
        m_machine->holdLog = false;
    }
    void setFailingRun(bool held)
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        m_machine->events = turnRoadFailedRunEvents();
        m_machine->holdLog = held;
    }
    // Holds the runs' cancels until the promise is kept.
    void holdCancels(std::promise<void> &gate)
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        m_machine->cancelGate = gate.get_future().share();
    }
    int cancelsAsked()
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        return m_machine->cancelsAsked;
    }
    int turnStarts()
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        return m_machine->turnStarts;
    }

private:
    std::shared_ptr<TurnRoadMachine> m_machine = std::make_shared<TurnRoadMachine>();
};

// The client store, with the writes that mark a user message failed held
// back until the test lets them go.
class HeldFailedMarkStore final : public DocumentStore {
public:
    explicit HeldFailedMarkStore(std::shared_ptr<DocumentStore> inner) : m_inner(std::move(inner)) { m_gate->start(); }

    QCoro::Task<DocumentSnapshot> get(QString path, ReadSource source) override { return m_inner->get(path, source); }
    QCoro::Task<QuerySnapshot> get(Query query, ReadSource source) override { return m_inner->get(query, source); }
    QCoro::Task<void> commit(WriteBatch batch) override
    {
        if (marksFailed(batch)) {
            ++held;
            QFuture<void> gate = m_gate->future();
            co_await gate;
        }
        QCoro::Task<void> committing = m_inner->commit(std::move(batch));
        co_await std::move(committing);
    }
    Subscription listenDocument(const QString &path, DocumentListener onNext, StoreErrorListener onError) override
    {
        return m_inner->listenDocument(path, std::move(onNext), std::move(onError));
    }
    Subscription listenQuery(const Query &query, QueryListener onNext, StoreErrorListener onError) override
    {
        return m_inner->listenQuery(query, std::move(onNext), std::move(onError));
    }

    void release() { m_gate->finish(); }
    int held = 0;

protected:
    std::shared_ptr<Transaction> beginTransaction() override
    {
        throw StoreError(StoreCode::Unimplemented, QStringLiteral("no transactions in front of the held writes"));
    }

private:
    static bool marksFailed(const WriteBatch &batch)
    {
        for (const DocumentWrite &write : batch.writes()) {
            if (write.kind != DocumentWrite::Kind::Update || !write.path.contains(QStringLiteral("/Messages/")))
                continue;
            for (const auto &[field, value] : write.fields) {
                if (field.canonical() == QStringLiteral("assistantDeliveryStatus")
                    && value.toVariant().toString() == QStringLiteral("failed"))
                    return true;
            }
        }
        return false;
    }

    std::shared_ptr<DocumentStore> m_inner;
    std::shared_ptr<QPromise<void>> m_gate = std::make_shared<QPromise<void>>();
};

// The phases in the order they were shown, each once per showing.
void turnRoadNotePhase(QStringList &phases, const std::optional<QString> &label)
{
    if (label && !label->isEmpty() && (phases.isEmpty() || phases.last() != *label))
        phases << *label;
}

} // namespace

TEST_F(TurnRoadTest, APromptRunsToOneStoredReplyThatEveryMachineReadsBack)
{
    const std::optional<QString> created = runTask(assistant().chat().createChat());
    ASSERT_TRUE(created);
    const QString chatId = *created;
    setMachineChat(chatId);
    // The agent edits a file that is open in the editor.
    const QString edited = QStringLiteral("lib/login.dart");
    FakeCloudFileRoutes cloudFiles;
    cloudFiles.putText(edited, QStringLiteral("class LoginScreen {}"));
    cloudFiles.readDelayMs = 200;
    setReply(turnRoadLongReply(), true);
    world.ide.openPaths = {edited};
    // What the caches and the editor held when the reply was first seen
    // delivered and when the queued prompt left the chat's queue.
    std::optional<QString> cachedAtDelivery;
    std::optional<QString> cachedAtQueueStart;
    qsizetype editorReloadsAtDelivery = -1;
    const auto filesState = [&]() -> QString {
        return CloudWorkspaceFileCache::content(edited).value_or(QStringLiteral("<none>")) + QStringLiteral(" | ")
               + assistant().contentForPath(edited) + QStringLiteral(" | ")
               + world.ide.cleanCopies.value(edited, QStringLiteral("<none>"));
    };
    QStringList phases;
    QObject listener;
    bool queued = false;
    const auto watch = [&] {
        if (const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(chatId))
            turnRoadNotePhase(phases, turn->record().cachedStreamingStatusLabel);
        if (!cachedAtDelivery) {
            for (const MessageModel &message : assistant().transcript()._messages) {
                if (message.role == MessageRole::user && message.content == kTurnRoadPrompt
                    && assistant().delivery().hasAssistantReplyAfterUserMessage(message.uid)) {
                    cachedAtDelivery = filesState();
                    editorReloadsAtDelivery = world.ide.localWrites.count(edited);
                }
            }
        }
        const int waiting = assistant().chat().queuedPromptCountForChat(chatId);
        queued = queued || waiting > 0;
        if (queued && waiting == 0 && !cachedAtQueueStart)
            cachedAtQueueStart = filesState();
    };
    QObject::connect(&assistant().streamSurface(), &ChangeNotifier::changed, &listener, watch);
    QObject::connect(&assistant(), &ChangeNotifier::changed, &listener, watch);

    assistant().setPromptText(kTurnRoadPrompt);
    auto first = observe(assistant().sendPrompt(kTurnRoadPrompt));
    ASSERT_TRUE(driveUntil([this] { return turnStarts() == 1 && eventPolls() >= 1; }, 1000));
    // The turn's tokens are held by the ledger before the run starts.
    EXPECT_EQ(ledgerTurnCount(), 1);
    const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(chatId);
    ASSERT_TRUE(turn);
    EXPECT_GT(turn->record().reservedTokens, 0);

    // A second prompt waits in the chat's queue while the first runs.
    assistant().setPromptText(kTurnRoadQueued);
    auto second = observe(assistant().sendPrompt(kTurnRoadQueued));
    ASSERT_TRUE(driveUntil([&second] { return second->done; }, 1000));
    EXPECT_EQ(assistant().chat().queuedPromptCountForChat(chatId), 1);
    appendMachineTurn(chatId);

    server.release();
    ASSERT_TRUE(driveUntil([&first] { return first->done; }, 1000));
    ASSERT_FALSE(first->error) << failureOf(first).toStdString();
    const auto replyShown = [&](const QString &text) {
        for (const MessageModel &message : assistant().transcript()._messages) {
            if (message.role == MessageRole::assistant && message.content.contains(text))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(driveUntil([&] { return replyShown(QStringLiteral("The login screen is in place.")); }, 1000));
    const QStringList phasesOfFirstTurn = phases;

    const QStringList expected = {
        QStringLiteral("Starting AI assistant\u2026"), QStringLiteral("Starting the turn\u2026"),
        QStringLiteral("Getting ready\u2026"),         QStringLiteral("Executing\u2026"),
        QStringLiteral("Starting workspace\u2026"),    QStringLiteral("Finished in 61.2s"),
        QStringLiteral("LLM critic review\u2026"),
    };
    qsizetype at = 0;
    for (const QString &phase : phasesOfFirstTurn) {
        if (at < expected.size() && phase == expected.at(at))
            ++at;
    }
    EXPECT_EQ(at, expected.size()) << phasesOfFirstTurn.join(QStringLiteral(" | ")).toStdString();

    // One reply, named by the run, whole.
    settleWrites();
    QList<MessageModel> replies;
    for (const MessageModel &message : assistant().transcript()._messages) {
        if (message.role == MessageRole::assistant && message.uid.startsWith(QStringLiteral("asst_run_R")))
            replies << message;
    }
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.at(0).uid, kTurnRoadReplyId);
    EXPECT_TRUE(replies.at(0).content.contains(turnRoadLongReply().trimmed()));

    // The user's message is answered; the run's resume point is gone.
    MessageModel user;
    for (const MessageModel &message : assistant().transcript()._messages) {
        if (message.role == MessageRole::user && message.content == kTurnRoadPrompt)
            user = message;
    }
    ASSERT_FALSE(user.uid.isEmpty());
    EXPECT_EQ(user.assistantDeliveryStatus, MessageAssistantDeliveryStatus::none);
    EXPECT_TRUE(assistant().delivery().hasAssistantReplyAfterUserMessage(user.uid));
    EXPECT_FALSE(assistant().delivery().isAssistantResponseFailed(user.uid));
    // The agent's file reached the caches and the open editor was told to
    // reload it (after the edit's own notice) before either happened.
    const QString pulled = QStringLiteral("class LoginScreen {} | class LoginScreen {} | class LoginScreen {}");
    EXPECT_EQ(cachedAtDelivery.value_or(QStringLiteral("<never delivered>")), pulled);
    EXPECT_EQ(editorReloadsAtDelivery, 2);
    EXPECT_TRUE(assistant().projectFiles().pendingCloudPullPaths().isEmpty());
    // The machine may already have started the queued prompt, whose run
    // keeps a resume point of its own; the first run's must be gone.
    const std::optional<AiCursorDurableCheckpoint> left = AiCursorDurableCheckpointHelper::instance().load(chatId);
    EXPECT_NE(left.value_or(AiCursorDurableCheckpoint{}).runId, QString::fromUtf8(kTurnRoadRunId));
    EXPECT_TRUE(logs.contains(QStringLiteral("reason=terminalSuccess")));

    // The queued prompt was handed to the machine, which started it once
    // the turn was over: the chat follows that run to its reply.
    ASSERT_FALSE(publishedQueues().isEmpty());
    EXPECT_TRUE(publishedQueues().first().contains(kTurnRoadQueued.toUtf8()));
    ASSERT_TRUE(driveUntil([&] { return replyShown(QStringLiteral("The logout button is next to the title.")); }, 1000));
    EXPECT_EQ(turnStarts(), 1);
    EXPECT_EQ(cachedAtQueueStart.value_or(QStringLiteral("<never started>")), pulled);

    // The reply's one document, read back by a new
    // controller here and by one under another HOME.
    const QList<QVariantMap> docs = storedDocuments(chatId);
    qsizetype primaries = 0;
    qsizetype parts = 0;
    for (const QVariantMap &doc : docs) {
        const QString id = doc.value(QStringLiteral("uid")).toString();
        primaries += id == kTurnRoadReplyId ? 1 : 0;
        parts += id.startsWith(kTurnRoadReplyId + QStringLiteral("_ov")) ? 1 : 0;
    }
    EXPECT_EQ(primaries, 1);
    // Under the document budget: one document holds it whole.
    EXPECT_EQ(parts, 0);
    const auto readBack = [&](ControllerAiAssistant &controller) {
        const QString path = controller.core()._messagesPathForChat(chatId).value_or(QString());
        const QList<MessageModel> stored = runTask(MessageFirestorePersistenceHelper::loadMessagesProgressive(
            path, {}, MessageFirestorePersistenceHelper::sortPrimaryMessageDocsByCreatedAtDesc(docs)));
        for (const MessageModel &message : stored) {
            if (message.uid == kTurnRoadReplyId)
                return message.content;
        }
        return QString();
    };
    EXPECT_EQ(readBack(makeController()), replies.at(0).content);
    {
        const std::unique_ptr<ScopedEnv> otherHome = useOtherHome();
        EXPECT_EQ(readBack(makeController(otherDeviceStorage())), replies.at(0).content);
    }

    // Neither the run's credential nor the agent key reached a log line.
    QString runToken;
    for (const FakeRequest &request : server.requests()) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (body.contains(QStringLiteral("runToken")))
            runToken = body.value(QStringLiteral("runToken")).toString();
    }
    ASSERT_FALSE(runToken.isEmpty());
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(runToken)) << line.toStdString();
}

// The window of a chat closes while its turn runs, and the run then fails:
// nothing of that turn resumes into the controller that is gone, whether it
// waited on the gateway or on the settling of the failed turn.
TEST_F(TurnRoadTest, ATurnFailingAfterItsControllerIsGoneNeverResumesIntoIt)
{
    const struct {
        const char *name;
        // Held: the controller goes while the run's log is on its way.
        bool logHeld;
    } cases[] = {
        // First: once released, the server holds nothing again.
        {"GoneOnceTheFailureIsShown", false},
        {"GoneWhileTheGatewayIsWaitedOn", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setFailingRun(c.logHeld);
        ControllerAiAssistant &owner = makeController();
        const std::optional<QString> created = runTask(owner.chat().createChat());
        ASSERT_TRUE(created);
        const int polls = eventPolls();
        owner.setPromptText(kTurnRoadPrompt);
        auto sent = observe(owner.sendPrompt(kTurnRoadPrompt));
        // The error stands on the composer only until the failed turn has
        // settled, which can follow within one frame: the panel hears of it
        // when it is set.
        bool failureShown = false;
        const QMetaObject::Connection shown = QObject::connect(&owner, &ChangeNotifier::changed, [&] {
            failureShown = failureShown || owner.composerError().has_value();
        });
        if (c.logHeld)
            ASSERT_TRUE(driveUntil([&] { return eventPolls() > polls; }, 1000));
        else
            ASSERT_TRUE(driveUntil([&] { return failureShown || owner.composerError().has_value(); }, 1000));
        QObject::disconnect(shown);
        destroyController(owner);
        server.release();
        settleBackgroundWork();
        // The send's chain ran to its end without its owner.
        EXPECT_TRUE(sent->done);
    }
}

// A failed turn marks its user message failed, and the store takes that
// mark only after the chat's window closed: the mark lands, and the turn's
// chain ends without reading anything of the controller that is gone (a
// memory checker sees such a read). So it goes also with the start-up's
// rules, which add a note of the agent's death to the thinking shown: that
// note is no reply that finished the turn.
TEST_F(TurnRoadTest, AFailedMarkLandingAfterItsControllerIsGoneEndsWithoutIt)
{
    const AiStreamHandler::AgentStopRules before = AiStreamHandler::installedAgentStopRules();
    const struct {
        const char *name;
        AiStreamHandler::AgentStopRules rules;
    } cases[] = {
        {"WithoutStopRules", {}},
        {"WithTheStartUpsStopRules",
         {&AiCursorDeliveryHelper::isAgentProcessDeath, &AiCursorDeliveryHelper::userMessageFor}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AiStreamHandler::installAgentStopRules(c.rules);
        const auto held = std::make_shared<HeldFailedMarkStore>(BackendApp::documentStore());
        BackendApp::installDocumentStore(held, store.shared());
        setFailingRun(false);
        ControllerAiAssistant &owner = makeController();
        const std::optional<QString> created = runTask(owner.chat().createChat());
        ASSERT_TRUE(created);
        const QString chatId = *created;
        owner.setPromptText(kTurnRoadPrompt);
        auto sent = observe(owner.sendPrompt(kTurnRoadPrompt));
        const bool markHeld = driveUntil([&held] { return held->held > 0; }, 1000);

        destroyController(owner);
        held->release();
        settleBackgroundWork();
        settleWrites();
        AiStreamHandler::installAgentStopRules(before);
        ASSERT_TRUE(markHeld);

        EXPECT_TRUE(sent->done);
        bool marked = false;
        for (const QVariantMap &doc : storedDocuments(chatId)) {
            marked = marked
                     || (doc.value(QStringLiteral("content")).toString() == kTurnRoadPrompt
                         && doc.value(QStringLiteral("assistantDeliveryStatus")).toString() == QStringLiteral("failed"));
        }
        EXPECT_TRUE(marked);
    }
}

// The user stops a turn, and its run then ends all the same with its
// usage: the usage is billed once and the turn settles as soon as the run's
// last event is in, not after the pause that waits for stray debits; a
// restart afterwards charges nothing more.
TEST_F(TurnRoadTest, AStoppedRunThatThenEndsIsBilledOnceAndSettledAtOnce)
{
    const std::optional<QString> created = runTask(assistant().chat().createChat());
    ASSERT_TRUE(created);
    const QString chatId = *created;
    setReply(QStringLiteral("The login screen is in place."));
    assistant().setPromptText(kTurnRoadPrompt);
    auto sent = observe(assistant().sendPrompt(kTurnRoadPrompt));
    ASSERT_TRUE(driveUntil([this] { return turnStarts() == 1 && eventPolls() >= 1; }, 1000));
    const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(chatId);
    ASSERT_TRUE(turn);
    const QString turnPath = AiTurnLedgerFunctions::turnPath(kUserId, turn->record().billingTurnId.value_or(QString()));
    const auto ledgerStatus = [&] {
        return store.read(turnPath).value_or(QVariantMap()).value(QStringLiteral("status")).toString();
    };

    selectChat(assistant(), chatId);
    assistant().stopStreaming();
    ASSERT_TRUE(driveUntil([&turn] { return !turn->record().isStreaming && !turn->record().isActiveTurn; }, 100));
    ASSERT_TRUE(turn->record().billingSettlementPending);
    const qint64 stoppedAt = clock.nowMs();
    const qint64 balanceAtStop = ledgerBalance();
    QFuture<void> settled = assistant().settlement().settlementsDone();

    // The run's log, done event and usage included, arrives after the stop.
    server.release();
    ASSERT_TRUE(driveUntil([&] { return settled.isFinished(); }, 1000));
    EXPECT_LT(clock.nowMs() - stoppedAt, 2000);
    const qint64 charged = balanceAtStop - ledgerBalance();
    EXPECT_GT(charged, 0);
    EXPECT_EQ(assistant().core().turnSession(chatId), nullptr);
    EXPECT_TRUE(AiTurnBillingIntentStore(intentStorage).listOpenForUid(kUserId).isEmpty());
    EXPECT_FALSE(logs.contains(QStringLiteral("without billing credentials")));

    // Nothing of that turn is billed or settled again later.
    ASSERT_TRUE(driveUntil([&sent] { return sent->done; }, 3000));
    settleBackgroundWork();
    EXPECT_EQ(balanceAtStop - ledgerBalance(), charged);
    EXPECT_EQ(ledgerTurnCount(), 1);
    // The turn's hold waits for the next recovery.
    EXPECT_EQ(ledgerStatus(), QStringLiteral("open"));

    // The program closes and starts again on the same stores: its recovery
    // closes the hold, and nothing of the turn is charged or run again.
    destroyController(assistant());
    ControllerAiAssistant &again = makeController();
    again.chat()._projectId.reset();
    again.loadForProject();
    selectChat(again, chatId);
    again.onAppLifecycleResumed();
    ASSERT_TRUE(driveUntil([&] { return ledgerStatus() == QLatin1String("closed"); }, 1000));
    settleBackgroundWork();
    EXPECT_EQ(balanceAtStop - ledgerBalance(), charged);
    EXPECT_EQ(ledgerTurnCount(), 1);
    EXPECT_EQ(turnStarts(), 1);
}

// The agent reports its run's usage while it works. Stopped after that
// report, with the run then cancelled before its end, the turn is charged
// that usage once, as much as a turn that runs to its end after the same
// report, and its settlement ends the turn with one cancel sent.
TEST_F(TurnRoadTest, UsageReportedBeforeAStopIsChargedOnceAsAFinishedRunsIs)
{
    const QByteArray run = kTurnRoadRunId;
    const QList<QByteArray> working = {
        R"({"seq":1,"event":"agent","payload":{"agentId":"agent-R"}})",
        R"({"seq":2,"event":"run","payload":{"runId":")" + run + R"("}})",
        R"({"seq":3,"event":"message","payload":{"type":"thinking","text":"Reading the screens"}})",
        R"({"seq":4,"event":"message","payload":{"type":"usage","runId":")" + run
            + R"(","usage":{"inputTokens":1200,"outputTokens":300}}})",
    };
    const QList<QByteArray> ending = {
        R"({"seq":5,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The login screen is in place."}]}}})",
        R"({"seq":6,"event":"done","payload":{"status":"finished","runId":")" + run + R"("}})",
    };
    const struct {
        const char *name;
        bool stopped;
    } cases[] = {{"Stopped", true}, {"Finished", false}};
    QList<qint64> charged;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setEvents(turnRoadLog(c.stopped ? working : working + ending));
        const std::optional<QString> created = runTask(assistant().chat().createChat());
        ASSERT_TRUE(created);
        const QString chatId = *created;
        selectChat(assistant(), chatId);
        const qint64 balance = ledgerBalance() > 0 ? ledgerBalance() : world.user->tokenBalance;
        const int cancelsBefore = cancelsAsked();
        assistant().setPromptText(kTurnRoadPrompt);
        auto sent = observe(assistant().sendPrompt(kTurnRoadPrompt));
        if (c.stopped) {
            ASSERT_TRUE(driveUntil(
                [&] {
                    const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(chatId);
                    return turn && !turn->record().mergedUsageRunIds.isEmpty();
                },
                1000));
            assistant().stopStreaming();
            QFuture<void> settled = assistant().settlement().settlementsDone();
            ASSERT_TRUE(driveUntil([&] { return settled.isFinished(); }, 3000));
            EXPECT_EQ(assistant().core().turnSession(chatId), nullptr);
            EXPECT_TRUE(AiTurnBillingIntentStore(intentStorage).listOpenForUid(kUserId).isEmpty());
            EXPECT_FALSE(logs.contains(QStringLiteral("without billing credentials")));
        }
        ASSERT_TRUE(driveUntil([&sent] { return sent->done; }, 3000));
        ASSERT_TRUE(driveUntil([&] { return !assistant().anyTurnBusy(); }, 3000));
        settleBackgroundWork();
        settleWrites();
        charged << balance - ledgerBalance();
        EXPECT_EQ(cancelsAsked() - cancelsBefore, c.stopped ? 1 : 0);
    }
    ASSERT_EQ(charged.size(), 2);
    EXPECT_GT(charged.at(0), 0);
    EXPECT_EQ(charged.at(1), charged.at(0));
    EXPECT_EQ(ledgerTurnCount(), 2);
}

// A run's log that repeats events, has one out of order and carries the
// usage and the failed end of another run draws and bills what the clean
// log does: the reply once, the run's own usage once.
TEST_F(TurnRoadTest, RepeatedLateAndOtherRunsEventsChangeNothingDrawnOrBilled)
{
    const struct {
        const char *name;
        bool noisy;
    } cases[] = {{"Clean", false}, {"Noisy", true}};
    QList<qint64> charged;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setEvents(turnRoadNoisyEvents(c.noisy));
        const std::optional<QString> created = runTask(assistant().chat().createChat());
        ASSERT_TRUE(created);
        // The ledger holds the account's balance from its first turn on.
        const qint64 balance = ledgerBalance() > 0 ? ledgerBalance() : world.user->tokenBalance;
        assistant().setPromptText(kTurnRoadPrompt);
        auto sent = observe(assistant().sendPrompt(kTurnRoadPrompt));
        ASSERT_TRUE(driveUntil([&sent] { return sent->done; }, 3000));
        ASSERT_FALSE(sent->error) << failureOf(sent).toStdString();
        ASSERT_TRUE(driveUntil([&] { return !assistant().anyTurnBusy(); }, 3000));
        settleBackgroundWork();
        settleWrites();
        charged << balance - ledgerBalance();
        QStringList replies;
        for (const QVariantMap &doc : storedDocuments(*created)) {
            if (doc.value(QStringLiteral("uid")).toString() == kTurnRoadReplyId)
                replies << doc.value(QStringLiteral("content")).toString();
        }
        ASSERT_EQ(replies.size(), 1);
        EXPECT_EQ(replies.at(0).trimmed(), QStringLiteral("The login screen is in place."));
        EXPECT_FALSE(assistant().composerError().has_value());
    }
    ASSERT_EQ(charged.size(), 2);
    EXPECT_GT(charged.at(0), 0);
    EXPECT_EQ(charged.at(1), charged.at(0));
}

// A chat deleted while its run still streams takes nothing of what the run
// goes on sending until the deletion has stopped it: no turn session comes
// back for it, nothing is stored, drawn or billed, and the run's events are
// dropped with one line.
TEST_F(TurnRoadTest, EventsForADeletedChatAreDroppedWithOneLogLine)
{
    setReply(QStringLiteral("The login screen is in place."), true);
    const std::optional<QString> created = runTask(assistant().chat().createChat());
    ASSERT_TRUE(created);
    const QString chatId = *created;
    assistant().setPromptText(kTurnRoadPrompt);
    auto sent = observe(assistant().sendPrompt(kTurnRoadPrompt));
    ASSERT_TRUE(driveUntil([this] { return turnStarts() == 1 && server.heldReplies() >= 1; }, 1000));
    std::promise<void> cancelGate;
    holdCancels(cancelGate);

    runTask(assistant().deleteChat(chatId));
    ASSERT_TRUE(driveUntil([this] { return cancelsAsked() >= 1; }, 1000));
    const qint64 balance = ledgerBalance();
    const QString line = QStringLiteral("AiCursorStream: events for a chat that is gone dropped chat=") + chatId
        + QStringLiteral(" run=") + QString::fromUtf8(kTurnRoadRunId);
    int drawn = 0;
    {
        QObject listener;
        QObject::connect(&assistant().streamSurface(), &ChangeNotifier::changed, &listener, [&] { ++drawn; });
        // The run's whole log, its reply, usage and end included, comes
        // while the deletion waits for the run's cancel.
        server.release();
        const auto arrived = [&] {
            const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(chatId);
            return logs.count(line) > 0 || (turn && turn->record().lastAppliedEventSeq > 0);
        };
        EXPECT_TRUE(driveUntil(arrived, 1000));
        pumpFrames(2);
    }
    // The deletion takes the chat's stored messages once the run is
    // stopped: what reached the store before then is looked at now.
    const auto storedReplies = [&] {
        int replies = 0;
        for (const QVariantMap &doc : storedDocuments(chatId))
            replies += doc.value(QStringLiteral("uid")).toString() == kTurnRoadReplyId ? 1 : 0;
        return replies;
    };
    EXPECT_EQ(storedReplies(), 0);
    cancelGate.set_value();
    driveUntil([&] { return sent->done && !assistant().anyTurnBusy() && !assistant().core().turnSession(chatId); },
               3000);
    settleBackgroundWork();
    settleWrites();

    EXPECT_EQ(assistant().core().turnSession(chatId), nullptr);
    EXPECT_TRUE(storedDocuments(chatId).isEmpty());
    for (const MessageModel &message : assistant().transcript().messages()) {
        EXPECT_NE(message.chatId, chatId) << message.uid.toStdString();
    }
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(ledgerBalance(), balance);
    EXPECT_EQ(logs.count(line), 1) << logs.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TurnRoadTest, WithoutAGatewayTheMessageIsKeptAndNothingIsBilled)
{
    unsetGateway();
    const std::optional<QString> created = runTask(assistant().chat().createChat());
    ASSERT_TRUE(created);
    const qint64 balance = ledgerBalance();

    assistant().setPromptText(kTurnRoadPrompt);
    auto sent = observe(assistant().sendPrompt(kTurnRoadPrompt));
    ASSERT_TRUE(driveUntil([&sent] { return sent->done; }, 5000));
    ASSERT_TRUE(driveUntil([&] { return !assistant().anyTurnBusy(); }, 2000));

    // The chat keeps the message and shows why it was not answered.
    std::optional<MessageModel> kept;
    for (const MessageModel &message : assistant().transcript()._messages) {
        if (message.role == MessageRole::user && message.content == kTurnRoadPrompt)
            kept = message;
    }
    ASSERT_TRUE(kept);
    EXPECT_TRUE(assistant().delivery().isAssistantResponseFailed(kept->uid));
    EXPECT_EQ(assistant().delivery().assistantDeliveryErrorForUserMessage(kept->uid),
              QStringLiteral("No workspace gateway is configured. Set workspaceGatewayEndpoint to run the AI agent."));
    settleWrites();
    EXPECT_EQ(ledgerBalance(), balance);
    EXPECT_EQ(ledgerTurnCount(), 0);
}

TEST_F(TurnRoadTest, ThePanelRunsATypedPromptThenTheOneQueuedBehindIt)
{
    const std::optional<QString> created = runTask(assistant().chat().createChat());
    ASSERT_TRUE(created);
    const QString chatId = *created;
    setMachineChat(chatId);
    setReply(QStringLiteral("The login screen is in place.\n\nIt asks for an email address first."), true);
    auto *panel = new AiAssistantPanelWidget(assistant());
    OrvaneScaffoldMessenger window(panel);
    window.resize(420, 700);
    window.show();
    QApplication::setActiveWindow(&window);
    pumpFrames(2);
    auto *bar = panel->findChild<AiAssistantComposerBarWidget *>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    QPlainTextEdit *field = bar->textField()->editor();
    // The transcript list stands in for the empty state once the chat has a
    // message; it is read afresh each time.
    const auto list = [panel] { return panel->messageList(); };
    const auto row = [&](const QString &key) -> QWidget * { return list() ? list()->rowWidget(key) : nullptr; };
    const QString liveKey = AiChatMessageList::kStreamingRowKey;

    // The phase the live row's strip shows, as the panel drew it.
    const auto shownPhase = [&]() -> QString {
        QWidget *live = row(liveKey);
        auto *strip = live ? live->findChild<AiTurnProgressStrip *>() : nullptr;
        return strip ? strip->label() : QString();
    };

    const auto typeAndSend = [&](const QString &text) {
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    typeAndSend(kTurnRoadPrompt);
    ASSERT_TRUE(driveUntil([this] { return turnStarts() == 1 && eventPolls() >= 1; }, 1000));
    // While the run's events are held, the strip shows the turn's phase.
    const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(chatId);
    ASSERT_TRUE(turn);
    ASSERT_TRUE(driveUntil(
        [&] {
            return !shownPhase().isEmpty()
                && shownPhase() == turn->record().cachedStreamingStatusLabel.value_or(QString());
        },
        100))
        << shownPhase().toStdString();
    EXPECT_EQ(field->toPlainText(), QString());

    // The second prompt waits in the queue; the field is free again.
    typeAndSend(kTurnRoadQueued);
    ASSERT_TRUE(driveUntil([&] { return assistant().chat().queuedPromptCountForChat(chatId) == 1; }, 1000));
    EXPECT_EQ(field->toPlainText(), QString());
    appendMachineTurn(chatId);

    // The sealed reply takes the live row's place.
    server.release();
    ASSERT_TRUE(driveUntil([&] { return row(kTurnRoadReplyId) != nullptr; }, 1000));
    const QStringList keysAfterFirst = list()->builtRowKeys();
    EXPECT_EQ(keysAfterFirst.count(kTurnRoadReplyId), 1) << keysAfterFirst.join(QLatin1Char(' ')).toStdString();

    // The queued prompt runs next, and its reply lands below.
    const auto replyRow = [&](const QString &text) -> QString {
        for (const MessageModel &message : assistant().transcript()._messages) {
            if (message.role == MessageRole::assistant && message.content.contains(text))
                return message.uid;
        }
        return QString();
    };
    const QString logout = QStringLiteral("The logout button is next to the title.");
    ASSERT_TRUE(driveUntil([&] { return !replyRow(logout).isEmpty() && row(replyRow(logout)); }, 1000));
    ASSERT_TRUE(driveUntil([&] { return row(liveKey) == nullptr; }, 1000));
    const QStringList keys = list()->builtRowKeys();
    EXPECT_LT(keys.indexOf(kTurnRoadReplyId), keys.indexOf(replyRow(logout)))
        << keys.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(assistant().chat().queuedPromptCountForChat(chatId), 0);
    EXPECT_EQ(turnStarts(), 1);
}
