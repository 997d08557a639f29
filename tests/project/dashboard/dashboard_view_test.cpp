/*
 * Runs a real DashboardView over a real ControllerDashboard, with fetching, navigation and dialogs
 * replaced by lambdas that count, record or answer from fixture members. A test usually fills
 * pages, calls show() and then advances the fake clock by pageDelayMs, because the fake fetch
 * suspends on that clock before it returns its page. Opening a project suspends in the same way
 * for openDelayMs, which lets a test look at the state in between. The signed-in user lives in the
 * shared app container and the hooks in a global object, so the fixture sets both up and resets
 * them around each test.
 */
#include "app/account/controller_account.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/get_storage_helper.h"
#include "app/project/controller_dashboard.h"
#include "app/project/dashboard/dashboard_create_project_card_widget.h"
#include "app/project/dashboard/dashboard_feedback_fab_widget.h"
#include "app/project/dashboard/dashboard_flow_layout.h"
#include "app/project/dashboard/dashboard_header_actions_widget.h"
#include "app/project/dashboard/dashboard_hero_widget.h"
#include "app/project/dashboard/dashboard_hooks.h"
#include "app/project/dashboard/dashboard_project_cards_skeleton_widget.h"
#include "app/project/dashboard/dashboard_view.h"
#include "app/project/dashboard/project_card_widget.h"
#include "app/project/project_export_helper.h"
#include "app/project/project_last_opened_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_popup_menu_row.h"
#include "app/ui/orvane_search_text_field.h"
#include "app/ui/orvane_text_controller.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/keyboard_typing.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/project/dashboard/dashboard_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

using test::dashboardProject;
using test::kDashboardUser;

// Holds the fakes, their counters and the view under test. The lambdas set up in the constructor
// capture this and read the members below when called, so a test can still change pages, busy or
// pendingInvitation after construction.
class DashboardViewTest : public ::testing::Test {
protected:
    QTemporaryDir dataHome;
    // Must stay declared after dataHome: members are initialised in declaration order, and this
    // initialiser reads that directory's path.
    test::ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path().toUtf8()};
    test::FakeClock clock;

    DashboardViewTest()
    {
        appContainer().resetForTest();
        ProjectExportHelper::clearCachedRoots();
        // The local store outlives each test: a project another test opened
        // as this user would come first in the recency order.
        if (GetStorageHelper::instance().isReady()) {
            // Blanks the entries for p0 to p9 under the default user, the ids someProjects() gives
            // its first ten projects. Nothing is written when the store is not ready.
            for (int i = 0; i < 10; ++i)
                GetStorageHelper::instance().setByKey(
                    ProjectLastOpenedHelper::storageKeyPrefix(QStringLiteral("p%1").arg(i)) + kDashboardUser, QString());
        }
        account().setUser(test::dashboardUser(UserRole::member));
        ControllerDashboard::Deps controllerDeps;
        controllerDeps.currentMemberUid = [] { return std::optional<QString>(kDashboardUser); };
        controllerDeps.isOnline = [] { return false; };
        // Picks the page by call count and ignores the cursor. With two pages the first call
        // reports more, since 0 + 1 < 2, and the second does not. A call past the end of the list
        // gets an empty page, because QList::value() returns a default there.
        controllerDeps.fetchRecentPage = [this](QString, std::optional<DocumentSnapshot>)
            -> QCoro::Task<MemberProjectsPageResult> {
            // Counted before the suspension, so a test can tell that a fetch has started without
            // moving the clock.
            const int page = fetches++;
            co_await Clock::delay(pageDelayMs);
            MemberProjectsPageResult result;
            result.projects = pages.value(page);
            result.hasMore = page + 1 < pages.size();
            co_return result;
        };
        // Filters the first page by a name prefix, ignoring case: "APP" would match "app 0" while
        // "zebra" matches nothing. The query is recorded before the delay, and hasMore is left at
        // its default.
        controllerDeps.searchByNamePrefix = [this](QString, QString query, std::optional<DocumentSnapshot>)
            -> QCoro::Task<MemberProjectsPageResult> {
            searches.append(query);
            co_await Clock::delay(pageDelayMs);
            MemberProjectsPageResult result;
            for (const ProjectModel &project : pages.value(0)) {
                if (project.name.toLower().startsWith(query.toLower()))
                    result.projects.append(project);
            }
            co_return result;
        };
        dashboard = std::make_unique<ControllerDashboard>(controllerDeps);

        // A plain pointer: the fixture owns the controller and has to keep it alive for as long as
        // the view.
        deps.dashboard = dashboard.get();
        deps.openProject = [this](QWidget *, ProjectModel project) -> QCoro::Task<void> {
            opened.append(project.uid);
            co_await Clock::delay(openDelayMs);
        };
        // By default the project counts as still accessible and comes back unchanged. A test that
        // needs revoked access swaps this for one that returns nullopt.
        deps.liveProjectOrHandleRevoked = [](QWidget *, ProjectModel project)
            -> QCoro::Task<std::optional<ProjectModel>> { co_return project; };
        deps.renameProject = [this](const QString &name, const QString &id) { renames.append(id + '=' + name); };
        deps.deleteProject = [](bool, bool, std::optional<QString>, QString) -> QCoro::Task<void> { co_return; };
        // No project has a last-opened time here, so the tests move a card to the front by
        // changing its createdAt.
        deps.lastOpenedAt = [](const QString &, const QString &) { return std::optional<QDateTime>(); };
        // True stands for a gate that has sent the user elsewhere, after which the view must not
        // bootstrap.
        deps.profileSetupGate = [this](QWidget *) { return gateRoutes; };
        deps.goToCreateProject = [this](QWidget *) { ++creates; };
        deps.goToFeedback = [this](QWidget *) { ++feedbackOpens; };

        // A reference to the global object, so what is assigned here outlasts the fixture unless
        // the destructor replaces it.
        DashboardHooks &hooks = DashboardHooks::installed();
        hooks.showIdeSettingsDialog = [this](QWidget *, std::optional<ProjectModel> project,
                                             bool teamAccess) -> QCoro::Task<void> {
            // Logs the project's uid, or "none" without a project, and adds "+team" for team
            // access, as in "p0+team".
            settingsCalls.append((project ? project->uid : QStringLiteral("none")) + (teamAccess ? "+team" : ""));
            co_return;
        };
        deps.openInvitationsInbox = [this](QWidget *) -> QCoro::Task<void> {
            ++inboxOpens;
            co_return;
        };
        deps.watchPendingInvitationBadge = [this] { ++badgeWatches; };
        deps.hasPendingInvitation = [this] { return pendingInvitation; };
        hooks.busyAgentCountForProject = [this](const QString &id) { return busy.value(id); };
    }

    // The order matters. Open routes are popped while the view still exists, then the view goes,
    // and the controller is dropped only after the clock has moved on.
    ~DashboardViewTest() override
    {
        for (OrvaneModalRoute *route : OrvaneModalRoutes::instance().open())
            route->pop();
        view.reset();
        // Fake fetches and opens wait 1000 ms by default, so a minute lets the suspended ones
        // resume. They read pages through this after resuming, so that has to happen while the
        // fixture and the controller are still there.
        clock.advance(60000);
        test::processEvents();
        // The installed hooks capture this, so they are replaced before the fixture's memory goes
        // away.
        DashboardHooks::installed() = DashboardHooks();
        dashboard.reset();
        appContainer().resetForTest();
    }

    static ControllerAccount &account() { return appContainer().read<ControllerAccount>(); }

    // Puts up a fresh view over the same controller, so a second call in one test acts as coming
    // back to the page with the controller's state kept. Changes to deps belong before this call.
    // The new view is constructed before the assignment destroys the previous one.
    DashboardView &show(int width = 1000, int height = 760)
    {
        view = std::make_unique<DashboardView>(deps);
        view->resize(width, height);
        view->show();
        test::processEvents();
        // Runs work put off until after the frame. The tests call it again after changes whose
        // effect is deferred in this way, such as a new user reaching the profile gate.
        AfterFrame::pump();
        return *view;
    }

    // Reads the order from the view's cards rather than from the controller's list, so it checks
    // what is on screen. Needs show() first.
    QList<QString> cardIds() const
    {
        QList<QString> ids;
        for (ProjectCardWidget *card : view->cardsInOrder())
            ids.append(card->projectId());
        return ids;
    }

    // One entry per fetch, in call order. The first entry is also the list the fake search looks
    // through.
    QList<QList<ProjectModel>> pages;
    qint64 pageDelayMs = 1000;
    qint64 openDelayMs = 1000;
    int fetches = 0;
    QStringList searches;
    QStringList opened;
    QStringList renames;
    QStringList settingsCalls;
    int creates = 0;
    int inboxOpens = 0;
    int badgeWatches = 0;
    int feedbackOpens = 0;
    bool gateRoutes = false;
    bool pendingInvitation = false;
    // A project without an entry reads as 0 running agents.
    QHash<QString, int> busy;
    std::unique_ptr<ControllerDashboard> dashboard;
    DashboardView::Deps deps;
    std::unique_ptr<DashboardView> view;
};

// Makes p0, p1 and so on, each a minute older than the one before: p0 lies 60000 ms before the
// base time and p2 180000 ms. Newest first therefore gives p0, p1, p2, the order the tests expect
// from cardIds().
QList<ProjectModel> someProjects(int count)
{
    QList<ProjectModel> list;
    for (int i = 0; i < count; ++i)
        list.append(dashboardProject(QStringLiteral("p%1").arg(i), QStringLiteral("app %1").arg(i),
                                     {{kDashboardUser, QStringLiteral("owner")}}, 1767225600000 - (i + 1) * 60000));
    return list;
}

TEST_F(DashboardViewTest, FirstLoadShowsFiveSkeletonsThenTheCreateTileAlone)
{
    // One page without projects: the fetch succeeds with nothing to show and reports no further
    // page.
    pages = {{}};
    show();
    EXPECT_TRUE(view->isBootstrapped());
    EXPECT_EQ(badgeWatches, 1);
    // The fetch is suspended on the fake clock, so the loading state holds until the clock is
    // advanced below.
    EXPECT_EQ(view->body(), DashboardView::Body::loading);
    EXPECT_EQ(view->loadingSkeleton()->count(), 5);
    EXPECT_TRUE(view->loadingSkeleton()->isVisible());
    test::renderIfAsked(view.get(), QStringLiteral("dashboard_loading"));

    clock.advance(pageDelayMs);
    EXPECT_EQ(view->body(), DashboardView::Body::main);
    EXPECT_EQ(view->hero()->subtitleLabel()->text(), QStringLiteral("Create your first project"));
    EXPECT_EQ(view->gridLayout()->widgets(), QList<QWidget *>{view->createCard()});
    EXPECT_FALSE(view->loadMoreButton()->isVisible());
    test::renderIfAsked(view.get(), QStringLiteral("dashboard_empty"));

    // Showing again neither loads nor watches a second time.
    view->hide();
    view->show();
    AfterFrame::pump();
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(badgeWatches, 1);
}

TEST_F(DashboardViewTest, AnIncompleteProfileIsRoutedBeforeAnythingLoads)
{
    // Has to be set before show(), which is where the gate is first asked.
    gateRoutes = true;
    show();
    EXPECT_FALSE(view->isBootstrapped());
    EXPECT_EQ(fetches, 0);
}

TEST_F(DashboardViewTest, AChangeOfUserRunsOnlyTheProfileGateAgain)
{
    int gateRuns = 0;
    deps.profileSetupGate = [&gateRuns](QWidget *) {
        ++gateRuns;
        return false;
    };
    pages = {{}};
    show();
    clock.advance(pageDelayMs);
    EXPECT_EQ(gateRuns, 1);
    // Setting a user with the same uid must not count as a change, even though the model is a new
    // object.
    account().setUser(test::dashboardUser(UserRole::member)); // same user
    AfterFrame::pump();
    EXPECT_EQ(gateRuns, 1);
    account().setUser(test::dashboardUser(UserRole::member, QStringLiteral("u2")));
    // The gate is put off until after the frame, so the count moves from 1 to 2 only once pump()
    // has run. The fetch count staying at 1 shows that the list is not loaded again.
    EXPECT_EQ(gateRuns, 1);
    AfterFrame::pump();
    EXPECT_EQ(gateRuns, 2);
    EXPECT_EQ(fetches, 1);
}

TEST_F(DashboardViewTest, HeroCountsTheShownProjects)
{
    EXPECT_EQ(DashboardHeroWidget::subtitleText(0), QStringLiteral("Create your first project"));
    EXPECT_EQ(DashboardHeroWidget::subtitleText(1), QStringLiteral("1 project · recently updated"));
    EXPECT_EQ(DashboardHeroWidget::subtitleText(12), QStringLiteral("12 projects · recently updated"));
    pages = {someProjects(1)};
    show();
    clock.advance(pageDelayMs);
    EXPECT_EQ(view->hero()->subtitleLabel()->text(), QStringLiteral("1 project · recently updated"));
    EXPECT_EQ(cardIds(), QList<QString>{QStringLiteral("p0")});
    test::renderIfAsked(view.get(), QStringLiteral("dashboard_one_project"));
}

TEST_F(DashboardViewTest, TheTopBarToolsKeepTheirWidthAndScrollSidewaysInANarrowWindow)
{
    // No page is set and the clock stays put, since the top bar is already there while the list
    // loads.
    show(1000);
    auto *tools = view->findChild<QScrollArea *>(QStringLiteral("dashboardTopBarTools"));
    ASSERT_NE(tools, nullptr);
    // The size hint of the inner widget is the width that the whole row of tools asks for. A
    // scroll area of exactly that width has nothing to scroll.
    const int wanted = tools->widget()->sizeHint().width();
    EXPECT_EQ(tools->width(), wanted) << "with room, every tool shows";
    const int searchWidth = view->searchField()->width();

    view->resize(360, 760);
    test::processEvents();
    EXPECT_LT(tools->width(), wanted);
    EXPECT_EQ(view->searchField()->width(), searchWidth) << "the search field is not squeezed";
    // One wheel notch down with Shift held. The delta is vertical, so the bar moves only if the
    // scroll area turns it into a sideways scroll.
    QWheelEvent wheel(QPointF(5, 5), tools->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(tools->viewport(), &wheel);
    clock.advance(1000);
    test::processEvents();
    EXPECT_GT(tools->horizontalScrollBar()->value(), 0) << "the hidden tools can be scrolled into view";
}

TEST_F(DashboardViewTest, EveryTabStopIsAControlThatShowsItsFocus)
{
    pages = {someProjects(3)};
    show();
    clock.advance(pageDelayMs);
    QList<QWidget *> stops;
    QWidget *widget = view.get();
    // The focus chain is a ring, so following it from the view until it comes back to the view
    // visits each widget once. Hidden, disabled and click-only widgets are left out because Tab
    // skips them.
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(view.get()) && widget->isEnabled())
            stops.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget != view.get());
    for (QWidget *stop : stops)
        EXPECT_EQ(qobject_cast<QAbstractScrollArea *>(stop), nullptr)
            << "a scroll area draws no focus ring: " << stop->objectName().toStdString();
    EXPECT_TRUE(stops.contains(view->findChild<DashboardCreateProjectCardWidget *>()));
    DashboardToolbarIconButton *bell = view->headerActions()->button(QStringLiteral("Notifications"));
    for (QWidget *tool : view->headerActions()->visibleButtons())
        EXPECT_TRUE(stops.contains(tool)) << tool->objectName().toStdString();
    EXPECT_TRUE(stops.contains(view->feedbackFab()->openPart()));
    EXPECT_TRUE(stops.contains(view->feedbackFab()->closePart()));

    // The keys that press a focused control press these too.
    QTest::keyClick(bell, Qt::Key_Space);
    EXPECT_EQ(inboxOpens, 1);
    QTest::keyClick(bell, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(inboxOpens, 1) << "a modified key is not a press";
    QTest::keyClick(view->feedbackFab()->openPart(), Qt::Key_Return);
    EXPECT_EQ(feedbackOpens, 1);
}

// Tab reads the page as the eye does: the top bar, the create tile, the
// cards row by row (each with its menu), then the feedback pill, also when
// a card made later moved to the front; Shift+Tab walks it back.
TEST_F(DashboardViewTest, TabFollowsThePageFromTheTopBarThroughTheCardsToTheFeedbackPill)
{
    pages = {someProjects(3)};
    show(1000, 760);
    clock.advance(pageDelayMs);
    ProjectModel newest = dashboard->projectById(QStringLiteral("p2")).value();
    // A creation time later than the others' puts p2 in front after its card already exists, so
    // the tab order has to follow the move and not the order in which the cards were made.
    newest.createdAt = clock.now();
    dashboard->_upsertProjectLocally(newest);
    ASSERT_EQ(cardIds(), (QList<QString>{"p2", "p0", "p1"}));
    view->activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // walk below depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

    // Where each stop belongs, in the order the page reads.
    QList<QWidget *> landmarks{view->searchField(), view->headerActions(), view->createCard()};
    for (ProjectCardWidget *card : view->cardsInOrder())
        landmarks << card;
    landmarks << view->feedbackFab()->openPart() << view->feedbackFab()->closePart();
    // Gives the index of the landmark that is, or contains, the focused widget: 0 the search
    // field, 1 the tools, 2 the create tile, 3 to 5 the cards p2, p0 and p1, 6 and 7 the two parts
    // of the pill. A stop outside them gives -1, which makes the comparison below fail.
    const auto landmarkOf = [&](const QWidget *stop) -> qsizetype {
        for (qsizetype i = 0; i < landmarks.size(); ++i) {
            if (stop == landmarks.at(i) || landmarks.at(i)->isAncestorOf(stop))
                return i;
        }
        return -1;
    };
    // One round of the page, from the search field back to it.
    const auto walk = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QList<qsizetype> seen;
        view->searchField()->editorWidget()->setFocus(Qt::TabFocusReason);
        // The limit keeps the test from hanging if the focus never gets back to the search field.
        for (int step = 0; step < 40; ++step) {
            test::pressOnKeyboard(view->windowHandle(), key, modifiers);
            const qsizetype at = landmarkOf(QApplication::focusWidget());
            if (at == 0)
                break;
            // Neighbouring stops within one landmark are recorded once, so a card and its menu
            // button, seen as 3, 3, come out as a single 3.
            if (seen.isEmpty() || seen.last() != at)
                seen << at;
        }
        return seen;
    };
    EXPECT_EQ(walk(Qt::Key_Tab, Qt::NoModifier), (QList<qsizetype>{1, 2, 3, 4, 5, 6, 7}))
        << "tools, create tile, p2 p0 p1, feedback pill";
    // Going backwards from the search field wraps round to the end of the page, so the first stop
    // is the pill's close part.
    EXPECT_EQ(walk(Qt::Key_Backtab, Qt::ShiftModifier), (QList<qsizetype>{7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(DashboardViewTest, AnEmptySearchShowsTheNoResultsPanelAndClearingBringsTheListBack)
{
    pages = {someProjects(3)};
    show();
    clock.advance(pageDelayMs);
    EXPECT_EQ(view->searchField()->hintText(), QStringLiteral("Search projects…"));
    view->searchField()->controller()->setText(QStringLiteral("zebra"));
    // Emitted by hand with the same text, because the search is started through this signal and
    // the text above was set from code.
    Q_EMIT view->searchField()->changed(QStringLiteral("zebra"));
    // Ends the controller's wait before a search. The fake search then starts and suspends for
    // pageDelayMs, so the checks that follow see it in flight.
    clock.advance(ControllerDashboard::searchRunDelayMs);
    // While the search runs the grid stays, with three skeletons below it.
    EXPECT_EQ(view->body(), DashboardView::Body::main);
    EXPECT_TRUE(view->searchingSkeleton()->isVisible());
    EXPECT_EQ(view->searchingSkeleton()->count(), 3);
    clock.advance(pageDelayMs);
    EXPECT_EQ(searches, QStringList{QStringLiteral("zebra")});
    EXPECT_EQ(view->body(), DashboardView::Body::noResults);
    const QList<QLabel *> labels = view->noResultsPanel()->findChildren<QLabel *>();
    QStringList texts;
    for (QLabel *label : labels)
        texts.append(label->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("No matching projects"), QStringLiteral("Try a different search term")}));
    test::renderIfAsked(view.get(), QStringLiteral("dashboard_no_results"));

    view->searchField()->clear();
    // The clock is not moved here: clearing must bring back the three loaded projects at once,
    // without waiting for a request.
    EXPECT_EQ(view->body(), DashboardView::Body::main);
    EXPECT_EQ(cardIds().size(), 3);
}

TEST_F(DashboardViewTest, ScrollingNearTheEndLoadsOneMorePage)
{
    // The second page drops the first twelve of fourteen, leaving p12 and p13, so ids and ages
    // carry on where the first page stops.
    pages = {someProjects(12), someProjects(14).mid(12)};
    show(1000, 600);
    clock.advance(pageDelayMs);
    ASSERT_EQ(view->body(), DashboardView::Body::main);
    EXPECT_TRUE(view->loadMoreButton()->isVisible());
    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    // Makes sure there is enough to scroll that a position ten pixels short of the limit lies
    // above the bottom.
    ASSERT_GT(bar->maximum(), DashboardView::nearEndDistance + 10);
    bar->setValue(bar->maximum() - DashboardView::nearEndDistance - 10);
    EXPECT_EQ(fetches, 1);
    // The limit is inclusive: at nearEndDistance + 10 from the end nothing happened, at exactly
    // nearEndDistance the second fetch starts.
    bar->setValue(bar->maximum() - DashboardView::nearEndDistance);
    EXPECT_EQ(fetches, 2);
    EXPECT_TRUE(view->loadingMoreSkeleton()->isVisible());
    EXPECT_EQ(view->loadingMoreSkeleton()->count(), 2);
    EXPECT_FALSE(view->loadMoreButton()->isVisible());
    // Scrolling on to the very end while that page is loading must not start a third fetch.
    bar->setValue(bar->maximum());
    EXPECT_EQ(fetches, 2);
    test::renderIfAsked(view.get(), QStringLiteral("dashboard_loading_more"));
    // The second page is the last, since 1 + 1 < 2 is false, so the button does not come back and
    // 12 + 2 cards remain.
    clock.advance(pageDelayMs);
    EXPECT_EQ(cardIds().size(), 14);
    EXPECT_FALSE(view->loadingMoreSkeleton()->isVisible());
    EXPECT_FALSE(view->loadMoreButton()->isVisible());
}

TEST_F(DashboardViewTest, CardActionsFollowTheProjectRoleAndAccountRights)
{
    const QString other = QStringLiteral("u9");
    pages = {{dashboardProject(QStringLiteral("own"), QStringLiteral("own"), {{kDashboardUser, "owner"}}),
              dashboardProject(QStringLiteral("edit"), QStringLiteral("edit"), {{other, "owner"}, {kDashboardUser, "edit"}}),
              dashboardProject(QStringLiteral("view"), QStringLiteral("view"), {{other, "owner"}, {kDashboardUser, "view"}}),
              dashboardProject(QStringLiteral("foreign"), QStringLiteral("foreign"), {{other, "owner"}})}};
    struct Case {
        UserRole role;
        const char *project;
        bool canOpen, rename, remove, offerLocalChoice;
    };
    // Project role and account role both count. An owner may delete as a member or admin but not
    // with the sales role, an edit role allows renaming without deleting, and among these cases
    // the choice of local files is offered to the admin alone.
    const Case cases[] = {
        {UserRole::member, "own", true, true, true, false},   {UserRole::member, "edit", true, true, false, false},
        {UserRole::member, "view", true, false, false, false}, {UserRole::sales, "own", true, true, false, false},
        {UserRole::admin, "own", true, true, true, true},
    };
    show();
    clock.advance(pageDelayMs);
    for (const Case &c : cases) {
        // The view is not rebuilt between cases: its cards have to take on the new role at once,
        // with no pump and no clock step.
        account().setUser(test::dashboardUser(c.role));
        ProjectCardWidget *card = view->cardFor(QString::fromUtf8(c.project));
        ASSERT_NE(card, nullptr);
        const ProjectCardArgs &args = card->args();
        EXPECT_EQ(args.canOpen, c.canOpen) << c.project;
        // An action that is not offered is passed to the card as an empty callback.
        EXPECT_EQ(bool(args.onRename), c.rename) << c.project << int(c.role);
        EXPECT_EQ(bool(args.onDelete), c.remove) << c.project << int(c.role);
        EXPECT_EQ(args.offerLocalFilesChoice, c.offerLocalChoice);
    }
    // A project listing someone else only opens for staff.
    account().setUser(test::dashboardUser(UserRole::member));
    dashboard->_upsertProjectLocally(
        dashboardProject(QStringLiteral("staff"), QStringLiteral("staff"), {{other, "owner"}}));
    EXPECT_FALSE(view->cardFor(QStringLiteral("staff"))->args().canOpen);
    // The dev role may open a project whose role map does not list the user, but that does not
    // bring the right to rename it.
    account().setUser(test::dashboardUser(UserRole::dev));
    EXPECT_TRUE(view->cardFor(QStringLiteral("staff"))->args().canOpen);
    EXPECT_FALSE(bool(view->cardFor(QStringLiteral("staff"))->args().onRename));

    // The callback takes only the new name. The project id is already bound to it, which is what
    // "own=shop" shows.
    view->cardFor(QStringLiteral("own"))->args().onRename(QStringLiteral("shop"));
    EXPECT_EQ(renames, QStringList{QStringLiteral("own=shop")});
}

TEST_F(DashboardViewTest, WhileOneProjectOpensNoCardOpensAndTheCreateTileWaits)
{
    pages = {someProjects(3)};
    show();
    clock.advance(pageDelayMs);
    ProjectCardWidget *first = view->cardFor(QStringLiteral("p0"));
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, 40));
    EXPECT_EQ(opened, QStringList{QStringLiteral("p0")});
    // The state lasts until the fake open resumes after openDelayMs. Besides the cards being
    // switched off, the view must itself refuse a direct _openProject call, which does not go
    // through a card's canOpen.
    EXPECT_TRUE(view->isOpeningProject());
    for (ProjectCardWidget *card : view->cardsInOrder())
        EXPECT_FALSE(card->args().canOpen) << card->projectId().toStdString();
    // A second click and the create tile do nothing meanwhile.
    spawn(view->_openProject(dashboard->projectModels().at(1)), QStringLiteral("test"));
    QTest::mouseClick(view->createCard(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(creates, 0);

    // Lets the pending open finish, after which the cards and the create tile have to work again.
    clock.advance(openDelayMs);
    EXPECT_FALSE(view->isOpeningProject());
    for (ProjectCardWidget *card : view->cardsInOrder())
        EXPECT_TRUE(card->args().canOpen);
    QTest::mouseClick(view->createCard(), Qt::LeftButton);
    EXPECT_EQ(creates, 1);
}

TEST_F(DashboardViewTest, CardsAreKeptPerProjectAndReorderedNotRebuilt)
{
    pages = {someProjects(3)};
    show();
    clock.advance(pageDelayMs);
    EXPECT_EQ(cardIds(), (QList<QString>{"p0", "p1", "p2"}));
    ProjectCardWidget *p1 = view->cardFor(QStringLiteral("p1"));
    ProjectCardWidget *p2 = view->cardFor(QStringLiteral("p2"));
    // A rename in progress is state held by the card itself, so a card that was rebuilt instead of
    // moved would lose it.
    p1->startRename();
    ASSERT_TRUE(p1->isRenaming());

    ProjectModel newest = dashboard->projectById(QStringLiteral("p2")).value();
    newest.createdAt = clock.now();
    dashboard->_upsertProjectLocally(newest);
    EXPECT_EQ(cardIds(), (QList<QString>{"p2", "p0", "p1"}));
    EXPECT_EQ(view->cardFor(QStringLiteral("p1")), p1);
    EXPECT_EQ(view->cardFor(QStringLiteral("p2")), p2);
    EXPECT_TRUE(p1->isRenaming());
    // The create tile keeps the first place in the grid even when a project newer than the rest
    // moves to the front.
    EXPECT_EQ(view->gridLayout()->widgets().first(), view->createCard());

    dashboard->removeProjectLocally(QStringLiteral("p0"));
    EXPECT_EQ(cardIds(), (QList<QString>{"p2", "p1"}));
    EXPECT_EQ(view->cardFor(QStringLiteral("p0")), nullptr);
    EXPECT_EQ(view->hero()->subtitleLabel()->text(), QStringLiteral("2 projects · recently updated"));

    busy.insert(QStringLiteral("p2"), 1);
    // Changing the hash alone tells nobody. The badge is refreshed when the controller notifies,
    // and the count is then read through the hook.
    dashboard->notifyListeners();
    EXPECT_EQ(p2->busyBadge()->text(), QStringLiteral("1 agent running"));
}

TEST_F(DashboardViewTest, ToolbarButtonsFollowTheAccountRole)
{
    pages = {{}};
    show();
    struct Case {
        UserRole role;
        QStringList labels;
    };
    // Labels are listed in the order shown, and the comparison depends on it. Users appears for
    // the two admin roles, Sales for those and the two sales roles, while dev gets the same
    // buttons as a member.
    const Case cases[] = {
        {UserRole::member, {"Notifications", "Support", "Settings"}},
        {UserRole::admin, {"Notifications", "Users", "Sales", "Support", "Settings"}},
        {UserRole::superAdmin, {"Notifications", "Users", "Sales", "Support", "Settings"}},
        {UserRole::sales, {"Notifications", "Sales", "Support", "Settings"}},
        {UserRole::salesManager, {"Notifications", "Sales", "Support", "Settings"}},
        {UserRole::dev, {"Notifications", "Support", "Settings"}},
    };
    for (const Case &c : cases) {
        account().setUser(test::dashboardUser(c.role));
        QStringList labels;
        for (DashboardToolbarIconButton *button : view->headerActions()->visibleButtons())
            labels.append(button->label());
        EXPECT_EQ(labels, c.labels) << int(c.role);
    }
    // Without a user three buttons remain, as many as a plain member has.
    account().setUser(std::nullopt);
    EXPECT_EQ(view->headerActions()->visibleButtons().size(), 3);
}

TEST_F(DashboardViewTest, NotificationsSettingsAndTeamAccessReachTheirHooks)
{
    // The same p0 on both pages: the fake serves pages by call count, so the fetch after the
    // second show() finds the project again rather than an empty page.
    pages = {someProjects(1), someProjects(1)};
    show();
    clock.advance(pageDelayMs);
    DashboardToolbarIconButton *bell = view->headerActions()->button(QStringLiteral("Notifications"));
    EXPECT_FALSE(bell->showsBadge());
    pendingInvitation = true;
    // The flag is a plain fixture member, so the bell shows its badge only after the controller
    // notifies its listeners.
    dashboard->notifyListeners();
    EXPECT_TRUE(bell->showsBadge());
    QTest::mouseClick(bell, Qt::LeftButton);
    EXPECT_EQ(inboxOpens, 1);
    QTest::mouseClick(view->headerActions()->button(QStringLiteral("Settings")), Qt::LeftButton);
    test::processEvents();

    ProjectCardWidget *card = view->cardFor(QStringLiteral("p0"));
    // Spawned rather than awaited, because the test has to click a row while the menu is open.
    spawn(card->openMenuAt(QPoint(40, 40)), QStringLiteral("test"));
    test::processEvents();
    OrvaneModalRoute *menu = OrvaneModalRoutes::instance().open().last();
    auto *row = menu->content()->findChild<OrvanePopupMenuRow *>(QStringLiteral("team_access"));
    ASSERT_NE(row, nullptr);
    test::renderIfAsked(view.get(), QStringLiteral("dashboard_card_menu"));
    QTest::mouseClick(row->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    test::processEvents();
    // The toolbar's settings button passes no project and the card's menu row passes p0 with team
    // access, in the order they were clicked.
    EXPECT_EQ(settingsCalls, (QStringList{QStringLiteral("none"), QStringLiteral("p0+team")}));

    // A project whose access is gone opens no settings.
    deps.liveProjectOrHandleRevoked = [](QWidget *, ProjectModel) -> QCoro::Task<std::optional<ProjectModel>> {
        co_return std::nullopt;
    };
    // A fresh view is put up to work with the replaced dependency.
    show();
    clock.advance(pageDelayMs);
    ASSERT_EQ(dashboard->projectModels().size(), 1);
    spawn(view->_openProjectSettings(dashboard->projectModels().first()), QStringLiteral("test"));
    test::processEvents();
    // Still the two calls from above: with nullopt as the answer the settings hook is not reached.
    EXPECT_EQ(settingsCalls.size(), 2);
}

TEST_F(DashboardViewTest, TheFeedbackPillOpensTheBoardAndOnceClosedStaysClosed)
{
    pages = {{}};
    show();
    clock.advance(pageDelayMs);
    ASSERT_TRUE(view->feedbackFab()->isVisible());
    const QRect pill = view->feedbackFab()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the true edge: 736
    // in a view 760 high, a margin of 24.
    EXPECT_EQ(pill.bottom() + 1, view->height() - 24);
    QTest::mouseClick(view->feedbackFab()->openPart(), Qt::LeftButton);
    EXPECT_EQ(feedbackOpens, 1);
    QTest::mouseClick(view->feedbackFab()->closePart(), Qt::LeftButton);
    EXPECT_TRUE(dashboard->feedbackFabDismissed());
    EXPECT_FALSE(view->feedbackFab()->isVisible());
    // The dismissal is kept in the controller, which this second view shares, so the pill must be
    // hidden from the start.
    show();
    EXPECT_FALSE(view->feedbackFab()->isVisible());
}

TEST_F(DashboardViewTest, ABannedUserSeesOnlyTheBannedScreen)
{
    UserModel banned = test::dashboardUser(UserRole::member);
    banned.isBanned = true;
    account().setUser(banned);
    pages = {someProjects(2)};
    show();
    // The projects are never waited for: the banned screen must show without the clock having
    // moved.
    EXPECT_EQ(view->body(), DashboardView::Body::banned);
    ASSERT_NE(view->bannedView(), nullptr);
    EXPECT_TRUE(view->bannedView()->isVisible());
    EXPECT_FALSE(view->searchField()->isVisible());
    EXPECT_FALSE(view->feedbackFab()->isVisible());
}

TEST_F(DashboardViewTest, NamesFromDocumentsShowAsTyped)
{
    pages = {{dashboardProject(QStringLiteral("p1"), QStringLiteral("<b>x</b>"))}};
    show();
    clock.advance(pageDelayMs);
    QLabel *name = view->cardFor(QStringLiteral("p1"))->nameLabel();
    EXPECT_EQ(name->text(), QStringLiteral("<b>x</b>"));
    // text() returns the raw string in any format, so this check is the one that counts: with
    // QLabel's default, AutoText, the same string would be drawn as a bold x.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
}

} // namespace
} // namespace orvane

// The page comes up with nothing holding the keyboard (the page left took
// it along): the first card takes it once cards show, with its ring drawn.
// A place the user chose is kept.
TEST_F(DashboardViewTest, ThePageComingUpGivesTheKeyboardToTheFirstCard)
{
    pages = {someProjects(3)};
    show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    AfterFrame::pump();
    // The window's own focus widget: what the keyboard reaches once the
    // window is active, whenever the platform reports it so.
    const auto focusName = [&] {
        QWidget *at = view->focusWidget();
        return std::string(at ? at->metaObject()->className() : "nothing");
    };
    // The focus may sit on a child of the card or of the search field, so a descendant counts as
    // well as the holder itself.
    const auto within = [&](const QWidget *holder) {
        QWidget *at = view->focusWidget();
        return at && (at == holder || holder->isAncestorOf(at));
    };
    clock.advance(pageDelayMs);
    // Cards appear only once the page has arrived, so the focus is checked after both the clock
    // step and the after-frame work.
    AfterFrame::pump();
    ASSERT_EQ(cardIds(), (QList<QString>{"p0", "p1", "p2"}));
    EXPECT_TRUE(within(view->cardsInOrder().first())) << focusName();
    EXPECT_TRUE(OrvaneFocusRing::keyboardNavigation()) << "the ring is drawn";

    // Gone and back, as a project's page left: the first card again; the
    // user's own place stays when the cards change.
    view->hide();
    // A window remembers its focus widget while hidden. Clearing it makes sure that the check
    // after showing again cannot pass on a leftover from before.
    if (QWidget *held = view->focusWidget())
        held->clearFocus();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    AfterFrame::pump();
    EXPECT_TRUE(within(view->cardsInOrder().first())) << focusName();
    view->searchField()->editorWidget()->setFocus(Qt::TabFocusReason);
    // Moves p2 to the front, so the first card is now another one. The keyboard must stay in the
    // search field, where it was just put, and not jump to that card.
    ProjectModel newest = dashboard->projectById(QStringLiteral("p2")).value();
    newest.createdAt = clock.now();
    dashboard->_upsertProjectLocally(newest);
    AfterFrame::pump();
    EXPECT_TRUE(within(view->searchField())) << focusName();
}
