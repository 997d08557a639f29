#include "app/account/controller_account.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_machine.h"
#include "app/project/machine/project_machine_dialogs.h"
#include "app/project/machine/project_machine_plan_panel.h"
#include "app/project/machine/project_machine_presence_views.h"
#include "app/project/project_machine_choice_helper.h"
#include "app/project/project_open_steps.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

const QString kViewsMachineGet = QStringLiteral("GET");
const QString kViewsMachinePath = QStringLiteral("/v1/machine");

class MachineViewsTest : public ::testing::Test {
protected:
    MachineViewsTest()
        : dashboard(ControllerDashboard::Deps{}),
          machine(ControllerProjectMachine::Deps{&gateway.client, &project, &dashboard,
                                                 [this](QString, QString planId)
                                                     -> QCoro::Task<std::optional<QVariantMap>> {
                                                     saved.append(planId);
                                                     if (saveDelayMs > 0)
                                                         co_await Clock::delay(saveDelayMs);
                                                     co_return QVariantMap{{QStringLiteral("ok"), true}};
                                                 }})
    {
        appContainer().resetForTest();
        setMachineViewsControllerForTest(&machine);
        sample.uid = QStringLiteral("p1");
        sample.name = QStringLiteral("Shop");
        sample.machinePlanId = QStringLiteral("private");
        window.resize(1000, 800);
        window.show();
    }
    ~MachineViewsTest() override
    {
        setMachineViewsControllerForTest(nullptr);
        // Let spawned refreshes finish before the controllers go.
        clock.advance(10000);
        test::processEvents();
        appContainer().resetForTest();
    }

    void machineRuns(const char *json) { gateway.respond(kViewsMachineGet, kViewsMachinePath, 200, Json::parse(json)); }
    OrvaneModalRoute *route() const { return OrvaneModalRoutes::instance().topFor(&window); }

    test::FakeClock clock;
    test::StoreFixture store;
    test::FakeWorkspaceGateway gateway;
    ControllerProject project;
    ControllerDashboard dashboard;
    QStringList saved;
    qint64 saveDelayMs = 0;
    ControllerProjectMachine machine;
    ProjectModel sample;
    QWidget window;
};

TEST_F(MachineViewsTest, PickerTilesFollowTheWidthTheyAreGiven)
{
    const struct {
        std::optional<int> width;
        QSize tile;
    } cases[] = {{616, QSize(200, 236)}, {400, QSize(128, 164)}, {std::nullopt, QSize(148, 184)}};
    for (const auto &c : cases) {
        ProjectMachinePlanPicker picker(QStringLiteral("free"), nullptr, nullptr, c.width.has_value());
        if (c.width)
            picker.resize(*c.width, 300);
        picker.show();
        ASSERT_EQ(picker.tiles().size(), 3);
        for (ProjectMachinePlanTile *tile : picker.tiles())
            EXPECT_EQ(tile->size(), c.tile) << (c.width ? *c.width : -1);
        EXPECT_EQ(picker.tiles()[0]->plan().id, QStringLiteral("free"));
        EXPECT_EQ(picker.tiles()[2]->plan().id, QStringLiteral("large"));
        EXPECT_TRUE(picker.tiles()[0]->isSelected());
    }
}

TEST_F(MachineViewsTest, APickerWithoutActionIgnoresTapsAndShowsNoHand)
{
    ProjectMachinePlanPicker idle(QStringLiteral("free"), nullptr, nullptr, false);
    idle.show();
    for (ProjectMachinePlanTile *tile : idle.tiles()) {
        EXPECT_FALSE(tile->isTappable());
        EXPECT_EQ(tile->cursor().shape(), Qt::ArrowCursor);
    }
    QStringList picked;
    ProjectMachinePlanPicker live(
        QStringLiteral("free"), [&](const ProjectMachinePlan &plan) { picked.append(plan.id); },
        [](const QString &planId) {
            return planId == QLatin1String("large") ? MachinePresence::online : MachinePresence::offline;
        },
        false);
    live.show();
    QTest::mouseClick(live.tiles()[2], Qt::LeftButton);
    EXPECT_EQ(picked, QStringList{QStringLiteral("large")});
    EXPECT_EQ(live.tiles()[2]->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(live.tiles()[2]->dot()->presence(), MachinePresence::online);
    EXPECT_EQ(live.tiles()[0]->dot()->presence(), MachinePresence::offline);
}

// A pickable plan is a Tab stop that Return or Space picks; a plan shown
// without an action is none.
TEST_F(MachineViewsTest, PickablePlansArePickedWithTheKeyboard)
{
    ProjectMachinePlanPicker idle(QStringLiteral("free"), nullptr, nullptr, false);
    for (ProjectMachinePlanTile *tile : idle.tiles())
        EXPECT_EQ(tile->focusPolicy(), Qt::NoFocus);
    QStringList picked;
    ProjectMachinePlanPicker live(
        QStringLiteral("free"), [&](const ProjectMachinePlan &plan) { picked.append(plan.id); }, nullptr, false);
    live.show();
    for (ProjectMachinePlanTile *tile : live.tiles())
        EXPECT_TRUE(tile->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(live.tiles()[1], Qt::Key_Return);
    QTest::keyClick(live.tiles()[2], Qt::Key_Space);
    QTest::keyClick(live.tiles()[0], Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(picked, (QStringList{live.tiles()[1]->plan().id, live.tiles()[2]->plan().id}));
}

TEST_F(MachineViewsTest, AProcessingDotPulsesAndAnOnlineOneStaysStill)
{
    MachinePresenceDotWidget dot(MachinePresence::processing);
    dot.show();
    EXPECT_TRUE(dot.isPulsing());
    EXPECT_EQ(dot.toolTip(), QStringLiteral("Processing"));
    double lowest = 1.0;
    double highest = 0.0;
    for (int step = 0; step < 40; ++step) {
        clock.advance(50);
        lowest = std::min(lowest, dot.dotOpacity());
        highest = std::max(highest, dot.dotOpacity());
        EXPECT_GE(dot.dotOpacity(), 0.35 - 1e-9);
        EXPECT_LE(dot.dotOpacity(), 1.0 + 1e-9);
    }
    EXPECT_LT(lowest, 0.45);
    EXPECT_GT(highest, 0.9);

    dot.setPresence(MachinePresence::online);
    EXPECT_FALSE(dot.isPulsing());
    EXPECT_DOUBLE_EQ(dot.dotOpacity(), 1.0);
    clock.advance(500);
    EXPECT_DOUBLE_EQ(dot.dotOpacity(), 1.0);
    EXPECT_EQ(dot.toolTip(), QStringLiteral("Online"));
}

TEST_F(MachineViewsTest, AProjectDotFallsBackToTheOnlineUntilDateAndPollsEveryTwoSeconds)
{
    gateway.respond(kViewsMachineGet, kViewsMachinePath, 503, Json::object());
    ProjectModel past = sample;
    past.machineOnlineUntil = clock.now().addSecs(-60);
    EXPECT_EQ(machinePresenceFor(past), MachinePresence::offline);
    ProjectModel future = sample;
    future.machineOnlineUntil = clock.now().addSecs(600);
    EXPECT_EQ(machinePresenceFor(future), MachinePresence::online);

    machineRuns(R"({"status":"online","plan":"private"})");
    auto *dot = new ProjectMachinePresenceDot(past, &window);
    dot->show();
    ASSERT_TRUE(test::pumpUntil([&] { return dot->dot()->presence() == MachinePresence::online; }));
    EXPECT_TRUE(dot->poll()->isPolling());
    const int afterFirst = gateway.count(kViewsMachineGet, kViewsMachinePath);
    EXPECT_EQ(afterFirst, 1);
    // The controller reads the gateway at most every 8 s, whatever the poll asks.
    clock.advance(8000);
    test::processEvents();
    EXPECT_EQ(gateway.count(kViewsMachineGet, kViewsMachinePath), 2);
    dot->hide();
    EXPECT_FALSE(dot->poll()->isPolling());
    clock.advance(20000);
    test::processEvents();
    EXPECT_EQ(gateway.count(kViewsMachineGet, kViewsMachinePath), 2);
    delete dot;
}

TEST_F(MachineViewsTest, ANonOwnerSeesThePickerAtOnceAndCanTapOnlyTheSelectedPlan)
{
    ProjectModel auto_ = sample;
    auto_.machinePlanId = QStringLiteral("auto");
    ProjectMachineOpenDialog dialog(false, auto_, {});
    dialog.show();
    EXPECT_EQ(dialog.gate(), ProjectMachineOpenDialog::Gate::pick);
    ASSERT_NE(dialog.ownerNote(), nullptr);
    EXPECT_EQ(dialog.ownerNote()->text(), QStringLiteral("Only the owner can change this computer."));
    EXPECT_EQ(dialog.checkingBar(), nullptr);
    ASSERT_NE(dialog.picker(), nullptr);
    // "auto" shows as "Included".
    EXPECT_TRUE(dialog.picker()->tiles()[0]->isSelected());
    EXPECT_EQ(dialog.picker()->tiles()[0]->labelText(), QStringLiteral("Included"));
    EXPECT_EQ(gateway.count(kViewsMachineGet, kViewsMachinePath), 0);

    dialog.pick(ProjectMachinePlanHelper::byId(QStringLiteral("large")));
    EXPECT_FALSE(dialog.result());
    QTest::mouseClick(dialog.picker()->tiles()[0], Qt::LeftButton);
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->plan.id, QStringLiteral("free"));
    EXPECT_FALSE(dialog.result()->replaceConfirmed);
}

TEST_F(MachineViewsTest, WithoutGatewayOrOnlineDateTheOwnerWaitsEightSecondsThenPicksFreely)
{
    gateway.respond(kViewsMachineGet, kViewsMachinePath, 503, Json::object());
    ProjectMachineOpenDialog dialog(true, sample, {});
    dialog.show();
    test::processEvents();
    EXPECT_EQ(dialog.gate(), ProjectMachineOpenDialog::Gate::checking);
    ASSERT_NE(dialog.checkingBar(), nullptr);
    clock.advance(7900);
    test::processEvents();
    EXPECT_EQ(dialog.gate(), ProjectMachineOpenDialog::Gate::checking);
    // Taps do nothing while checking.
    dialog.pick(ProjectMachinePlanHelper::byId(QStringLiteral("large")));
    EXPECT_FALSE(dialog.result());
    clock.advance(100);
    test::processEvents();
    ASSERT_EQ(dialog.gate(), ProjectMachineOpenDialog::Gate::pick);
    EXPECT_EQ(dialog.checkingBar(), nullptr);
    EXPECT_EQ(dialog.shell()->titleLabel()->text(), QStringLiteral("Choose a computer"));
    dialog.pick(ProjectMachinePlanHelper::byId(QStringLiteral("large")));
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->plan.id, QStringLiteral("large"));
    EXPECT_FALSE(dialog.result()->replaceConfirmed);
}

TEST_F(MachineViewsTest, AnIdleMachineOnAnotherPlanIsExplainedBeforeItIsReplaced)
{
    machineRuns(R"({"status":"online","plan":"private","busy":false})");
    const struct {
        bool stop;
        const char *plan;
        bool replace;
    } cases[] = {{false, "private", false}, {true, "large", true}};
    for (const auto &c : cases) {
        ProjectMachineOpenDialog dialog(true, sample, {});
        dialog.show();
        ASSERT_TRUE(test::pumpUntil([&] { return dialog.gate() == ProjectMachineOpenDialog::Gate::pick; }));
        EXPECT_TRUE(dialog.picker()->tiles()[1]->isSelected());
        QTest::mouseClick(dialog.picker()->tiles()[2], Qt::LeftButton);
        ASSERT_EQ(dialog.gate(), ProjectMachineOpenDialog::Gate::warn);
        EXPECT_FALSE(dialog.result());
        test::processEvents();
        EXPECT_EQ(dialog.shell()->titleLabel()->text(), QStringLiteral("This computer is still on"));
        auto *keep = dialog.shell()->findChild<OrvaneButton *>(QStringLiteral("machineKeepButton"));
        auto *stop = dialog.shell()->findChild<OrvaneButton *>(QStringLiteral("machineStopButton"));
        ASSERT_NE(keep, nullptr);
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(keep->text(), QStringLiteral("Keep this computer"));
        EXPECT_EQ(stop->text(), QStringLiteral("Turn it off and switch"));
        QTest::mouseClick(c.stop ? stop : keep, Qt::LeftButton);
        ASSERT_TRUE(dialog.result());
        EXPECT_EQ(dialog.result()->plan.id, QString::fromLatin1(c.plan));
        EXPECT_EQ(dialog.result()->replaceConfirmed, c.replace);
    }

    // Picking the plan that already runs closes at once.
    ProjectMachineOpenDialog same(true, sample, {});
    ASSERT_TRUE(test::pumpUntil([&] { return same.gate() == ProjectMachineOpenDialog::Gate::pick; }));
    same.pick(ProjectMachinePlanHelper::byId(QStringLiteral("private")));
    ASSERT_TRUE(same.result());
    EXPECT_EQ(same.result()->plan.id, QStringLiteral("private"));
}

TEST_F(MachineViewsTest, ThePickedResultComesBackThroughTheDialogAndAMissingProjectClosesIt)
{
    machineRuns(R"({"status":"offline"})");
    auto answer = test::observe(showProjectMachineOpenDialog(true, &window, sample));
    ASSERT_NE(route(), nullptr);
    auto *dialog = route()->findChild<ProjectMachineOpenDialog *>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return dialog->gate() == ProjectMachineOpenDialog::Gate::pick; }));
    QTest::mouseClick(dialog->picker()->tiles()[2], Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return answer->done; }));
    ASSERT_TRUE(answer->value->has_value());
    EXPECT_EQ((*answer->value)->plan.id, QStringLiteral("large"));

    ProjectReadyWait never = []() -> QCoro::Task<std::optional<ProjectModel>> { co_return std::nullopt; };
    auto dismissed = test::observe(showProjectMachineOpenDialog(true, &window, sample, never));
    ASSERT_TRUE(test::pumpUntil([&] { return dismissed->done; }));
    EXPECT_FALSE(dismissed->value->has_value());
}

// Opened from the keyboard, the chooser holds the focus on the plan shown as
// chosen: Enter takes it, Tab and Enter take the next one.
TEST_F(MachineViewsTest, EnterChoosesThePlanShownAsChosenAndTabMovesOn)
{
    machineRuns(R"({"status":"offline"})");
    const struct {
        int tabs;
        const char *plan;
    } cases[] = {{0, "private"}, {1, "large"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plan);
        auto answer = test::observe(showProjectMachineOpenDialog(true, &window, sample));
        ASSERT_NE(route(), nullptr);
        auto *dialog = route()->findChild<ProjectMachineOpenDialog *>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(test::pumpUntil([&] {
            AfterFrame::pump();
            return dialog->gate() == ProjectMachineOpenDialog::Gate::pick && dialog->picker() &&
                   QApplication::focusWidget() && dialog->picker()->isAncestorOf(QApplication::focusWidget());
        }));
        auto *tile = qobject_cast<ProjectMachinePlanTile *>(QApplication::focusWidget());
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(tile->isSelected());
        for (int i = 0; i < c.tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(test::pumpUntil([&] { return answer->done; }));
        ASSERT_TRUE(answer->value->has_value());
        EXPECT_EQ((*answer->value)->plan.id, QString::fromLatin1(c.plan));
    }
}

// A loaded machine delivers a Return typed while it was busy before the
// chooser's first frame has put the keyboard on the chosen plan, or while a
// change of the machine's state draws the tiles anew: the Return still takes
// the plan shown as chosen.
TEST_F(MachineViewsTest, AReturnTypedBeforeTheTileHoldsTheKeyboardTakesThePlanShownAsChosen)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const bool redrawn : {false, true}) {
        SCOPED_TRACE(redrawn ? "while the tiles are drawn anew" : "as the chooser comes up");
        machineRuns(R"({"status":"offline"})");
        // The machine's state is known before the chooser opens, as after
        // the dashboard's first look at it.
        ASSERT_NO_THROW(test::runTask(machine.refreshRuntime(sample.uid, true, sample)));
        auto answer = test::observe(showProjectMachineOpenDialog(true, &window, sample));
        ASSERT_NE(route(), nullptr);
        auto *dialog = route()->findChild<ProjectMachineOpenDialog *>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->gate(), ProjectMachineOpenDialog::Gate::pick);
        if (redrawn) {
            ASSERT_TRUE(test::pumpUntil([&] {
                AfterFrame::pump();
                QWidget *focused = QApplication::focusWidget();
                return dialog->picker() && focused && dialog->picker()->isAncestorOf(focused);
            }));
            // A switch elsewhere moves the presence: the tiles are drawn anew
            // and the focused one goes.
            const QPointer<QWidget> focusedTile = QApplication::focusWidget();
            machine.armSwitch(QStringLiteral("private"), QStringLiteral("elsewhere"), QStringLiteral("large"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(focusedTile.isNull()) << "the tiles were drawn anew";
            machine.endSwitch(QStringLiteral("elsewhere"));
        }
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(test::pumpUntil([&] { return answer->done; })) << "the Return was lost";
        ASSERT_TRUE(answer->value->has_value());
        EXPECT_EQ((*answer->value)->plan.id, QStringLiteral("private"));
        test::processEvents();
    }
}

// The commit after the owner's choice reads the machine again. When that
// read hangs, the chooser stays up with its progress bar until the read
// gives up after its 6 s, and takes no second answer meanwhile; then the
// opening goes on with the machine's last known state. The commit shares
// the chooser's own read while that one still hangs.
TEST_F(MachineViewsTest, TheChooserStaysUpBusyWhileTheCommitsMachineReadHangs)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    sample.ownerUid = QStringLiteral("u1");
    constexpr qint64 readLimitMs = 6000;
    ProjectOpenSteps steps = ProjectOpenSteps::defaults();
    steps.currentUserId = [] { return std::optional<QString>(QStringLiteral("u1")); };
    QStringList snacks;
    steps.showSnackBar = [&snacks](QWidget *, QString message) { snacks.append(message); };
    steps.commitMachineChoice = [this](QWidget *context, QString planId, ProjectModel chosen, bool replaceConfirmed) {
        return [](QCoro::Task<ProjectMachineCommit> committing) -> QCoro::Task<std::pair<bool, std::optional<QString>>> {
            const ProjectMachineCommit commit = co_await std::move(committing);
            co_return std::pair<bool, std::optional<QString>>(commit.ok, commit.message);
        }(ProjectMachineChoiceHelper::commit(planId, false, context, chosen, true, replaceConfirmed, &machine));
    };
    const struct {
        const char *name;
        bool chooserReadGaveUp;
        int readsOnceCommitting;
    } cases[] = {{"the chooser's own read still hangs", false, 1}, {"the chooser's own read gave up", true, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        machineRuns(R"({"status":"offline"})");
        ASSERT_NO_THROW(test::runTask(machine.refreshRuntime(sample.uid, true, sample)));
        const int readsBefore = gateway.count(kViewsMachineGet, kViewsMachinePath);
        gateway.script(kViewsMachineGet, kViewsMachinePath,
                       [](WorkspaceTransportRequest request) -> QCoro::Task<WorkspaceTransportReply> {
                           co_await Clock::delay(request.timeoutMs);
                           throw OrvaneError(OrvaneError::Kind::Timeout, QStringLiteral("machine read timed out"));
                       });
        auto opening = test::observe(chooseProjectMachineForOpen(steps, &window, sample, {}));
        ASSERT_NE(route(), nullptr);
        QPointer<ProjectMachineOpenDialog> dialog = route()->findChild<ProjectMachineOpenDialog *>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->gate(), ProjectMachineOpenDialog::Gate::pick);
        if (c.chooserReadGaveUp) {
            clock.advance(readLimitMs);
            test::processEvents();
        }

        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        test::processEvents();
        EXPECT_EQ(gateway.count(kViewsMachineGet, kViewsMachinePath) - readsBefore, c.readsOnceCommitting);
        ASSERT_FALSE(opening->done);
        ASSERT_FALSE(dialog.isNull()) << "the chooser closed with nothing left on screen";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->isSettling());
        ASSERT_NE(dialog->checkingBar(), nullptr);
        EXPECT_TRUE(dialog->checkingBar()->isVisible());
        ASSERT_NE(dialog->picker(), nullptr);
        for (ProjectMachinePlanTile *tile : dialog->picker()->tiles())
            EXPECT_FALSE(tile->isTappable()) << tile->plan().id.toStdString();
        ASSERT_NE(dialog->shell()->closeButton(), nullptr);
        EXPECT_FALSE(dialog->shell()->closeButton()->isEnabled());
        // Neither a second answer nor Escape takes the choice back meanwhile.
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        clock.advance(readLimitMs - 1);
        test::processEvents();
        EXPECT_FALSE(opening->done);
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());

        clock.advance(1);
        ASSERT_TRUE(test::pumpUntil([&] { return opening->done; }));
        EXPECT_EQ(opening->value, std::optional<bool>(true)) << "the last known machine state lets the project open";
        EXPECT_EQ(snacks, QStringList());
        ASSERT_TRUE(test::pumpUntil([&] { return !route() || route()->isClosed(); }));
        // The next case starts on a machine read the throttle lets through.
        clock.advance(ControllerProjectMachine::idleRefreshIntervalMs);
        test::processEvents();
    }
}

TEST_F(MachineViewsTest, TheOutOfMemoryOfferNamesTheNextPlanOrNone)
{
    const struct {
        const char *plan;
        const char *upgrade;
        const char *subtitle;
    } cases[] = {
        {"free", "Upgrade to Plus · 30%",
         "A larger machine keeps the preview and the agents running. It is billed while this project is open."},
        {"large", nullptr, "This project is already on the largest machine."},
    };
    for (const auto &c : cases) {
        ProjectModel onPlan = sample;
        onPlan.machinePlanId = QString::fromLatin1(c.plan);
        auto closed = test::observe(showProjectMachineOutOfMemoryDialog(&window, onPlan));
        ASSERT_NE(route(), nullptr);
        auto *shell = route()->findChild<OrvaneDialogShell *>(QStringLiteral("projectMachineOutOfMemoryDialog"));
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->titleLabel()->text(), QStringLiteral("Out of memory"));
        EXPECT_EQ(shell->subtitleLabel()->text(), QString::fromUtf8(c.subtitle));
        auto *upgrade = shell->findChild<OrvaneButton *>(QStringLiteral("machineMemoryUpgrade"));
        if (c.upgrade) {
            ASSERT_NE(upgrade, nullptr);
            EXPECT_EQ(upgrade->text(), QString::fromUtf8(c.upgrade));
        } else {
            EXPECT_EQ(upgrade, nullptr);
        }
        QTest::mouseClick(shell->findChild<OrvaneButton *>(QStringLiteral("machineMemoryNotNow")), Qt::LeftButton);
        ASSERT_TRUE(test::pumpUntil([&] { return closed->done; }));
        EXPECT_TRUE(saved.isEmpty());
    }
}

TEST_F(MachineViewsTest, ThePlanPanelLetsOnlyTheOwnerPickAndFreezesWhileSwitching)
{
    machineRuns(R"({"status":"offline"})");
    ProjectModel owned = sample;
    owned.ownerUid = QStringLiteral("owner");
    owned.memberUids = {QStringLiteral("owner"), QStringLiteral("guest")};
    owned.memberRoles = {{QStringLiteral("owner"), QStringLiteral("owner")}, {QStringLiteral("guest"), QStringLiteral("view")}};
    const struct {
        const char *uid;
        bool owner;
    } cases[] = {{"guest", false}, {"owner", true}};
    for (const auto &c : cases) {
        UserModel user;
        user.userProvider = UserProvider{};
        user.userProvider->uid = QString::fromLatin1(c.uid);
        appContainer().read<ControllerAccount>().setUser(user);
        ProjectMachinePlanPanel panel(owned);
        panel.resize(600, 400);
        panel.show();
        EXPECT_EQ(panel.isOwner(), c.owner);
        EXPECT_EQ(panel.ownerNote()->isVisible(), !c.owner);
        EXPECT_EQ(panel.ownerNote()->text(), QStringLiteral("Only the owner can change this machine."));
        EXPECT_FALSE(panel.switchingLine()->isVisible());
        EXPECT_EQ(panel.statusLine()->text(),
                  QStringLiteral("4 CPU · 8 GB · 4 agents. Adds 30% on tokens. No monthly fee."));
        EXPECT_TRUE(panel.picker()->tiles()[1]->isSelected());
        for (ProjectMachinePlanTile *tile : panel.picker()->tiles())
            EXPECT_EQ(tile->isTappable(), c.owner);
    }

    // While a plan change runs, the panel says so and no tile reacts.
    ProjectMachinePlanPanel panel(owned);
    panel.show();
    saveDelayMs = 1000;
    auto applying = test::observe(machine.apply(QStringLiteral("large"), owned, false, false));
    ASSERT_TRUE(machine.busy());
    EXPECT_TRUE(panel.switchingLine()->isVisibleTo(&panel));
    EXPECT_EQ(panel.switchingLine()->text(), QStringLiteral("Switching this project to its new machine."));
    for (ProjectMachinePlanTile *tile : panel.picker()->tiles())
        EXPECT_FALSE(tile->isTappable());
    clock.advance(1000);
    ASSERT_TRUE(test::pumpUntil([&] { return applying->done; }));
    test::processEvents();
    EXPECT_FALSE(panel.switchingLine()->isVisibleTo(&panel));
    EXPECT_TRUE(panel.picker()->tiles()[0]->isTappable());
}

} // namespace
} // namespace orvane
