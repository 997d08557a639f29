/*
 * Checks the navigation controller against a real navigator filled with placeholder pages. The
 * controller keeps its own list of route names beside the navigator's routes, and the tests pin
 * the order in which an operation touches them: the list and its notification first, then a
 * product event if there is one, then the navigator. They also cover the cases where the two
 * records differ on purpose. The support tests answer the access mode question first by script and
 * then by clicking the real dialog. The last tests use the neighbouring controllers and the event
 * log on their own, without a navigator.
 */
#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/platform/navigator_observer.h"
#include "app/platform/navigator_pop_guard.h"
#include "app/platform/product_analytics_helper.h"
#include "app/project/controller_project.h"
#include "app/support/controller_support.h"
#include "app/support/support_access_mode_dialog.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_feature_hooks.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// These routes get a plain label as their page. The editor is left out because the route generator
// in SetUp builds it.
const QStringList kNavigationTestRouteNames{
    "/FirstView",       "/SignInView",         "/CompleteProfileView", "/MultiAccountView",
    "/DashboardView",   "/CreateProjectView",  "/FeedbackView",        "/BillingView",
    "/PublishView",     "/BillingSubscriptionsView", "/AccountingView", "/SalesView",
    "/SalesTeamView",   "/SalesAdminView",     "/UserAdminView",       "/AccountBannedView",
    "/SupportView",     "/MarketplaceView",    "/MaintenanceView",     "/NoInternetView",
    "/OldAppVersionView",
};

// Neither banned nor incomplete by default, so going to the dashboard ends there unless a test
// changes one of the two.
UserModel navigationTestUser(UserRole role = UserRole::member, bool banned = false)
{
    UserModel user;
    user.userProvider = UserProvider{QStringLiteral("uid-1"), QStringLiteral("Ada"), QStringLiteral("ada@example.com"),
                                     true, false, QStringLiteral("+15550100")};
    user.provider = QStringLiteral("google.com");
    user.userRole = role;
    user.isBanned = banned;
    user.companyName = QStringLiteral("Analytical");
    user.country = QStringLiteral("GB");
    user.complete = true;
    return user;
}

// Counts product events at the moment the navigator changes.
class ProductEventCountAtPush : public NavigatorObserver {
public:
    QList<qint64> countsAtPush;
    void didPush(Route *, Route *) override
    {
        // Reading the count inside the callback tells whether an event was logged before or after
        // the navigator's push; afterwards both orders would look the same.
        countsAtPush << appContainer().read<ProductAnalyticsHelper>().loggedEventCount();
    }
};

} // namespace

// The root navigator as the root view sets it up: the route table plus the
// generator of the editor route, which opens without transition.
class NavigationControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appContainer().resetForTest();
        // The navigator asks the account, project, IDE and support areas
        // through the hooks the start-up fills.
        startUp.install();
        for (const QString &name : kNavigationTestRouteNames) {
            // The builder runs later, when the loop variable is gone, so the name is captured by
            // value.
            nav.setRoute(name, [name](const QVariant &args) {
                auto *page = new QLabel(name);
                page->setObjectName(name);
                // Keeps what the builder received, so a test can check that arguments reach the
                // page and not only the route's settings.
                page->setProperty("builtWith", args);
                return page;
            });
        }
        // Answers for the editor alone; the other pages come from the table filled above.
        nav.setRouteGenerator([](const RouteSettings &settings) -> std::unique_ptr<Route> {
            if (settings.name != AppRoute::projectEditorView)
                return nullptr;
            auto route = std::make_unique<PageRoute>(settings, [](const QVariant &) {
                auto *page = new QLabel(QStringLiteral("editor"));
                page->setObjectName(AppRoute::projectEditorView);
                return page;
            });
            route->setTransitionDurations(0, 0);
            return route;
        });
        // Pushed on the navigator directly, without the controller, and before the connection
        // below, so `notifications` starts empty.
        nav.pushNamed(AppRoute::firstView);
        nav.show();
        controller = &appContainer().read<ControllerNavigator>();
        // Each notification records the stack and what the navigator held then.
        QObject::connect(controller, &ChangeNotifier::changed, &nav, [this] {
            notifications << (controller->routeStack().join(QLatin1Char(',')) + QStringLiteral(" | nav ") +
                              nav.routeNames().join(QLatin1Char(',')));
        });
    }

    void TearDown() override
    {
        // Qt keeps deleteLater requests until an event loop delivers them. Sending them here
        // destroys the removed pages before the container they may depend on is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        appContainer().resetForTest();
    }

    // The page on top: the context a screen's own button would pass.
    QWidget *top() const { return nav.currentPage(); }
    SupportAccessModeDialog *accessModeDialog() const
    {
        // A route that is closing may still be found, so a closed one counts as no dialog.
        // Otherwise a test could get hold of the dialog it has just dismissed.
        OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(nav.window());
        return route && !route->isClosed() ? route->findChild<SupportAccessModeDialog *>() : nullptr;
    }
    static ProductAnalyticsHelper &analytics() { return appContainer().read<ProductAnalyticsHelper>(); }
    const QList<ProductAnalyticsEvent> &events() { return analytics().loggedEvents(); }
    void signIn(const UserModel &user) { appContainer().read<ControllerAccount>().setUser(user); }

    // Declared before the navigator and therefore destroyed after it, so the hooks are still in
    // place while the navigator goes away.
    test::ScopedFeatureHooks startUp;
    Navigator nav;
    // Fetched in SetUp after the container was reset; not to be used once TearDown has reset it
    // again.
    ControllerNavigator *controller = nullptr;
    QStringList notifications;
};

// Each row must leave exactly one route in both records, whatever was there before, and send a
// single notification.
TEST_F(NavigationControllerTest, ReplacingOperationsChangeTheStackFirstThenClearTheNavigator)
{
    signIn(navigationTestUser());
    const std::vector<std::pair<QString, std::function<void(ControllerNavigator &, QWidget *)>>> cases{
        {"/FirstView", [](ControllerNavigator &c, QWidget *w) { c.goToFirstView(w); }},
        {"/SignInView", [](ControllerNavigator &c, QWidget *w) { c.goToSignInView(w); }},
        {"/MultiAccountView", [](ControllerNavigator &c, QWidget *w) { c.goToMultiAccountView(w); }},
        {"/AccountBannedView", [](ControllerNavigator &c, QWidget *w) { c.goToAccountBannedView(w); }},
        {"/MaintenanceView", [](ControllerNavigator &c, QWidget *w) { c.goToMaintenanceView(w); }},
        {"/OldAppVersionView", [](ControllerNavigator &c, QWidget *w) { c.goToOldAppVersionView(w); }},
        {"/DashboardView", [](ControllerNavigator &c, QWidget *w) { c.goToDashboardView(w); }},
        {"/CompleteProfileView", [](ControllerNavigator &c, QWidget *w) { c.goToCompleteProfileView(w); }},
        {"/NoInternetView", [](ControllerNavigator &c, QWidget *w) { c.goToNoInternetView(w); }},
    };
    for (const auto &[route, go] : cases) {
        SCOPED_TRACE(route.toStdString());
        // Two pushes give the operation something to clear. For the sign-in row the navigator then
        // holds /FirstView, /FeedbackView and /SalesView, the first left by the row before.
        controller->goToFeedbackView(top());
        controller->goToSalesView(top());
        const QString before = nav.routeNames().join(QLatin1Char(','));
        notifications.clear();
        go(*controller, top());
        EXPECT_EQ(controller->routeStack(), QStringList{route});
        EXPECT_EQ(nav.routeNames(), QStringList{route});
        // The navigator part must still be the old list: listeners hear of the change before any
        // page is removed.
        EXPECT_EQ(notifications, QStringList{route + QStringLiteral(" | nav ") + before});
        EXPECT_EQ(controller->currentRoute(), route);
    }
}

TEST_F(NavigationControllerTest, PushingOperationsAppendToStackAndNavigator)
{
    struct PushCase {
        QString route;
        std::function<void(ControllerNavigator &, QWidget *)> go;
        // Empty means that the push must log no product event at all.
        std::optional<ProductAnalyticsEvent> event;
    };
    const std::vector<PushCase> cases{
        {"/CreateProjectView", [](ControllerNavigator &c, QWidget *w) { c.goToCreateProjectView(w); }, {}},
        {"/FeedbackView", [](ControllerNavigator &c, QWidget *w) { c.goToFeedbackView(w); }, {}},
        {"/BillingView", [](ControllerNavigator &c, QWidget *w) { c.goToBillingView(w); },
         ProductAnalyticsEvent{"billing_viewed", {}}},
        {"/BillingSubscriptionsView", [](ControllerNavigator &c, QWidget *w) { c.goToBillingSubscriptionsView(w); }, {}},
        {"/AccountingView", [](ControllerNavigator &c, QWidget *w) { c.goToAccountingView(w); }, {}},
        {"/SalesView", [](ControllerNavigator &c, QWidget *w) { c.goToSalesView(w); }, {}},
        {"/SalesTeamView", [](ControllerNavigator &c, QWidget *w) { c.goToSalesTeamView(w); }, {}},
        {"/SalesAdminView", [](ControllerNavigator &c, QWidget *w) { c.goToSalesAdminView(w); }, {}},
        {"/UserAdminView", [](ControllerNavigator &c, QWidget *w) { c.goToUserAdminView(w); }, {}},
        {"/PublishView", [](ControllerNavigator &c, QWidget *w) { c.goToPublishView(w); },
         ProductAnalyticsEvent{"publish_opened", {{"action", "page"}}}},
        {"/SupportView", [](ControllerNavigator &c, QWidget *w) { c.goToSupportView(w, QStringLiteral("p-9")); }, {}},
    };
    ProductEventCountAtPush counter;
    nav.addObserver(&counter);
    // The dashboard is the common base. Rows are not undone, so the routes pile up, and after the
    // eleventh row both records hold twelve names.
    controller->goToDashboardView(top());
    for (const PushCase &c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        const QStringList stackBefore = controller->routeStack();
        const QStringList navBefore = nav.routeNames();
        const qint64 eventsBefore = analytics().loggedEventCount();
        notifications.clear();
        counter.countsAtPush.clear();

        c.go(*controller, top());
        EXPECT_EQ(controller->routeStack(), stackBefore + QStringList{c.route});
        EXPECT_EQ(nav.routeNames(), navBefore + QStringList{c.route});
        // One notification, with the new name already in the controller's list and not yet on the
        // navigator.
        EXPECT_EQ(notifications, QStringList{(stackBefore + QStringList{c.route}).join(QLatin1Char(',')) +
                                             QStringLiteral(" | nav ") + navBefore.join(QLatin1Char(','))});
        if (c.event) {
            // Logged after the stack push and before the navigator push.
            ASSERT_EQ(analytics().eventsSince(eventsBefore).size(), 1);
            EXPECT_EQ(events().last(), *c.event);
            EXPECT_EQ(counter.countsAtPush, QList<qint64>{eventsBefore + 1});
        } else {
            EXPECT_EQ(analytics().eventsSince(eventsBefore).size(), 0);
        }
    }
    // The support row is the last one, so its route is on top and carries the project id it was
    // given.
    EXPECT_EQ(nav.topRoute()->settings().arguments, QVariant(QStringLiteral("p-9")));
    controller->goToSupportView(top());
    // Without an id the route has no arguments, an invalid QVariant and not an empty string, so a
    // page can tell the two apart.
    EXPECT_FALSE(nav.topRoute()->settings().arguments.isValid());
    // The observer is a local while the navigator is a fixture member, so it has to be taken off
    // before it goes out of scope.
    nav.removeObserver(&counter);
}

TEST_F(NavigationControllerTest, DashboardRulesWhereverTheDashboardIsTheAnswer)
{
    UserModel incomplete = navigationTestUser();
    incomplete.complete = false;
    struct DashboardCase {
        const char *who;
        std::optional<UserModel> user;
        QString landing;
    };
    // A ban wins over an incomplete profile, as the fourth row shows. Without a user there is
    // nothing to check and the dashboard opens. The lambda in that row bans a copy, which leaves
    // `incomplete` unbanned for the last row.
    const std::vector<DashboardCase> cases{
        {"signed out", std::nullopt, "/DashboardView"},
        {"complete profile", navigationTestUser(), "/DashboardView"},
        {"banned", navigationTestUser(UserRole::member, true), "/AccountBannedView"},
        {"banned with an incomplete profile", [&] { auto u = incomplete; u.isBanned = true; return u; }(),
         "/AccountBannedView"},
        {"incomplete profile", incomplete, "/CompleteProfileView"},
    };
    for (const DashboardCase &c : cases) {
        SCOPED_TRACE(c.who);
        appContainer().read<ControllerAccount>().setUser(c.user);

        controller->goToFirstView(top());
        controller->goToDashboardView(top());
        EXPECT_EQ(controller->routeStack(), QStringList{c.landing});
        EXPECT_EQ(nav.routeNames(), QStringList{c.landing});

        // The only route, nothing below: popping goes through the same rules.
        controller->goToFirstView(top());
        // Nothing lies below the first view, so popView falls back to the dashboard, and a banned
        // user or one with an incomplete profile must not get past the rules this way.
        controller->popView(top());
        EXPECT_EQ(controller->routeStack(), QStringList{c.landing});
        EXPECT_EQ(nav.routeNames(), QStringList{c.landing});
    }
}

TEST_F(NavigationControllerTest, PopViewLeavesTheScreenOrFallsBackToTheDashboard)
{
    signIn(navigationTestUser());
    controller->goToDashboardView(top());
    controller->goToBillingView(top());
    controller->goToBillingSubscriptionsView(top());
    controller->popView(top());
    EXPECT_EQ(controller->routeStack(), (QStringList{"/DashboardView", "/BillingView"}));
    EXPECT_EQ(nav.routeNames(), (QStringList{"/DashboardView", "/BillingView"}));

    // A page that refuses to be left is not popped: the user goes home.
    bool unsaved = true;
    // The callback returns false while `unsaved` is true, which refuses the pop. It only stops a
    // pop: the fallback to the dashboard replaces everything, this page included.
    new NavigatorPopGuard(top(), [&] { return !unsaved; });
    controller->popView(top());
    EXPECT_EQ(controller->routeStack(), QStringList{"/DashboardView"});
    EXPECT_EQ(nav.routeNames(), QStringList{"/DashboardView"});

    // Popping with one stack entry leaves the dashboard on the stack, even
    // when the navigator went back to some other page.
    controller->goToFirstView(top());
    // Opened behind the controller's back: its list still has one entry while the navigator has
    // two. The navigator can therefore pop to /FirstView, while the list becomes /DashboardView,
    // and the two differ.
    nav.pushNamed(QStringLiteral("/MarketplaceView"));
    controller->popView(top());
    EXPECT_EQ(nav.routeNames(), QStringList{"/FirstView"});
    EXPECT_EQ(controller->routeStack(), QStringList{"/DashboardView"});

    // From the navigator's own context there is no route: it pops when it can.
    nav.pushNamed(QStringLiteral("/MarketplaceView"));
    // The context is the navigator itself and not a page in it. The push adds /FeedbackView to
    // both records and the pop removes it from both, so each is back to what it was.
    controller->goToFeedbackView(&nav);
    controller->popView(&nav);
    EXPECT_EQ(nav.routeNames(), (QStringList{"/FirstView", "/MarketplaceView"}));
    EXPECT_EQ(controller->routeStack(), QStringList{"/DashboardView"});
}

TEST_F(NavigationControllerTest, NoInternetOverAKeptStackReturnsToTheEditor)
{
    signIn(navigationTestUser());
    controller->goToDashboardView(top());
    controller->goToProjectEditorView(top());
    // The second argument keeps the routes below, so the page lies over the editor instead of
    // replacing it.
    controller->goToNoInternetView(top(), true);
    const QStringList kept{"/DashboardView", "/ProjectEditorView", "/NoInternetView"};
    EXPECT_EQ(controller->routeStack(), kept);
    EXPECT_EQ(nav.routeNames(), kept);
    // The route that was on top when the page opened is remembered; besides telling where to
    // return, it marks the page as an overlay.
    EXPECT_EQ(controller->noInternetReturnRoute(), std::optional<QString>("/ProjectEditorView"));

    EXPECT_TRUE(controller->popNoInternetOverlay(top()));
    EXPECT_EQ(controller->routeStack(), (QStringList{"/DashboardView", "/ProjectEditorView"}));
    EXPECT_EQ(nav.routeNames(), (QStringList{"/DashboardView", "/ProjectEditorView"}));
    EXPECT_EQ(controller->noInternetReturnRoute(), std::nullopt);
    EXPECT_EQ(nav.currentPage()->objectName(), QStringLiteral("/ProjectEditorView"));
    // Once closed it is not closed again.
    EXPECT_FALSE(controller->popNoInternetOverlay(top()));
    EXPECT_EQ(nav.routeNames(), (QStringList{"/DashboardView", "/ProjectEditorView"}));
}

TEST_F(NavigationControllerTest, NoInternetThatReplacedTheStackIsNotAnOverlay)
{
    controller->goToDashboardView(top());
    controller->goToNoInternetView(top(), true);
    // Called without the flag, it replaces everything and must also forget the return route set
    // one line earlier. If that stayed, closing the overlay would try to remove the only route
    // left.
    controller->goToNoInternetView(top());
    EXPECT_EQ(controller->noInternetReturnRoute(), std::nullopt);
    notifications.clear();
    EXPECT_FALSE(controller->popNoInternetOverlay(top()));
    EXPECT_EQ(controller->routeStack(), QStringList{"/NoInternetView"});
    EXPECT_EQ(nav.routeNames(), QStringList{"/NoInternetView"});
    // A refused close must not even notify; listeners would otherwise react to a change that did
    // not happen.
    EXPECT_TRUE(notifications.isEmpty());
}

TEST_F(NavigationControllerTest, EditorOpensOverTheDashboardOnlyWithDesignFirst)
{
    // Returns an optional so that the rows can mix projects with the case of no project.
    const auto shopProject = [](const QString &typeId) {
        ProjectModel project;
        project.name = QStringLiteral("Shop");
        project.typeId = typeId;
        return std::optional<ProjectModel>(project);
    };
    struct EditorCase {
        const char *what;
        std::optional<ProjectModel> project;
        QString loggedType;
    };
    // A missing project, an empty type id and one of blanks alone are all logged as "unknown".
    const std::vector<EditorCase> cases{
        {"no project", std::nullopt, "unknown"},
        {"project without type id", shopProject(QString()), "unknown"},
        {"project with a blank type id", shopProject(QStringLiteral("  ")), "unknown"},
        {"project with a type id", shopProject(QStringLiteral("flutter_app")), "flutter_app"},
    };
    auto &ide = appContainer().read<ControllerIdeSettings>();
    for (const EditorCase &c : cases) {
        SCOPED_TRACE(c.what);
        appContainer().read<ControllerProject>().setProject(c.project);
        controller->goToDashboardView(top());
        // Puts a page above the dashboard, which opening the editor has to remove: afterwards only
        // the dashboard lies below it.
        controller->goToSupportView(top(), QStringLiteral("p-1"));
        // Starting from the dev surface makes the switch visible, as a design surface left by the
        // row before would hide a missing one.
        ide.setWorkbenchSurface(WorkbenchSurface::dev);
        std::optional<WorkbenchSurface> surfaceWhenStackChanged;
        // Records the surface at the moment the route list changes. Whoever reacts to that
        // notification must already find the design surface, so the switch has to come first.
        const auto connection = QObject::connect(controller, &ChangeNotifier::changed, [&] {
            surfaceWhenStackChanged = ide.workbenchSurface();
        });

        controller->goToProjectEditorView(top());
        // The lambda refers to a local of this iteration while the controller lives on, so the
        // connection must end before the next row.
        QObject::disconnect(connection);
        EXPECT_EQ(surfaceWhenStackChanged, WorkbenchSurface::design);
        EXPECT_EQ(controller->routeStack(), (QStringList{"/DashboardView", "/ProjectEditorView"}));
        EXPECT_EQ(nav.routeNames(), (QStringList{"/DashboardView", "/ProjectEditorView"}));
        // The zero durations set by the route generator must survive the controller's push, both
        // for opening and for closing.
        EXPECT_EQ(nav.topRoute()->transitionDurationMs(), 0);
        EXPECT_EQ(nav.topRoute()->reverseTransitionDurationMs(), 0);
        ASSERT_FALSE(events().isEmpty());
        EXPECT_EQ(events().last(), (ProductAnalyticsEvent{"project_opened", {{"type_id", c.loggedType}}}));
    }

    // An editor already open stays below the new one; nothing below it goes.
    controller->goToNoInternetView(top(), true);
    controller->goToProjectEditorView(top());
    EXPECT_EQ(nav.routeNames(), (QStringList{"/DashboardView", "/ProjectEditorView", "/ProjectEditorView"}));
    // Without the dashboard or an editor on the navigator, every route goes.
    controller->goToSignInView(top());
    controller->goToProjectEditorView(top());
    EXPECT_EQ(nav.routeNames(), QStringList{"/ProjectEditorView"});
    EXPECT_EQ(controller->routeStack(), (QStringList{"/DashboardView", "/ProjectEditorView"}));
}

// The arguments decide the operation: with them the profile page is pushed over the current one,
// without them it replaces every route.
TEST_F(NavigationControllerTest, CompleteProfileWithArgumentsIsPushedWithoutReplaced)
{
    controller->goToDashboardView(top());
    const QVariant args = QVariantMap{{"editing", true}};
    controller->goToCompleteProfileView(top(), args);
    EXPECT_EQ(controller->routeStack(), (QStringList{"/DashboardView", "/CompleteProfileView"}));
    EXPECT_EQ(nav.routeNames(), (QStringList{"/DashboardView", "/CompleteProfileView"}));
    EXPECT_EQ(nav.topRoute()->settings().arguments, args);
    // The same value must reach the page's builder, not only the settings of its route.
    EXPECT_EQ(nav.currentPage()->property("builtWith"), args);

    controller->goToCompleteProfileView(top());
    EXPECT_EQ(controller->routeStack(), QStringList{"/CompleteProfileView"});
    EXPECT_EQ(nav.routeNames(), QStringList{"/CompleteProfileView"});
    EXPECT_FALSE(nav.topRoute()->settings().arguments.isValid());
}

TEST_F(NavigationControllerTest, WithoutAMountedContextOnlyTheStackChanges)
{
    // Captures from here on, so lines logged during the set-up are not in the comparison.
    test::LogCapture logs;
    // With no widget to find a navigator from, the controller still updates its list and logs its
    // events, and then reports the missing navigator instead of failing.
    controller->goToSignInView(nullptr);
    controller->goToBillingView(nullptr);
    EXPECT_EQ(controller->routeStack(), (QStringList{"/SignInView", "/BillingView"}));
    EXPECT_EQ(nav.routeNames(), QStringList{"/FirstView"});
    // The lines show the fixed order once more: for billing the event is logged first, and the
    // search for the navigator comes after it.
    EXPECT_EQ(logs.lines(), (QStringList{"ControllerNavigator: no navigator for /SignInView",
                                         "ProductAnalyticsHelper: billing_viewed {}",
                                         "ControllerNavigator: no navigator for /BillingView"}));
}

// openSupportView ------------------------------------------------------------

namespace {
// Script and record of the access mode question. An empty `answer` means that the question was
// dismissed; `whileAsking` runs before the answer is given, to change things while the caller
// waits.
struct AccessModePickerCalls {
    int count = 0;
    std::optional<SupportAccessMode> answer;
    std::function<void()> whileAsking;
};

ControllerNavigator::AccessModePicker scriptedAccessModePicker(AccessModePickerCalls &calls)
{
    // Holds only a reference, so the record must outlive each question asked through it. The
    // coroutine never suspends and has its answer ready when the call returns.
    return [&calls](QWidget *) -> QCoro::Task<std::optional<SupportAccessMode>> {
        ++calls.count;
        if (calls.whileAsking)
            calls.whileAsking();
        co_return calls.answer;
    };
}
} // namespace

// Of the roles tried, dev, admin and superAdmin are asked, while sales, plain members and
// signed-out users go straight to the client side.
TEST_F(NavigationControllerTest, OpenSupportAsksOnlyStaffWhichSideToOpen)
{
    struct SupportCase {
        const char *who;
        std::optional<UserModel> user;
        std::optional<SupportAccessMode> given;
        std::optional<SupportAccessMode> answer;
        int questions;
        std::optional<SupportAccessMode> opened; // none: nothing opens
    };
    // The rows that expect no question still script the answer staff, so a question asked by
    // mistake would open the wrong side and show up twice. A mode given by the caller is used as
    // it is and skips the question whatever the role.
    const std::vector<SupportCase> cases{
        {"signed out", std::nullopt, std::nullopt, SupportAccessMode::staff, 0, SupportAccessMode::client},
        {"member", navigationTestUser(UserRole::member), std::nullopt, SupportAccessMode::staff, 0, SupportAccessMode::client},
        {"sales", navigationTestUser(UserRole::sales), std::nullopt, SupportAccessMode::staff, 0, SupportAccessMode::client},
        {"dev choosing staff", navigationTestUser(UserRole::dev), std::nullopt, SupportAccessMode::staff, 1,
         SupportAccessMode::staff},
        {"admin choosing client", navigationTestUser(UserRole::admin), std::nullopt, SupportAccessMode::client, 1,
         SupportAccessMode::client},
        {"super admin choosing staff", navigationTestUser(UserRole::superAdmin), std::nullopt, SupportAccessMode::staff, 1,
         SupportAccessMode::staff},
        {"dev dismissing", navigationTestUser(UserRole::dev), std::nullopt, std::nullopt, 1, std::nullopt},
        {"dev with a given mode", navigationTestUser(UserRole::dev), SupportAccessMode::staff, std::nullopt, 0,
         SupportAccessMode::staff},
        {"member with a given mode", navigationTestUser(UserRole::member), SupportAccessMode::staff, std::nullopt, 0,
         SupportAccessMode::staff},
    };
    auto &support = appContainer().read<ControllerSupport>();
    for (const SupportCase &c : cases) {
        SCOPED_TRACE(c.who);
        appContainer().read<ControllerAccount>().setUser(c.user);
        controller->goToFirstView(top());
        controller->goToDashboardView(top());
        // Puts back what the row before may have chosen. This happens before the spy is created,
        // so the reset is not counted as a change.
        support.setAccessMode(SupportAccessMode::client);
        QSignalSpy supportChanges(&support, &ChangeNotifier::changed);
        AccessModePickerCalls calls{0, c.answer, {}};
        // Set anew for each row, because the picker refers to that row's own record.
        controller->setAccessModePicker(scriptedAccessModePicker(calls));

        test::runTask(controller->openSupportView(top(), c.given, QStringLiteral("p-7")));
        EXPECT_EQ(calls.count, c.questions);
        if (c.opened) {
            EXPECT_EQ(support.accessMode(), *c.opened);
            EXPECT_EQ(controller->routeStack(), (QStringList{"/DashboardView", "/SupportView"}));
            EXPECT_EQ(nav.routeNames(), (QStringList{"/DashboardView", "/SupportView"}));
            EXPECT_EQ(nav.topRoute()->settings().arguments, QVariant(QStringLiteral("p-7")));
        } else {
            // Dismissing must not touch the mode at all, and the spy would also catch a change
            // that was later undone.
            EXPECT_EQ(supportChanges.count(), 0);
            EXPECT_EQ(controller->routeStack(), QStringList{"/DashboardView"});
            EXPECT_EQ(nav.routeNames(), QStringList{"/DashboardView"});
        }
    }
}

TEST_F(NavigationControllerTest, OpenSupportStopsWhenTheCallerWentAwayWhileAsking)
{
    signIn(navigationTestUser(UserRole::dev));
    controller->goToDashboardView(top());
    controller->goToBillingView(top());
    QWidget *billingPage = top();
    // Pops the very page that asked while the question is open. The answer staff then arrives for
    // a caller that is gone and must be dropped: the mode stays client and no support page opens.
    AccessModePickerCalls calls{0, SupportAccessMode::staff, [&] { controller->popView(billingPage); }};
    controller->setAccessModePicker(scriptedAccessModePicker(calls));

    test::runTask(controller->openSupportView(billingPage));
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(appContainer().read<ControllerSupport>().accessMode(), SupportAccessMode::client);
    EXPECT_EQ(controller->routeStack(), QStringList{"/DashboardView"});
    EXPECT_EQ(nav.routeNames(), QStringList{"/DashboardView"});
}

TEST_F(NavigationControllerTest, AccessModeDialogIsARouteAndAnswersTheChosenTile)
{
    signIn(navigationTestUser(UserRole::dev));
    controller->goToDashboardView(top());

    // Staff tile: the desk opens in staff mode.
    auto opened = test::observe(controller->openSupportView(top()));
    // Lets the dialog open and lay itself out, so that the click below lands on a visible tile.
    QCoreApplication::processEvents();
    // A dialog over the page, as the kit's dialogs are: no page route of its own.
    EXPECT_EQ(nav.routeNames(), QStringList{"/DashboardView"});
    auto *dialog = accessModeDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Open support as"));
    EXPECT_TRUE(dialog->isVisible());
    // The dialog is a child widget inside the navigator's window and not a window of its own,
    // which is why accessModeDialog() looks it up through that window.
    EXPECT_FALSE(dialog->isWindow());
    QTest::mouseClick(dialog->staffTile(), Qt::LeftButton);
    // The answer travels back through the event loop, so the loop has to run until the task
    // reports that it is done.
    ASSERT_TRUE(test::pumpUntil([&] { return opened->done; }));
    EXPECT_EQ(appContainer().read<ControllerSupport>().accessMode(), SupportAccessMode::staff);
    EXPECT_EQ(nav.routeNames(), (QStringList{"/DashboardView", "/SupportView"}));

    // Escape: no answer, nothing changes.
    controller->popView(top());
    auto dismissed = test::observe(controller->openSupportView(top()));
    dialog = accessModeDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog->staffTile(), Qt::Key_Escape);
    ASSERT_TRUE(test::pumpUntil([&] { return dismissed->done; }));
    // Still staff from the first half: dismissing keeps the earlier mode and does not go back to
    // the default.
    EXPECT_EQ(appContainer().read<ControllerSupport>().accessMode(), SupportAccessMode::staff);
    EXPECT_EQ(controller->routeStack(), QStringList{"/DashboardView"});
    EXPECT_EQ(nav.routeNames(), QStringList{"/DashboardView"});
}

// Neighbours ----------------------------------------------------------------

TEST(NavigationNeighboursTest, SettingTheSameValueTellsNobody)
{
    // Built directly, without the container, so that both start from their defaults: the design
    // surface and the client side.
    ControllerIdeSettings ide;
    ControllerSupport support;
    QSignalSpy ideChanges(&ide, &ChangeNotifier::changed);
    QSignalSpy supportChanges(&support, &ChangeNotifier::changed);
    EXPECT_EQ(ide.workbenchSurface(), WorkbenchSurface::design);
    EXPECT_EQ(support.accessMode(), SupportAccessMode::client);

    // Equal to the defaults, so neither may notify. A signal here would make listeners refresh for
    // nothing.
    ide.setWorkbenchSurface(WorkbenchSurface::design);
    support.setAccessMode(SupportAccessMode::client);
    EXPECT_EQ(ideChanges.count(), 0);
    EXPECT_EQ(supportChanges.count(), 0);

    ide.setWorkbenchSurface(WorkbenchSurface::dev);
    support.setAccessMode(SupportAccessMode::staff);
    EXPECT_EQ(ideChanges.count(), 1);
    EXPECT_EQ(supportChanges.count(), 1);
    EXPECT_FALSE(ide.isDesignWorkbench());
}

TEST(NavigationProductEventsTest, TextParametersAreClippedAndEveryEventIsLogged)
{
    ProductAnalyticsHelper helper;
    test::LogCapture logs;
    // 120 letters with two blanks on each side. The blanks go first and the cut to 100 comes
    // after; cutting first would leave only 98 letters.
    helper.projectOpened(QStringLiteral("  ") + QString(120, QLatin1Char('x')) + QStringLiteral("  "));
    helper.publishOpened();
    ASSERT_EQ(helper.loggedEvents().size(), 2);
    EXPECT_EQ(helper.loggedEvents().at(0).params.value("type_id").toString(), QString(100, QLatin1Char('x')));
    // The second line belongs to the second event; its parameters are written as compact JSON.
    EXPECT_EQ(logs.lines().at(1), QStringLiteral("ProductAnalyticsHelper: publish_opened {\"action\":\"page\"}"));

    // With the two events above, this makes kKeptEvents + 7 logged in all. The oldest seven fall
    // out, the two early ones among them, so a billing event is now first in the list.
    for (int i = 0; i < ProductAnalyticsHelper::kKeptEvents + 5; ++i)
        helper.billingViewed();
    EXPECT_EQ(helper.loggedEvents().size(), ProductAnalyticsHelper::kKeptEvents);
    EXPECT_EQ(helper.loggedEvents().first().name, QStringLiteral("billing_viewed"));

    // Once the kept list is full a mark still finds exactly what came after it.
    const qint64 mark = helper.loggedEventCount();
    EXPECT_EQ(mark, ProductAnalyticsHelper::kKeptEvents + 7);
    helper.publishOpened();
    helper.projectOpened(QStringLiteral("web"));
    // Two events came after the mark, so exactly the last two are returned, in the order they were
    // logged.
    const QList<ProductAnalyticsEvent> since = helper.eventsSince(mark);
    ASSERT_EQ(since.size(), 2);
    EXPECT_EQ(since.at(0).name, QStringLiteral("publish_opened"));
    EXPECT_EQ(since.at(1).name, QStringLiteral("project_opened"));
    // By now kKeptEvents + 9 have been logged, but only the kept ones can be given back.
    EXPECT_EQ(helper.eventsSince(0).size(), ProductAnalyticsHelper::kKeptEvents) << "what was dropped is not made up";
    // A mark equal to the current count has nothing after it and gives an empty list.
    EXPECT_TRUE(helper.eventsSince(helper.loggedEventCount()).isEmpty());
}
