#include "app/account/account_hooks.h"
#include "app/account/controller_account.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/firebase/integrations/figma_sign_in.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/platform/project_files.h"
#include "app/project/controller_project.h"
#include "app/project/dashboard/dashboard_hooks.h"
#include "app/project/project_editor_session.h"
#include "app/project/version/cloud_sync_view_hooks.h"
#include "app/project/version/cloud_sync_view_port.h"
#include "app/roadmap/controller_roadmap.h"
#include "app/shell/feature_hooks.h"
#include "app/shell/not_there_yet.h"
#include "app/toolchain/design_critic.h"
#include "app/toolchain/toolchain_ide_port.h"
#include "app/ui/task_progress.h"
#include "app/workspace/cursor_agent_service.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

// The turn service sees the project that is open now and the assistant's
// cancellation mark, through the hooks the start-up installs.
TEST(FeatureHooksTest, TurnServiceReadsTheOpenProjectAndTheAssistant)
{
    appContainer().resetForTest();
    FeatureHooks::install();
    const CursorAgentHost &host = CursorAgentService::instance().host();
    ASSERT_TRUE(host.selectedProject);
    EXPECT_FALSE(host.selectedProject().has_value());

    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.typeId = QStringLiteral("web_basic");
    appContainer().read<ControllerProject>().setProject(project);
    const auto selected = host.selectedProject();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->id, QStringLiteral("p1"));
    EXPECT_EQ(selected->typeId, std::optional<QString>(QStringLiteral("web_basic")));

    auto &assistant = appContainer().read<ControllerAiAssistant>();
    EXPECT_FALSE(host.isTurnCancelledForCloudStart());
    assistant.chat()._selectedChatId = QStringLiteral("c1");
    assistant.core()._markUserAbortedTurn(QStringLiteral("c1"));
    EXPECT_TRUE(host.isTurnCancelledForCloudStart());
    assistant.core()._clearUserAbortedTurn(QStringLiteral("c1"));
    EXPECT_FALSE(host.isTurnCancelledForCloudStart());
    appContainer().resetForTest();
    test::registerDefaultPorts();
}

// The account's session starts and ends the feedback board's unread watch
// next to support's, and its deletion lists the dashboard's projects.
TEST(FeatureHooksTest, TheAccountStartsAndStopsTheFeedbackWatch)
{
    orvane::test::StoreFixture store;
    appContainer().resetForTest();
    FeatureHooks::install();
    UserModel user;
    user.userProvider = UserProvider{"u1", "Ada", QString("ada@example.com"), true, false, std::nullopt};
    user.provider = "google";
    appContainer().read<ControllerAccount>().setUser(user);
    const AccountHooks &hooks = AccountHooks::installed();
    ASSERT_TRUE(hooks.startUnreadBadgeWatches && hooks.cancelUserStreams && hooks.loadedProjects);
    EXPECT_TRUE(hooks.loadedProjects().isEmpty());

    hooks.startUnreadBadgeWatches();
    auto &roadmap = appContainer().read<ControllerRoadmap>();
    EXPECT_EQ(roadmap.feedbackUnreadUid(), std::optional<QString>(QStringLiteral("u1")));
    orvane::test::runTask(hooks.cancelUserStreams());
    EXPECT_FALSE(roadmap.feedbackUnreadUid().has_value());
    appContainer().resetForTest();
    test::registerDefaultPorts();
}

namespace {

// The empty ports and slots, readable in a failure.
std::string emptyWiring()
{
    return FeatureHooks::emptySlots().join(QStringLiteral(", ")).toStdString();
}

} // namespace

// The program's own assembly leaves no port and no slot empty, and taking a
// single registration out is caught by name.
TEST(FeatureHooksTest, TheAssemblyFillsEveryPortAndSlotAndNamesTheOneLeftOut)
{
    // Only what the start-up registers counts, not the test process's fakes.
    FeatureHooks::clearPortsForTest();
    EXPECT_EQ(FeatureHooks::emptySlots().mid(0, 5).join(QStringLiteral(", ")).toStdString(),
              "TaskProgress, ProjectFiles, ProjectAssistant, ProjectEditorSession, ProjectDebugSession");
    FeatureHooks::install();
    EXPECT_EQ(emptyWiring(), "");
    // Every port the container holds is one the check looks at.
    const QStringList checked = FeatureHooks::checkedSlots();
    for (const QString &name : appContainer().registeredPortNames())
        EXPECT_TRUE(checked.contains(name)) << name.toStdString();

    struct Case {
        const char *slot;
        std::function<void()> takeOut;
    };
    const Case cases[] = {
        {"TaskProgress", [] { appContainer().unregisterPort<TaskProgress>(); }},
        {"ProjectFiles", [] { appContainer().unregisterPort<ProjectFiles>(); }},
        {"ProjectEditorSession", [] { appContainer().unregisterPort<ProjectEditorSession>(); }},
        {"AccountHooks.resolveLinkedFirebaseProject",
         [] { AccountHooks::installed().resolveLinkedFirebaseProject = {}; }},
        {"DashboardHooks.createMachinePresenceDot", [] { DashboardHooks::installed().createMachinePresenceDot = {}; }},
        {"CloudSyncViewHooks.usedGitBytes", [] { CloudSyncViewHooks::installed().usedGitBytes = {}; }},
        {"CursorAgentHost.selectedProject", [] { CursorAgentService::instance().host().selectedProject = {}; }},
        // The toolchain's and the integrations' ports.
        {"ToolchainIdePort", [] { appContainer().unregisterPort<ToolchainIdePort>(); }},
        {"DesignCritic", [] { appContainer().unregisterPort<DesignCritic>(); }},
        {"FigmaSignIn", [] { appContainer().unregisterPort<FigmaSignIn>(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slot);
        FeatureHooks::clearPortsForTest();
        FeatureHooks::install();
        c.takeOut();
        EXPECT_EQ(emptyWiring(), c.slot);
    }
    FeatureHooks::install();
    test::registerDefaultPorts();
}

// A slot whose feature is not there yet answers empty and says so once.
TEST(FeatureHooksTest, AStandInSaysOnceThatItsFeatureIsNotThereYet)
{
    test::LogCapture logs;
    std::function<int(const QString &)> count;
    fillWithStandIn(count, QStringLiteral("FeatureHooksTest.count"));
    std::function<QCoro::Task<std::optional<QString>>(QString)> find;
    fillWithStandIn(find, QStringLiteral("FeatureHooksTest.find"));
    EXPECT_EQ(count(QStringLiteral("p1")), 0);
    EXPECT_EQ(count(QStringLiteral("p2")), 0);
    EXPECT_FALSE(test::runTask(find(QStringLiteral("a"))).has_value());
    EXPECT_FALSE(test::runTask(find(QStringLiteral("b"))).has_value());
    EXPECT_EQ(logs.count(QStringLiteral("FeatureHooksTest.count is not there yet")), 1);
    EXPECT_EQ(logs.count(QStringLiteral("FeatureHooksTest.find is not there yet")), 1);
}

// The version views see the editor's unsaved edits, under the editor's own
// path names, and hear when they change.
TEST(FeatureHooksTest, TheVersionViewsReadTheEditorsUnsavedEdits)
{
    test::FakeClock clock;
    QTemporaryDir root;
    appContainer().resetForTest();
    FeatureHooks::install();
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    session.openLocalProjectRoot(root.path());
    const CloudSyncViewHooks &hooks = CloudSyncViewHooks::installed();
    ASSERT_TRUE(hooks.unsavedPaths && hooks.editedContentForPath && hooks.resolveEditorRelativePath);
    EXPECT_TRUE(hooks.unsavedPaths().isEmpty());

    const auto writer = [](QString) -> QCoro::Task<bool> { co_return false; };
    session.scheduleDiskSave(QStringLiteral("lib/b.dart"), QStringLiteral("b"), true, writer);
    session.scheduleDiskSave(QStringLiteral("lib/a.dart"), QStringLiteral("a"), true, writer);
    EXPECT_EQ(hooks.unsavedPaths(), (QStringList{QStringLiteral("lib/a.dart"), QStringLiteral("lib/b.dart")}));
    EXPECT_EQ(hooks.editedContentForPath(QStringLiteral("lib/a.dart")), std::optional<QString>(QStringLiteral("a")));
    EXPECT_EQ(hooks.editedContentForPath(QStringLiteral("lib/c.dart")), std::nullopt);
    EXPECT_EQ(hooks.resolveEditorRelativePath(root.path() + QStringLiteral("/lib/a.dart")), QStringLiteral("lib/a.dart"));

    // A local write raises the counter, and the session's announcement of it
    // tells the version chip once.
    CloudSyncViewPort *port = CloudSyncViewPort::app();
    int announced = 0;
    const QMetaObject::Connection counting =
        QObject::connect(port, &CloudSyncViewPort::localWriteCounterChanged, [&announced] { ++announced; });
    const qint64 before = port->localWriteCounter();
    session.notifyLocalDiskWrite(QStringLiteral("lib/a.dart"));
    EXPECT_EQ(port->localWriteCounter(), before + 1);
    clock.advance(2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, 1);
    QObject::disconnect(counting);
    appContainer().resetForTest();
    test::registerDefaultPorts();
}

// The toolchain reads the open project and the IDE's unsaved paths through
// its port; the critic and the Figma sign-in stand in and say so.
TEST(FeatureHooksTest, TheToolchainPortsReadTheIdeAndTheStandInsSaySo)
{
    test::FakeClock clock;
    test::LogCapture logs;
    QTemporaryDir root;
    appContainer().resetForTest();
    FeatureHooks::install();
    ToolchainIdePort &ide = appContainer().port<ToolchainIdePort>();
    EXPECT_FALSE(ide.openProject().has_value());
    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.typeId = QStringLiteral("flutter_app");
    appContainer().read<ControllerProject>().setProject(project);
    ASSERT_TRUE(ide.openProject().has_value());
    EXPECT_EQ(ide.openProject()->uid, QStringLiteral("p1"));

    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    session.openLocalProjectRoot(root.path());
    EXPECT_EQ(ide.ideProjectRoot(), std::optional<QString>(root.path()));
    const auto writer = [](QString) -> QCoro::Task<bool> { co_return false; };
    session.scheduleDiskSave(QStringLiteral("lib/a.dart"), QStringLiteral("a"), true, writer);
    EXPECT_EQ(ide.unsavedPaths(), QStringList{QStringLiteral("lib/a.dart")});
    EXPECT_TRUE(ide.hasPendingDiskSaves());
    QStringList written;
    ide.setWrittenFileHook([&written](const QString &path) { written.append(path); });
    session.markPathWrittenToDisk(QStringLiteral("lib/a.dart"));
    EXPECT_EQ(written, QStringList{QStringLiteral("lib/a.dart")});
    ide.setWrittenFileHook({});

    EXPECT_TRUE(appContainer().port<DesignCritic>().reviewProject({}, root.path(), QStringLiteral("web_basic")).isEmpty());
    try {
        test::runTask(appContainer().port<FigmaSignIn>().authorize());
        ADD_FAILURE() << "the stand-in signed in";
    } catch (const OrvaneError &error) {
        EXPECT_EQ(error.text(), QStringLiteral("Figma sign-in is not configured on this installation."));
    }
    EXPECT_EQ(logs.count(QStringLiteral("DesignCritic.reviewProject is not there yet")), 1);
    EXPECT_EQ(logs.count(QStringLiteral("FigmaSignIn.authorize is not there yet")), 1);
    appContainer().resetForTest();
    test::registerDefaultPorts();
}
