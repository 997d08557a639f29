/*
 * Checks how ProjectMachineChoiceHelper::commit turns a chosen plan into a save, a machine switch
 * or no change. The fixture supplies the machine's state through a fake gateway, replaces both
 * user questions with lambdas that record and answer them, and collects saved plan ids in a list.
 * A test sets the gateway reply and the answers first, then calls commit and compares what was
 * asked, saved and returned. The questions sit behind a static accessor, so the fixture restores
 * the earlier ones when it is destroyed.
 */
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_machine.h"
#include "app/project/project_machine_choice_helper.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

class MachineChoiceTest : public ::testing::Test {
protected:
    MachineChoiceTest()
        : dashboard(ControllerDashboard::Deps{}),
          machine(ControllerProjectMachine::Deps{&gateway.client, &project, &dashboard,
                                                 [this](QString, QString planId)
                                                     -> QCoro::Task<std::optional<QVariantMap>> {
                                                     // Each save is recorded and reported as successful.
                                                     // The lambda is a coroutine whose captured this
                                                     // lives in the lambda object, not in the coroutine
                                                     // frame, so that object must outlive the task.
                                                     saved.append(planId);
                                                     co_return QVariantMap{{QStringLiteral("ok"), true}};
                                                 }})
    {
        // The copy has to be taken before the two assignments below, or the destructor would put
        // the test lambdas back.
        previous = ProjectMachineChoiceHelper::questions();
        ProjectMachineChoiceHelper::questions().confirm =
            [this](QWidget *, QString title, QString message, QString confirmLabel, QString) -> QCoro::Task<bool> {
            asked.append(title + QLatin1Char('|') + message + QLatin1Char('|') + confirmLabel);
            co_return agree;
        };
        // An empty choice plays the user closing the question without an answer.
        ProjectMachineChoiceHelper::questions().askStillOn =
            [this](QWidget *, ProjectMachineStillOnCopy copy) -> QCoro::Task<std::optional<ProjectMachineBusyChoice>> {
            stillOn.append(copy.title);
            co_return choice;
        };
        sample.uid = QStringLiteral("p1");
        sample.name = QStringLiteral("Shop");
    }
    ~MachineChoiceTest() override
    {
        ProjectMachineChoiceHelper::questions() = previous;
    }

    void machineRuns(const char *json)
    {
        gateway.respond(QStringLiteral("GET"), QStringLiteral("/v1/machine"), 200, Json::parse(json));
    }
    // Runs the whole flow to its end. The lambdas read agree and choice when they are called, so a
    // test sets both beforehand.
    ProjectMachineCommit commit(const QString &planId, bool confirm)
    {
        return test::runTask(ProjectMachineChoiceHelper::commit(planId, confirm, nullptr, sample, false, false, &machine));
    }

    test::FakeClock clock;
    test::StoreFixture store;
    test::FakeWorkspaceGateway gateway;
    ControllerProject project;
    ControllerDashboard dashboard;
    QStringList saved;
    // Members are built in declaration order and destroyed in reverse. The gateway, project and
    // dashboard whose addresses go into Deps, and the saved list its callback fills, must
    // therefore stay above this line.
    ControllerProjectMachine machine;
    ProjectMachineChoiceHelper::Questions previous;
    ProjectModel sample;
    QStringList asked;
    QStringList stillOn;
    bool agree = true;
    std::optional<ProjectMachineBusyChoice> choice;
};

TEST_F(MachineChoiceTest, APricedPlanIsConfirmedAndTheRunningPlanSavedWithoutAsking)
{
    machineRuns(R"({"status":"offline"})");
    agree = false;
    const ProjectMachineCommit declined = commit(QStringLiteral("large"), true);
    // A declined price question gives ok false with no message, and no plan is saved.
    EXPECT_FALSE(declined.ok);
    EXPECT_FALSE(declined.message);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), QStringLiteral("Use Premium?|Premium adds 60% on this project's tokens. No monthly fee. "
                                            "Switching takes a few minutes.|Switch machine"));
    EXPECT_TRUE(saved.isEmpty());

    agree = true;
    const ProjectMachineCommit saving = commit(QStringLiteral("large"), true);
    EXPECT_TRUE(saving.ok);
    EXPECT_TRUE(saving.applied);
    // The machine is offline, so the plan is stored and applied with nothing to switch.
    EXPECT_FALSE(saving.switching);
    EXPECT_EQ(saved, QStringList{QStringLiteral("large")});

    asked.clear();
    saved.clear();
    // The running plan already equals the chosen one. Even with confirm set, no price question
    // appears, and the plan is still saved.
    machineRuns(R"({"status":"online","plan":"private"})");
    const ProjectMachineCommit aligned = commit(QStringLiteral("private"), true);
    EXPECT_TRUE(aligned.ok);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(saved, QStringList{QStringLiteral("private")});
}

TEST_F(MachineChoiceTest, ABusyMachineAsksBeforeItIsStopped)
{
    bool stopped = false;
    test::ScopedPort<ProjectAssistant, test::FakeProjectAssistant> assistant;
    // Only p1, the sample project's id, has assistant work pending.
    assistant->pendingTurnWork = [](const QString &id) { return id == "p1"; };
    assistant->onStopTurns = [&stopped](QString) -> QCoro::Task<void> {
        stopped = true;
        co_return;
    };
    // The given kind "build" is combined with the assistant's pending work, which makes "both".
    EXPECT_EQ(ProjectMachineChoiceHelper::observedBusyKind(QStringLiteral("p1"), QStringLiteral("build")),
              QStringLiteral("both"));
    // The gateway reports an idle machine, yet the question below says the assistant is working:
    // the local pending work counts as well.
    machineRuns(R"({"status":"online","plan":"free","busy":false})");

    choice.reset();
    EXPECT_FALSE(commit(QStringLiteral("large"), false).ok);
    EXPECT_EQ(stillOn, QStringList{QStringLiteral("The assistant is still working")});

    // Keeping the machine is a valid outcome, so ok is true, but nothing is applied and the
    // assistant's turns go on.
    choice = ProjectMachineBusyChoice::keep;
    const ProjectMachineCommit kept = commit(QStringLiteral("large"), false);
    EXPECT_TRUE(kept.ok);
    EXPECT_FALSE(kept.applied);
    EXPECT_FALSE(stopped);

    gateway.respond(QStringLiteral("POST"), QStringLiteral("/v1/machine/switch"), 200, Json::parse(R"({"ok":true})"));
    choice = ProjectMachineBusyChoice::stop;
    const ProjectMachineCommit switched = commit(QStringLiteral("large"), false);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(switched.ok);
    EXPECT_TRUE(switched.switching);
    // A single entry after three commits shows that the dismissed and the kept ones saved nothing.
    EXPECT_EQ(saved, QStringList{QStringLiteral("large")});
}

} // namespace
} // namespace orvane
