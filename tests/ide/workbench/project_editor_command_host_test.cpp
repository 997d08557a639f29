/*
 * Runs the built-in workbench commands against a command host and checks that they move the
 * settings, the session and a visible editor shell together. The shell and the host are given the
 * same session and settings objects. A command changes these through the host, and the shell
 * follows once events and after-frame callbacks have been pumped.
 */
#include "app/core/after_frame.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_command_invocation.h"
#include "app/ide/workbench/ide_workbench_command_bootstrap.h"
#include "app/ide/workbench/interim_design_surface.h"
#include "app/ide/workbench/project_editor_command_host.h"
#include "app/ide/workbench/project_editor_shell_widget.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

void hostTestRun(const QString &id, IdeCommandHost &host)
{
    // Looks the command up among the built-in definitions, not in the registry, and passes the
    // host in the invocation so that the action works on this test's objects.
    for (const IdeCommandDefinition &command : IdeWorkbenchCommandBootstrap::builtInCommands()) {
        if (command.id == id) {
            runTask(command.action(IdeCommandInvocation{nullptr, &host}));
            return;
        }
    }
    FAIL() << "no command " << id.toStdString();
}

void hostTestSettle()
{
    // One round is not enough when an after-frame callback posts events that in turn ask for
    // another frame, so a few rounds let such chains run out.
    for (int i = 0; i < 6; ++i) {
        QApplication::processEvents();
        AfterFrame::pump();
    }
}

} // namespace

// The view commands act on the page's own session and settings: Design
// with a collapsed AI panel shows the design surface with the panel open.
TEST(ProjectEditorCommandHostTest, TheViewCommandsMoveTheWorkbenchTheyRunIn)
{
    FakeClock clock;
    ControllerIdeSession session;
    ControllerIdeSettings settings;
    settings.setWorkbenchSurface(WorkbenchSurface::dev);
    // A toggle depends on the state before it, so the ASSERT below makes sure that the panel
    // really starts collapsed.
    session.toggleAiPanelCollapsed();
    ASSERT_TRUE(session.aiPanelCollapsed());

    ProjectEditorShellSources sources;
    sources.workbenchSurface = [&settings] { return settings.workbenchSurface(); };
    sources.selectedProjectId = [] { return QString(); };
    // The shell gets the surface through a callback, and this list names the object whose changes
    // make it look again.
    sources.watched = {&settings};
    ProjectEditorShellWidget::Parts parts;
    parts.session = &session;
    // The parts hold plain pointers, so session, settings and layout are declared before the shell
    // and are destroyed after it.
    IdeSessionSplitLayout layout;
    parts.splitLayout = &layout;
    parts.sources = std::move(sources);
    ProjectEditorShellWidget shell(std::move(parts));
    shell.resize(1400, 800);
    shell.show();
    hostTestSettle();
    ASSERT_EQ(shell.surface(), WorkbenchSurface::dev);
    EXPECT_FALSE(shell.aiPanel()->isVisible()) << "collapsed";

    QStringList found;
    ProjectEditorCommandHost::Parts hostParts;
    hostParts.session = &session;
    hostParts.settings = &settings;
    hostParts.revealFindInFiles = [&found] { found.append(QStringLiteral("files")); };
    hostParts.revealFindInFile = [&found] { found.append(QStringLiteral("file")); };
    ProjectEditorCommandHost host(std::move(hostParts));

    hostTestRun(QStringLiteral("workbench.switchToAgent"), host);
    hostTestSettle();
    EXPECT_EQ(settings.workbenchSurface(), WorkbenchSurface::design);
    EXPECT_FALSE(session.aiPanelCollapsed());
    EXPECT_EQ(shell.surface(), WorkbenchSurface::design);
    EXPECT_TRUE(shell.designSurface()->isVisible());
    // Visible alone would not do: the panel must also have moved into the design surface.
    EXPECT_TRUE(shell.designSurface()->isAncestorOf(shell.aiPanel()));
    EXPECT_TRUE(shell.aiPanel()->isVisible());

    // On the design surface find-in-file searches the project.
    hostTestRun(QStringLiteral("workbench.findInFile"), host);
    hostTestRun(QStringLiteral("workbench.switchToIde"), host);
    hostTestRun(QStringLiteral("workbench.findInFile"), host);
    EXPECT_EQ(found, (QStringList{"files", "file"}));
    EXPECT_EQ(settings.workbenchSurface(), WorkbenchSurface::dev);

    hostTestRun(QStringLiteral("workbench.toggleAiPanel"), host);
    EXPECT_TRUE(session.aiPanelCollapsed());
    hostTestRun(QStringLiteral("editor.toggleFormatOnSave"), host);
    // The settings are new and nothing else touched this one, so a single toggle takes it from off
    // to on.
    EXPECT_TRUE(settings.formatOnSaveEnabled());
}
