/*
 * Opens the domains page on a canned hosting status and drives it with clicks, keystrokes and
 * direct calls. The status is stored first, then loaded by the hosting controller, and only then
 * is the page built, so its first drawing already has the data. A test that changes state
 * afterwards calls settle before it reads widgets, while results that come with a reply or a snack
 * bar are awaited with pumpUntil. What the page asked of the server is read from the calls the
 * fixture recorded.
 */
#include "app/core/app_container.h"
#include "app/publish/controller_hosting.h"
#include "app/publish/publish_buy_domain_page_widget.h"
#include "app/publish/publish_connect_domain_page_widget.h"
#include "app/publish/publish_domains_page_widget.h"
#include "app/publish/publish_transfer_domain_page_widget.h"
#include "app/remote/services.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_text_field.h"

#include "tests/fixtures/task_runner.h"
#include "tests/publish/publish_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace orvane {
namespace {

using test::buttonNamed;
using test::shows;

class PublishDomainsPageTest : public test::PublishFixture {
protected:
    // The status has to be set before the load runs, because the fixture picks its reply when the
    // request arrives. The id p1 is the default of webProject(); the loaded project and the one
    // given to the page must stay the same.
    PublishDomainsPageWidget *openPage(const QVariantMap &status)
    {
        setStatus(status);
        openProject(webProject());
        test::runTask(appContainer().read<ControllerHosting>().loadForProject(QStringLiteral("p1")));
        // The callback only counts, so a test can see the request to go to the Site tab without
        // having any tabs.
        page = new PublishDomainsPageWidget(webProject(), [this] { ++siteTabCalls; });
        show(page);
        return page;
    }
    // Pending events run first, so that the changes they bring are part of the redraw that is then
    // forced at once.
    void settle()
    {
        QCoreApplication::processEvents();
        page->flushRedraw();
    }
    // Keys are added to the text already there. A test that types a second value clears the editor
    // first, or "shop" followed by "s" would read "shops".
    static void type(OrvaneTextField *field, const QString &text)
    {
        field->editor()->setFocus();
        QTest::keyClicks(field->editor(), text);
    }

    PublishDomainsPageWidget *page = nullptr;
    int siteTabCalls = 0;
};

// The three account names cover three cases: mysite.test belongs to p1, the project under test,
// elsewhere.test belongs to p2, and free.test has no projectId and so is attached to nothing. The
// hosting also has an owned domain and a custom hostname, whose expanded rows offer different
// actions.
const QVariantMap kOwnedSite{{QStringLiteral("entitled"), true},
                             {QStringLiteral("hosting"),
                              QVariantMap{{QStringLiteral("slug"), QStringLiteral("shop")},
                                          {QStringLiteral("canonicalUrl"), QStringLiteral("https://shop.orvane.site")},
                                          {QStringLiteral("ownedDomain"), QStringLiteral("mysite.test")},
                                          {QStringLiteral("customHostname"), QStringLiteral("www.mine.test")}}},
                             {QStringLiteral("accountDomains"),
                              QVariantList{QVariantMap{{QStringLiteral("domain"), QStringLiteral("mysite.test")},
                                                       {QStringLiteral("projectId"), QStringLiteral("p1")}},
                                           QVariantMap{{QStringLiteral("domain"), QStringLiteral("elsewhere.test")},
                                                       {QStringLiteral("projectId"), QStringLiteral("p2")}},
                                           QVariantMap{{QStringLiteral("domain"), QStringLiteral("free.test")}}}}};

TEST_F(PublishDomainsPageTest, ANeverPublishedSiteHasNoDomainsYet)
{
    openPage({});
    EXPECT_TRUE(shows(page, QStringLiteral("No domains yet")));
    // findChild also finds hidden labels, so this requires that the panel holds none, not merely
    // that none is visible.
    EXPECT_FALSE(page->accountPanel()->findChild<QLabel *>());
    QTest::mouseClick(buttonNamed(page, QStringLiteral("Add domain")), Qt::LeftButton);
    ASSERT_TRUE(page->isAdding());
    // The empty status carries no entitlement, so adding a domain leads to the plan card, whose
    // button hands over to the Site tab.
    ASSERT_TRUE(page->planRequiredCard());
    EXPECT_TRUE(shows(page, QStringLiteral("Hosting plan required")));
    QTest::mouseClick(buttonNamed(page, QStringLiteral("Go to Site")), Qt::LeftButton);
    EXPECT_EQ(siteTabCalls, 1);
}

TEST_F(PublishDomainsPageTest, AccountNamesAttachedHereAreHidden)
{
    openPage(kOwnedSite);
    // Only the account panel is searched: mysite.test is also this site's owned domain and may
    // rightly appear elsewhere on the page.
    const QStringList texts = test::shownTexts(page->accountPanel());
    EXPECT_FALSE(texts.contains(QStringLiteral("mysite.test")));
    EXPECT_TRUE(texts.contains(QStringLiteral("elsewhere.test")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Attached to another site")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Move here")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Attach")));
    EXPECT_TRUE(buttonNamed(page->accountPanel(), QStringLiteral("Attach"))->isEnabled());
}

TEST_F(PublishDomainsPageTest, WhileBusyTheDomainActionsAreDisabled)
{
    openPage(kOwnedSite);
    page->toggleExpanded(QStringLiteral("www.mine.test"));
    settle();
    ASSERT_TRUE(buttonNamed(page, QStringLiteral("Remove domain")));
    EXPECT_TRUE(buttonNamed(page, QStringLiteral("Remove domain"))->isEnabled());

    // The hold must be in place before the save starts, since it is decided when the request is
    // answered. The controller then stays busy until release() is called.
    holdCalls(QStringLiteral("setSiteDomain"));
    auto saving = test::observe(appContainer().read<ControllerHosting>().saveCustomDomain(QStringLiteral("www.x.test"),
                                                                                         webProject()));
    ASSERT_TRUE(appContainer().read<ControllerHosting>().isBusy());
    settle();
    EXPECT_FALSE(buttonNamed(page, QStringLiteral("Remove domain"))->isEnabled());
    EXPECT_FALSE(buttonNamed(page, QStringLiteral("Attach"))->isEnabled());
    EXPECT_FALSE(buttonNamed(page, QStringLiteral("Move here"))->isEnabled());
    page->toggleExpanded(QStringLiteral("mysite.test"));
    settle();
    EXPECT_FALSE(buttonNamed(page, QStringLiteral("Remove domain")));
    ASSERT_TRUE(buttonNamed(page, QStringLiteral("Unlink from this site")));
    EXPECT_FALSE(buttonNamed(page, QStringLiteral("Unlink from this site"))->isEnabled());
    EXPECT_TRUE(shows(page, QStringLiteral("Transfer mysite.test to your account")));
    // Without the release the reply would never come, and the wait below could only run out.
    functions.release();
    ASSERT_TRUE(test::pumpUntil([&] { return saving->done; }));
    settle();
    EXPECT_TRUE(buttonNamed(page, QStringLiteral("Unlink from this site"))->isEnabled());
}

TEST_F(PublishDomainsPageTest, AFinishedPurchaseClosesTheAddPanelsOnTheBoughtName)
{
    openPage(kOwnedSite);
    page->setAdding(true);
    page->setAddMode(PublishDomainsPageWidget::AddMode::buy);
    ASSERT_TRUE(page->buyPanel());
    // No purchase takes place; the page is told directly that one has finished. The name it then
    // expands is the ownedDomain of the status loaded earlier.
    page->onDomainPurchased();
    settle();
    EXPECT_FALSE(page->isAdding());
    EXPECT_EQ(page->expandedHost(), QStringLiteral("mysite.test"));
    EXPECT_TRUE(shows(page, QStringLiteral("Get auth code")));
}

TEST_F(PublishDomainsPageTest, TheBuyPanelPricesEndingsAndResults)
{
    openPage(kOwnedSite);
    page->setAdding(true);
    page->setAddMode(PublishDomainsPageWidget::AddMode::buy);
    PublishBuyDomainPageWidget *buy = page->buyPanel();
    EXPECT_EQ(buy->catalogueChips(), QStringList({".com  $15 / yr", ".net  $16 / yr", ".org  $16 / yr", ".io  $39 / yr",
                                                  ".dev  $18 / yr", ".app  $18 / yr", ".co  $28 / yr"}));
    // The reply is set before the click that asks for it. A price of 12.5 must be shown with two
    // decimals, as $12.50, unlike the whole-dollar chips above.
    setReply(QStringLiteral("searchDomains"),
             {{QStringLiteral("results"), QVariantList{QVariantMap{{QStringLiteral("domain"), QStringLiteral("shop.io")},
                                                                   {QStringLiteral("usd"), 12.5}}}}});
    type(buy->queryField(), QStringLiteral("shop"));
    QTest::mouseClick(buy->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return shows(buy, QStringLiteral("$12.50 / year")); }));
    EXPECT_TRUE(shows(buy, QStringLiteral("Tap to check")));
    EXPECT_FALSE(buttonNamed(buy, QStringLiteral("Check")));
    EXPECT_FALSE(buttonNamed(buy, QStringLiteral("Buy")));

    type(buy->queryField(), QString());
    buy->queryField()->editor()->clear();
    type(buy->queryField(), QStringLiteral("s"));
    // One character is refused before any request is made, so the count below stays at 1, from the
    // earlier search for "shop".
    QTest::mouseClick(buy->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return snack() == QStringLiteral("Enter at least two characters."); }));
    EXPECT_EQ(callsOf(QStringLiteral("searchDomains")), 1);
}

TEST_F(PublishDomainsPageTest, TheConnectPreviewFollowsTheTyping)
{
    openPage(kOwnedSite);
    page->setAdding(true);
    PublishConnectDomainPageWidget *connect = page->connectPanel();
    ASSERT_TRUE(connect);
    EXPECT_TRUE(shows(connect, QStringLiteral("Enter a hostname to see the CNAME to copy.")));
    // shop.test has no label in front of the domain, which makes it an apex name; the preview must
    // say so while typing, before Save is clicked.
    type(connect->hostField(), QStringLiteral("shop.test"));
    bool apexNote = false;
    // Only the start of the sentence is compared, because it goes on with a suggestion after
    // "Use".
    for (const QString &text : test::shownTexts(connect))
        apexNote |= text.startsWith(QStringLiteral("Apex on Orvane Cloudflare is not supported. Use "));
    EXPECT_TRUE(apexNote);

    connect->hostField()->editor()->clear();
    type(connect->hostField(), QStringLiteral("https://shop.test"));
    QTest::mouseClick(connect->saveButton(), Qt::LeftButton);
    // The scheme is refused on the page itself: the panel stays open for a correction and no
    // setSiteDomain call is recorded.
    ASSERT_TRUE(test::pumpUntil([&] { return snack() == QStringLiteral("Enter only the hostname, without https://."); }));
    EXPECT_TRUE(page->isAdding());
    EXPECT_EQ(callsOf(QStringLiteral("setSiteDomain")), 0);
}

TEST_F(PublishDomainsPageTest, WithoutFunctionsSearchAndSaveOnlySayWhy)
{
    // This comes before openPage so that the status load sends nothing either; the request count
    // of 0 at the end covers the whole test.
    useEmbeddedBackEnd();
    openPage({});
    page->setAdding(true);
    page->setAddMode(PublishDomainsPageWidget::AddMode::buy);
    type(page->buyPanel()->queryField(), QStringLiteral("shop"));
    QTest::mouseClick(page->buyPanel()->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return snack() == Services::siteHostingNotConfiguredText; }));
    EXPECT_EQ(functions.requestCount(), 0);
}

} // namespace
} // namespace orvane
