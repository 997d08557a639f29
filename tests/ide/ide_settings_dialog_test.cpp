/*
 * Exercises the IDE settings dialog as a whole: which sections it lists with and without a
 * project, which body each one brings up, how the search narrows the list, and that a click inside
 * the open dialog does not close it. The fixture wires a machine controller to a fake gateway and
 * installs it globally, because the dialog's views are not handed one. Most tests build the dialog
 * directly; the last one opens it through a scaffold messenger, so that the route around it takes
 * part.
 */
#include "app/core/app_container.h"
#include "app/ide/ide_settings_dialog.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_machine.h"
#include "app/project/machine/project_machine_plan_panel.h"
#include "app/project/machine/project_machine_presence_views.h"
#include "app/project/team/project_team_access_panel.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

class IdeSettingsDialogTest : public ::testing::Test {
protected:
    // The machine controller keeps pointers to the gateway's client, the project and the
    // dashboard, so those members must stay declared before it: they are then built first and
    // destroyed last.
    IdeSettingsDialogTest()
        : dashboard(ControllerDashboard::Deps{}),
          machine(ControllerProjectMachine::Deps{&gateway.client, &project, &dashboard, {}})
    {
        appContainer().resetForTest();
        setMachineViewsControllerForTest(&machine);
        // The answer is registered before a test builds a dialog, so a status request made by the
        // machine section finds an offline machine.
        gateway.respond(QStringLiteral("GET"), QStringLiteral("/v1/machine"), 200, Json::parse(R"({"status":"offline"})"));
        sample.uid = QStringLiteral("p1");
        sample.name = QStringLiteral("Shop");
    }
    ~IdeSettingsDialogTest() override
    {
        // The destructor body runs while the members still exist, so delayed work gets its turn
        // here, before the global pointer to the machine controller is cleared and the controller
        // goes away.
        clock.advance(10000);
        test::processEvents();
        setMachineViewsControllerForTest(nullptr);
        appContainer().resetForTest();
    }

    test::FakeClock clock;
    test::StoreFixture store;
    test::FakeWorkspaceGateway gateway;
    ControllerProject project;
    ControllerDashboard dashboard;
    ControllerProjectMachine machine;
    ProjectModel sample;
};

TEST_F(IdeSettingsDialogTest, ProjectSectionsNeedAProject)
{
    const QList<IdeSettingsSection> editor{IdeSettingsSection::editorTheme, IdeSettingsSection::autoSave,
                                           IdeSettingsSection::sidePanels, IdeSettingsSection::keyboardShortcuts};
    // Asked for the machine without a project, the dialog starts at the first section.
    IdeSettingsDialog bare(std::nullopt, IdeSettingsSection::machine);
    // Team access and machine are the two sections that drop out; integrations and account stay.
    const QList<IdeSettingsSection> withoutProject =
        editor + QList<IdeSettingsSection>{IdeSettingsSection::integrations, IdeSettingsSection::account};
    EXPECT_EQ(bare.visibleSections(), withoutProject);
    EXPECT_EQ(bare.selectedSection(), IdeSettingsSection::editorTheme);
    EXPECT_EQ(bare.breadcrumb()->text(), QStringLiteral("Editor › Editor theme"));
    // A section that isn't listed has no entry, so callers must expect null here.
    EXPECT_EQ(bare.entryFor(IdeSettingsSection::machine), nullptr);

    IdeSettingsDialog withProject(sample, std::nullopt);
    const QList<IdeSettingsSection> all =
        editor + QList<IdeSettingsSection>{IdeSettingsSection::teamAccess, IdeSettingsSection::machine,
                                           IdeSettingsSection::integrations, IdeSettingsSection::account};
    EXPECT_EQ(withProject.visibleSections(), all);
    EXPECT_EQ(withProject.selectedSection(), IdeSettingsSection::editorTheme);
    // With a project the same request is honoured instead of falling back to the first section.
    IdeSettingsDialog atMachine(sample, IdeSettingsSection::machine);
    EXPECT_EQ(atMachine.selectedSection(), IdeSettingsSection::machine);
}

TEST_F(IdeSettingsDialogTest, TheMachineSectionShowsThePlanPanelOfTheProject)
{
    IdeSettingsDialog dialog(sample, IdeSettingsSection::machine);
    dialog.resize(860, 600);
    dialog.show();
    EXPECT_EQ(dialog.selectedSection(), IdeSettingsSection::machine);
    EXPECT_EQ(dialog.breadcrumb()->text(), QStringLiteral("Project › Compute"));
    // The cast gives null for a body of another kind, so the assertion below checks the type and
    // also guards the call on the panel.
    auto *panel = qobject_cast<ProjectMachinePlanPanel *>(dialog.sectionBody());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->shownProject().uid, QStringLiteral("p1"));

    // A tap on another entry switches the body.
    QTest::mouseClick(dialog.entryFor(IdeSettingsSection::account), Qt::LeftButton);
    EXPECT_EQ(dialog.selectedSection(), IdeSettingsSection::account);
    EXPECT_EQ(qobject_cast<ProjectMachinePlanPanel *>(dialog.sectionBody()), nullptr);
}

TEST_F(IdeSettingsDialogTest, TheTeamSectionShowsTheTeamPanelAndIsFoundByItsTexts)
{
    IdeSettingsDialog dialog(sample, IdeSettingsSection::teamAccess);
    dialog.resize(860, 600);
    dialog.show();
    EXPECT_EQ(dialog.breadcrumb()->text(), QStringLiteral("Project › Team & access"));
    ASSERT_NE(qobject_cast<ProjectTeamAccessPanel *>(dialog.sectionBody()), nullptr);
    test::processEvents();

    dialog.setQuery(QStringLiteral("waiting to accept"));
    EXPECT_EQ(dialog.visibleSections(), QList<IdeSettingsSection>{IdeSettingsSection::teamAccess});
    // This is the sample project's name in lower case. The check asks only for containment, since
    // a project's name may match other sections as well.
    dialog.setQuery(QStringLiteral("shop"));
    EXPECT_TRUE(dialog.visibleSections().contains(IdeSettingsSection::teamAccess));
}

TEST_F(IdeSettingsDialogTest, TheSearchKeepsMatchingSectionsAndSaysWhenNoneMatch)
{
    IdeSettingsDialog dialog(sample, IdeSettingsSection::account);
    // Case and surplus spaces don't count. The dialog was opened at the account section, which
    // this query filters out, so the selection has to move to the one section left.
    dialog.setQuery(QStringLiteral("  AGENTS   at once "));
    EXPECT_EQ(dialog.visibleSections(), QList<IdeSettingsSection>{IdeSettingsSection::machine});
    EXPECT_EQ(dialog.selectedSection(), IdeSettingsSection::machine);
    // The dialog is not shown in this test, so plain visibility would be false in any case; asking
    // relative to the dialog reads the label's own state.
    EXPECT_FALSE(dialog.emptyListLabel()->isVisibleTo(&dialog));

    dialog.setQuery(QStringLiteral("logout"));
    EXPECT_EQ(dialog.visibleSections(), QList<IdeSettingsSection>{IdeSettingsSection::account});

    // With no section left there is also nothing selected to display: the body is null and the
    // breadcrumb is blank, so neither may be used unchecked after a search.
    dialog.setQuery(QStringLiteral("nothing-here"));
    EXPECT_TRUE(dialog.visibleSections().isEmpty());
    EXPECT_TRUE(dialog.emptyListLabel()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.sectionBody(), nullptr);
    EXPECT_TRUE(dialog.breadcrumb()->text().isEmpty());
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST_F(IdeSettingsDialogTest, SwitchingSectionsInTheOpenDialogKeepsItOpen)
{
    QWidget window;
    auto *messenger = new OrvaneScaffoldMessenger(new QWidget, &window);
    window.resize(1200, 800);
    messenger->resize(1200, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    // The observed task is marked done when the dialog's call finishes, which is how the end of
    // this test tells an open dialog from a closed one.
    auto shown = test::observe(showIdeSettingsDialog(messenger, sample, false, true));
    ASSERT_TRUE(test::pumpUntil([&] { return window.findChild<IdeSettingsDialog *>() != nullptr; }));
    auto *dialog = window.findChild<IdeSettingsDialog *>();
    // Lets timed work from the opening run before the click is sent.
    clock.advance(1000);
    test::processEvents();
    ASSERT_NE(qobject_cast<ProjectTeamAccessPanel *>(dialog->sectionBody()), nullptr);
    QWidget *compute = dialog->entryFor(IdeSettingsSection::machine);
    ASSERT_NE(compute, nullptr);
    // The entry acts on release, so its press travels up to the route.
    QTest::mouseClick(compute, Qt::LeftButton, {}, compute->rect().center());
    // A close set off by the click gets a second of fake time to finish, so the check below would
    // notice one that is not immediate.
    clock.advance(1000);
    test::processEvents();
    EXPECT_FALSE(shown->done);
    EXPECT_EQ(dialog->selectedSection(), IdeSettingsSection::machine);
}

} // namespace
} // namespace orvane
