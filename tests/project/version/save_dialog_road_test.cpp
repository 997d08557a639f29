/*
 * Drives the save dialog end to end: real files are written into a temporary project folder, a
 * toolbar chip opens the dialog, one click saves, and the history tab shows the result. The
 * fixture wires the controllers to a fake gateway client and joins them to the widgets through one
 * CloudSyncViewPort, so chip, dialog and panes all read the same git state. Progress is
 * asynchronous, so each stage pumps frames and events until a condition holds before it checks
 * anything. The stages build on each other: the history checks need the save, and the save needs
 * the listed changes.
 */
#include "app/core/after_frame.h"
#include "app/ai/blocks/code_diff_view_widget.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/controller_project_machine.h"
#include "app/project/version/cloud_sync_file_diff_pane.h"
#include "app/project/version/cloud_sync_git_history_pane.h"
#include "app/project/version/cloud_sync_pending_changes_pane.h"
#include "app/project/version/cloud_sync_toolbar_widget.h"
#include "app/project/version/cloud_sync_version_history_list_pane.h"
#include "app/project/version/cloud_sync_view_hooks.h"
#include "app/project/version/cloud_sync_view_port.h"
#include "app/project/version/project_cloud_sync_dialog.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_toolbar_segment_button.h"
#include "app/workspace/embedded_workspace_transport.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The chip, the dialog and the version history over a real repository in
// the embedded workspace: the road a user takes to a first save.
class SaveDialogRoadTest : public ::testing::Test {
protected:
    // These two come first because members are built in declaration order: XDG_DATA_HOME already
    // points at the temporary directory when the constructor works out the project folder.
    QTemporaryDir dataHome;
    test::ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path().toUtf8()};
    // The initialisers follow the dependencies: folder needs projectId, machine takes the
    // addresses of the gateway client, project and dashboard, and git also takes that of machine.
    // A fresh UUID keeps one run's folder apart from another's.
    SaveDialogRoadTest()
        : projectId(QUuid::createUuid().toString(QUuid::WithoutBraces)),
          folder(EmbeddedWorkspaceTransport::projectFolder(projectId)), dashboard(ControllerDashboard::Deps{}),
          machine(ControllerProjectMachine::Deps{&gateway.client, &project, &dashboard, {}}),
          git(ControllerProjectGit::Deps{&gateway.client, &machine, &project, &dashboard,
                                         [](QString, std::optional<QStringList>) -> QCoro::Task<void> { co_return; }})
    {
        QDir().mkpath(folder);
        open.uid = projectId;
        open.name = QStringLiteral("Site");
        open.ownerUid = QStringLiteral("u1");
        project.setProject(open);
        // The hook is process-wide, so the destructor puts back a default one. Without it the diff
        // pane would not get the CodeDiffViewWidget that the test later looks for by object name.
        CloudSyncViewHooks::installed().createDiffView = [](const QString &path,
                                                            const CloudPushFileDiffResult &result) -> QWidget * {
            return new CodeDiffViewWidget(path, result.diff.lines);
        };
        // The callback names the current user as u1, the same id as the project's ownerUid, so the
        // dialog is used by the owner.
        port = CloudSyncViewPort::over({&git, &project, [] { return std::optional<QString>(QStringLiteral("u1")); }});
        messenger = new OrvaneScaffoldMessenger(new QWidget, &window);
        window.resize(1280, 860);
        messenger->resize(1280, 860);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // Order matters here. Popping the route lets the task that shows the dialog end, and the wait
    // holds back destruction until it has, since that task was handed the port. Only then is the
    // repository folder removed. When no dialog was opened, shown is null and the wait ends at
    // once.
    ~SaveDialogRoadTest() override
    {
        if (OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window))
            route->pop();
        test::pumpUntil([&] { return !shown || shown->done; });
        window.hide();
        QDir(folder).removeRecursively();
        CloudSyncViewHooks::installed() = CloudSyncViewHooks();
    }

    // Parent folders are made first because QFile does not create them, as app/page.tsx needs. A
    // failed open ends only this helper, not the calling test. The file is flushed and closed when
    // it goes out of scope.
    void write(const QString &path, const QByteArray &content)
    {
        QFile file(QDir(folder).filePath(path));
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Frame callbacks run before the event queue, so events they post are handled in the same
    // call.
    void settle()
    {
        AfterFrame::pump();
        QCoreApplication::processEvents();
    }

    test::FakeClock clock;
    QString projectId;
    QString folder;
    test::StoreFixture store;
    // The gateway and controllers refer to each other by pointer, so each is declared before those
    // that use it and is destroyed after them.
    test::FakeWorkspaceGateway gateway;
    ControllerProject project;
    ControllerDashboard dashboard;
    ControllerProjectMachine machine;
    ControllerProjectGit git;
    ProjectModel open;
    std::unique_ptr<CloudSyncViewPort> port;
    // Declared after the port and controllers, so the window and its child widgets are destroyed
    // while those still exist.
    QWidget window;
    OrvaneScaffoldMessenger *messenger;
    // Null until the chip's callback opens the dialog; afterwards it tells whether the dialog's
    // task has ended.
    std::shared_ptr<test::Observed<void>> shown;
};

TEST_F(SaveDialogRoadTest, TheChipOpensSaveListingTheFilesAndAFirstSaveMakesOneVersion)
{
    write(QStringLiteral("app/page.tsx"), "export default function Page() { return null; }\n");
    write(QStringLiteral("package.json"), "{\"name\": \"site\"}\n");
    write(QStringLiteral("README.md"), "# Site\n");

    // The opening callback only starts the dialog's task and keeps it in shown. It returns at once
    // and does not wait for the dialog to close.
    auto *chip = new CloudSyncToolbarWidget(open, false, port.get(),
                                            [this](QWidget *context, ProjectModel chosen) -> QCoro::Task<void> {
                                                shown = test::observe(
                                                    showProjectCloudSyncDialog(context, chosen, port.get()));
                                                co_return;
                                            },
                                            messenger);
    chip->show();
    settle();
    test::renderIfAsked(chip, QStringLiteral("version-chip"));
    QTest::mouseClick(chip->chip()->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(test::pumpUntil([&] { return OrvaneModalRoutes::instance().topFor(&window) != nullptr; }));
    OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window);
    auto *dialog = route->findChild<ProjectCloudSyncDialogWidget *>();
    ASSERT_NE(dialog, nullptr);
    // Looked up anew on each call, since the pane is replaced when the tab changes; the cast gives
    // null while another kind of pane is shown.
    auto pending = [&] { return qobject_cast<CloudSyncPendingChangesPane *>(dialog->pane()); };
    // Listing depends on repository work, so the wait has an explicit limit of 60000 and settles
    // inside the condition to keep frame work moving.
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            settle();
            return pending() && pending()->mergedChanges().size() == 3;
        },
        60000));
    QStringList listed;
    for (const CloudPushFileChangeView &change : pending()->mergedChanges())
        listed.append(change.path);
    // The expected order puts capitals before small letters: README.md, then app/page.tsx, then
    // package.json, whatever order the files were written in.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("README.md"), QStringLiteral("app/page.tsx"),
                                   QStringLiteral("package.json")}));
    EXPECT_EQ(dialog->tabChipLabel(CloudSavePanelTab::changes), QStringLiteral("Changes (3)"));
    ASSERT_TRUE(test::pumpUntil([&] { return dialog->saveButton()->isEnabled(); }, 60000));
    // No file is clicked, so this also shows that the pane picks a file and loads its diff by
    // itself. Nothing has been saved yet, hence the kind is added.
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            settle();
            return pending()->diff().has_value();
        },
        60000));
    EXPECT_EQ(pending()->diff()->kind, CloudPushFileChangeKind::added);
    EXPECT_FALSE(pending()->diff()->diff.lines.isEmpty());
    EXPECT_NE(pending()->diffPane()->content()->findChild<QWidget *>(), nullptr);
    EXPECT_EQ(pending()->diffPane()->content()->objectName(), QStringLiteral("codeDiffView"));
    test::renderIfAsked(dialog, QStringLiteral("save-dialog-changes"));

    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // Both conditions are needed: the message must be up and the saving state must be over before
    // the log and the chip are read.
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            settle();
            return messenger->current() && !dialog->isSaving();
        },
        60000));
    EXPECT_EQ(messenger->current()->content, QStringLiteral("Saved"));
    EXPECT_EQ(git.log().size(), 1);
    EXPECT_EQ(chip->labelText(), QStringLiteral("Saved"));

    dialog->selectTab(CloudSavePanelTab::history);
    auto history = [&] { return qobject_cast<CloudSyncGitHistoryPane *>(dialog->pane()); };
    // The single version is selected without a click, and its file list holds the three files
    // written at the start.
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            settle();
            return history() && history()->files().size() == 3;
        },
        60000));
    EXPECT_EQ(history()->contentKind(), QStringLiteral("columns"));
    // A first row and no second row prove exactly one version. It has no undo button because there
    // is no older version to go back to.
    ASSERT_NE(history()->versionList()->row(0), nullptr);
    EXPECT_EQ(history()->versionList()->row(1), nullptr);
    EXPECT_EQ(history()->versionList()->row(0)->undoButton(), nullptr);
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            settle();
            return history()->diff().has_value();
        },
        60000));
    test::renderIfAsked(dialog, QStringLiteral("save-dialog-history"));
}

} // namespace
} // namespace orvane
