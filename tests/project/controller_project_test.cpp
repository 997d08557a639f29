/*
 * Exercises how ControllerProject opens, refreshes and marks a project, with documents held by a
 * store fixture and time by a fake clock. Three of the tests work on a controller they build
 * themselves; the opening test goes through ProjectEditorOpenHelper and finds the result in the
 * controller kept by the app container. The container is reset before and after each test, so no
 * open project or account carries over. Methods that return tasks are run through runTask before
 * their results are checked.
 */
#include "app/core/app_container.h"
#include "app/account/controller_account.h"
#include "app/project/controller_project.h"
#include "app/project/project_editor_open_helper.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The destructor's body runs before the members are destroyed, so the container is reset while the
// fake clock and the store still exist.
class ControllerProjectTest : public ::testing::Test {
protected:
    ControllerProjectTest()
    {
        appContainer().resetForTest();
        // No localDiskPath, plan or bundle count is set here; a test that depends on one sets it
        // on its own copy.
        sample.uid = QStringLiteral("p1");
        sample.name = QStringLiteral("shop");
        sample.ownerUid = QStringLiteral("u1");
        sample.memberUids = {QStringLiteral("u1")};
    }
    ~ControllerProjectTest() override { appContainer().resetForTest(); }

    test::FakeClock clock;
    test::StoreFixture store;
    ProjectModel sample;
};

TEST_F(ControllerProjectTest, OpensEveryProjectFromItsCloudRoot)
{
    ControllerProject controller;
    ProjectModel local = sample;
    local.localDiskPath = QStringLiteral("/home/me/projects/shop");
    test::runTask(controller.selectProject(false, local));
    ASSERT_TRUE(controller.currentProject());
    EXPECT_EQ(controller.currentProject()->localDiskPath, QStringLiteral("cloud://p1"));
    controller.clearProject();
    EXPECT_FALSE(controller.currentProject());
    EXPECT_FALSE(controller.isOpenedAsSupport());
}

// Opening a project points the IDE at its cloud root, restores its tabs and
// switches the assistant, each exactly once, whoever else joins the road.
TEST_F(ControllerProjectTest, OpeningRunsEachStepOnce)
{
    test::ScopedPort<ProjectEditorSession, test::FakeProjectEditorSession> editor;
    test::ScopedPort<ProjectAssistant, test::FakeProjectAssistant> assistant;
    struct Case {
        const char *name;
        bool signedIn;
    };
    for (const Case c : {Case{"signed in", true}, Case{"signed out", false}}) {
        SCOPED_TRACE(c.name);
        // Both fakes outlive a round of the loop. Without clearing them, the second case would
        // count the first one's calls too and see 2 instead of 1.
        editor->calls.clear();
        assistant->calls.clear();
        // Drops the project and the account of the previous round; the signed-out case relies on
        // this, as it sets no user itself.
        appContainer().resetForTest();
        if (c.signedIn) {
            UserModel user;
            user.userProvider = UserProvider{"u1", "Ada", QString("ada@example.com"), true, false, std::nullopt};
            appContainer().read<ControllerAccount>().setUser(user);
        }
        ProjectEditorOpenHelper::beginCloudEditorOpen(sample, false);
        // The open goes on after beginCloudEditorOpen returns, so the event loop gets five turns.
        // The clock stands still meanwhile, which means the counted steps must not depend on a
        // delay running out.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        // Compares whole entries, so a call counts only with the exact argument recorded after its
        // name. The blank at the end of the prepareForProjectSwitch entry is part of that text.
        const auto count = [](const QStringList &calls, const QString &call) { return calls.count(call); };
        EXPECT_EQ(count(editor->calls, QStringLiteral("resetEditorState")), 1);
        EXPECT_EQ(count(editor->calls, QStringLiteral("enableCloudWorkspaceSource cloud://p1")), 1);
        EXPECT_EQ(count(editor->calls, QStringLiteral("restoreOpenEditorFilesForProject p1")), 1);
        EXPECT_EQ(count(assistant->calls, QStringLiteral("prepareForProjectSwitch ")), 1);
        EXPECT_EQ(count(assistant->calls, QStringLiteral("syncSkillsForProject")), 1);
        EXPECT_EQ(count(assistant->calls, QStringLiteral("loadForProject")), 1);
        ASSERT_TRUE(appContainer().read<ControllerProject>().currentProject());
        // Lets delayed work of up to 60 seconds fall due within this round rather than in the next
        // one, where it would blur the counts.
        clock.advance(60000);
        QCoreApplication::processEvents();
    }
    // Done here as well as in the fixture because the scoped fakes go away at the end of this
    // body, before the fixture's destructor runs.
    appContainer().resetForTest();
}

TEST_F(ControllerProjectTest, TakesOverStorageAndPlanFieldsOfTheOpenProjectOnly)
{
    ControllerProject controller;
    ProjectModel open = sample;
    open.localDiskPath = QStringLiteral("cloud://p1");
    controller.setProject(open);
    // The stored copy differs in its name too and lacks the cloud path, so a refresh that took
    // over the whole document would fail the last two checks.
    ProjectModel stored = sample;
    stored.name = QStringLiteral("renamed elsewhere");
    stored.machinePlanId = QStringLiteral("large");
    stored.gitStorageBundleCount = 3;
    store.put(QStringLiteral("Projects/p1"), stored.toMap());
    ProjectModel other = sample;
    other.machinePlanId = QStringLiteral("private");
    store.put(QStringLiteral("Projects/p2"), other.toMap());

    // The open project is p1, so asking for p2 must leave it alone: the plan stays at free, the
    // value a model has when none is set.
    test::runTask(controller.refreshStorageBundleCounts(QStringLiteral("p2")));
    EXPECT_EQ(controller.currentProject()->machinePlanId, QStringLiteral("free"));
    test::runTask(controller.refreshStorageBundleCounts(QStringLiteral("p1")));
    EXPECT_EQ(controller.currentProject()->machinePlanId, QStringLiteral("large"));
    EXPECT_EQ(controller.currentProject()->gitStorageBundleCount, 3);
    EXPECT_EQ(controller.currentProject()->name, QStringLiteral("shop"));
    EXPECT_EQ(controller.currentProject()->localDiskPath, QStringLiteral("cloud://p1"));

    // A number where the name should be text makes the document unusable as a project. The fetch
    // answers with an empty result, as it does for an empty id.
    store.put(QStringLiteral("Projects/bad"), {{QStringLiteral("name"), 5}});
    EXPECT_FALSE(test::runTask(controller.fetchProjectById(QStringLiteral("bad"))));
    EXPECT_FALSE(test::runTask(controller.fetchProjectById(QString())));
}

TEST_F(ControllerProjectTest, MarksChangedSkillsOnce)
{
    ControllerProject controller;
    store.put(QStringLiteral("Projects/p1"), sample.toMap());
    controller.setProject(sample);
    test::runTask(controller.markSkillChanged(QStringLiteral("p1")));
    EXPECT_TRUE(controller.currentProject()->isSkillChanged);
    EXPECT_EQ(store.read(QStringLiteral("Projects/p1"))->value(QStringLiteral("isSkillChanged")), QVariant(true));
    // Already marked: the store is not written again.
    store.put(QStringLiteral("Projects/p1"), sample.toMap());
    test::runTask(controller.markSkillChanged(QStringLiteral("p1")));
    // The unmarked copy was put back just before, so a second write would turn this value to true.
    // False shows that the flag on the open project ended the call early.
    EXPECT_EQ(store.read(QStringLiteral("Projects/p1"))->value(QStringLiteral("isSkillChanged")), QVariant(false));
}

} // namespace
} // namespace orvane
