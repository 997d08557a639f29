/*
 * Checks how queued prompts are handed to the project's machine and how prompts it has already
 * started are taken out of the app's queue. A publish goes through the fake gateway, whose
 * scripted machine answers reads with its state and posts with a status; the tests then compare
 * the posted bodies, the queue in memory, the queue on disk and the ids the machine is known to
 * hold. Those held ids link one publish to the next: a prompt leaves when the machine held it and
 * no longer lists it as pending. The queue store and the run checkpoints are shared by the whole
 * process, so tests clear them around their work. The last tests follow a turn to its end and
 * check that the chat then asks the machine for its next run.
 */
#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/sessions/turn_session.h"
#include "app/core/ordered_json.h"
#include "app/platform/backend/query.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QUuid>

#include <mutex>

using namespace orvane;
using namespace orvane::test;

namespace {

// The scripted JSON states and expected bodies spell out H1 and H2 literally, so these ids cannot
// be changed alone.
const QString kHandoffChat = QStringLiteral("H1");
const QString kHandoffOtherChat = QStringLiteral("H2");
const QByteArray kHandoffRoute = "/v1/prompt-queue";

// Each item gets the same fixed time and no attachments, so items differ in id, text and chat
// alone.
AiPromptQueueItem handoffItem(const QString &id, const QString &text, const QString &chatId = kHandoffChat)
{
    return AiPromptQueueItem{id, chatId, text, QDateTime::fromMSecsSinceEpoch(1767225600000), {}};
}

// What the loopback machine answers on the queue route: its queue state for
// every read, and for each publish the next scripted status (200 when none
// is left).
struct HandoffMachine {
    // Guards the three fields below, which the server's handler reads while the test may be
    // setting them.
    std::mutex mutex;
    int readStatus = 200;
    QByteArray readBody = R"({"chats":{}})";
    // Taken from the front, one for each post: {500} fails the first publish and lets the next one
    // through with 200.
    QList<int> publishStatuses;
};

// Chats C1 and C2 of project P, open in tabs, C1 selected; the queue store
// (the process-wide one over a private folder) starts empty for P, and the
// gateway's queue route is the scripted machine above.
class PromptQueueHandoffTest : public AssistantFixture {
public:
    PromptQueueHandoffTest()
    {
        // Must come first, so that the two saves below go to the private folder.
        useAppStorage();
        // The store outlives a single test. Both the queues and the held ids are emptied, because
        // a leftover held id could make a new prompt with the same id look as if it had been
        // started.
        AiPromptQueueStore::instance().save(kProjectId, {});
        AiPromptQueueStore::instance().saveMachineHeldIds(kProjectId, {});
        prepare(assistant());
        // The handler owns a share of the machine state. The fixture's members are destroyed
        // before the base class's server, so a plain pointer could dangle if a late request came
        // in between.
        server.setHandler([machine = m_machine](const FakeRequest &request) {
            const QByteArray method = request.headers.value("x-orvane-workspace-method");
            // The gateway forwards workspace calls with their method and path in headers. Whatever
            // is not the queue route gets a 404, including an attempt to start a turn, which a
            // test can then count without scripting a run.
            if (request.headers.value("x-orvane-workspace-path") != kHandoffRoute)
                return json(404, R"({"error":"not_found"})");
            std::lock_guard<std::mutex> lock(machine->mutex);
            if (method == "GET")
                return json(machine->readStatus, machine->readBody);
            const int status = machine->publishStatuses.isEmpty() ? 200 : machine->publishStatuses.takeFirst();
            return json(status, status == 200 ? QByteArray("{}") : QByteArray(R"({"error":"machine_failed"})"));
        });
    }

    ~PromptQueueHandoffTest() override
    {
        // The process-wide checkpoints must not reach other tests' chats.
        for (const QString &chatId : {kHandoffChat, kHandoffOtherChat})
            AiCursorDurableCheckpointHelper::instance().clear(chatId, AiCursorCheckpointClearReason::terminalFinished);
    }

    // Works on a given controller, so a test that replaces the controller can set up the first one
    // in the same way.
    void prepare(ControllerAiAssistant &controller)
    {
        // The chats are written to the store as well as into the controller, since a second
        // controller has to find them there when it loads the project.
        for (const QString &id : {kHandoffChat, kHandoffOtherChat})
            store.put(QStringLiteral("Projects/P/Chats/") + id, projectChat(id).toMap(false));
        AiAssistantChat &chats = controller.chat();
        chats._projectId = kProjectId;
        chats._chats = {projectChat(kHandoffChat), projectChat(kHandoffOtherChat)};
        chats._openChatTabIds = {kHandoffChat, kHandoffOtherChat};
        // Selected last, once the chat is in the list and has a tab.
        selectChat(controller, kHandoffChat);
    }

    // Changes the status and the body under one lock, so the handler cannot answer with a new
    // status and an old body.
    void machineState(int status, const QByteArray &body)
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        m_machine->readStatus = status;
        m_machine->readBody = body;
    }
    // Replaces whatever statuses are left over instead of adding to them, so a case starts with
    // exactly its own.
    void publishAnswers(const QList<int> &statuses)
    {
        std::lock_guard<std::mutex> lock(m_machine->mutex);
        m_machine->publishStatuses = statuses;
    }

    AiAssistantChat &chat() { return assistant().chat(); }
    AiAssistantPromptQueue &prompts() { return assistant().promptQueues(); }

    // Items are held one at a time under their own chat id, so one list may mix chats, as the drop
    // tests do with H1 and H2.
    void queue(const QList<AiPromptQueueItem> &items, ControllerAiAssistant *controller = nullptr,
               const QString &projectId = kProjectId)
    {
        for (const AiPromptQueueItem &item : items)
            holdQueuedPrompts(item.chatId, {item}, projectId, controller);
    }

    // Reads the queue in the controller's memory. Tests that care about the disk load the store
    // separately, since the two could differ.
    QStringList queuedTexts(const QString &chatId = kHandoffChat, ControllerAiAssistant *controller = nullptr)
    {
        QStringList texts;
        for (const AiPromptQueueItem &item :
             (controller ? *controller : assistant()).promptQueues().queuedPromptsForChat(chatId))
            texts << item.text;
        return texts;
    }

    // The queue route's calls of one method, oldest first.
    QList<FakeRequest> queueCalls(const QByteArray &method) const
    {
        QList<FakeRequest> calls;
        for (const FakeRequest &request : server.requests()) {
            if (request.headers.value("x-orvane-workspace-path") == kHandoffRoute &&
                request.headers.value("x-orvane-workspace-method") == method)
                calls << request;
        }
        return calls;
    }
    // Posts alone, in the order they arrived, so the last entry is the newest publish. Bodies pile
    // up over a test's rounds, which is why loops count or skip the earlier ones.
    QList<Json> publishedBodies() const
    {
        QList<Json> bodies;
        for (const FakeRequest &request : queueCalls("POST"))
            bodies << Json::parse(request.body.toStdString());
        return bodies;
    }
    // Keeps the published order, so comparing the list also checks the order of the queue.
    static QStringList publishedIds(const Json &body, const QString &chatId)
    {
        QStringList ids;
        const Json &items = jsonMember(jsonMember(jsonMember(body, "chats"), chatId.toStdString().c_str()), "items");
        // A chat that the body leaves out yields an empty list, which the callers read as no
        // prompts.
        if (!items.is_array())
            return ids;
        for (const Json &item : items)
            ids << jsonText(item, "id");
        return ids;
    }

    void settle(QCoro::Task<void> task)
    {
        auto out = observe(std::move(task));
        // Waits of the controller itself are short; a request's own time
        // limit is never reached while the loopback machine answers.
        ASSERT_TRUE(driveUntil([&out] { return out->done; }, 5000));
        // A failed assertion here leaves this helper but not the test that called it, so the
        // test's later checks still run.
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    }
    // Calls the inner publish directly with either flag. The public exit call puts its own check
    // in front: with empty queues it sends nothing at all.
    void publish(bool exitHandoff, ControllerAiAssistant *controller = nullptr)
    {
        settle((controller ? *controller : assistant()).promptQueues()._publishPromptQueueHandoff(exitHandoff));
    }

    // Matches the operation name together with its prefix and colon, so the name appearing
    // elsewhere in a log line does not count.
    bool loggedFrom(const QString &operation) const
    {
        return logs.contains(QStringLiteral("ControllerAiAssistant.") + operation + QStringLiteral(": "));
    }

private:
    std::shared_ptr<HandoffMachine> m_machine = std::make_shared<HandoffMachine>();
};

// ---- The publish body -----------------------------------------------------------------------

struct HandoffBodyCase {
    const char *name;
    bool exitHandoff;
    // Runs once the prompts are queued and before the publish, so the template is built from the
    // state it leaves.
    std::function<void(PromptQueueHandoffTest &)> arrange;
    // The template of C1 apart from the model, which the composer resolves.
    Json templateAfterModel;
    // Applies to q1, the item that gets an attachment; cases that leave it out publish two plain
    // prompts.
    bool needsApp = false;
};

// Makes gtest print the case's name in a failure; otherwise it would dump the struct's bytes.
void PrintTo(const HandoffBodyCase &check, std::ostream *out) { *out << check.name; }

class HandoffBodyTest : public PromptQueueHandoffTest, public ::testing::WithParamInterface<HandoffBodyCase> {};

TEST_P(HandoffBodyTest, PublishesTheChatsOfTheOpenProjectWithTheirStartTemplate)
{
    const HandoffBodyCase &check = GetParam();
    AiPromptQueueItem first = handoffItem(QStringLiteral("q1"), QStringLiteral("Add a footer"));
    if (check.needsApp) {
        ChatPendingAttachmentModel shot;
        shot.id = QStringLiteral("att-1");
        shot.fileName = QStringLiteral("shot.png");
        // An attachment is what turns needsApp on. q2 has none and is expected to stay false in
        // the same body.
        first.attachments = {shot};
    }
    queue({first, handoffItem(QStringLiteral("q2"), QStringLiteral("Then the header"))});
    // A chat of another project is that project's machine's business.
    queue({handoffItem(QStringLiteral("qx"), QStringLiteral("Elsewhere"), QStringLiteral("CQ"))}, nullptr,
          QStringLiteral("Q"));
    // From here on the case decides the session, key, mode and project type that the template has
    // to reflect.
    check.arrange(*this);

    publish(check.exitHandoff);

    Json templ = Json::object();
    // Added first because the bodies are compared as text, where the order of members counts; the
    // case's own members follow in the order they are written.
    templ["model"] = chat()._resolvedFirebaseModelId().toStdString();
    for (const auto &member : check.templateAfterModel.items())
        templ[member.key()] = member.value();
    // A fresh controller's first publish carries number 1. H2 is open but has no prompts, and CQ
    // belongs to another project, so neither may appear under chats.
    const Json expected = {
        {"handoff", check.exitHandoff},
        {"seq", 1},
        {"chats",
         {{"H1",
           {{"items",
             Json::array({{{"id", "q1"}, {"text", "Add a footer"}, {"needsApp", check.needsApp}},
                          {{"id", "q2"}, {"text", "Then the header"}, {"needsApp", false}}})},
            {"template", templ}}}}}};
    const QList<Json> bodies = publishedBodies();
    ASSERT_EQ(bodies.size(), 1);
    // Comparing the dumped text catches an extra member or a changed order as well as a wrong
    // value.
    EXPECT_EQ(bodies.first().dump(), expected.dump());
    // Only an ordinary publish asks whether the machine is awake first.
    EXPECT_EQ(queueCalls("GET").size(), check.exitHandoff ? 0 : 1);
    // The key and the run token may travel in the body but must not reach the log, whichever case
    // is running.
    for (const QString &line : logs.lines()) {
        EXPECT_FALSE(line.contains(QLatin1String("sk-user"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("run-token"))) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandoffBodyTest,
    ::testing::Values(
        HandoffBodyCase{"OrdinaryWithoutSessionOrKey", false, [](PromptQueueHandoffTest &) {},
                        {{"mode", "agent"},
                         {"projectTypeId", "web_basic"},
                         {"orvaneTools", true},
                         {"autoReview", false},
                         {"orvaneSkillEnabled", true},
                         {"estimateBillableFloor", 1}},
                        true},
        HandoffBodyCase{"OrdinaryNeverCarriesTheRunToken", false,
                        [](PromptQueueHandoffTest &t) {
                            // The session holds a run token, yet the expected template has no
                            // runToken member: an ordinary publish leaves it out.
                            const auto session = t.assistant().core().ensureTurnSession(kHandoffChat);
                            session->bindRunToken(QStringLiteral("run-token-1"));
                            // A floor of 0 goes out as 1, the same value a chat without a session
                            // gets; the exit case below shows that 42 is passed on unchanged.
                            session->holdEstimateFloor(0, session->record().estimateContextTokens);
                            t.assistant().toolsCore()._turnAgentMode = AiAgentMode::plan;
                        },
                        {{"mode", "plan"},
                         {"projectTypeId", "web_basic"},
                         {"orvaneTools", true},
                         {"autoReview", false},
                         {"orvaneSkillEnabled", true},
                         {"estimateBillableFloor", 1}}},
        HandoffBodyCase{"ExitWithoutKeyCarriesTheRunToken", true,
                        [](PromptQueueHandoffTest &t) {
                            const auto session = t.assistant().core().ensureTurnSession(kHandoffChat);
                            // The spaces are there on purpose: " run-token-1 " is expected as
                            // "run-token-1", and the agent id below is trimmed in the same way.
                            session->bindRunToken(QStringLiteral(" run-token-1 "));
                            session->apply(TurnRunAdvanced{.agentId = QStringLiteral(" agent-7 ")});
                            session->holdEstimateFloor(42, session->record().estimateContextTokens);
                            // Expands into a list of id and value pairs: the true flag becomes
                            // fast with the text "true", and the other two values become thinking
                            // with "high".
                            session->useModelParams(
                                AiCursorTurnModelParams{true, QStringLiteral("thinking"), QStringLiteral("high")});
                            // The ask mode is expected to go out as "agent", whereas the plan mode
                            // in the case above keeps its name.
                            t.assistant().toolsCore()._turnAgentMode = AiAgentMode::ask;
                            runTask(t.assistant().setOrvaneSkillEnabled(false));
                            // Without a project type the member is still sent, as an empty text.
                            t.world.openProjectTypeId.reset();
                        },
                        {{"mode", "agent"},
                         {"agentId", "agent-7"},
                         {"modelParams", Json::array({{{"id", "fast"}, {"value", "true"}},
                                                      {{"id", "thinking"}, {"value", "high"}}})},
                         {"projectTypeId", ""},
                         {"orvaneTools", true},
                         {"autoReview", true},
                         {"orvaneSkillEnabled", false},
                         {"estimateBillableFloor", 42},
                         {"runToken", "run-token-1"}}},
        HandoffBodyCase{"ExitWithThePersonalKeyLeavesTheRunTokenOut", true,
                        [](PromptQueueHandoffTest &t) {
                            const auto session = t.assistant().core().ensureTurnSession(kHandoffChat);
                            session->bindRunToken(QStringLiteral("run-token-1"));
                            // With the turn marked as running on the personal key, the key goes
                            // out trimmed as apiKey, and the run token stays behind although the
                            // session still holds one.
                            session->markPersonalKey();
                            // Default parameters produce no modelParams member, rather than an
                            // empty list.
                            session->useModelParams(AiCursorTurnModelParams{});
                            t.world.user->personalCursorApiKey = QStringLiteral(" sk-user-1 ");
                        },
                        {{"mode", "agent"},
                         {"projectTypeId", "web_basic"},
                         {"orvaneTools", true},
                         {"autoReview", false},
                         {"orvaneSkillEnabled", true},
                         {"estimateBillableFloor", 1},
                         {"apiKey", "sk-user-1"}}}),
    [](const ::testing::TestParamInfo<HandoffBodyCase> &info) { return std::string(info.param.name); });

// ---- When nothing or nobody is there ----------------------------------------------------------

TEST_F(PromptQueueHandoffTest, WithoutAnOpenProjectNothingIsSentAndTheGenerationStays)
{
    // Something is queued, so the silence that follows comes from there being no project and not
    // from an empty queue.
    queue({handoffItem(QStringLiteral("q1"), QStringLiteral("Add a footer"))});
    // Clears the chat's own project id as well as the world's open one, so neither is left to
    // publish for.
    chat()._projectId.reset();
    world.openProjectId.reset();

    publish(false);
    settle(assistant().publishPromptQueueHandoffForExit());

    EXPECT_EQ(server.requestCount(), 0);
    // Publishing takes a new number each time, so an unchanged generation shows that both calls
    // ended before they began a publish.
    EXPECT_EQ(prompts().handoffGeneration(), 0);
    EXPECT_EQ(queuedTexts(), QStringList{QStringLiteral("Add a footer")});
}

TEST_F(PromptQueueHandoffTest, EmptyQueuesPublishNoChatsAndHandNothingOver)
{
    // An exit with nothing queued has nothing to hand over, so it neither sends a request nor uses
    // up a number; the publish after it still gets seq 1.
    settle(assistant().publishPromptQueueHandoffForExit());
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(prompts().handoffGeneration(), 0);

    publish(false);
    const QList<Json> bodies = publishedBodies();
    ASSERT_EQ(bodies.size(), 1);
    // An ordinary publish does send the empty state, because that is how the machine learns that
    // prompts it was given earlier are gone.
    EXPECT_EQ(bodies.first().dump(), Json({{"handoff", false}, {"seq", 1}, {"chats", Json::object()}}).dump());
}

TEST_F(PromptQueueHandoffTest, AMachineThatCannotBeAskedGetsNoPublish)
{
    // A sleeping machine and a project without a queue route are normal states and stay out of the
    // log. A server error and an unset gateway are logged with their error. None of the four may
    // lead to a post.
    const struct {
        const char *name;
        int status;
        QByteArray body;
        bool withGateway;
        // The log line's error, or empty when the state is a normal one.
        QString logged;
    } cases[] = {
        {"asleep", 409, R"({"error":"runner_asleep"})", true, QString()},
        {"no machine route", 404, R"({"error":"not_found"})", true, QString()},
        {"failing", 500, R"({"error":"boom"})", true, QStringLiteral("workspace_http_500")},
        {"no gateway", 200, "{}", false, QStringLiteral("workspace_gateway_not_configured")},
    };
    for (const auto &check : cases) {
        SCOPED_TRACE(check.name);
        logs.clear();
        // A fresh id in each round keeps one round's prompt from being taken for the prompt of
        // another.
        queue({handoffItem(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Add a footer"))});
        machineState(check.status, check.body);
        // Nothing sets the gateway up again, so this case has to stay last in the table.
        if (!check.withGateway)
            unsetGateway();
        const int publishesBefore = int(queueCalls("POST").size());

        publish(false);

        EXPECT_EQ(queueCalls("POST").size(), publishesBefore);
        // The prompt stays queued, ready for a later publish when the machine can be asked.
        EXPECT_EQ(queuedTexts().size(), 1);
        EXPECT_EQ(loggedFrom(QStringLiteral("_promptQueueMachineIsAwake")), !check.logged.isEmpty());
        if (!check.logged.isEmpty()) {
            EXPECT_TRUE(logs.contains(check.logged));
        }
        // Empties the queue again, since the next round expects to find exactly one prompt.
        prompts().dropQueueOfChat(kHandoffChat);
    }
}

TEST_F(PromptQueueHandoffTest, WithoutAGatewayAnExitHandOffFailsLoggedAndKeepsTheQueue)
{
    queue({handoffItem(QStringLiteral("q1"), QStringLiteral("Add a footer"))});
    unsetGateway();

    // An exit does not ask first whether the machine is awake, so here the gateway error comes
    // from the publish itself and is logged under its name.
    settle(assistant().publishPromptQueueHandoffForExit());

    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant._publishPromptQueueHandoff: ")));
    EXPECT_TRUE(logs.contains(QStringLiteral("workspace_gateway_not_configured")));
    EXPECT_EQ(queuedTexts(), QStringList{QStringLiteral("Add a footer")});
    // Nothing reached the machine, so no id may be marked as held; otherwise a later publish could
    // drop the prompt as already started.
    EXPECT_TRUE(prompts().promptIdsTheMachineHolds(kProjectId).isEmpty());
}

TEST_F(PromptQueueHandoffTest, AFailedPublishIsRetriedOnlyOnExitAndThenLogged)
{
    // On exit there is no later chance, so a failed post gets one more try. {500, 500} uses up
    // both tries and is logged; {500} fails once, then gets the default 200 and logs nothing. An
    // ordinary publish makes a single try.
    const struct {
        const char *name;
        bool exitHandoff;
        QList<int> answers;
        int publishes;
        bool logged;
    } cases[] = {
        {"exit fails twice", true, {500, 500}, 2, true},
        {"exit fails once", true, {500}, 2, false},
        {"ordinary fails", false, {500}, 1, true},
    };
    for (const auto &check : cases) {
        SCOPED_TRACE(check.name);
        logs.clear();
        // Starts the round with no held ids on disk, so what is found there later was written by
        // this round's publish.
        AiPromptQueueStore::instance().saveMachineHeldIds(kProjectId, {});
        queue({handoffItem(QStringLiteral("q1"), QStringLiteral("Add a footer"))});
        publishAnswers(check.answers);
        const int before = int(queueCalls("POST").size());

        publish(check.exitHandoff);

        EXPECT_EQ(queueCalls("POST").size() - before, check.publishes);
        EXPECT_EQ(loggedFrom(QStringLiteral("_publishPromptQueueHandoff")), check.logged);
        EXPECT_EQ(queuedTexts(), QStringList{QStringLiteral("Add a footer")});
        // Only a publish the machine took tells what it holds.
        const QSet<QString> held = check.logged ? QSet<QString>() : QSet<QString>{QStringLiteral("q1")};
        EXPECT_EQ(prompts().promptIdsTheMachineHolds(kProjectId), held);
        // Held ids have to be on disk as well as in memory, because after a restart the disk is
        // all that is left of them.
        EXPECT_EQ(AiPromptQueueStore::instance().loadMachineHeldIds(kProjectId), held);
        // The machine is told the queue is empty: it holds nothing for the
        // next case.
        prompts().dropQueueOfChat(kHandoffChat);
        publish(false);
        // Fatal on purpose: a held id carried over would spoil the next case's expectations.
        ASSERT_TRUE(prompts().promptIdsTheMachineHolds(kProjectId).isEmpty());
    }
}

TEST_F(PromptQueueHandoffTest, OfOverlappingPublishesOnlyTheNewerSends)
{
    const struct {
        const char *name;
        bool laterIsExit;
    } cases[] = {{"two ordinary", false}, {"exit after ordinary", true}};
    for (const auto &check : cases) {
        SCOPED_TRACE(check.name);
        // Read anew in each round, because earlier rounds have already moved the number on.
        const qint64 generation = prompts().handoffGeneration();
        const int before = int(queueCalls("POST").size());
        queue({handoffItem(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Add a footer"))});

        // Both start in one event: the older one still waits for the machine
        // when the newer one has begun.
        auto older = observe(prompts()._publishPromptQueueHandoff(false));
        auto newer = observe(prompts()._publishPromptQueueHandoff(check.laterIsExit));
        // The older one has to finish as well, although it sends nothing: it must give up rather
        // than hang.
        ASSERT_TRUE(driveUntil([&] { return older->done && newer->done; }, 5000));

        // Skips the bodies of earlier rounds, leaving what the two overlapping publishes sent.
        const QList<Json> bodies = publishedBodies().mid(before);
        ASSERT_EQ(bodies.size(), 1);
        // Both took a number when they started. From generation 0 the older has 1 and the newer 2,
        // so a body with seq 2 can only be the newer one's.
        EXPECT_EQ(bodies.first()["seq"], generation + 2);
        EXPECT_EQ(bodies.first()["handoff"], check.laterIsExit);
        prompts().dropQueueOfChat(kHandoffChat);
    }
}

// ---- Prompts the machine started ---------------------------------------------------------------

struct HandoffDropCase {
    const char *name;
    QByteArray machineState;
    // Expected texts rather than ids, in queue order, and checked against both the memory and the
    // disk.
    QStringList firstChatAfter;
    QStringList otherChatAfter;
};

void PrintTo(const HandoffDropCase &check, std::ostream *out) { *out << check.name; }

class HandoffDropTest : public PromptQueueHandoffTest, public ::testing::WithParamInterface<HandoffDropCase> {};

// q1, q2 (H1) and q4 (H2) reached the machine; q3 came later and never did.
TEST_P(HandoffDropTest, OnlyPromptsTheMachineHeldAndNoLongerListsLeave)
{
    const HandoffDropCase &check = GetParam();
    queue({handoffItem(QStringLiteral("q1"), QStringLiteral("First")),
           handoffItem(QStringLiteral("q2"), QStringLiteral("Second")),
           handoffItem(QStringLiteral("q4"), QStringLiteral("Fourth"), kHandoffOtherChat)});
    // The first publish gives the machine all three prompts; with nothing held before it, there is
    // nothing for it to drop.
    publish(false);
    ASSERT_EQ(prompts().promptIdsTheMachineHolds(kProjectId),
              (QSet<QString>{QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q4")}));
    queue({handoffItem(QStringLiteral("q3"), QStringLiteral("Third"))});
    // Announces the change without a publish going out. The count of two bodies further down
    // depends on that, and so does q3 staying unknown to the machine.
    prompts()._markPromptQueuesChanged(false);

    // Takes effect on the second publish, which reads this state before it sends and drops what it
    // finds started.
    machineState(200, check.machineState);
    publish(false);

    EXPECT_EQ(queuedTexts(), check.firstChatAfter);
    EXPECT_EQ(queuedTexts(kHandoffOtherChat), check.otherChatAfter);
    QStringList storedFirst;
    // Read from the store, because a started prompt that was dropped from memory alone would come
    // back with the next load.
    for (const AiPromptQueueItem &item : AiPromptQueueStore::instance().load(kProjectId).value(kHandoffChat))
        storedFirst << item.text;
    EXPECT_EQ(storedFirst, check.firstChatAfter);
    // What is left is published; the machine now holds exactly that.
    const QList<Json> bodies = publishedBodies();
    ASSERT_EQ(bodies.size(), 2);
    QStringList leftIds;
    for (const AiPromptQueueItem &item : prompts().queuedPromptsForChat(kHandoffChat))
        leftIds << item.id;
    EXPECT_EQ(publishedIds(bodies.last(), kHandoffChat), leftIds);
    EXPECT_EQ(publishedIds(bodies.last(), kHandoffOtherChat).size(), check.otherChatAfter.size());
    // Even the malformed states count as an answer that says nothing, not as an error worth a log
    // line.
    EXPECT_FALSE(loggedFrom(QStringLiteral("_dropPromptsTheMachineAlreadyStarted")));
}

// The machine holds q1, q2 and q4. If it lists q2 and q4 as pending, q1 has started and leaves; q3
// stays in each case because it was never held. An id listed under another chat still counts as
// waiting, and an empty id is ignored. A chat entry without pendingIds means nothing waits there,
// so AllStarted leaves just q3. An answer of the wrong shape drops nothing, since guessing wrong
// would lose prompts.
INSTANTIATE_TEST_SUITE_P(
    Table, HandoffDropTest,
    ::testing::Values(
        HandoffDropCase{"OneStartedOneWaiting", R"({"chats":{"H1":{"pendingIds":["q2"]},"H2":{"pendingIds":["q4"]}}})",
                        {QStringLiteral("Second"), QStringLiteral("Third")}, {QStringLiteral("Fourth")}},
        HandoffDropCase{"PendingAnywhereCounts", R"({"chats":{"H2":{"pendingIds":["q1","q2","","q4"]}}})",
                        {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")},
                        {QStringLiteral("Fourth")}},
        HandoffDropCase{"AllStarted", R"({"chats":{"H1":{"activeRunId":"R9"}}})", {QStringLiteral("Third")}, {}},
        HandoffDropCase{"ChatsNotAMap", R"({"chats":[{"pendingIds":[]}]})",
                        {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")},
                        {QStringLiteral("Fourth")}},
        HandoffDropCase{"PendingIdsNotAList", R"({"chats":{"H1":{"pendingIds":"q2"}}})",
                        {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")},
                        {QStringLiteral("Fourth")}},
        HandoffDropCase{"EntryNotAMap", R"({"chats":{"H1":["q2"]}})",
                        {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")},
                        {QStringLiteral("Fourth")}},
        HandoffDropCase{"NoChatsAtAll", R"({"state":"idle"})",
                        {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")},
                        {QStringLiteral("Fourth")}}),
    [](const ::testing::TestParamInfo<HandoffDropCase> &info) { return std::string(info.param.name); });

// The exit hand-off mostly runs as the process ends; what the machine holds
// comes back with the queues when the project is opened again.
TEST_F(PromptQueueHandoffTest, AfterARestartPromptsTheMachineStartedAreNeitherOfferedNorPublished)
{
    // A new id for each run of the test, so a checkpoint left behind by something else cannot pass
    // for this one.
    const QString runId = QStringLiteral("R-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Two ways to find out that P1 has started: the next ordinary publish, and the user sending
    // that very prompt. Both must remove it.
    const struct {
        const char *name;
        bool sendNow;
    } cases[] = {{"next publish", false}, {"send now of the started prompt", true}};
    for (const auto &check : cases) {
        SCOPED_TRACE(check.name);
        ControllerAiAssistant &before = makeController();
        prepare(before);
        queue({handoffItem(QStringLiteral("P1"), QStringLiteral("Add a footer")),
               handoffItem(QStringLiteral("P2"), QStringLiteral("Then the header"))},
              &before);
        // Done before the exit call, so the later controller can find these prompts on disk.
        before.promptQueues()._markPromptQueuesChanged(false);
        settle(before.publishPromptQueueHandoffForExit());
        ASSERT_EQ(publishedBodies().last()["handoff"], true);
        // Queued after the hand-off went out: the machine never got it.
        queue({handoffItem(QStringLiteral("P3"), QStringLiteral("And a menu"))}, &before);
        before.promptQueues()._markPromptQueuesChanged(false);

        // The second controller takes its open chats from what is stored, so the tabs have to be
        // saved before it is made.
        before.chat()._persistOpenChatTabIds();
        pumpFrames(2);

        // Plays the restarted app: it shares the stores with the first controller but none of its
        // memory.
        ControllerAiAssistant &after = makeController();
        after.chat()._projectId.reset();
        after.chat().loadForProject();
        selectChat(after, kHandoffChat);
        // All three come back at first, P1 included, because the machine has not been asked yet.
        ASSERT_EQ(queuedTexts(kHandoffChat, &after),
                  (QStringList{QStringLiteral("Add a footer"), QStringLiteral("Then the header"),
                               QStringLiteral("And a menu")}));

        // P1 and P2 were handed over. P2 is still pending and a run is active, so P1 is the one
        // that started; P3 was never held and cannot be judged by this list.
        machineState(200, R"({"chats":{"H1":{"pendingIds":["P2"],"activeRunId":")" + runId.toUtf8() +
                              R"(","agentId":"agent-3"}}})");
        const int publishesBefore = int(queueCalls("POST").size());
        // What remains after taking off the queue calls is other traffic, and starting a turn
        // would add to it. The same sum after the action shows whether the prompt was run a second
        // time.
        const int turnStartsBefore = server.requestCount() - int(queueCalls("GET").size() + queueCalls("POST").size());
        if (check.sendNow) {
            auto sent = observe(after.sendQueuedPromptNow(QStringLiteral("P1")));
            // Below the send-now's 3 s limit on the machine's answer, which
            // the loopback machine gives at once.
            ASSERT_TRUE(driveUntil([&sent] { return sent->done; }, 1000));
            ASSERT_FALSE(sent->error) << failureOf(sent).toStdString();
            ASSERT_TRUE(sent->value.has_value());
            // Sending a prompt that has already started is not an error for the user: it ends
            // without a message and without a publish of its own.
            EXPECT_EQ(*sent->value, std::nullopt);
            EXPECT_EQ(queueCalls("POST").size(), publishesBefore);
        } else {
            publish(false, &after);
            const QList<Json> bodies = publishedBodies();
            ASSERT_EQ(bodies.size(), publishesBefore + 1);
            EXPECT_EQ(publishedIds(bodies.last(), kHandoffChat), (QStringList{QStringLiteral("P2"), QStringLiteral("P3")}));
            // The publish also takes up the run that the machine reports, by saving a checkpoint
            // for the chat; run id and agent id come from the machine's state.
            const std::optional<AiCursorDurableCheckpoint> checkpoint =
                AiCursorDurableCheckpointHelper::instance().load(kHandoffChat);
            ASSERT_TRUE(checkpoint.has_value());
            EXPECT_EQ(checkpoint->runId, runId);
            // Zero, so the run's events are read from the start; a higher number would skip part
            // of its reply.
            EXPECT_EQ(checkpoint->afterSeq, 0);
            EXPECT_EQ(checkpoint->projectId, kProjectId);
            EXPECT_EQ(checkpoint->agentId, QStringLiteral("agent-3"));
        }
        // The started prompt is gone for good; the waiting one and the one the
        // machine never got stay, in memory and on disk, and nothing started a turn.
        const QStringList left{QStringLiteral("Then the header"), QStringLiteral("And a menu")};
        EXPECT_EQ(queuedTexts(kHandoffChat, &after), left);
        QStringList stored;
        for (const AiPromptQueueItem &item : AiPromptQueueStore::instance().load(kProjectId).value(kHandoffChat))
            stored << item.text;
        EXPECT_EQ(stored, left);
        EXPECT_EQ(server.requestCount() - int(queueCalls("GET").size() + queueCalls("POST").size()), turnStartsBefore);

        // The next round uses the same prompt ids, so the queues, the held ids and the machine's
        // state all go back to empty.
        AiPromptQueueStore::instance().save(kProjectId, {});
        AiPromptQueueStore::instance().saveMachineHeldIds(kProjectId, {});
        machineState(200, R"({"chats":{}})");
    }
}

// A prompt the machine still lists, or one it cannot be asked about, goes
// out when the user sends it now.
TEST_F(PromptQueueHandoffTest, ASendNowTheMachineDidNotStartGoesOut)
{
    // Three answers that do not show the prompt as started: listed as pending, no answer because
    // the machine sleeps, and a pendingIds that is a map instead of a list. In doubt the prompt is
    // sent.
    const struct {
        const char *name;
        QString itemId;
        int status;
        QByteArray state;
    } cases[] = {
        {"still pending", QStringLiteral("S1"), 200, R"({"chats":{"H1":{"pendingIds":["S1"]}}})"},
        {"asleep", QStringLiteral("S2"), 409, R"({"error":"runner_asleep"})"},
        {"wrong shape", QStringLiteral("S3"), 200, R"({"chats":{"H1":{"pendingIds":{"S3":true}}}})"},
    };
    for (const auto &check : cases) {
        SCOPED_TRACE(check.name);
        queue({handoffItem(check.itemId, QStringLiteral("Add a footer, take ") + check.itemId)});
        publish(false);
        // The prompt has to be held, or the machine's answer would have no say in what happens to
        // it and the case would prove nothing.
        ASSERT_TRUE(prompts().promptIdsTheMachineHolds(kProjectId).contains(check.itemId));
        machineState(check.status, check.state);
        const int before = server.requestCount() - int(queueCalls("GET").size() + queueCalls("POST").size());

        auto sent = observe(assistant().sendQueuedPromptNow(check.itemId));
        ASSERT_TRUE(driveUntil([&sent] { return sent->done; }, 1000));

        // Sending takes the prompt out of the queue, so it cannot go out a second time with a
        // later publish.
        EXPECT_TRUE(queuedTexts().isEmpty());
        // The turn went to the gateway (which has no run for it here).
        EXPECT_GT(server.requestCount() - int(queueCalls("GET").size() + queueCalls("POST").size()), before);
        // Lets the failed turn finish its follow-up work, so its requests do not fall into the
        // next round's counts.
        settleBackgroundWork();
        // Puts the machine back to answering normally; after the sleeping case the next round's
        // publish would otherwise be held back.
        machineState(200, R"({"chats":{}})");
    }
}

// ---- The queue after a turn ---------------------------------------------------------------------

// An instant reply ends its chat's turn as a sealed reply does: the chat
// takes up the run the machine started from its queue. A window that closes
// during any wait of that send (the frames it yields, the message and reply
// saves, the delivery marks) leaves the rest of it undone.
TEST_F(PromptQueueHandoffTest, AnInstantReplyTakesUpTheMachinesNextRunWhileItsWindowIsOpen)
{
    // Nothing is pending but a run is active, which is how the machine looks after starting the
    // next prompt by itself.
    machineState(200, R"({"chats":{"H1":{"pendingIds":[],"activeRunId":"R-next","agentId":"agent-5"}}})");
    auto sent = observe(assistant().sendPrompt(QStringLiteral("k")));
    ASSERT_TRUE(driveUntil([&sent] { return sent->done; }, 5000));
    ASSERT_FALSE(sent->error) << failureOf(sent).toStdString();
    ASSERT_TRUE(sent->value.has_value());
    EXPECT_EQ(*sent->value, std::nullopt);
    // Looks for the run in the saved checkpoint. It is polled, since the run may be taken up only
    // after the send has returned.
    const auto adopted = [] {
        const std::optional<AiCursorDurableCheckpoint> checkpoint =
            AiCursorDurableCheckpointHelper::instance().load(kHandoffChat);
        return checkpoint && checkpoint->runId == QStringLiteral("R-next");
    };
    EXPECT_TRUE(driveUntil(adopted, 5000));
    QStringList replies;
    const Query messages(QStringLiteral("Projects/P/Chats/H1/Messages"));
    // Read from the store, not from the controller, so this checks that the reply was saved, and
    // saved just once.
    for (const DocumentSnapshot &doc : runTask(store.shared()->get(messages)).docs) {
        if (doc.data.value(QStringLiteral("role")).toString() == QStringLiteral("assistant"))
            replies << doc.data.value(QStringLiteral("content")).toString();
    }
    EXPECT_EQ(replies,
              QStringList{QStringLiteral("Looks like that message got cut off — what did you want to do next?")});
    settleBackgroundWork();

    // Each round closes the window a little later, from at once to after twelve frames, so the
    // send is cut off at different waits.
    for (int frames = 0; frames <= 12; ++frames) {
        SCOPED_TRACE(frames);
        ControllerAiAssistant &owner = makeController();
        prepare(owner);
        auto out = observe(owner.sendPrompt(QStringLiteral("k")));
        pumpFrames(frames);
        // Destroyed while its send may still be waiting. The task has to come to an end even so,
        // instead of hanging or resuming on a controller that is gone.
        destroyController(owner);
        settleBackgroundWork();
        EXPECT_TRUE(out->done);
    }
}

// However a turn ends, answered at once or by its agent run, it leaves its
// chat's turn in one state before the queue goes on: nothing streams and no
// reply text, start time, phase, tool state, applied file or pending billing
// is left over; then the chat asks the machine for the run it started next.
TEST_F(PromptQueueHandoffTest, ATurnEndedByAnInstantReplyOrByItsRunLeavesTheSameState)
{
    // The first prompt is answered without a run and the second goes through one, so the same list
    // of checks applies to both ways of ending.
    const struct {
        const char *name;
        QString prompt;
        bool startsARun;
    } cases[] = {
        {"instant reply", QStringLiteral("k"), false},
        {"agent run", QStringLiteral("Add a login screen"), true},
    };
    // The machine runs nothing from the queue; a run streams its reply and ends.
    server.setHandler([](const FakeRequest &request) {
        const QByteArray method = request.headers.value("x-orvane-workspace-method");
        const QByteArray path = request.headers.value("x-orvane-workspace-path");
        if (path == kHandoffRoute)
            return json(200, method == "GET" ? QByteArray(R"({"chats":{}})") : QByteArray("{}"));
        if (method == "POST" && path == "/v1/turns")
            return json(200, R"({"runId":"run-E1"})");
        // The reply, its usage and the end of the run come in a single answer. The usage stands
        // both in its own message and in the done event.
        if (method == "GET" && path.startsWith("/v1/runs/run-E1/events?"))
            return json(200, R"({"events":[)"
                             R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The login screen is in place."}]}}},)"
                             R"({"seq":2,"event":"message","payload":{"type":"usage","usage":{"inputTokens":1000,"outputTokens":250}}},)"
                             R"({"seq":3,"event":"done","payload":{"status":"finished","runId":"run-E1","usage":{"inputTokens":1000,"outputTokens":250}}}]})");
        return json(404, R"({"error":"not_found"})");
    });
    for (const auto &check : cases) {
        SCOPED_TRACE(check.name);
        // The chat's turn, caught while it runs: an ended turn leaves the
        // table and keeps what it ended with.
        std::shared_ptr<TurnSession> turn;
        // Remembers that the turn was seen streaming at some moment. Without it, the checks for
        // cleared fields would also pass on a turn that never filled them.
        bool shownLive = false;
        const auto watch = [&] {
            const AiAssistantCore::Sessions &sessions = assistant().core().turnSessions();
            const auto it = sessions.find(kHandoffChat);
            // Before the turn starts and after it ends there is no session to look at; the last
            // one seen is kept, and the shared pointer keeps it alive.
            if (it == sessions.end() || !it->second)
                return;
            turn = it->second;
            shownLive = shownLive || turn->record().streamStartedAt.has_value();
        };
        // The connections end with this object. It is declared after the variables that watch
        // refers to and is destroyed before them, so a late signal cannot reach variables that are
        // gone.
        QObject listener;
        QObject::connect(&assistant(), &ChangeNotifier::changed, &listener, watch);
        QObject::connect(&assistant().streamSurface(), &ChangeNotifier::changed, &listener, watch);
        const qsizetype startsBefore = turnRequestBodies().size();
        const qsizetype asksBefore = queueCalls("GET").size();

        auto sent = observe(assistant().sendPrompt(check.prompt));
        // Looks once straight after the start, and then on each poll and signal, because an
        // instant reply's turn may be over very soon.
        watch();
        ASSERT_TRUE(driveUntil([&] { watch(); return sent->done; }, 15000));
        ASSERT_FALSE(sent->error) << failureOf(sent).toStdString();
        ASSERT_TRUE(sent->value.has_value());
        EXPECT_EQ(*sent->value, std::nullopt);
        // A new turn request shows that the agent run really took place, and its absence that the
        // instant reply was made without one.
        EXPECT_EQ(turnRequestBodies().size() > startsBefore, check.startsARun);

        ASSERT_TRUE(turn);
        EXPECT_TRUE(shownLive);
        // From here on the record of the ended turn is read, not a live one. A value left behind
        // would show up in the chat or be billed with its next turn.
        EXPECT_FALSE(turn->record().isStreaming);
        EXPECT_FALSE(turn->record().isBusy());
        EXPECT_TRUE(turn->record().currentStreamText.isEmpty());
        EXPECT_FALSE(turn->record().streamStartedAt.has_value());
        EXPECT_FALSE(turn->record().cachedStreamingStatusLabel.has_value());
        EXPECT_FALSE(turn->hasRunningToolCall());
        EXPECT_EQ(turn->shellCommandCount(), 0);
        EXPECT_TRUE(turn->record().streamAppliedFilePaths.isEmpty());
        EXPECT_TRUE(turn->streamBaselines().isEmpty());
        EXPECT_TRUE(turn->record().streamingLegText.isEmpty());
        EXPECT_FALSE(turn->record().pendingTurnModelTier.has_value());
        EXPECT_EQ(turn->record().usageBilledTokens, 0);
        // Asks the core as well as the session, since the chat must be free for the next prompt by
        // both accounts.
        EXPECT_FALSE(assistant().core().isTurnBusy(kHandoffChat));
        // The question to the machine may come after the send has returned, so it is waited for
        // and compared with the count taken before.
        EXPECT_TRUE(driveUntil([&] { return queueCalls("GET").size() > asksBefore; }, 5000));
        settleBackgroundWork();
    }
}

} // namespace
