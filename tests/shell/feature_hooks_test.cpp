/*
 * Installs the start-up's feature hooks into the process-wide container, then calls through a
 * hook, slot or port and checks that the matching controller or service was reached. The plain
 * tests that touch the container keep one order: reset it, install the hooks through a scoped
 * object, read the controllers, and finally reset it again and register the default ports.
 * EntryWiringTest instead assembles the entry's complete wiring and compares the report of empty
 * slots with expected names. Containers, hook bundles, handlers and setting overrides are shared
 * by the whole process, so a test that changes one puts it back before it ends.
 */
#include "app/account/account_hooks.h"
#include "app/account/controller_account.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/guarded_zone.h"
#include "app/firebase/integrations/figma_sign_in.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/platform/app_crash_report_helper.h"
#include "app/platform/app_settings.h"
#include "app/platform/name_resolver.h"
#include "app/platform/local_store_errors.h"
#include "app/platform/project_files.h"
#include "app/project/controller_project.h"
#include "app/project/dashboard/dashboard_hooks.h"
#include "app/project/files/project_explorer_menu_helper.h"
#include "app/project/files/project_explorer_services.h"
#include "app/project/project_editor_session.h"
#include "app/project/version/cloud_sync_view_hooks.h"
#include "app/project/version/cloud_sync_view_port.h"
#include "app/publish/controller_hosting.h"
#include "app/remote/services.h"
#include "app/roadmap/controller_roadmap.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_launch_core_helper.h"
#include "app/shell/feature_hooks.h"
#include "app/shell/init_app_helper.h"
#include "app/shell/not_there_yet.h"
#include "app/toolchain/design_critic.h"
#include "app/toolchain/toolchain_ide_port.h"
#include "app/ui/task_progress.h"
#include "app/workspace/cursor_agent_service.h"
#include "scrivet/core/scrivet_host.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/scoped_feature_hooks.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

// The turn service sees the project that is open now and the assistant's
// cancellation mark, through the hooks the start-up installs.
TEST(FeatureHooksTest, TurnServiceReadsTheOpenProjectAndTheAssistant)
{
    // The reset has to come before the first question to the host, because a project left open by
    // an earlier test would make the check for an empty answer fail.
    appContainer().resetForTest();
    test::ScopedFeatureHooks startUp;
    startUp.install();
    // Held by reference, so the calls further down go through the same installed functions and not
    // through a second installation.
    const CursorAgentHost &host = CursorAgentService::instance().host();
    ASSERT_TRUE(host.selectedProject);
    EXPECT_FALSE(host.selectedProject().has_value());

    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.typeId = QStringLiteral("web_basic");
    // Nothing is installed again after this. The function that answered empty above must now
    // answer p1 and web_basic, which shows that it looks up the project when it is called.
    appContainer().read<ControllerProject>().setProject(project);
    const auto selected = host.selectedProject();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->id, QStringLiteral("p1"));
    EXPECT_EQ(selected->typeId, std::optional<QString>(QStringLiteral("web_basic")));

    auto &assistant = appContainer().read<ControllerAiAssistant>();
    EXPECT_FALSE(host.isTurnCancelledForCloudStart());
    // The host's question carries no chat id, so c1 is made the selected chat before c1 is marked.
    // The answer then goes false, true, false as the mark is absent, set and cleared.
    assistant.chat()._selectedChatId = QStringLiteral("c1");
    assistant.core()._markUserAbortedTurn(QStringLiteral("c1"));
    EXPECT_TRUE(host.isTurnCancelledForCloudStart());
    assistant.core()._clearUserAbortedTurn(QStringLiteral("c1"));
    EXPECT_FALSE(host.isTurnCancelledForCloudStart());
    // Leaves the shared container without this test's project and with the default ports
    // registered for whichever test runs next.
    appContainer().resetForTest();
    test::registerDefaultPorts();
}

// The account's session starts and ends the feedback board's unread watch
// next to support's, and its deletion lists the dashboard's projects.
TEST(FeatureHooksTest, TheAccountStartsAndStopsTheFeedbackWatch)
{
    orvane::test::StoreFixture store;
    appContainer().resetForTest();
    test::ScopedFeatureHooks startUp;
    startUp.install();
    UserModel user;
    // The uid u1 is what the watch has to report further down. The hook that starts the watch
    // takes no argument, so it must get the uid from the signed-in account.
    user.userProvider = UserProvider{"u1", "Ada", QString("ada@example.com"), true, false, std::nullopt};
    user.provider = "google";
    appContainer().read<ControllerAccount>().setUser(user);
    const AccountHooks &hooks = AccountHooks::installed();
    // An assertion and not an expectation, so the test stops here if one of the three slots is
    // empty instead of calling it below.
    ASSERT_TRUE(hooks.startUnreadBadgeWatches && hooks.cancelUserStreams && hooks.loadedProjects);
    EXPECT_TRUE(hooks.loadedProjects().isEmpty());

    hooks.startUnreadBadgeWatches();
    auto &roadmap = appContainer().read<ControllerRoadmap>();
    EXPECT_EQ(roadmap.feedbackUnreadUid(), std::optional<QString>(QStringLiteral("u1")));
    // Cancelling is a coroutine, so it is run to its end before the uid is read again; by then u1
    // must be gone.
    orvane::test::runTask(hooks.cancelUserStreams());
    EXPECT_FALSE(roadmap.feedbackUnreadUid().has_value());
    appContainer().resetForTest();
    test::registerDefaultPorts();
}

namespace {

// The empty ports, slots and hooks, readable in a failure.
std::string emptyWiring() { return AppEntry::emptyWiring().join(QStringLiteral(", ")).toStdString(); }

// The entry's registrations reach past this test: they are put back as the
// test process had them.
class EntryWiringTest : public ::testing::Test {
protected:
    // Runs before the test body assembles anything, so the saved hooks are the ones the process
    // had and not those of the entry.
    void SetUp() override { m_scrivet = ScrivetHost::hooks(); }
    // GoogleTest calls this before the fixture's members are destroyed, so m_startUp puts its part
    // back after these lines have run. The Scrivet hooks return to their saved value, while the
    // handlers, the log writer and the launch steps go back to a reset state.
    void TearDown() override
    {
        GuardedZone::resetHandler();
        LocalStoreErrors::resetHandler();
        AppCrashReportHelper::resetForTest();
        Services::instance().setErrorLogWriter({});
        AppLaunchCoreHelper::resetForTest();
        InitAppHelper::install(nullptr);
        ScrivetHost::install(m_scrivet);
        test::registerDefaultPorts();
    }

    // Only what the start-up registers counts, not the test process's fakes.
    static void assemble()
    {
        // Clearing has to come first. After the install it would remove the ports just registered,
        // and without it a fake port could fill a slot that the entry forgot, so that the report
        // stayed empty.
        FeatureHooks::clearPortsForTest();
        AppEntry::installWiring();
    }

private:
    ScrivetHost::Hooks m_scrivet;
    // The wiring's hooks and ports, as found before the test assembled it.
    test::ScopedFeatureHooks m_startUp;
};

// What the sources under app/ declare: every port's name and every slot
// bundle's name.
QStringList declaredWiring()
{
    // Group 1 is the name between the quotes: portName = "TaskProgress" gives TaskProgress. The
    // match depends on one space at either side of the equals sign and on names made of letters
    // and dots, so a digit or an underscore in a name prevents it. The raw string needs its own
    // delimiter because the pattern itself contains a closing bracket followed by a quote.
    static const QRegularExpression declaration(
        QStringLiteral(R"re((?:portName = "|ORVANE_SLOTS\(")([A-Za-z.]+)")re"));
    QStringList names;
    // The headers are read while the test runs, from the path compiled in as ORVANE_SOURCE_DIR, so
    // the source tree has to be present there. A name declared in a .cpp file is not collected.
    QDirIterator headers(QStringLiteral(ORVANE_SOURCE_DIR "/app"), {QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (headers.hasNext()) {
        QFile file(headers.next());
        // A header that can't be opened adds no names and does not end the scan.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        QRegularExpressionMatchIterator found = declaration.globalMatch(text);
        while (found.hasNext())
            names.append(found.next().captured(1));
    }
    // QDirIterator promises no order, so sorting keeps the order of failure messages the same from
    // run to run.
    names.sort();
    return names;
}

} // namespace

// The program's own assembly leaves no port, slot or hook empty, and taking
// a single registration out is caught by name: a port, a bundle's slot, a
// registration of the entry.
TEST_F(EntryWiringTest, TheAssemblyFillsEverySlotAndNamesTheOneLeftOut)
{
    // Starts from cleared ports to show that the check does report something, before an empty
    // report is taken as success. The five names also pin the order of the report; mid(0, 5)
    // leaves open what follows them.
    FeatureHooks::clearPortsForTest();
    EXPECT_EQ(AppEntry::emptyWiring().mid(0, 5).join(QStringLiteral(", ")).toStdString(),
              "TaskProgress, ProjectFiles, ProjectAssistant, ProjectEditorSession, ProjectDebugSession");
    assemble();
    EXPECT_EQ(emptyWiring(), "");

    // The slot text is the whole report expected after takeOut, not a part of it, so a case that
    // emptied a second slot would fail as well. A port appears under its plain name, a bundle's
    // slot as bundle name, dot and slot name.
    struct Case {
        const char *slot;
        std::function<void()> takeOut;
    };
    const Case cases[] = {
        {"TaskProgress", [] { appContainer().unregisterPort<TaskProgress>(); }},
        {"ProjectFiles", [] { appContainer().unregisterPort<ProjectFiles>(); }},
        {"ProjectEditorSession", [] { appContainer().unregisterPort<ProjectEditorSession>(); }},
        {"AccountHooks.cancelDashboardSearch", [] { AccountHooks::installed().cancelDashboardSearch = {}; }},
        {"DashboardHooks.createMachinePresenceDot", [] { DashboardHooks::installed().createMachinePresenceDot = {}; }},
        {"CloudSyncViewHooks.usedGitBytes", [] { CloudSyncViewHooks::installed().usedGitBytes = {}; }},
        {"CursorAgentHost.selectedProject", [] { CursorAgentService::instance().host().selectedProject = {}; }},
        {"ProjectExplorerServices.addExplorerTargetToPrompt",
         [] { ProjectExplorerServices::installed().addExplorerTargetToPrompt = {}; }},
        {"AppLaunchCoreHelper.Steps.initLocalStorage",
         [] {
             // The steps are changed in a local object and handed back whole. The other steps stay
             // as installed, so the report names initLocalStorage alone.
             AppLaunchCoreHelper::Steps steps = AppLaunchCoreHelper::steps();
             steps.initLocalStorage = {};
             AppLaunchCoreHelper::setSteps(std::move(steps));
         }},
        {"GuardedZone.handler", [] { GuardedZone::resetHandler(); }},
        // The toolchain's and the integrations' ports.
        {"ToolchainIdePort", [] { appContainer().unregisterPort<ToolchainIdePort>(); }},
        {"DesignCritic", [] { appContainer().unregisterPort<DesignCritic>(); }},
        {"FigmaSignIn", [] { appContainer().unregisterPort<FigmaSignIn>(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slot);
        // Fills again what the case before took out. Without this the second case would report
        // TaskProgress together with ProjectFiles and the comparison would fail.
        assemble();
        c.takeOut();
        EXPECT_EQ(emptyWiring(), c.slot);
    }
}

// The check's list comes from the declarations: every port the sources
// declare, every slot bundle and every port the container holds is checked.
TEST_F(EntryWiringTest, EveryDeclaredPortAndBundleIsChecked)
{
    assemble();
    QStringList checked;
    // A set, because a bundle's name turns up once for each of its slots.
    QSet<QString> bundles;
    for (const SlotState &slot : AppEntry::wiring()) {
        checked.append(slot.name);
        // The last dot separates the slot, since a bundle's name may contain a dot itself:
        // AppLaunchCoreHelper.Steps.initLocalStorage belongs to AppLaunchCoreHelper.Steps. A port
        // such as TaskProgress has no dot, gives -1 and adds no bundle.
        const qsizetype dot = slot.name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            bundles.insert(slot.name.left(dot));
    }
    // The text scan does not tell ports from bundles, so a declared name counts as checked when it
    // is found in either collection.
    const QStringList declared = declaredWiring();
    // Guards the loop below, which would pass with nothing to compare. A source tree that isn't
    // found, or a pattern that no longer matches, gives 0 names and fails here.
    EXPECT_GE(declared.size(), 20);
    for (const QString &name : declared)
        EXPECT_TRUE(checked.contains(name) || bundles.contains(name)) << name.toStdString();
    // A second source that does not depend on the text scan. These names are ports, so a bundle of
    // the same name is not accepted in their place.
    for (const QString &name : appContainer().registeredPortNames())
        EXPECT_TRUE(checked.contains(name)) << name.toStdString();
    // Each slot of a bundle is checked under its own name.
    const QList<SlotState> explorer = ProjectExplorerServices::installed().slotStates();
    // Asserted before first and last are read, as neither may be called on an empty QList. A slot
    // added to or removed from ProjectExplorerServices changes this number, and one added at
    // either end changes a name below too.
    ASSERT_EQ(explorer.size(), 19);
    EXPECT_EQ(explorer.first().name, QStringLiteral("ProjectExplorerServices.projectRoot"));
    EXPECT_EQ(explorer.last().name, QStringLiteral("ProjectExplorerServices.setClipboardText"));
}

// "Add File to AI Chat" in the explorer of the assembled program puts the
// file into the assistant's composer; only the menu's answer is given.
TEST(FeatureHooksTest, TheExplorersAddToChatPutsTheFileIntoTheComposer)
{
    test::FakeClock clock;
    test::StoreFixture store;
    QTemporaryDir root;
    appContainer().resetForTest();
    test::ScopedFeatureHooks startUp;
    startUp.install();
    appContainer().read<ControllerIdeSession>().openLocalProjectRoot(root.path());
    // The owner may edit, so the menu acts.
    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.ownerUid = QStringLiteral("u1");
    project.memberUids = {QStringLiteral("u1")};
    ControllerProjectEditorLock &lock = appContainer().read<ControllerProjectEditorLock>();
    lock.startSession(QStringLiteral("u1"), project, false, UserRole::member);
    ASSERT_TRUE(lock.canEditProject());
    // A local object with two slots replaced. The installed bundle keeps its own functions, and
    // the slot that adds a target to the prompt is still the one the start-up installed.
    ProjectExplorerServices services = ProjectExplorerServices::installed();
    // Answers at once with the id of the chosen entry and uses none of its arguments, which is why
    // show can be given a null parent and empty values below.
    services.showContextMenu = [](QWidget *, QPoint, QList<ProjectExplorerContextMenuItem>)
        -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("add_to_ai"); };
    QStringList shown;
    services.showSnackBar = [&shown](QWidget *, const QString &message) { shown.append(message); };
    ProjectExplorerMenuHelper helper(services);
    // The file is not created under the temporary root; the expectations rest on the target's
    // relative path and name.
    const ProjectExplorerTarget target{ProjectExplorerTargetKind::file, QStringLiteral("lib/main.dart"),
                                       QStringLiteral("main.dart")};
    // Returns when the whole menu action has ended, so the message and the chip can be checked
    // without further waiting.
    test::runTask(helper.show(nullptr, QPoint(), {}, {}, {}, target));

    EXPECT_EQ(shown, QStringList{QStringLiteral("Added main.dart to AI prompt")});
    // The message alone would not prove that the composer was reached, so the chip is read from
    // the assistant's controller as well. It carries the relative path, while the message carries
    // the name.
    const QList<AiComposerContextChip> chips =
        appContainer().read<ControllerAiAssistant>().composer().composerContextChips();
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips.first().path, std::optional<QString>(QStringLiteral("lib/main.dart")));
    appContainer().resetForTest();
    test::registerDefaultPorts();
}

// A slot whose feature is not there yet answers empty and says so once.
TEST(FeatureHooksTest, AStandInSaysOnceThatItsFeatureIsNotThereYet)
{
    // Created before the slots are called, so that their first message is captured.
    test::LogCapture logs;
    std::function<int(const QString &)> count;
    // The name given here is the text the log line begins with. What the filled slot answers
    // follows from its return type: 0 for the int, an empty optional for the coroutine.
    fillWithStandIn(count, QStringLiteral("FeatureHooksTest.count"));
    std::function<QCoro::Task<std::optional<QString>>(QString)> find;
    fillWithStandIn(find, QStringLiteral("FeatureHooksTest.find"));
    EXPECT_EQ(count(QStringLiteral("p1")), 0);
    EXPECT_EQ(count(QStringLiteral("p2")), 0);
    EXPECT_FALSE(test::runTask(find(QStringLiteral("a"))).has_value());
    EXPECT_FALSE(test::runTask(find(QStringLiteral("b"))).has_value());
    // Two calls per slot and one line per slot: the second call is silent, and the message of
    // count does not suppress that of find.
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
    test::ScopedFeatureHooks startUp;
    startUp.install();
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    session.openLocalProjectRoot(root.path());
    const CloudSyncViewHooks &hooks = CloudSyncViewHooks::installed();
    ASSERT_TRUE(hooks.unsavedPaths && hooks.editedContentForPath && hooks.resolveEditorRelativePath);
    EXPECT_TRUE(hooks.unsavedPaths().isEmpty());

    // Reports that nothing was written. The clock also stands still until the counter has been
    // checked, so both edits are still unsaved when the hooks are asked.
    const auto writer = [](QString) -> QCoro::Task<bool> { co_return false; };
    session.scheduleDiskSave(QStringLiteral("lib/b.dart"), QStringLiteral("b"), true, writer);
    session.scheduleDiskSave(QStringLiteral("lib/a.dart"), QStringLiteral("a"), true, writer);
    // lib/b.dart was scheduled first but is expected second, so the hook gives the paths in sorted
    // order and not in the order of scheduling.
    EXPECT_EQ(hooks.unsavedPaths(), (QStringList{QStringLiteral("lib/a.dart"), QStringLiteral("lib/b.dart")}));
    EXPECT_EQ(hooks.editedContentForPath(QStringLiteral("lib/a.dart")), std::optional<QString>(QStringLiteral("a")));
    // A path without an edit gives no value at all, which differs from an edit whose text is
    // empty.
    EXPECT_EQ(hooks.editedContentForPath(QStringLiteral("lib/c.dart")), std::nullopt);
    // The absolute path loses the root and its slash, which yields the same key under which the
    // edit was scheduled.
    EXPECT_EQ(hooks.resolveEditorRelativePath(root.path() + QStringLiteral("/lib/a.dart")), QStringLiteral("lib/a.dart"));

    // A local write raises the counter, and the session's announcement of it
    // tells the version chip once.
    CloudSyncViewPort *port = CloudSyncViewPort::app();
    int announced = 0;
    const QMetaObject::Connection counting =
        QObject::connect(port, &CloudSyncViewPort::localWriteCounterChanged, [&announced] { ++announced; });
    // Read just before the write, so the check holds whatever the steps above did to the counter.
    const qint64 before = port->localWriteCounter();
    session.notifyLocalDiskWrite(QStringLiteral("lib/a.dart"));
    EXPECT_EQ(port->localWriteCounter(), before + 1);
    // Gives a delayed announcement time to arrive, and would let a second one be counted too, so
    // the 1 below means exactly one.
    clock.advance(2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, 1);
    // The lambda refers to the local counter and the connection has no receiver object that would
    // end it, so it is cut before the counter goes out of scope.
    QObject::disconnect(counting);
    appContainer().resetForTest();
    test::registerDefaultPorts();
}

// The save dialog's meter shows the account's version storage from the
// hosting status, 0 B until one is read, and hears when it changes.
TEST(FeatureHooksTest, TheStorageMeterFollowsTheHostingStatus)
{
    test::FakeClock clock;
    appContainer().resetForTest();
    auto resolver = std::make_shared<test::FakeNameResolver>();
    NameResolver::install(resolver);
    test::FakeHttpServer functions;
    // Whatever is requested, the server gives the same status: 5242880 bytes, which is 5 x 1024 x
    // 1024.
    functions.setHandler([](const test::FakeRequest &) {
        test::FakeResponse response;
        response.body = R"({"result":{"accountStorage":{"usedGitBytes":5242880}}})";
        return response;
    });
    test::ScopedFeatureHooks startUp;
    startUp.install();
    CloudSyncViewPort *port = CloudSyncViewPort::app();
    EXPECT_EQ(port->usedGitBytes(), 0);
    int announced = 0;
    const QMetaObject::Connection counting =
        QObject::connect(port, &CloudSyncViewPort::changed, [&announced] { ++announced; });
    // Has to be set before the load, which would otherwise not be directed to the local server.
    AppSettings::setOverride(QStringLiteral("functionsBaseUrl"), functions.url(QStringLiteral("")).toString());
    test::runTask(appContainer().read<ControllerHosting>().loadForProject(QStringLiteral("p1")));
    EXPECT_EQ(port->usedGitBytes(), 5242880);
    EXPECT_EQ(announced, 1);
    // The second read brings the same 5242880 bytes, so the count stays at 1: the port announces a
    // changed value, not a finished request.
    test::runTask(appContainer().read<ControllerHosting>().refresh());
    EXPECT_EQ(announced, 1);
    QObject::disconnect(counting);
    AppSettings::clearOverrides();
    // The overrides and the resolver are process-wide, so both are removed here and not left for
    // the next test.
    NameResolver::install(nullptr);
    appContainer().resetForTest();
    test::registerDefaultPorts();
}

// The toolchain reads the open project and the IDE's unsaved paths through
// its port; the critic answers, and the Figma sign-in refuses at once on an
// installation without Figma's addresses.
TEST(FeatureHooksTest, TheToolchainPortsReadTheIdeAndFigmaNeedsItsAddresses)
{
    test::FakeClock clock;
    test::LogCapture logs;
    QTemporaryDir root;
    appContainer().resetForTest();
    test::ScopedFeatureHooks startUp;
    startUp.install();
    ToolchainIdePort &ide = appContainer().port<ToolchainIdePort>();
    EXPECT_FALSE(ide.openProject().has_value());
    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.typeId = QStringLiteral("flutter_app");
    appContainer().read<ControllerProject>().setProject(project);
    // The same port object answered empty above, so the project is read at the time of the call.
    // The assertion also protects the access through the optional in the next line.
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
    // The hook is set on the port but the mark is made on the session, so the path has to travel
    // from the session through the port to the list.
    session.markPathWrittenToDisk(QStringLiteral("lib/a.dart"));
    EXPECT_EQ(written, QStringList{QStringLiteral("lib/a.dart")});
    // The hook refers to the local list, so it is taken out before that list goes out of scope.
    ide.setWrittenFileHook({});

    EXPECT_TRUE(appContainer().port<DesignCritic>().reviewProject({}, root.path(), QStringLiteral("web_basic")).isEmpty());
    AppSettings::setOverride(QStringLiteral("figmaApiHost"), QString());
    // A call that returned normally would pass unnoticed, hence the explicit failure after it. An
    // exception of another type is not caught here and fails the test through GoogleTest.
    try {
        test::runTask(appContainer().port<FigmaSignIn>().authorize());
        ADD_FAILURE() << "signed in without Figma's addresses";
    } catch (const OrvaneError &error) {
        EXPECT_EQ(error.text(), QStringLiteral("Figma sign-in is not configured on this installation."));
    }
    AppSettings::clearOverrides();
    appContainer().resetForTest();
    test::registerDefaultPorts();
}
