#include "app/core/app_container.h"
#include "app/project/controller_project.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

class ControllerProjectTest : public ::testing::Test {
protected:
    ControllerProjectTest()
    {
        appContainer().resetForTest();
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

TEST_F(ControllerProjectTest, TakesOverStorageAndPlanFieldsOfTheOpenProjectOnly)
{
    ControllerProject controller;
    ProjectModel open = sample;
    open.localDiskPath = QStringLiteral("cloud://p1");
    controller.setProject(open);
    ProjectModel stored = sample;
    stored.name = QStringLiteral("renamed elsewhere");
    stored.machinePlanId = QStringLiteral("large");
    stored.gitStorageBundleCount = 3;
    store.put(QStringLiteral("Projects/p1"), stored.toMap());
    ProjectModel other = sample;
    other.machinePlanId = QStringLiteral("private");
    store.put(QStringLiteral("Projects/p2"), other.toMap());

    test::runTask(controller.refreshStorageBundleCounts(QStringLiteral("p2")));
    EXPECT_EQ(controller.currentProject()->machinePlanId, QStringLiteral("free"));
    test::runTask(controller.refreshStorageBundleCounts(QStringLiteral("p1")));
    EXPECT_EQ(controller.currentProject()->machinePlanId, QStringLiteral("large"));
    EXPECT_EQ(controller.currentProject()->gitStorageBundleCount, 3);
    EXPECT_EQ(controller.currentProject()->name, QStringLiteral("shop"));
    EXPECT_EQ(controller.currentProject()->localDiskPath, QStringLiteral("cloud://p1"));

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
    EXPECT_EQ(store.read(QStringLiteral("Projects/p1"))->value(QStringLiteral("isSkillChanged")), QVariant(false));
}

} // namespace
} // namespace orvane
