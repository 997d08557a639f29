/*
 * Takes one prompt through the whole assistant against a scripted project machine: streamed reply,
 * pulled file edit, billing, and a queued second prompt which the machine runs by itself. The
 * fixture's request handler plays the machine, and the state it shares with the test sits in a
 * struct behind a mutex. The stages build on each other: the chat id must be handed over first,
 * the second prompt sent while the first run's events are held, and the first run declared over
 * before the queue is asked to go on.
 */
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/platform/backend/query.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_cloud_file_routes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <mutex>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kRoadPrompt = QStringLiteral("Add a login screen");
const QString kRoadQueued = QStringLiteral("Then a logout button");
// Used both as the file the cloud workspace serves and as the expected result, and it matches the
// new text in the scripted edit event, so event and workspace tell the same story.
const QString kRoadNewText = QStringLiteral("void main() => runApp(const LoginApp());");

// The project machine behind the loopback gateway: the first run streams
// once the test lets its events go; the queue it is handed is kept, and
// once the first run is over it reports the second run as its own.
struct RoadMachine {
    // Guards the fields below, which the request handler and the test body both use.
    std::mutex mutex;
    bool firstRunOver = false;
    QList<QByteArray> publishedQueues;
    // Stays empty until the test has created its chat; the queue route reports no chats until
    // then.
    QString chatId;
};

// Joins finished JSON objects with commas and does no escaping or checking: events x and y become
// {"events":[x,y]}, and no events give an empty array.
QByteArray roadEvents(const QList<QByteArray> &events)
{
    QByteArray out = R"({"events":[)";
    for (qsizetype i = 0; i < events.size(); ++i)
        out += (i ? "," : "") + events.at(i);
    return out + "]}";
}

class MainRoadTest : public AssistantFixture {
public:
    MainRoadTest()
    {
        useAppStorage();
        cloudFiles.putText(QStringLiteral("lib/a.dart"), kRoadNewText);
        // The handler holds its own share of the machine, so the state stays alive for as long as
        // the handler is installed, whatever happens to the fixture's pointer.
        server.setHandler([machine = m_machine](const FakeRequest &request) { return answer(*machine, request); });
    }
    ~MainRoadTest() override
    {
        // Comes first, because a test that stopped early may still have a held reply, and the
        // background work waiting for it could not settle.
        server.release();
        settleBackgroundWork();
        // A test that failed before its chat existed has saved no checkpoint to clear.
        if (!m_machine->chatId.isEmpty())
            AiCursorDurableCheckpointHelper::instance().clear(m_machine->chatId,
                                                              AiCursorCheckpointClearReason::terminalSuccess);
        // Takes this test's machine out of the server, so a late request gets a plain 404 instead
        // of a scripted answer.
        server.setHandler([](const FakeRequest &) { return json(404, R"({"error":"not_found"})"); });
    }

    // Routes by the workspace method and path carried in headers, not by the request's own. The
    // lock is held for the whole call, so one reply is built from one consistent state; a route
    // that is not scripted answers 404.
    static FakeResponse answer(RoadMachine &machine, const FakeRequest &request)
    {
        const QByteArray method = request.headers.value("x-orvane-workspace-method");
        const QByteArray path = request.headers.value("x-orvane-workspace-path");
        std::lock_guard<std::mutex> lock(machine.mutex);
        if (method == "POST" && path == "/v1/turns")
            return json(200, R"({"runId":"run-M1"})");
        // The four events are a text, a completed edit of lib/a.dart, a usage report and the end.
        // Usage of 1200 and 300 tokens appears both in event 3 and in event 4, which is what lets
        // the test prove that it is billed once.
        if (method == "GET" && path.startsWith("/v1/runs/run-M1/events?")) {
            FakeResponse reply = json(
                200,
                roadEvents({R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The login screen is in place."}]}}})",
                            R"({"seq":2,"event":"message","payload":{"type":"tool_call","name":"edit","status":"completed","call_id":"e1","args":{"path":"lib/a.dart","oldText":"void main() {}","newText":"void main() => runApp(const LoginApp());"}}})",
                            R"({"seq":3,"event":"message","payload":{"type":"usage","usage":{"inputTokens":1200,"outputTokens":300}}})",
                            R"({"seq":4,"event":"done","payload":{"status":"finished","runId":"run-M1","usage":{"inputTokens":1200,"outputTokens":300}}})"}));
            // Held until the test has sent its second prompt.
            reply.hold = true;
            return reply;
        }
        if (path == "/v1/prompt-queue") {
            if (method == "POST") {
                // Kept as received, so the test can look for the queued prompt in the raw body.
                machine.publishedQueues.append(request.body);
                return json(200, "{}");
            }
            // While the first run streams the machine only holds the queue;
            // after it, the queued prompt is the machine's running turn.
            if (!machine.firstRunOver || machine.chatId.isEmpty())
                return json(200, R"({"chats":{}})");
            return json(200, R"({"chats":{")" + machine.chatId.toUtf8() +
                                 R"(":{"pendingIds":[],"activeRunId":"run-M2"}}})");
        }
        if (method == "GET" && path.startsWith("/v1/runs/run-M2/events?")) {
            // Takes the cursor from the query part: "events?after=2" yields 2, and a missing or
            // unreadable value yields 0, which asks for everything.
            const qint64 after = QUrlQuery(QString::fromUtf8(path).section(QLatin1Char('?'), 1)).queryItemValue("after").toLongLong();
            // Both events have been seen once the cursor is at 2. Without this the finished run
            // would be replayed on each further request.
            if (after >= 2)
                return json(200, R"({"events":[]})");
            return json(
                200,
                roadEvents({R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The logout button is next to the title."}]}}})",
                            R"({"seq":2,"event":"done","payload":{"status":"finished","runId":"run-M2"}})"}));
        }
        // Keeps saying running, so of the two run-M2 routes it is the event stream that tells the
        // run has ended.
        if (method == "GET" && path == "/v1/runs/run-M2")
            return json(200, R"({"status":"running"})");
        return json(404, R"({"error":"not_found"})");
    }

    // Reads the store and not the transcript, so it shows what was really written. The query names
    // no order, and callers should look for a message by its content.
    QList<MessageModel> storedMessages(const QString &chatId)
    {
        const QString path = QStringLiteral("Projects/P/Chats/") + chatId + QStringLiteral("/Messages");
        QList<MessageModel> out;
        for (const DocumentSnapshot &doc : runTask(store.shared()->get(Query(path))).docs)
            out.append(MessageModel::fromMap(doc.data, false));
        return out;
    }
    // The path is matched by its beginning, so the changing query part of an events request does
    // not matter, but longer paths with the same start are counted too.
    int requestsTo(const QByteArray &method, const QByteArray &prefix) const
    {
        int count = 0;
        for (const FakeRequest &request : server.requests()) {
            if (request.headers.value("x-orvane-workspace-method") == method &&
                request.headers.value("x-orvane-workspace-path").startsWith(prefix))
                ++count;
        }
        return count;
    }
    // Returns a copy made under the lock, so the test can read it while the handler appends more.
    QList<QByteArray> publishedQueues()
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        return m_machine->publishedQueues;
    }
    // From here on the queue route names run-M2 as the chat's active run, provided the chat id has
    // been set.
    void endFirstRunOnTheMachine()
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        m_machine->firstRunOver = true;
    }
    void setMachineChat(const QString &chatId)
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        m_machine->chatId = chatId;
    }

    FakeCloudFileRoutes cloudFiles;

private:
    std::shared_ptr<RoadMachine> m_machine = std::make_shared<RoadMachine>();
};

} // namespace

// A single test because every stage needs the state the one before it left behind. Assertions that
// guard a later step stop the test at once, the others let it go on.
TEST_F(MainRoadTest, APromptRunsBilledEditsAFileQueuesTheNextAndFollowsTheMachinesRun)
{
    const std::optional<QString> created = runTask(assistant().chat().createChat());
    ASSERT_TRUE(created);
    const QString chatId = *created;
    setMachineChat(chatId);
    QStringList shownReplies;
    // Ties the connection to this scope. It is declared after the list the lambda fills, so it is
    // destroyed first and the lambda can never run on a list that is gone.
    QObject listener;
    // The stream text belongs to the running turn, so it is collected as it changes instead of
    // being looked up after the end.
    QObject::connect(&assistant().streamSurface(), &ChangeNotifier::changed, &listener, [&] {
        const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(chatId);
        if (turn && !turn->record().currentStreamText.isEmpty()
            && !shownReplies.contains(turn->record().currentStreamText))
            shownReplies << turn->record().currentStreamText;
    });

    // The prompt goes out; the run is on the machine, its events held.
    assistant().setPromptText(kRoadPrompt);
    // Observed and not awaited: the run cannot finish while its events are held, so waiting for it
    // here would never end well.
    auto first = observe(assistant().sendPrompt(kRoadPrompt));
    ASSERT_TRUE(driveUntil([this] { return requestsTo("GET", "/v1/runs/run-M1/events?") >= 1; }, 1000));
    // The estimate's floor is held by the ledger before the run starts.
    ASSERT_EQ(ledgerTurnCount(), 1);
    const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(chatId);
    ASSERT_TRUE(turn);
    EXPECT_GT(turn->record().reservedTokens, 0);
    EXPECT_TRUE(assistant().chat().isChatSessionBusy(chatId));

    // A second prompt while the chat is busy waits in its queue, and the
    // machine is handed the queue.
    assistant().setPromptText(kRoadQueued);
    auto second = observe(assistant().sendPrompt(kRoadQueued));
    // The second send completes while the first is still held, since its work is done once the
    // prompt is in the queue.
    ASSERT_TRUE(driveUntil([&second] { return second->done; }, 1000));
    // The running prompt is not part of the count; the one entry is the waiting prompt.
    EXPECT_EQ(assistant().chat().queuedPromptCountForChat(chatId), 1);
    ASSERT_TRUE(driveUntil([this] { return !publishedQueues().isEmpty(); }, 2000));
    EXPECT_TRUE(publishedQueues().last().contains(kRoadQueued.toUtf8())) << publishedQueues().last().toStdString();

    // The run's events stream in and the turn ends.
    server.release();
    ASSERT_TRUE(driveUntil([&first] { return first->done; }, 15000));
    EXPECT_FALSE(first->error) << failureOf(first).toStdString();
    EXPECT_TRUE(shownReplies.join(QLatin1Char('\n')).contains(QStringLiteral("The login screen is in place.")));

    // The edited file's new text was pulled from the cloud workspace.
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/a.dart")), kRoadNewText);
    EXPECT_EQ(assistant().editedFilePathsForChat(chatId), QStringList{QStringLiteral("lib/a.dart")});

    // The user message is delivered: stored, answered, no failure.
    settleWrites();
    QList<MessageModel> stored = storedMessages(chatId);
    // The app chose the message's id, so it is found by role and text. Both returns name the
    // optional type because a lambda with a deduced return type needs them to agree.
    const auto userOf = [](const QList<MessageModel> &messages, const QString &text) {
        for (const MessageModel &message : messages) {
            if (message.role == MessageRole::user && message.content == text)
                return std::optional<MessageModel>(message);
        }
        return std::optional<MessageModel>();
    };
    const std::optional<MessageModel> user = userOf(stored, kRoadPrompt);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->assistantDeliveryStatus, MessageAssistantDeliveryStatus::none);
    EXPECT_FALSE(assistant().delivery().isAssistantResponseFailed(user->uid));
    EXPECT_TRUE(assistant().delivery().hasAssistantReplyAfterUserMessage(user->uid));

    // The usage was debited once: one billed turn, charged, the balance
    // lowered by exactly that.
    EXPECT_EQ(ledgerTurnCount(), 1);
    const QString turns = QStringLiteral("Users/") + kUserId + QStringLiteral("/AiTurns");
    // With no document, value(0) gives an empty snapshot, so the charge reads as 0 and fails the
    // check below instead of reading past the list.
    const QVariantMap ledgerTurn = runTask(store.shared()->get(Query(turns))).docs.value(0).data;
    const qint64 charged = ledgerTurn.value(QStringLiteral("charged")).toLongLong();
    EXPECT_GT(charged, 0);
    EXPECT_EQ(ledgerBalance(), 1'000'000 - charged);

    // The machine started the queued prompt itself: the chat follows its
    // run to the sealed reply, and the queue lets the prompt go.
    endFirstRunOnTheMachine();
    MessageModel machineTurn = chatMessage(QStringLiteral("u-machine"), MessageRole::user, kRoadQueued, chatId);
    // The added 60,000,000 microseconds put the machine's message one minute after the first
    // prompt, so it also comes later by time and not just by its place in the list.
    machineTurn.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(user->createdAt.microsecondsSinceEpoch() + 60'000'000);
    machineTurn.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
    assistant().transcript()._messages.append(machineTurn);
    // The machine now reports no pending ids and run-M2 as active, so this call finds the queued
    // prompt already running there and follows that run.
    assistant().promptQueues()._startNextQueuedPrompt(chatId);
    ASSERT_TRUE(driveUntil(
        [&] {
            for (const MessageModel &message : assistant().transcript()._messages) {
                if (message.role == MessageRole::assistant &&
                    message.content.contains(QStringLiteral("The logout button is next to the title.")))
                    return true;
            }
            return false;
        },
        2000));
    // The reply's text can be visible before the turn is closed, so the queue is checked only once
    // no turn is busy.
    ASSERT_TRUE(driveUntil([&] { return !assistant().anyTurnBusy(); }, 2000));
    EXPECT_EQ(assistant().chat().queuedPromptCountForChat(chatId), 0);
    // The one start is the first prompt's. A count of 2 would mean the queued prompt had been run
    // here as well as on the machine.
    EXPECT_EQ(requestsTo("POST", "/v1/turns"), 1) << "the queued prompt never started here";
    EXPECT_TRUE(assistant().delivery().hasAssistantReplyAfterUserMessage(QStringLiteral("u-machine")));
    EXPECT_FALSE(assistant().delivery().isAssistantResponseFailed(QStringLiteral("u-machine")));
}
