/*
 * Drives the sales controller and two of its views against a loopback HTTP server that the fixture
 * sets as the functions endpoint. The server logs requests by function name and answers from a map
 * the tests fill; a held name keeps its response back until release(), so a test can act while a
 * call is in flight. One mutex guards the log, the replies and the holds. Tests either run a
 * coroutine to its end with runTask, or start it with observe and pump events until it is done.
 */
#include "app/core/app_container.h"
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/name_resolver.h"
#include "app/account/controller_account.h"
#include "app/core/after_frame.h"
#include "app/sales/controller_sales.h"
#include "app/sales/sales_team_view.h"
#include "app/sales/sales_view.h"
#include "app/ui/orvane_modal_route.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/task_runner.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// One logged request: the function's name and the inner "data" map, without the wire envelope
// around it.
struct SalesCall {
    QString name;
    QVariantMap data;
};

// The sales functions on a loopback server speaking the callable wire
// format: {"data": request} in, {"result": reply} out.
class ControllerSalesTest : public ::testing::Test {
protected:
    // The resolver, the auth client and the endpoint are global to the process, so they are put in
    // place before the controller is built.
    void SetUp() override
    {
        appContainer().resetForTest();
        NameResolver::install(resolver);
        auth->setUser(FakeAuthClient::sampleUser(QStringLiteral("u1")));
        AuthClient::install(auth);
        functions.setHandler([this](const FakeRequest &request) { return answer(request); });
        // Clearing this override is how the tests below get a controller without an endpoint.
        AppSettings::setOverride(QStringLiteral("functionsBaseUrl"), functions.url(QStringLiteral("")).toString());
        account.setUser(signedIn(QStringLiteral("u1")));
        controller = std::make_unique<ControllerSales>(account);
    }

    void TearDown() override
    {
        // Released first so that no response stays held when a test ends early. The controller
        // then goes before the globals it was built on are taken away.
        functions.release();
        controller.reset();
        AppSettings::clearOverrides();
        AuthClient::install(nullptr);
        NameResolver::install(nullptr);
        appContainer().resetForTest();
    }

    // A user with a uid and nothing else set. Tests that need a role or a referral code add it to
    // a copy.
    static UserModel signedIn(const QString &uid)
    {
        UserModel model;
        model.userProvider = UserProvider{};
        model.userProvider->uid = uid;
        return model;
    }

    FakeResponse answer(const FakeRequest &request)
    {
        // The function's name is the last segment of the path. A body that is not valid JSON ends
        // up as an empty map, so the call is still logged.
        const QString name = request.path.section(QLatin1Char('/'), -1);
        const QVariantMap data = QJsonDocument::fromJson(request.body).toVariant().toMap().value("data").toMap();
        QMutexLocker lock(&mutex);
        // Logged before the response is held, so a test can wait for the call to appear here and
        // know that its reply is still outstanding.
        calls.append({name, data});
        FakeResponse response;
        // A hold covers one call. The name is taken out here, so a follow-up request to the same
        // function is answered at once.
        if (holdNext.contains(name)) {
            holdNext.remove(name);
            response.hold = true;
        }
        // A function without a reply of its own answers with a plain success. An empty map set by
        // a test is a reply too, and is sent as it is, without "ok".
        const QVariantMap reply = replies.value(name, QVariantMap{{"ok", true}});
        response.body = QJsonDocument::fromVariant(QVariantMap{{"result", reply}}).toJson(QJsonDocument::Compact);
        return response;
    }

    // Returns copies taken under the lock, so the caller can examine them while the server goes on
    // answering.
    QList<SalesCall> callsNamed(const QString &name)
    {
        QMutexLocker lock(&mutex);
        QList<SalesCall> out;
        for (const SalesCall &call : calls) {
            if (call.name == name)
                out.append(call);
        }
        return out;
    }

    // Stays in force for later calls to this function until another reply replaces it.
    void reply(const QString &name, const QVariantMap &map)
    {
        QMutexLocker lock(&mutex);
        replies.insert(name, map);
    }

    void hold(const QString &name)
    {
        QMutexLocker lock(&mutex);
        holdNext.insert(name);
    }

    void switchUser(const QString &uid)
    {
        account.setUser(signedIn(uid));
    }

    std::shared_ptr<FakeNameResolver> resolver = std::make_shared<FakeNameResolver>();
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();
    FakeHttpServer functions;
    QMutex mutex;
    QList<SalesCall> calls;
    QHash<QString, QVariantMap> replies;
    QSet<QString> holdNext;
    // Declared before the controller, which is built on a reference to it, so it is destroyed
    // after it.
    ControllerAccount account;
    std::unique_ptr<ControllerSales> controller;
};

} // namespace

TEST_F(ControllerSalesTest, OnlyABooleanOkCountsAsSuccess)
{
    // The "ok" here is a string, so the reply is a failure and the member it carries must not
    // reach the list.
    reply("listSalesPortfolioMembers", {{"ok", "true"}, {"members", QVariantList{QVariantMap{{"displayName", "A"}}}}});
    runTask(controller->loadPortfolioMembers());
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("Could not load portfolio"));
    EXPECT_FALSE(controller->portfolioLoaded());
    EXPECT_TRUE(controller->portfolioMembers().isEmpty());

    reply("promoteUserToSales", {{"ok", 1}});
    // A numeric 1 is no success either. The uid is sent trimmed: " u7 " arrives as "u7".
    EXPECT_EQ(runTask(controller->promoteUser(QStringLiteral(" u7 "))), QStringLiteral("Could not promote user"));
    EXPECT_EQ(callsNamed("promoteUserToSales").first().data.value("targetUid"), "u7");
    // The reply is an empty map, which covers the case where "ok" is absent altogether.
    reply("rotateSalesReferralCode", {});
    EXPECT_EQ(runTask(controller->rotateReferralCode()), QStringLiteral("Could not rotate referral code"));
}

// A failed search or team load says why, so the pages do not pass it off as
// nobody found or an empty team.
TEST_F(ControllerSalesTest, FailuresAreNotEmptyResults)
{
    struct Case {
        QVariantMap reply;
        std::optional<QString> failure;
        int hits;
    };
    // The first row carries a user but fails on its string "ok", so it gives a reason and no hits.
    // The second succeeds with nobody found, and its lack of a reason is what tells it apart from
    // the first.
    const Case cases[] = {
        {{{"ok", "true"}, {"users", QVariantList{QVariantMap{{"uid", "a"}}}}}, QStringLiteral("Could not search users"), 0},
        {{{"ok", true}, {"users", QVariantList{}}}, std::nullopt, 0},
        {{{"ok", true}, {"users", QVariantList{QVariantMap{{"uid", "a"}}}}}, std::nullopt, 1},
    };
    for (const Case &c : cases) {
        reply("searchUsersForSales", c.reply);
        const ControllerSales::SearchOutcome outcome = runTask(controller->searchUsers(QStringLiteral(" a@b.c ")));
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.hits.size(), c.hits);
    }
    EXPECT_EQ(callsNamed("searchUsersForSales").first().data.value("email"), "a@b.c");

    reply("getSalesTeamReps", {{"ok", false}});
    runTask(controller->loadTeamReps(SalesMonthSelection{2025, 3}));
    EXPECT_EQ(controller->teamErrorMessage(), QStringLiteral("Could not load sales team"));
    EXPECT_FALSE(controller->teamLeader());
    reply("getSalesTeamReps", {{"ok", true}, {"leader", QVariantMap{{"youEarnUsd", 3}}}});
    // The second argument forces a request. The success must also clear the message left by the
    // failed load before it.
    runTask(controller->loadTeamReps(std::nullopt, true));
    EXPECT_EQ(controller->teamErrorMessage(), std::nullopt);
    EXPECT_TRUE(controller->teamLeader());

    AppSettings::clearOverrides();
    const ControllerSales::SearchOutcome unconfigured = runTask(controller->searchUsers(QStringLiteral("a@b.c")));
    EXPECT_EQ(unconfigured.failure, ControllerSales::notConfiguredText);
    // Forced because the team has just loaded, and an unforced call for a loaded team sends
    // nothing. The missing endpoint then shows up as its own message.
    runTask(controller->loadTeamReps(std::nullopt, true));
    EXPECT_EQ(controller->teamErrorMessage(), ControllerSales::notConfiguredText);
}

TEST_F(ControllerSalesTest, PortfolioLoadsOncePerUser)
{
    // The second entry is a string and not a map. It is skipped without failing the load, so two
    // entries give one member.
    reply("listSalesPortfolioMembers",
          {{"ok", true}, {"members", QVariantList{QVariantMap{{"displayName", "Ann"}, {"email", "a@x"}}, "junk"}}});
    runTask(controller->loadPortfolioMembers());
    // The portfolio is already loaded for this user, so the second call sends no request.
    runTask(controller->loadPortfolioMembers());
    ASSERT_EQ(callsNamed("listSalesPortfolioMembers").size(), 1);
    EXPECT_EQ(callsNamed("listSalesPortfolioMembers").first().data.value("limit").toInt(), 25);
    EXPECT_TRUE(controller->portfolioLoaded());
    ASSERT_EQ(controller->portfolioMembers().size(), 1);
    EXPECT_EQ(controller->portfolioMembers().first().displayName, "Ann");

    // The switch alone empties the list, before any new load, so one user's members are not shown
    // to the next.
    switchUser(QStringLiteral("u2"));
    EXPECT_FALSE(controller->portfolioLoaded());
    EXPECT_TRUE(controller->portfolioMembers().isEmpty());
    runTask(controller->loadPortfolioMembers());
    EXPECT_EQ(callsNamed("listSalesPortfolioMembers").size(), 2);
}

TEST_F(ControllerSalesTest, PeriodScopesAndTheTeamMonthKey)
{
    reply("getSalesAdminOverview", {{"ok", true},
                                     {"managers", QVariantList{QVariantMap{{"uid", "m1"}}}},
                                     {"totals", QVariantMap{{"allCommissionUsd", 12.5}}}});
    // A year scope leaves the month out of the request although 4 was given; the month scope below
    // sends it.
    runTask(controller->loadAdminOverview({SalesPeriodScope::year, 2025, 4}));
    runTask(controller->loadAdminOverview({SalesPeriodScope::month, 2025, 4}));
    const QList<SalesCall> overview = callsNamed("getSalesAdminOverview");
    ASSERT_EQ(overview.size(), 2);
    EXPECT_EQ(overview.at(0).data, (QVariantMap{{"periodScope", "year"}, {"year", 2025}}));
    EXPECT_EQ(overview.at(1).data, (QVariantMap{{"periodScope", "month"}, {"year", 2025}, {"month", 4}}));
    ASSERT_EQ(controller->adminManagers().size(), 1);
    EXPECT_EQ(controller->adminTotals()->allCommissionUsd, 12.5);

    // A "salesReps" value that is not a list counts as no reps, and the load still succeeds.
    reply("getSalesTeamReps", {{"ok", true}, {"leader", QVariantMap{{"youEarnUsd", 3}}}, {"salesReps", "none"}});
    runTask(controller->loadTeamReps(SalesMonthSelection{2025, 3}));
    // The key is the year and the month without padding, so March is "2025-3" and not "2025-03".
    EXPECT_EQ(controller->loadedTeamMonthKey(), QStringLiteral("2025-3"));
    EXPECT_TRUE(controller->teamReps().isEmpty());
    // With no month given and a month already loaded, nothing is sent. The forced call after it
    // repeats the loaded month, which is why its request names March 2025.
    runTask(controller->loadTeamReps());
    EXPECT_EQ(callsNamed("getSalesTeamReps").size(), 1);
    runTask(controller->loadTeamReps(std::nullopt, true));
    ASSERT_EQ(callsNamed("getSalesTeamReps").size(), 2);
    EXPECT_EQ(callsNamed("getSalesTeamReps").at(1).data,
              (QVariantMap{{"periodScope", "month"}, {"year", 2025}, {"month", 3}}));
}

TEST_F(ControllerSalesTest, AMonthAskedDuringALoadLoadsAfterIt)
{
    reply("getSalesTeamReps", {{"ok", true}, {"leader", QVariantMap{}}});
    // Keeps January's reply back, so the two later months are asked for while that load is
    // running.
    hold("getSalesTeamReps");
    auto first = observe(controller->loadTeamReps(SalesMonthSelection{2025, 1}));
    // Without this wait the later calls could be made before January's request had reached the
    // server.
    ASSERT_TRUE(pumpUntil([&] { return callsNamed("getSalesTeamReps").size() == 1; }));
    auto second = observe(controller->loadTeamReps(SalesMonthSelection{2025, 2}));
    auto third = observe(controller->loadTeamReps(SalesMonthSelection{2025, 3}));
    // A call made during a load returns at once and leaves its month behind. March then takes the
    // place of February.
    EXPECT_TRUE(second->done);
    functions.release();
    // The first task also carries the follow-up load, so waiting for it alone is enough. The
    // server sees January and March, and February is not requested.
    ASSERT_TRUE(pumpUntil([&] { return first->done; }));
    ASSERT_FALSE(first->error);
    const QList<SalesCall> team = callsNamed("getSalesTeamReps");
    ASSERT_EQ(team.size(), 2);
    EXPECT_EQ(team.at(1).data.value("month").toInt(), 3);
    EXPECT_EQ(controller->loadedTeamMonthKey(), QStringLiteral("2025-3"));
    EXPECT_FALSE(controller->isLoadingTeam());
}

TEST_F(ControllerSalesTest, ALateReplyForThePreviousUserIsDropped)
{
    reply("listSalesPortfolioMembers", {{"ok", true}, {"members", QVariantList{QVariantMap{{"displayName", "Old"}}}}});
    // Holds the reply so that the user can change between the request and its answer.
    hold("listSalesPortfolioMembers");
    auto load = observe(controller->loadPortfolioMembers());
    ASSERT_TRUE(pumpUntil([&] { return callsNamed("listSalesPortfolioMembers").size() == 1; }));
    switchUser(QStringLiteral("u2"));
    functions.release();
    ASSERT_TRUE(pumpUntil([&] { return load->done; }));
    // The late reply clears the loading mark but does not count as a load, so the new user's own
    // portfolio can still be fetched.
    EXPECT_FALSE(controller->portfolioLoaded());
    EXPECT_FALSE(controller->isLoadingPortfolio());
    EXPECT_TRUE(controller->portfolioMembers().isEmpty());
}

TEST_F(ControllerSalesTest, WithoutAnEndpointNothingIsSent)
{
    AppSettings::clearOverrides();
    runTask(controller->loadPortfolioMembers());
    EXPECT_EQ(controller->errorMessage(), ControllerSales::notConfiguredText);
    UserModel noCode = *account.user();
    // A code of blanks counts as none, so the bootstrap goes on to ask for one and meets the
    // missing endpoint.
    noCode.referralCode = QStringLiteral("   ");
    runTask(controller->bootstrapForUser(noCode));
    EXPECT_EQ(controller->errorMessage(), ControllerSales::notConfiguredText);
    EXPECT_EQ(runTask(controller->promoteSalesManager(QStringLiteral("u9"))), ControllerSales::notConfiguredText);
    // Looks at everything the server received and not at one function, so a request under any name
    // would fail the test.
    EXPECT_TRUE(functions.requests().isEmpty());
}

TEST_F(ControllerSalesTest, BootstrapOnlyForAUserWithoutACode)
{
    UserModel withCode = *account.user();
    withCode.referralCode = QStringLiteral("ABCD2345");
    int notified = 0;
    // Counts change notices, since a skipped bootstrap should not even make the pages rebuild.
    QObject::connect(controller.get(), &ChangeNotifier::changed, [&] { ++notified; });
    runTask(controller->bootstrapForUser(withCode));
    runTask(controller->bootstrapForUser(std::nullopt));
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(callsNamed("rotateSalesReferralCode").isEmpty());
    // Blanks are treated as a missing code, which leads to exactly one rotation. The server's
    // default reply is a success, so no error remains.
    withCode.referralCode = QStringLiteral("  ");
    runTask(controller->bootstrapForUser(withCode));
    EXPECT_EQ(callsNamed("rotateSalesReferralCode").size(), 1);
    EXPECT_EQ(controller->errorMessage(), std::nullopt);
    EXPECT_FALSE(controller->isBootstrappingCode());
}

TEST_F(ControllerSalesTest, RepRowsShowTheClampedRateAndTheOverride)
{
    // The rates lie below, above and inside the range that can be shown. The rows keep this order,
    // which the checks by index rely on.
    const QVariantList reps{
        QVariantMap{{"uid", "r0"}, {"displayName", "Zero"}, {"commissionPercent", 0}, {"purchaseVolumeUsd", 50}},
        QVariantMap{{"uid", "r7"}, {"displayName", "Seven"}, {"commissionPercent", 7}, {"purchaseVolumeUsd", 200}},
        QVariantMap{{"uid", "r3"}, {"displayName", "Three"}, {"commissionPercent", 3}, {"purchaseVolumeUsd", 200}},
    };
    reply("getSalesTeamReps", {{"ok", true}, {"salesReps", reps}, {"leader", QVariantMap{{"youEarnUsd", 2}}},
                               {"teamTotals", QVariantMap{{"teamVolumeUsd", 450}}}});
    runTask(controller->loadTeamReps(SalesMonthSelection{2025, 3}));
    SalesTeamView view(controller.get(), &account);
    view.resize(1000, 1400);
    view.show();
    // Gives work put off until after a frame, and the events it posts, a few rounds to run before
    // the rows are counted.
    for (int i = 0; i < 4; ++i) {
        AfterFrame::pump();
        QCoreApplication::processEvents();
    }
    // The page may load again once shown and rebuild after the load ends:
    // wait for the rows themselves, not only for the load.
    const auto shownRows = [&] {
        // Rows are found by object name, and a rebuild can leave hidden ones among the children,
        // so those not visible are left out.
        qsizetype shown = 0;
        for (QComboBox *menu : view.findChildren<QComboBox *>(QStringLiteral("SalesRepRate")))
            shown += menu->isVisibleTo(&view) ? 1 : 0;
        return shown;
    };
    ASSERT_TRUE(pumpUntil([&] { return !controller->isLoadingTeam() && shownRows() == 3; }));
    QStringList rates, keeps, lines;
    for (QComboBox *menu : view.findChildren<QComboBox *>(QStringLiteral("SalesRepRate")))
        if (menu->isVisibleTo(&view))
            rates.append(menu->currentText());
    for (QLabel *label : view.findChildren<QLabel *>(QStringLiteral("SalesRepKeep")))
        if (label->isVisibleTo(&view))
            keeps.append(label->text());
    for (QLabel *label : view.findChildren<QLabel *>(QStringLiteral("SalesRepLine")))
        if (label->isVisibleTo(&view))
            lines.append(label->text());
    // The rate is clamped to between 1 and 5, so 0 shows as 1%, 7 as 5% and 3 stays. What the
    // leader keeps is the rest up to 5: 4, 0 and 2. The override is that share of the volume, so
    // the third row gives 2% of $200, which is $4, and the second gives 0% of $200, which is $0.
    EXPECT_EQ(rates, (QStringList{"1%", "5%", "3%"}));
    EXPECT_EQ(keeps, (QStringList{"You keep 4%", "You keep 0%", "You keep 2%"}));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(1).endsWith("your override $0")) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).endsWith("your override $4")) << lines.at(2).toStdString();
    QStringList subtitles;
    // Several sections use the same object name, so the expected text is looked for among all
    // their subtitles.
    for (QLabel *label : view.findChildren<QLabel *>(QStringLiteral("SalesSectionSubtitle")))
        subtitles.append(label->text());
    EXPECT_TRUE(subtitles.contains("3 reps · you + reps"));
}

// The first opening of the referrals waits for the portfolio behind a busy
// mark that a click outside does not close, then shows the list.
TEST_F(ControllerSalesTest, TheReferralsListWaitsBehindABusyMark)
{
    reply("listSalesPortfolioMembers",
          {{"ok", true}, {"members", QVariantList{QVariantMap{{"displayName", "Ann Lee"}, {"email", "ann@x.dev"}}}}});
    // The portfolio must still be on its way when the card is clicked, otherwise there would be
    // nothing to wait for.
    hold("listSalesPortfolioMembers");
    // A sales user who already has a code, so bootstrapForUser has nothing to request for it.
    UserModel rep = *account.user();
    rep.userRole = UserRole::sales;
    rep.referralCode = QStringLiteral("ABCD2345");
    account.setUser(rep);
    QWidget window;
    // The window owns the view and deletes it at the end of the test, while the fixture's
    // controller and account are still alive.
    auto *view = new SalesView(controller.get(), &account, &window);
    window.resize(1000, 900);
    view->resize(1000, 900);
    window.show();
    // The cards share one object name, so the right one is known by the text of its first label.
    // It must also be visible to take a click.
    const auto referralsCard = [&]() -> QWidget * {
        for (QWidget *card : view->findChildren<QWidget *>(QStringLiteral("SalesKpiCard"))) {
            const QList<QLabel *> labels = card->findChildren<QLabel *>();
            if (!labels.isEmpty() && labels.first()->text() == QStringLiteral("Referrals") && card->isVisible())
                return card;
        }
        return nullptr;
    };
    QWidget *referrals = nullptr;
    // Deferred frame work is pumped on each try, because the cards may be built only after a frame
    // has passed.
    ASSERT_TRUE(pumpUntil([&] {
        AfterFrame::pump();
        referrals = referralsCard();
        return referrals != nullptr;
    }));
    ASSERT_TRUE(referrals);
    QTest::mouseClick(referrals, Qt::LeftButton);
    // Looked up from the window, since the modal layer need not be a child of the view.
    ASSERT_TRUE(pumpUntil([&] { return window.findChild<QWidget *>(QStringLiteral("SalesReferralsBusy")) != nullptr; }));
    OrvaneModalRoute *busy = OrvaneModalRoute::of(window.findChild<QWidget *>(QStringLiteral("SalesReferralsBusy")));
    ASSERT_TRUE(busy);
    // A point near the corner lies outside the busy mark. Neither this click nor Escape may close
    // the route while the load is running.
    QTest::mouseClick(busy, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(busy, Qt::Key_Escape);
    EXPECT_FALSE(busy->isClosed());

    functions.release();
    ASSERT_TRUE(pumpUntil([&] {
        // The list opens outside the view's own content, so the member's name is searched for
        // among all labels of the window.
        const QList<QLabel *> labels = window.findChildren<QLabel *>();
        return std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == QStringLiteral("Ann Lee"); });
    }));
    EXPECT_TRUE(busy->isClosed());
    // Opening the list and showing the page share one request; a second would mean that the click
    // had started a load of its own.
    EXPECT_EQ(callsNamed("listSalesPortfolioMembers").size(), 1);
    // Closes the routes still open, the list among them, before the window is destroyed.
    for (OrvaneModalRoute *route : window.findChildren<OrvaneModalRoute *>())
        route->pop(std::nullopt);
}
