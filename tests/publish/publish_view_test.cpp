/*
 * Opens a PublishView inside the publish fixture, clicks through its sidebar and reads back the
 * tabs, the placeholder, the error text and the live-site button. A test first picks the project
 * and, where it matters, the hosting status or a held call; openView() then returns a view whose
 * first load is over. The selected tab and the loading state are also read from controllers in the
 * app container, so a test can compare what the view shows with what they hold.
 */
#include "app/core/app_container.h"
#include "app/publish/controller_hosting.h"
#include "app/publish/controller_publish.h"
#include "app/publish/publish_nav_sidebar_widget.h"
#include "app/publish/publish_view.h"
#include "app/remote/services.h"
#include "app/ui/orvane_button.h"

#include "tests/fixtures/task_runner.h"
#include "tests/publish/publish_fixture.h"

#include <QLabel>
#include <QTest>

namespace orvane {
namespace {

using test::shows;

// Entitlement and slug stay fixed, so a test that varies the address and the release id sees the
// effect of those two alone.
QVariantMap siteWith(const QString &canonicalUrl, const QString &releaseId)
{
    return {{QStringLiteral("entitled"), true},
            {QStringLiteral("hosting"),
             QVariantMap{{QStringLiteral("slug"), QStringLiteral("shop")},
                         {QStringLiteral("canonicalUrl"), canonicalUrl},
                         {QStringLiteral("currentReleaseId"), releaseId}}}};
}

class PublishViewTest : public test::PublishFixture {
protected:
    // A view opened as the route opens it (it opens itself after its first
    // frame), its first load finished: a second open of the test's own would
    // leave a load running past the test.
    PublishView *openView()
    {
        auto *view = new PublishView;
        show(view);
        // Waits for the view and the hosting controller together, so that neither a pending first
        // load nor a running status call is left when the test starts clicking.
        test::pumpUntil([view] {
            return !view->isFirstLoad() && !appContainer().read<ControllerHosting>().isLoading();
        });
        return view;
    }
    void select(PublishView *view, PublishPageTab tab)
    {
        QTest::mouseClick(view->sidebar()->entry(tab), Qt::LeftButton);
    }
};

TEST_F(PublishViewTest, TabsFollowTheProjectType)
{
    struct Case {
        std::optional<ProjectModel> project;
        QList<PublishPageTab> tabs;
    };
    const QList<PublishPageTab> web{PublishPageTab::site, PublishPageTab::domain};
    // Without a project the tabs are the same three as for a Flutter one; a web project is the
    // case that drops stores.
    const Case cases[] = {
        {webProject(), web},
        {std::nullopt, {PublishPageTab::site, PublishPageTab::domain, PublishPageTab::stores}},
        {flutterProject(), {PublishPageTab::site, PublishPageTab::domain, PublishPageTab::stores}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ControllerPublish::tabsFor(c.project), c.tabs);

    openProject(webProject());
    PublishView *view = openView();
    EXPECT_EQ(view->sidebar()->tabs(), web);
    EXPECT_TRUE(shows(view, QStringLiteral("Publish")));
    EXPECT_TRUE(shows(view, QStringLiteral("Shop")));
}

TEST_F(PublishViewTest, EveryVisitStartsOnTheSitePage)
{
    openProject(flutterProject());
    PublishView *first = openView();
    select(first, PublishPageTab::stores);
    EXPECT_EQ(first->shownTab(), PublishPageTab::stores);
    // The first view leaves stores selected. Opening the second one must put both the view and
    // ControllerPublish back on site.
    delete first;
    PublishView *second = openView();
    EXPECT_EQ(second->shownTab(), PublishPageTab::site);
    EXPECT_EQ(appContainer().read<ControllerPublish>().selectedTab(), PublishPageTab::site);
}

TEST_F(PublishViewTest, SiteAndDomainsWaitForTheLoadWhileStoresShowsAtOnce)
{
    openProject(flutterProject());
    // Holding the status reply keeps the view in its first load until functions.release(), which
    // gives the test time to visit the tabs in between.
    holdCalls(QStringLiteral("getSiteHostingStatus"));
    auto *view = new PublishView;
    show(view);
    // The status call goes out through the token and the resolver first: on
    // a loaded machine it reaches the loopback server seconds later.
    ASSERT_TRUE(test::pumpUntil([&] { return callsOf(QStringLiteral("getSiteHostingStatus")) == 1; }, 30000));
    EXPECT_TRUE(view->showsPlaceholder());
    select(view, PublishPageTab::domain);
    EXPECT_TRUE(view->showsPlaceholder());
    select(view, PublishPageTab::stores);
    EXPECT_FALSE(view->showsPlaceholder());
    EXPECT_TRUE(view->page());
    // Returns to site before the release: stores shows no placeholder anyway, so the wait below
    // would end at once without proving that the load finished.
    select(view, PublishPageTab::site);
    functions.release();
    ASSERT_TRUE(test::pumpUntil([&] { return !view->showsPlaceholder(); }));
    EXPECT_FALSE(view->isFirstLoad());
    EXPECT_TRUE(view->page());
}

TEST_F(PublishViewTest, TheNotConfiguredSentenceStandsAboveSiteAndDomainsOnly)
{
    useEmbeddedBackEnd();
    openProject(flutterProject());
    PublishView *view = openView();
    ASSERT_TRUE(view->errorLabel()->isVisibleTo(view));
    EXPECT_EQ(view->errorLabel()->text(), Services::siteHostingNotConfiguredText);
    select(view, PublishPageTab::domain);
    EXPECT_TRUE(view->errorLabel()->isVisibleTo(view));
    select(view, PublishPageTab::stores);
    EXPECT_FALSE(view->errorLabel()->isVisibleTo(view));
    // No request went out, so the sentence comes from the missing configuration and not from a
    // failed call.
    EXPECT_EQ(functions.requestCount(), 0);
}

TEST_F(PublishViewTest, OpenLiveSiteNeedsAReleaseAndAnHttpsAddress)
{
    openProject(webProject());
    struct Case {
        const char *url;
        const char *release;
        bool shown;
        QStringList opened;
    };
    // Without a release the button stays hidden. With one it shows whatever the scheme is, and the
    // click decides: the https address reaches opened, while file: and javascript: leave it empty.
    const Case cases[] = {
        {"https://shop.orvane.site", "", false, {}},
        {"https://shop.orvane.site", "r1", true, {QStringLiteral("https://shop.orvane.site")}},
        {"file:///etc/passwd", "r1", true, {}},
        {"javascript:alert(1)", "r1", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        setStatus(siteWith(QString::fromUtf8(c.url), QString::fromUtf8(c.release)));
        opened.clear();
        PublishView *view = openView();
        ASSERT_EQ(view->openLiveSiteButton()->isVisibleTo(view), c.shown);
        if (c.shown)
            QTest::mouseClick(view->openLiveSiteButton(), Qt::LeftButton);
        EXPECT_EQ(opened, c.opened);
        delete view;
    }
}

TEST_F(PublishViewTest, WithoutAProjectNothingLoads)
{
    PublishView *view = openView();
    EXPECT_TRUE(shows(view, QStringLiteral("Open a project first, then publish.")));
    EXPECT_FALSE(view->isFirstLoad());
    EXPECT_FALSE(view->sidebar());
    EXPECT_EQ(functions.requestCount(), 0);
}

} // namespace
} // namespace orvane
