/*
 * Drives the dashboard's project card, its menu, its rename field and its delete dialog with Qt
 * events, and checks what reaches the card's callbacks. The fixture puts the cards on one window
 * and records in its own members what the callbacks deliver. Time comes from a fake clock, so the
 * double click wait, the hover lift and the delete countdown move on with clock.advance, while
 * spawned tasks and posted events need test::processEvents before their effect can be checked.
 * Menus and dialogs are found through the shared OrvaneModalRoutes instance, where the last open
 * route is the one on top.
 */
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/auth_client.h"
#include "app/project/dashboard/dashboard_controller_hooks.h"
#include "app/project/dashboard/dashboard_create_project_card_widget.h"
#include "app/project/dashboard/dashboard_hooks.h"
#include "app/project/dashboard/delete_project_dialog_widget.h"
#include "app/project/dashboard/project_card_widget.h"
#include "app/project/dashboard/project_icon_widget.h"
#include "app/project/project_export_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_inline_rename_field.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_popup_menu_row.h"
#include "app/ui/orvane_text_controller.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/keyboard_typing.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/project/dashboard/dashboard_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::dashboardProject;

// The rows of the card menu that is open now, by value.
QStringList openMenuValues()
{
    // An empty list stands both for no open route and for a route without content. Otherwise the
    // values follow the child order of the widgets, which lets callers compare the order of the
    // rows too.
    QStringList values;
    const QList<OrvaneModalRoute *> open = OrvaneModalRoutes::instance().open();
    if (open.isEmpty() || !open.last()->content())
        return values;
    for (OrvanePopupMenuRow *row : open.last()->content()->findChildren<OrvanePopupMenuRow *>())
        values.append(row->objectName());
    return values;
}

// Needs an open route, since last() may not be called on an empty list. A missing row is a
// recorded failure that leaves this helper alone; the calling test runs on.
void tapMenuRow(const QString &value)
{
    OrvaneModalRoute *route = OrvaneModalRoutes::instance().open().last();
    auto *row = route->content()->findChild<OrvanePopupMenuRow *>(value);
    ASSERT_NE(row, nullptr) << value.toStdString();
    // QTest delivers the click to the widget it is given and does not look for a child under the
    // point, so the ink well is addressed directly.
    QTest::mouseClick(row->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
}

// Member order matters here: the temporary folder comes before the variable that names it, and the
// window comes after the clock, so the cards in the window are destroyed while the clock still
// exists.
class ProjectCardTest : public ::testing::Test {
protected:
    QTemporaryDir dataHome;
    // Reads dataHome.path() while it is being initialized, so dataHome has to stay declared above
    // it.
    test::ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path().toUtf8()};
    test::FakeClock clock{1767268800000}; // 2026-01-01T12:00:00Z

    ProjectCardTest()
    {
        // The member initializers have already set XDG_DATA_HOME when this body runs, so a root
        // looked up after the clearing sees the temporary folder and not one left from an earlier
        // test.
        appContainer().resetForTest();
        ProjectExportHelper::clearCachedRoots();
        window.resize(900, 700);
    }
    ~ProjectCardTest() override
    {
        // Routes can be left over when a test ends with a menu open or stops at a failed ASSERT.
        // The route list outlives the fixture, so they are closed here.
        for (OrvaneModalRoute *route : OrvaneModalRoutes::instance().open())
            route->pop();
        // Timers due within the next second and the events they post run now, while the window and
        // the members that the callbacks write to still exist.
        clock.advance(1000);
        test::processEvents();
        // The installed hooks and the container are shared by the whole process; a test that
        // changed them would otherwise change the next one.
        DashboardControllerHooks::installed() = DashboardControllerHooks();
        appContainer().resetForTest();
    }

    // The window is the parent and deletes the card, so tests may keep the plain pointer. Cards
    // made by further calls get the same place in the window. Events are processed before
    // returning, so geometry can be read at once.
    ProjectCardWidget *card(ProjectCardArgs args)
    {
        auto *widget = new ProjectCardWidget(std::move(args), &window);
        widget->setGeometry(20, 20, 240, 292);
        window.show();
        test::processEvents();
        return widget;
    }

    // Sets all four actions; a test takes one away by setting it to nullptr. The callbacks hold
    // the fixture's address and so must not run after the fixture is gone.
    ProjectCardArgs fullArgs(const ProjectModel &project)
    {
        ProjectCardArgs args;
        args.project = project;
        args.canOpen = true;
        args.onOpen = [this] { ++opens; };
        args.onTeamAccess = [this] { ++teamAccess; };
        args.onRename = [this](const QString &name) { renames.append(name); };
        // A coroutine without a co_await: it records the choices and ends at its first run, so the
        // captured pointer is not read after a suspension, when the closure might be gone.
        args.onDelete = [this](bool deleteFirebase, bool deleteLocalFiles,
                               std::optional<QString> firebaseId) -> QCoro::Task<void> {
            deletes.append({deleteFirebase, deleteLocalFiles, firebaseId});
            co_return;
        };
        return args;
    }

    // One call of onDelete. The id stays optional, so a test can tell a missing id from an empty
    // one.
    struct DeleteCall {
        bool deleteFirebase;
        bool deleteLocalFiles;
        std::optional<QString> firebaseId;
    };
    QWidget window;
    int opens = 0;
    int teamAccess = 0;
    QStringList renames;
    QList<DeleteCall> deletes;
};

// Units are cut off, not rounded: 23 hours, 59 minutes and 59 seconds still read "23h ago", and 29
// days are 4 whole weeks. From 30 days on a date is shown; 30 days before January 1 is December 2.
TEST(ProjectCardTextTest, RelativeTimeReadsInWholeTruncatedUnits)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1767268800000, Qt::UTC);
    struct Case {
        qint64 agoSeconds;
        const char *text;
    };
    const Case cases[] = {
        {-30, "just now"},     {59, "just now"},          {60, "1m ago"},        {5 * 60, "5m ago"},
        {61 * 60, "1h ago"},   {23 * 3600 + 3599, "23h ago"}, {6 * 86400, "6d ago"}, {7 * 86400, "1w ago"},
        {29 * 86400, "4w ago"}, {30 * 86400, "Dec 2"},
    };
    // The age is subtracted from now, so the case of -30 lies 30 seconds in the future and must
    // still read "just now".
    for (const Case &c : cases)
        EXPECT_EQ(ProjectCardWidget::relativeTimeText(now.addSecs(-c.agoSeconds), now), QString::fromUtf8(c.text))
            << c.agoSeconds;
}

TEST_F(ProjectCardTest, BadgesNameAndTimeShowWhatTheProjectHolds)
{
    ProjectModel project = dashboardProject(QStringLiteral("p1"), QStringLiteral("<b>x</b>"));
    project.supportTier = SupportTier::premium;
    // Creation (3 hours ago) and last opening (61 minutes ago) differ in their whole hours, so the
    // label shows which of the two was used: "1h ago" is the opening, "3h ago" the creation.
    project.createdAt = clock.now().addSecs(-3 * 3600);
    ProjectCardArgs args = fullArgs(project);
    args.lastOpenedAt = clock.now().addSecs(-61 * 60);
    ProjectCardWidget *widget = card(args);
    // Markup in a name is shown as typed.
    EXPECT_EQ(widget->nameLabel()->text(), QStringLiteral("<b>x</b>"));
    // The text check alone would not do: a QLabel left on its automatic format returns the same
    // string from text() but draws the markup as bold type.
    EXPECT_EQ(widget->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(widget->typeBadge()->text(), QStringLiteral("App"));
    EXPECT_TRUE(widget->premiumBadge()->isVisible());
    EXPECT_EQ(widget->timeLabel()->text(), QStringLiteral("1h ago"));

    // The same card takes new arguments, so the badge has to appear and change in place. The last
    // round leaves the count at 2, which keeps the busy badge in the arguments for the comparison
    // with the dot further down.
    for (const auto &[count, text] : {std::pair{0, ""}, {1, "1 agent running"}, {2, "2 agents running"}}) {
        args.busyAgentCount = count;
        widget->setArgs(args);
        EXPECT_EQ(widget->busyBadge()->isVisible(), count > 0);
        if (count > 0) {
            EXPECT_EQ(widget->busyBadge()->text(), QString::fromUtf8(text));
        }
    }
    // The machine views' presence dot comes first in the corner.
    EXPECT_EQ(widget->presenceDot(), nullptr);
    QStringList dotsFor;
    // The hook writes to a local list by reference, so it may not stay installed after this test.
    DashboardHooks::installed().createMachinePresenceDot = [&dotsFor](const ProjectModel &p) -> QWidget * {
        dotsFor.append(p.uid);
        auto *dot = new QWidget;
        dot->setFixedSize(10, 10);
        return dot;
    };
    ProjectCardWidget *withDot = card(args);
    // Taken out before the next ASSERT can end the test early. The fixture's destructor resets
    // DashboardControllerHooks, which is a different set of hooks, and would leave this one in
    // place.
    DashboardHooks::installed() = DashboardHooks();
    ASSERT_NE(withDot->presenceDot(), nullptr);
    EXPECT_EQ(dotsFor, QStringList{QStringLiteral("p1")});
    EXPECT_LT(withDot->presenceDot()->geometry().right(), withDot->busyBadge()->geometry().left());
    // Without a last-opened time the creation time counts.
    args.lastOpenedAt.reset();
    widget->setArgs(args);
    EXPECT_EQ(widget->timeLabel()->text(), QStringLiteral("3h ago"));
}

// Open follows canOpen, while rename and delete follow their callbacks. The team access callback
// is set in each case, so its row stays even when the card may not open. The comparisons cover the
// order of the rows as well.
TEST_F(ProjectCardTest, MenuEntriesFollowTheGivenActions)
{
    const ProjectModel project = dashboardProject(QStringLiteral("p1"), QStringLiteral("Shop"));
    struct Case {
        bool canOpen, rename, remove;
        QStringList values;
    };
    const Case cases[] = {
        {true, true, true, {"open", "team_access", "rename", "delete"}},
        {true, true, false, {"open", "team_access", "rename"}},
        {true, false, false, {"open", "team_access"}},
        {false, false, false, {"team_access"}},
    };
    for (const Case &c : cases) {
        ProjectCardArgs args = fullArgs(project);
        args.canOpen = c.canOpen;
        if (!c.rename)
            args.onRename = nullptr;
        if (!c.remove)
            args.onDelete = nullptr;
        ProjectCardWidget *widget = card(args);
        QStringList values;
        for (const ProjectCardMenuEntry &entry : widget->menuEntries())
            values.append(entry.value);
        EXPECT_EQ(values, c.values);
        // The real menu shows the same rows.
        spawn(widget->openMenuAt(QPoint(60, 60)), QStringLiteral("test"));
        // spawn starts the menu task without waiting for its end; the rows can be read once the
        // pending events have run.
        test::processEvents();
        EXPECT_EQ(openMenuValues(), c.values);
        // "Delete" alone reads in the accent colour.
        for (OrvanePopupMenuRow *row :
             OrvaneModalRoutes::instance().open().last()->content()->findChildren<OrvanePopupMenuRow *>())
            EXPECT_EQ(row->labelColor().rgba(),
                      row->objectName() == QStringLiteral("delete") ? OrvaneColors::accent : OrvaneColors::text)
                << row->objectName().toStdString();
        // Closes the menu without a choice. The card has to notice this by itself and clear its
        // open flag.
        OrvaneModalRoutes::instance().open().last()->pop();
        test::processEvents();
        EXPECT_FALSE(widget->isContextMenuOpen());
        // The card goes after it has seen its menu close, because the spawned task came from it.
        // The next case then starts without this card in the window.
        delete widget;
    }
}

TEST_F(ProjectCardTest, AClickOpensOnlyWhenTheCardMayOpen)
{
    ProjectCardArgs args = fullArgs(dashboardProject(QStringLiteral("p1"), QStringLiteral("Shop")));
    args.canOpen = false;
    ProjectCardWidget *widget = card(args);
    EXPECT_EQ(widget->cursor().shape(), Qt::ForbiddenCursor);
    // This point lies off the name label. A click here opens at once if the card may open, as the
    // same click below shows without any move of the clock.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(120, 60));
    EXPECT_EQ(opens, 0);

    args.canOpen = true;
    widget->setArgs(args);
    EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(120, 60));
    EXPECT_EQ(opens, 1);
    // On the name the open waits for a possible double click.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->nameLabel()->geometry().center());
    EXPECT_EQ(opens, 1);
    // A second outlasts the wait for a double click, so the held click turns into an open and the
    // count goes from 1 to 2.
    clock.advance(1000);
    EXPECT_EQ(opens, 2);
}

// Tab reaches the card and then its menu button; Return or Space acts as a
// click on each, and a card that may not open ignores them.
TEST_F(ProjectCardTest, TheKeyboardOpensTheCardAndItsMenu)
{
    ProjectCardArgs args = fullArgs(dashboardProject(QStringLiteral("p1"), QStringLiteral("Shop")));
    // Made before the card, because Qt's tab order follows creation: one Tab from this button then
    // lands on the card. It sits to the right of the card, which ends at x = 260.
    auto *before = new QPushButton(QStringLiteral("Before"), &window);
    before->move(300, 20);
    ProjectCardWidget *widget = card(args);
    // hasFocus is true only in the active window, so the focus checks below would fail without
    // this wait.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    test::pressOnKeyboard(window.windowHandle(), Qt::Key_Tab);
    ASSERT_TRUE(widget->hasFocus());
    test::pressOnKeyboard(window.windowHandle(), Qt::Key_Return);
    test::pressOnKeyboard(window.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(opens, 2);

    test::pressOnKeyboard(window.windowHandle(), Qt::Key_Tab);
    ASSERT_TRUE(widget->menuButton()->hasFocus());
    test::pressOnKeyboard(window.windowHandle(), Qt::Key_Return);
    test::processEvents();
    ASSERT_TRUE(widget->isContextMenuOpen());
    // The open menu holds the keyboard: Tab walks its entries, Enter chooses.
    const auto focusedEntry = [] {
        // The focus may rest on a child inside a row, so the parents are searched up to the row
        // itself. An empty string means that the focus is in no row.
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (qobject_cast<OrvanePopupMenuRow *>(w))
                return w->objectName();
        }
        return QString();
    };
    EXPECT_EQ(focusedEntry(), QStringLiteral("open"));
    // The number of Tab presses between two entries is left open. The limit of 6 keeps the loop
    // from running forever if the focus does not get there; the ASSERT then reports it.
    for (int i = 0; i < 6 && focusedEntry() != QStringLiteral("team_access"); ++i)
        test::pressOnKeyboard(window.windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(focusedEntry(), QStringLiteral("team_access"));
    test::pressOnKeyboard(window.windowHandle(), Qt::Key_Return);
    test::processEvents();
    EXPECT_EQ(teamAccess, 1);
    EXPECT_FALSE(widget->isContextMenuOpen());

    args.canOpen = false;
    widget->setArgs(args);
    // Focus is given to the card anew so that the key surely reaches it. The count staying at 2
    // then shows a refusal and not a key that went elsewhere.
    widget->setFocus();
    test::pressOnKeyboard(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(opens, 2);
}

TEST_F(ProjectCardTest, RightClickOpensOneMenuAndAChoiceRunsItsAction)
{
    ProjectCardWidget *widget = card(fullArgs(dashboardProject(QStringLiteral("p1"), QStringLiteral("Shop"))));
    QTest::mouseClick(widget, Qt::RightButton, {}, QPoint(100, 100));
    test::processEvents();
    ASSERT_TRUE(widget->isContextMenuOpen());
    // Counted with the menu already open. The second openMenuAt must leave this number alone
    // instead of stacking another menu on the first.
    const int before = OrvaneModalRoutes::instance().count();
    widget->_setCardHovered(false); // ignored while the menu is open
    spawn(widget->openMenuAt(QPoint(10, 10)), QStringLiteral("test"));
    test::processEvents();
    EXPECT_EQ(OrvaneModalRoutes::instance().count(), before);
    tapMenuRow(QStringLiteral("team_access"));
    test::processEvents();
    EXPECT_EQ(teamAccess, 1);
    EXPECT_FALSE(widget->isContextMenuOpen());
    // The menu button's hover is cleared by the closing, so the button does not stay lit after a
    // choice.
    EXPECT_FALSE(widget->isMenuButtonHovered());

    // The menu button opens the same menu under itself.
    QTest::mouseClick(widget->menuButton(), Qt::LeftButton);
    test::processEvents();
    ASSERT_TRUE(widget->isContextMenuOpen());
    tapMenuRow(QStringLiteral("open"));
    test::processEvents();
    EXPECT_EQ(opens, 1);
}

// The card's lift is read from the icon's y position, which is 2 less at the end of 200
// milliseconds and back at its start 200 milliseconds after the pointer leaves.
TEST_F(ProjectCardTest, AHoveredCardLiftsOverTwoHundredMillisecondsAndSettlesBack)
{
    ProjectCardWidget *widget = card(fullArgs(dashboardProject(QStringLiteral("p1"), QStringLiteral("Shop"))));
    const int rest = widget->iconWidget()->y();
    // Enter and leave events are built by hand, so the test does not depend on where the real
    // pointer is. sendEvent delivers them before it returns, and no event processing is needed in
    // between.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(widget, &enter);
    EXPECT_EQ(widget->iconWidget()->y(), rest) << "the lift eases in, it does not jump";
    clock.advance(200);
    EXPECT_EQ(widget->iconWidget()->y(), rest - 2) << "lifted by 2";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
    clock.advance(200);
    EXPECT_EQ(widget->iconWidget()->y(), rest);
}

TEST_F(ProjectCardTest, HoverChangesAreIgnoredWhileTheMenuIsOpen)
{
    ProjectCardWidget *widget = card(fullArgs(dashboardProject(QStringLiteral("p1"), QStringLiteral("Shop"))));
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(widget, &enter);
    EXPECT_TRUE(widget->isCardHovered());
    // A hand-made event reaches just the widget it is sent to, so card and button each need their
    // own.
    QApplication::sendEvent(widget->menuButton(), &enter);
    EXPECT_TRUE(widget->isMenuButtonHovered());
    spawn(widget->openMenuUnderButton(), QStringLiteral("test"));
    test::processEvents();
    ASSERT_TRUE(widget->isContextMenuOpen());
    // Closing clears the button's hover; the card keeps its own until the
    // pointer leaves after the menu.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
    EXPECT_TRUE(widget->isCardHovered());
    OrvaneModalRoutes::instance().open().last()->pop();
    test::processEvents();
    EXPECT_FALSE(widget->isMenuButtonHovered());
    // The same leave event as before, now with the menu closed: this time it takes effect.
    QApplication::sendEvent(widget, &leave);
    EXPECT_FALSE(widget->isCardHovered());

    int taps = 0;
    // Lives on the stack although the window is its parent. It is destroyed first, at the end of
    // the test, and takes itself off the window's list of children. The counter is declared before
    // it and so outlives the callback.
    DashboardCreateProjectCardWidget create([&taps] { ++taps; }, &window);
    create.setGeometry(300, 20, 240, 292);
    // The window is already visible, and Qt leaves a child added to a visible parent hidden until
    // it is shown.
    create.show();
    QApplication::sendEvent(&create, &enter);
    EXPECT_TRUE(create.isHovered());
    QApplication::sendEvent(&create, &leave);
    EXPECT_FALSE(create.isHovered());
    EXPECT_EQ(create.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&create, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

// The field starts with the package form of the name, "My App" becoming "my_app", and what is
// typed is brought into the same form before it is sent. A blank name or an unchanged one closes
// the field without a call.
TEST_F(ProjectCardTest, RenameStartsWithThePackageNameAndSendsOnlyARealChange)
{
    ProjectCardWidget *widget = card(fullArgs(dashboardProject(QStringLiteral("p1"), QStringLiteral("My App"))));
    QTest::mouseDClick(widget, Qt::LeftButton, {}, widget->nameLabel()->geometry().center());
    ASSERT_TRUE(widget->isRenaming());
    ASSERT_NE(widget->renameField(), nullptr);
    EXPECT_EQ(widget->renameField()->controller()->text(), QStringLiteral("my_app"));
    // A click on the card while renaming opens nothing.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(120, 60));
    // A second is enough for a delayed open to fire. Neither the click just made nor the first
    // click of the double click, which began the rename, may open the project later.
    clock.advance(1000);
    EXPECT_EQ(opens, 0);

    widget->renameField()->controller()->setText(QStringLiteral("   "));
    widget->renameField()->commit();
    test::processEvents();
    EXPECT_FALSE(widget->isRenaming());
    EXPECT_TRUE(renames.isEmpty());

    widget->startRename();
    // The field is asked for again after startRename instead of being kept from the first round,
    // which has ended with its commit.
    widget->renameField()->controller()->setText(QStringLiteral("Shop Two"));
    widget->renameField()->commit();
    test::processEvents();
    EXPECT_EQ(renames, QStringList{QStringLiteral("shop_two")});

    // A name already in package form, committed unchanged, sends nothing.
    ProjectCardArgs same = fullArgs(dashboardProject(QStringLiteral("p2"), QStringLiteral("my_app")));
    ProjectCardWidget *plain = card(same);
    plain->startRename();
    plain->renameField()->commit();
    test::processEvents();
    // Still the one entry from the first card: committing "my_app" for a project already named
    // "my_app" adds nothing.
    EXPECT_EQ(renames.size(), 1);

    // Without a rename action a double click does nothing.
    ProjectCardArgs noRename = fullArgs(dashboardProject(QStringLiteral("p3"), QStringLiteral("Shop")));
    noRename.onRename = nullptr;
    ProjectCardWidget *locked = card(noRename);
    QTest::mouseDClick(locked, Qt::LeftButton, {}, locked->nameLabel()->geometry().center());
    EXPECT_FALSE(locked->isRenaming());
}

TEST_F(ProjectCardTest, DeleteWaitsForTheCountdownAndHandsOnTheChoices)
{
    // The link stored with the project names the cloud project.
    test::StoreFixture store;
    auto auth = std::make_shared<test::FakeAuthClient>();
    auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
    AuthClient::install(auth);
    // Runs on any way out of the test, a failed ASSERT included, so the signed-in user does not
    // reach later tests.
    const auto signOut = qScopeGuard([] { AuthClient::install(nullptr); });
    store.put("Projects/p1", {{"ownerUid", "u1"}, {"memberUids", QStringList{"u1"}},
                              {"memberRoles", QVariantMap{{"u1", "owner"}}}});
    store.put("Projects/p1/FirebaseConfig/config",
              {{"firebaseProjectId", "fb-shop"}, {"firebaseProjectName", "Shop prod"}, {"isConnected", true}});
    ProjectCardArgs args = fullArgs(dashboardProject(QStringLiteral("p1"), QStringLiteral("Shop")));
    args.offerLocalFilesChoice = true;
    ProjectCardWidget *widget = card(args);

    // Closed without a choice: nothing is deleted.
    spawn(widget->confirmDelete(), QStringLiteral("test"));
    // The dialog shows data from the store, so it comes up after some waiting. Pumping until it is
    // counted avoids relying on a fixed number of event rounds.
    ASSERT_TRUE(test::pumpUntil(
        [] { return OrvaneModalRoutes::instance().count(QStringLiteral("DeleteProjectDialog")) == 1; }));
    OrvaneModalRoutes::instance().open().last()->pop();
    test::processEvents();
    EXPECT_TRUE(deletes.isEmpty());

    spawn(widget->confirmDelete(), QStringLiteral("test"));
    ASSERT_TRUE(test::pumpUntil(
        [] { return OrvaneModalRoutes::instance().count(QStringLiteral("DeleteProjectDialog")) == 1; }));
    auto *dialog = OrvaneModalRoutes::instance().open().last()->findChild<DeleteProjectDialogWidget *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->firebaseSubtitle(), QStringLiteral("Shop prod (fb-shop)"));
    EXPECT_EQ(dialog->deleteButton()->text(), QStringLiteral("Delete (5s)"));
    // A click during the countdown must do nothing: the dialog is still open afterwards.
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(OrvaneModalRoutes::instance().count(QStringLiteral("DeleteProjectDialog")), 1);
    // The text starts at 5 and drops by one with each second, giving 4, 3, 2 and 1 here. The fifth
    // second, after the loop, removes the number and enables the button.
    for (int left = 4; left >= 1; --left) {
        clock.advance(1000);
        EXPECT_EQ(dialog->deleteButton()->text(), QStringLiteral("Delete (%1s)").arg(left));
        EXPECT_FALSE(dialog->deleteButton()->isEnabled());
    }
    clock.advance(1000);
    EXPECT_EQ(dialog->deleteButton()->text(), QStringLiteral("Delete"));
    EXPECT_TRUE(dialog->deleteButton()->isEnabled());
    // Checked one second after the button was enabled, so the countdown has to have stopped by
    // then and not go on below zero.
    clock.advance(1000);
    EXPECT_FALSE(dialog->isCountdownRunning());
    // A cloud project offers no local files, only the linked project.
    EXPECT_EQ(dialog->localFilesCheckBox(), nullptr);
    ASSERT_NE(dialog->firebaseCheckBox(), nullptr);
    dialog->firebaseCheckBox()->setChecked(true);
    test::renderIfAsked(widget->window(), QStringLiteral("delete_project_dialog"));
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    test::processEvents(6);
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_TRUE(deletes[0].deleteFirebase);
    EXPECT_FALSE(deletes[0].deleteLocalFiles);
    // The id comes from the stored link, not from the card's arguments, which carry no cloud id.
    // It is handed on so that the deletion works on the project the dialog showed.
    EXPECT_EQ(deletes[0].firebaseId, QStringLiteral("fb-shop"));
}

TEST_F(ProjectCardTest, DeleteDialogTextsAndResultFollowItsInputs)
{
    struct Case {
        const char *path;
        const char *firebaseId;
        const char *displayName;
        bool offer;
        bool tickLocal;
        bool extraSentence;
        bool localBox;
        const char *subtitle; // empty: no linked project
        bool resultLocal;
    };
    const Case cases[] = {
        {"cloud://p1", "", "", true, false, false, false, "", false},
        {"cloud://p1", "", "", false, false, false, false, "", true},
        {"/home/ada/p1", "", "", true, false, false, true, "", false},
        {"/home/ada/p1", "", "", true, true, false, true, "", true},
        {"/home/ada/p1", "", "", false, false, true, false, "", true},
        {"cloud://p1", "  ", "Shop", true, false, false, false, "", false},
        {"cloud://p1", "fb-1", "  ", true, false, false, false, "fb-1", false},
        {"cloud://p1", "fb-1", "Shop", true, false, false, false, "Shop (fb-1)", false},
    };
    for (const Case &c : cases) {
        DeleteProjectDialogArgs args;
        args.projectName = QStringLiteral("Shop");
        args.localDiskPath = QString::fromUtf8(c.path);
        args.firebaseProjectId = QString::fromUtf8(c.firebaseId);
        args.firebaseDisplayName = QString::fromUtf8(c.displayName);
        args.offerLocalFilesChoice = c.offer;
        // Built without a parent and not shown; texts, boxes and result can be read right after
        // construction.
        DeleteProjectDialogWidget dialog(args, nullptr);
        const QString base = QStringLiteral("Are you sure you want to delete \"Shop\"? This action cannot be undone.");
        EXPECT_EQ(dialog.message(),
                  c.extraSentence ? base + QStringLiteral(" Linked files on this device will also be removed.") : base)
            << c.path << c.offer;
        EXPECT_EQ(dialog.localFilesCheckBox() != nullptr, c.localBox) << c.path;
        EXPECT_EQ(dialog.hasLinkedFirebaseProject(), *c.subtitle != '\0');
        if (*c.subtitle) {
            EXPECT_EQ(dialog.firebaseSubtitle(), QString::fromUtf8(c.subtitle));
        }
        // Ticking is asked for just in a case that also expects the box, so the pointer is there
        // unless the check above has already failed.
        if (c.tickLocal)
            dialog.localFilesCheckBox()->setChecked(true);
        EXPECT_EQ(dialog.result().deleteLocalFiles, c.resultLocal) << c.path << c.offer;
        // The box for the linked project is not ticked in these cases, so its deletion stays off
        // by default, even where a project is linked.
        EXPECT_FALSE(dialog.result().deleteFirebaseProject);
    }
}

} // namespace
} // namespace orvane
