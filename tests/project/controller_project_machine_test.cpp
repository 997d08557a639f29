/*
 * Checks how ControllerProjectMachine reads a project's machine state and moves the project from
 * one plan to another. Reads go to the machine route of a fake gateway and are throttled, shared
 * and stored per project. A change first stores the plan through an injected callback, which the
 * fixture records, and may then post a switch to the gateway; a refused switch stores the previous
 * plan again. The later tests destroy a controller while a request is held on the fake clock, and
 * the last one feeds error texts straight to the message parser.
 */
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_machine.h"
#include "app/remote/orvane_callable_exception.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QSignalSpy>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeWorkspaceGateway;

const QString kMachineGet = QStringLiteral("GET");
const QString kMachinePost = QStringLiteral("POST");
const QString kMachine = QStringLiteral("/v1/machine");
const QString kSwitch = QStringLiteral("/v1/machine/switch");

// The callback records every plan it is asked to store, so the order of changes and their undoing
// can be read from calls. That list and the flag are declared before machine, whose callback uses
// them, and so outlive it.
class ProjectMachineControllerTest : public ::testing::Test {
protected:
    ProjectMachineControllerTest()
        : dashboard(ControllerDashboard::Deps{}),
          machine(ControllerProjectMachine::Deps{&gateway.client, &project, &dashboard,
                                                 [this](QString projectId, QString planId)
                                                     -> QCoro::Task<std::optional<QVariantMap>> {
                                                     calls.append({projectId, planId});
                                                     if (failSetMachine)
                                                         throw OrvaneCallableException(QStringLiteral("internal"),
                                                                                       QString());
                                                     co_return QVariantMap{{QStringLiteral("ok"), true}};
                                                 }})
    {
        sample.uid = QStringLiteral("p1");
        sample.name = QStringLiteral("shop");
        // This is the plan a refused switch has to go back to.
        sample.machinePlanId = QStringLiteral("free");
    }

    // Replaces the answer for all later reads, without a delay; a test calls it again to let the
    // machine change state.
    void machineReplies(const char *json) { gateway.respond(kMachineGet, kMachine, 200, Json::parse(json)); }

    test::FakeClock clock;
    test::StoreFixture store;
    FakeWorkspaceGateway gateway;
    ControllerProject project;
    ControllerDashboard dashboard;
    QList<std::pair<QString, QString>> calls;
    bool failSetMachine = false;
    ControllerProjectMachine machine;
    ProjectModel sample;
};

TEST_F(ProjectMachineControllerTest, RefreshesAreThrottledAndFasterWhileProcessing)
{
    machineReplies(R"({"status":"online","plan":"free"})");
    // The padded id is trimmed: the next calls with plain p1 find the runtime stored here.
    test::runTask(machine.refreshRuntime(QStringLiteral(" p1 ")));
    EXPECT_EQ(gateway.count(kMachineGet, kMachine), 1);
    // At 7000 ms the stored runtime is still returned without a request; at 8000 ms the next call
    // reads again.
    clock.advance(7000);
    const ProjectMachineRuntime cached = test::runTask(machine.refreshRuntime(QStringLiteral("p1")));
    EXPECT_EQ(gateway.count(kMachineGet, kMachine), 1);
    EXPECT_EQ(cached.plan, QStringLiteral("free"));
    clock.advance(1000);
    test::runTask(machine.refreshRuntime(QStringLiteral("p1")));
    EXPECT_EQ(gateway.count(kMachineGet, kMachine), 2);

    machineReplies(R"({"status":"processing","plan":"free"})");
    // The second argument forces a read although the last one was made at this same moment.
    test::runTask(machine.refreshRuntime(QStringLiteral("p1"), true));
    EXPECT_EQ(gateway.count(kMachineGet, kMachine), 3);
    // While the machine is processing, 3000 ms are enough for a new read; with an online machine
    // 7000 ms were not.
    clock.advance(3000);
    test::runTask(machine.refreshRuntime(QStringLiteral("p1")));
    EXPECT_EQ(gateway.count(kMachineGet, kMachine), 4);
}

TEST_F(ProjectMachineControllerTest, OverlappingRefreshesShareOneRequest)
{
    // The delay of 500 ms keeps the first request open while the second call comes in.
    gateway.respond(kMachineGet, kMachine, 200, Json::parse(R"({"status":"online","plan":"large"})"), 500);
    auto first = test::observe(machine.refreshRuntime(QStringLiteral("p1"), true));
    auto second = test::observe(machine.refreshRuntime(QStringLiteral("p1"), true));
    // Waits until the request has reached the gateway and its delay is armed; a clock moved
    // earlier would not release it.
    ASSERT_TRUE(test::pumpUntil([&] { return clock.nextDueIn() == 500; }));
    clock.advance(500);
    ASSERT_TRUE(test::pumpUntil([&] { return first->done && second->done; }));
    // Both calls were forced, and still the second joined the request under way and received its
    // answer.
    EXPECT_EQ(gateway.count(kMachineGet, kMachine), 1);
    EXPECT_EQ(second->value->plan, QStringLiteral("large"));
}

TEST_F(ProjectMachineControllerTest, AFailedReadKeepsTheLastRuntimeSilently)
{
    machineReplies(R"({"status":"online","plan":"private"})");
    test::runTask(machine.refreshRuntime(QStringLiteral("p1"), true));
    gateway.respond(kMachineGet, kMachine, 503, Json::parse(R"({"error":"down"})"));
    // Attached after the first read, so it counts just what the failed one emits.
    QSignalSpy spy(&machine, &ChangeNotifier::changed);
    const ProjectMachineRuntime kept = test::runTask(machine.refreshRuntime(QStringLiteral("p1"), true));
    // The caller gets the stored runtime rather than an error, and known stays true because that
    // runtime came from a real answer.
    EXPECT_EQ(kept.plan, QStringLiteral("private"));
    EXPECT_TRUE(kept.known);
    EXPECT_EQ(spy.count(), 0);

    // With nothing stored, a project whose machine is known to be on gives an
    // assumed runtime.
    ProjectModel online = sample;
    online.uid = QStringLiteral("p2");
    // One minute ahead of the fake clock, so the project counts as online although the gateway
    // still answers 503 and nothing is stored for p2.
    online.machineOnlineUntil = clock.now().addSecs(60);
    const ProjectMachineRuntime assumed = test::runTask(machine.refreshRuntime(QStringLiteral("p2"), true, online));
    EXPECT_EQ(assumed.presence, MachinePresence::online);
    EXPECT_EQ(assumed.plan, QStringLiteral("free"));
    // An assumed runtime takes its plan from the project and is marked busy and not known, which
    // tells it apart from one that was read.
    EXPECT_TRUE(assumed.busy);
    EXPECT_FALSE(assumed.known);
}

TEST_F(ProjectMachineControllerTest, StoringTheSwitchTargetEndsTheSwitch)
{
    machineReplies(R"({"status":"online","plan":"free"})");
    test::runTask(machine.refreshRuntime(QStringLiteral("p1"), true));
    // The arguments are the plan left behind, the project and the target plan.
    machine.armSwitch(QStringLiteral("free"), QStringLiteral("p1"), QStringLiteral("large"));
    // Both ends of the switch read as processing, whatever the stored runtime says. A plan that
    // has no part in it stays offline.
    EXPECT_EQ(machine.presenceForPlan(QStringLiteral("large"), QStringLiteral("p1")), MachinePresence::processing);
    EXPECT_EQ(machine.presenceForPlan(QStringLiteral("free"), QStringLiteral("p1")), MachinePresence::processing);
    EXPECT_EQ(machine.presenceForPlan(QStringLiteral("private"), QStringLiteral("p1")), MachinePresence::offline);
    QSignalSpy spy(&machine, &ChangeNotifier::changed);
    // The gateway still reports the old plan, so the switch stays armed and there is nothing new
    // to announce.
    test::runTask(machine.refreshRuntime(QStringLiteral("p1"), true));
    EXPECT_EQ(spy.count(), 0); // equal runtime, still switching
    machineReplies(R"({"status":"online","plan":"large"})");
    // The target plan has now arrived: the switch is cleared and listeners hear of both changes in
    // a single signal.
    test::runTask(machine.refreshRuntime(QStringLiteral("p1"), true));
    EXPECT_FALSE(machine.switchArmedFor(QStringLiteral("p1")));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ProjectMachineControllerTest, ApplyRefusesUnknownPlansAndAnswersSwitchFailures)
{
    // An unknown plan is turned down before the callback runs, so nothing is stored that would
    // have to be undone.
    EXPECT_EQ(test::runTask(machine.apply(QStringLiteral("huge"), sample, true, false)),
              QStringLiteral("Choose a machine."));
    EXPECT_TRUE(calls.isEmpty());

    machineReplies(R"({"status":"online","plan":"free"})");
    // The request succeeds with 200 but ok is false, which counts as a refusal. Its message is
    // trimmed before it becomes the answer.
    gateway.respond(kMachinePost, kSwitch, 200, Json::parse(R"({"ok":false,"message":" No room left "})"));
    EXPECT_EQ(test::runTask(machine.apply(QStringLiteral("large"), sample, true, false)), QStringLiteral("No room left"));
    // The new plan is stored before the switch is tried, and the old one is put back after the
    // refusal: first large, then free.
    EXPECT_EQ(calls, (QList<std::pair<QString, QString>>{{QStringLiteral("p1"), QStringLiteral("large")},
                                                         {QStringLiteral("p1"), QStringLiteral("free")}}));
    EXPECT_FALSE(machine.switchArmedFor(QStringLiteral("p1")));
    EXPECT_FALSE(machine.busy());

    // Emptied between attempts so that each count covers one call of apply.
    calls.clear();
    // Here the refusal comes as an HTTP error with a code and no sentence, so the controller
    // supplies its own wording. The plan is stored and put back as before, which makes two calls.
    gateway.respond(kMachinePost, kSwitch, 409, Json::parse(R"({"error":"machine_busy"})"));
    EXPECT_EQ(test::runTask(machine.apply(QStringLiteral("private"), sample, true, true)),
              QStringLiteral("This machine is still working."));
    EXPECT_EQ(calls.size(), 2);

    calls.clear();
    // The 409 is still scripted, yet the change succeeds with one stored plan: with false as the
    // third argument it does not depend on the switch route.
    EXPECT_EQ(test::runTask(machine.apply(QStringLiteral("private"), sample, false, false)), std::nullopt);
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(ProjectMachineControllerTest, ASecondChangeIsRefusedWhileOneRuns)
{
    gateway.respond(kMachinePost, kSwitch, 200, Json::parse(R"({"ok":true})"), 1000);
    machineReplies(R"({"status":"online","plan":"free"})");
    // Runs as far as it can without the clock, so the controller is busy as soon as observe
    // returns.
    auto first = test::observe(machine.apply(QStringLiteral("large"), sample, true, false));
    EXPECT_TRUE(machine.busy());
    // Refused even though this change would not need the switch route that the first one is
    // waiting on.
    EXPECT_EQ(test::runTask(machine.apply(QStringLiteral("private"), sample, false, false)),
              QStringLiteral("A machine change is already in progress."));
    ASSERT_TRUE(test::pumpUntil([&] { return clock.nextDueIn() == 1000; }));
    clock.advance(1000);
    ASSERT_TRUE(test::pumpUntil([&] { return first->done; }));
    // No text means success; apply returns a sentence when the change was refused.
    EXPECT_EQ(*first->value, std::nullopt);
    EXPECT_FALSE(machine.busy());
}

// The gateway may answer after the controller is gone (the program quits
// with a read or a switch on the way): its callers still get their answer,
// and nothing of the gone controller is touched or started again.
struct GoneWhileWaitingRow {
    // Becomes the last part of the test's name, where GoogleTest allows letters, digits and
    // underscores, and must be unique in the table.
    const char *name;
    // The route held on the clock while the controller goes.
    QString heldMethod;
    QString heldPath;
    // Starts the call on the controller.
    std::function<QCoro::Task<std::optional<QString>>(ControllerProjectMachine &, const ProjectModel &)> start;
    // For a read this is the plan it returns; for a change it is the refusal, or nothing when the
    // change went through.
    std::optional<QString> expected;
};

// Gives a runtime read the return type of apply, so that all rows fit the same start function. The
// task can be moved but not copied, and as a parameter it lives in this coroutine's frame until
// the read ends.
QCoro::Task<std::optional<QString>> planOf(QCoro::Task<ProjectMachineRuntime> read)
{
    co_return (co_await std::move(read)).plan;
}

// Reuses the fixture for its gateway, project and record of calls. The controller that goes away
// is a separate one made in the test body, so the fixture's own machine stays alive throughout.
class ProjectMachineGoneWhileWaitingTest : public ProjectMachineControllerTest,
                                           public ::testing::WithParamInterface<GoneWhileWaitingRow> {};

INSTANTIATE_TEST_SUITE_P(
    Table, ProjectMachineGoneWhileWaitingTest,
    ::testing::Values(
        GoneWhileWaitingRow{"RuntimeRead", kMachineGet, kMachine,
                            [](ControllerProjectMachine &machine, const ProjectModel &) {
                                return planOf(machine.refreshRuntime(QStringLiteral("p1"), true));
                            },
                            QStringLiteral("large")},
        // A refused switch would put the previous plan back: not once the
        // controller is gone.
        GoneWhileWaitingRow{"RefusedSwitch", kMachinePost, kSwitch,
                            [](ControllerProjectMachine &machine, const ProjectModel &project) {
                                return machine.apply(QStringLiteral("large"), project, true, false);
                            },
                            QStringLiteral("No room left")},
        GoneWhileWaitingRow{"RefreshAfterAChange", kMachineGet, kMachine,
                            [](ControllerProjectMachine &machine, const ProjectModel &project) {
                                // This change skips the switch, stores its plan and then reads the
                                // machine, and that read is the request held back. The change has
                                // already succeeded, so the caller hears nothing.
                                return machine.apply(QStringLiteral("private"), project, false, false);
                            },
                            std::nullopt}),
    [](const ::testing::TestParamInfo<GoneWhileWaitingRow> &info) { return std::string(info.param.name); });

TEST_P(ProjectMachineGoneWhileWaitingTest, TheCallerGetsItsAnswerAndTheGoneControllerIsLeftAlone)
{
    const GoneWhileWaitingRow &row = GetParam();
    // One of the two routes is delayed by 500 ms and the other answers at once, so a timer due in
    // 500 ms means that the chosen request is the one waiting.
    gateway.respond(kMachineGet, kMachine, 200, Json::parse(R"({"status":"online","plan":"large"})"),
                    row.heldPath == kMachine ? 500 : 0);
    gateway.respond(kMachinePost, kSwitch, 200, Json::parse(R"({"ok":false,"message":"No room left"})"),
                    row.heldPath == kSwitch ? 500 : 0);
    // Held by a pointer so that it can be destroyed in the middle of a request. What its Deps
    // refer to belongs to the fixture and outlives it, including the list that the callback
    // appends to.
    auto leaving = std::make_unique<ControllerProjectMachine>(
        ControllerProjectMachine::Deps{&gateway.client, &project, &dashboard,
                                       [this](QString projectId, QString planId)
                                           -> QCoro::Task<std::optional<QVariantMap>> {
                                           calls.append({projectId, planId});
                                           co_return QVariantMap{{QStringLiteral("ok"), true}};
                                       }});
    auto out = test::observe(row.start(*leaving, sample));
    ASSERT_TRUE(test::pumpUntil([&] { return clock.nextDueIn() == 500; }));
    // Both numbers are taken before the controller goes. In the RefusedSwitch row one call has
    // been recorded by then, for large; putting free back would make it two and fail the
    // comparison at the end.
    const qsizetype callsWhileWaiting = calls.size();
    const int heldRequests = gateway.count(row.heldMethod, row.heldPath);

    // The order matters: the controller is gone before the clock releases the reply, so the
    // waiting coroutine resumes without it.
    leaving.reset();
    clock.advance(500);
    ASSERT_TRUE(test::pumpUntil([&] { return out->done; }));
    // The caller must get a normal answer, not an exception, even though the controller no longer
    // exists.
    ASSERT_FALSE(out->error);
    EXPECT_EQ(*out->value, row.expected);
    EXPECT_EQ(calls.size(), callsWhileWaiting);
    // A higher count would mean that the request was sent again after the controller had gone.
    EXPECT_EQ(gateway.count(row.heldMethod, row.heldPath), heldRequests);
}

TEST(ProjectMachineGatewayMessage, FindsTheSentence)
{
    struct Case {
        const char *text;
        std::optional<QString> expected;
    };
    // A message in the body wins over the error code and is trimmed, as in the Quota row. A known
    // code is found even when the text after it is not valid JSON. An empty body or a text without
    // a known code gives no sentence, which leaves the wording to the caller.
    const Case cases[] = {
        {R"(workspace_http_409:{"error":"machine_busy"})", QStringLiteral("This machine is still working.")},
        {R"(workspace_http_500:{"message":" Quota reached ","error":"machine_busy"})", QStringLiteral("Quota reached")},
        {R"(workspace_http_500:{"error":"machine_checkpoint_failed"})",
         QStringLiteral("Could not save this project before switching machines.")},
        {"machine_busy {not json", QStringLiteral("This machine is still working.")},
        {"workspace_http_502:{}", std::nullopt},
        {"plain failure", std::nullopt},
    };
    // The input text is printed on failure, since the rows have no names of their own.
    for (const Case &c : cases)
        EXPECT_EQ(ControllerProjectMachine::_gatewayMessage(QString::fromUtf8(c.text)), c.expected) << c.text;
}

} // namespace
} // namespace orvane
