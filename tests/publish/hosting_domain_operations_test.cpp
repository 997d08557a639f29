/*
 * Drives the domain actions of the hosting controller, from search and purchase to linking and
 * transfer, against fake functions, store, clock and progress dialog. A test sets the replies
 * first, runs the controller's task, then checks the returned text, the recorded calls and the
 * controller's state. A returned std::nullopt means there is no message for the user, while a
 * string is the sentence to show. Some tests keep a reply or a payment back so that a second
 * action meets the first one still running.
 */
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/platform/app_constant.h"
#include "app/publish/controller_hosting.h"
#include "app/remote/services.h"
#include "app/ui/task_progress.h"

#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/task_runner.h"
#include "tests/publish/publish_fixture.h"

#include <QSignalSpy>

namespace orvane {
namespace {

// An invalid QVariant in available stands for a name whose availability is not known yet, as
// opposed to a definite true or false.
QVariantMap result(const QString &domain, const QVariant &available)
{
    return {{QStringLiteral("domain"), domain}, {QStringLiteral("usd"), 15}, {QStringLiteral("available"), available}};
}

// Gives a test its own controller and a canned checkout session. The session id cs_1 links the
// reply made here to the payment entry that domainPaid writes, so the two must change together or
// a checkout will not find its payment.
class HostingDomainOperationsTest : public test::PublishFixture {
protected:
    HostingDomainOperationsTest()
    {
        setReply(QStringLiteral("createDomainCheckout"),
                 {{QStringLiteral("sessionId"), QStringLiteral("cs_1")},
                  {QStringLiteral("publicToken"), QStringLiteral("t")},
                  {QStringLiteral("usd"), 15},
                  {QStringLiteral("purpose"), QStringLiteral("domain")},
                  {QStringLiteral("checkoutUrl"), QStringLiteral("https://pay.example/cs_1")}});
    }
    // The status has to be set before the load, because the load is what reads it. It holds no
    // hosting map, so the project is entitled but has no site data.
    void loadEntitled()
    {
        setStatus({{QStringLiteral("entitled"), true}});
        test::runTask(hosting.loadForProject(QStringLiteral("p1")));
    }
    // Plays the arrival of a payment. The entry's id is "domain_" followed by the session id, and
    // it is stored for user u1.
    void domainPaid()
    {
        store.put(AppConstant::transactionHistoryPath + QStringLiteral("/domain_cs_1"),
                  {{QStringLiteral("userUid"), QStringLiteral("u1")}});
    }
    // Keeps the controller's own order, since the tests check where a live check places a name.
    QStringList resultDomains() const
    {
        QStringList domains;
        for (const DomainSearchResultModel &r : hosting.domainResults())
            domains << r.domain;
        return domains;
    }

    // Declaration order matters: the fake dialog is in place before the controller is built and
    // outlives it. The widget comes last, so it is destroyed first, and connections that use it as
    // context end before the controller goes.
    test::ScopedPort<TaskProgress, test::FakeTaskProgress> progress;
    ControllerHosting hosting;
    QWidget screen;
};

TEST_F(HostingDomainOperationsTest, SearchRefusesShortQueriesAndSecondSearches)
{
    // The length is measured after trimming: " a " is three characters but counts as one, so it is
    // refused before a call is made.
    EXPECT_EQ(test::runTask(hosting.searchDomains(QStringLiteral(" a "))), QStringLiteral("Enter at least two characters."));
    EXPECT_EQ(callsOf(QStringLiteral("searchDomains")), 0);

    // Three entries go in and one comes out: the entry with an empty domain and the bare number 7
    // are both dropped.
    setReply(QStringLiteral("searchDomains"),
             {{QStringLiteral("registrarReady"), true},
              {QStringLiteral("results"), QVariantList{result("shop.com", QVariant()), result("", true), 7}}});
    // Holding the reply keeps the first search in flight. Without it the first search could finish
    // early, and the second would then be a normal search instead of an overlapping one.
    holdCalls(QStringLiteral("searchDomains"));
    auto first = test::observe(hosting.searchDomains(QStringLiteral(" shop ")));
    ASSERT_TRUE(test::pumpUntil([&] { return callsOf(QStringLiteral("searchDomains")) == 1; }));
    EXPECT_TRUE(hosting.isSearchingDomains());
    // The overlapping search ends quietly, with no message and no call of its own; the call count
    // below stays at 1.
    EXPECT_EQ(test::runTask(hosting.searchDomains(QStringLiteral("other"))), std::nullopt);
    functions.release();
    ASSERT_TRUE(test::pumpUntil([&] { return first->done; }));
    EXPECT_EQ(callsOf(QStringLiteral("searchDomains")), 1);
    EXPECT_EQ(callsNamed(QStringLiteral("searchDomains"))[0].data, QVariantMap({{QStringLiteral("query"), "shop"}}));
    EXPECT_EQ(resultDomains(), QStringList({"shop.com"}));
    EXPECT_TRUE(hosting.registrarReady());
    EXPECT_FALSE(hosting.isSearchingDomains());
}

TEST_F(HostingDomainOperationsTest, ALiveCheckPutsANewNameFirstAndIgnoresEmptyResults)
{
    setReply(QStringLiteral("searchDomains"),
             {{QStringLiteral("registrarReady"), true},
              {QStringLiteral("results"), QVariantList{result("shop.com", QVariant()), result("shop.net", QVariant())}}});
    test::runTask(hosting.searchDomains(QStringLiteral("shop")));

    // This reply leaves out registrarReady, which is why the flag, true after the search, reads
    // false after the check.
    setReply(QStringLiteral("searchDomains"), {{QStringLiteral("results"), QVariantList{result("shop.net", false)}}});
    EXPECT_EQ(test::runTask(hosting.checkDomainAvailability(QStringLiteral(" SHOP.net "))), std::nullopt);
    // A live check sends the name under "domain", where a search sends "query". The name is
    // trimmed and put in lower case first.
    EXPECT_EQ(callsNamed(QStringLiteral("searchDomains")).last().data,
              QVariantMap({{QStringLiteral("domain"), "shop.net"}}));
    // A name already in the list is updated where it stands, so shop.net stays second and just its
    // availability changes.
    EXPECT_EQ(resultDomains(), QStringList({"shop.com", "shop.net"}));
    EXPECT_EQ(hosting.domainResults()[1].available, false);
    EXPECT_FALSE(hosting.registrarReady());

    setReply(QStringLiteral("searchDomains"), {{QStringLiteral("results"), QVariantList{result("shop.io", true)}}});
    test::runTask(hosting.checkDomainAvailability(QStringLiteral("shop.io")));
    // A name that was not in the list goes to the front, ahead of the earlier search results.
    EXPECT_EQ(resultDomains(), QStringList({"shop.io", "shop.com", "shop.net"}));

    setReply(QStringLiteral("searchDomains"), {{QStringLiteral("results"), QVariantList()}});
    // An empty answer is not reported as an error and leaves the list as it was; shop.dev is not
    // added.
    EXPECT_EQ(test::runTask(hosting.checkDomainAvailability(QStringLiteral("shop.dev"))), std::nullopt);
    EXPECT_EQ(resultDomains(), QStringList({"shop.io", "shop.com", "shop.net"}));
    EXPECT_FALSE(hosting.checkingDomain());
}

TEST_F(HostingDomainOperationsTest, TheAttachPollStopsWhenTheNameShowsUp)
{
    const QVariantMap plain{{QStringLiteral("entitled"), true}};
    const QVariantMap pendingWithError{{QStringLiteral("entitled"), true},
                                       {QStringLiteral("hosting"),
                                        QVariantMap{{QStringLiteral("pendingDomainName"), QStringLiteral("shop.com")},
                                                    {QStringLiteral("lastError"), QStringLiteral("NO FUNDS")}}}};
    const QVariantMap pending{{QStringLiteral("entitled"), true},
                              {QStringLiteral("hosting"),
                               QVariantMap{{QStringLiteral("pendingDomainName"), QStringLiteral("shop.com")}}}};
    struct Case {
        const char *name;
        QList<QVariantMap> statuses;
        int refreshes;
        qint64 waitedMs;
    };
    // The load takes the first status and the polls take the rest, with the last one repeating.
    // Polls are 2000 ms apart, so stopping at the second read means one wait. A pending name with
    // a reason ends the poll at once, while one without a reason is read until the fourth time,
    // after 3 × 2000 ms. If nothing shows up, eight reads are each followed by a wait, which makes
    // 16000 ms.
    const Case cases[] = {
        {"pending with a reason on the second read", {plain, plain, pendingWithError}, 2, 2000},
        {"pending without a reason", {plain, pending}, 4, 6000},
        {"never shows up", {plain}, 8, 16000},
    };
    // The payment is in the store before the first checkout, so the time measured below is spent
    // on the attach poll and not on waiting for the payment.
    domainPaid();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setStatuses(c.statuses);
        test::runTask(hosting.loadForProject(QStringLiteral("p1")));
        // Counted after the load, so that the load's own status read is not taken for a poll.
        const int before = callsOf(QStringLiteral("getSiteHostingStatus"));
        const qint64 start = Clock::instance().nowMs();
        const std::optional<QString> outcome = test::runOverWaits(
            clock, hosting.startDomainCheckout(&screen, QStringLiteral(" Shop.COM "), webProject()),
            ControllerHosting::attachPollIntervalMs);
        // Running out of polls is not an error either: the payment went through, so the checkout
        // ends without a message in all three cases.
        EXPECT_EQ(outcome, std::nullopt);
        EXPECT_EQ(callsOf(QStringLiteral("getSiteHostingStatus")) - before, c.refreshes);
        EXPECT_EQ(Clock::instance().nowMs() - start, c.waitedMs);
        EXPECT_FALSE(hosting.isBusy());
    }
    EXPECT_EQ(callsNamed(QStringLiteral("createDomainCheckout")).first().data.value(QStringLiteral("domain")),
              QStringLiteral("shop.com"));
}

TEST_F(HostingDomainOperationsTest, ASecondBuyOfTheSameNameOpensTheWaitingPage)
{
    // The site already owns the name, so the attach poll has its answer as soon as the payment is
    // seen, and the test need not move the clock.
    setStatus({{QStringLiteral("entitled"), true},
               {QStringLiteral("hosting"), QVariantMap{{QStringLiteral("ownedDomain"), QStringLiteral("shop.com")}}}});
    test::runTask(hosting.loadForProject(QStringLiteral("p1")));
    auto first = test::observe(hosting.startDomainCheckout(&screen, QStringLiteral("shop.com"), webProject()));
    ASSERT_TRUE(test::pumpUntil([&] { return opened.size() == 1; }));
    // The second purchase is started while the first still waits for its payment. The names are
    // matched without regard to case, so SHOP.com joins the open session and shows the same page
    // again.
    auto second = test::observe(hosting.startDomainCheckout(&screen, QStringLiteral("SHOP.com"), webProject()));
    ASSERT_TRUE(test::pumpUntil([&] { return opened.size() == 2; }));
    // One payment entry settles both checkouts, because they wait on the same session.
    domainPaid();
    ASSERT_TRUE(test::pumpUntil([&] { return first->done && second->done; }));
    // The outer optional tells whether the task delivered a result; the inner one, checked next,
    // is the message and has to be empty.
    ASSERT_TRUE(first->value && second->value);
    EXPECT_EQ(*first->value, std::nullopt);
    EXPECT_EQ(*second->value, std::nullopt);
    EXPECT_EQ(callsOf(QStringLiteral("createDomainCheckout")), 1);
    EXPECT_EQ(opened, QStringList({"https://pay.example/cs_1", "https://pay.example/cs_1"}));
}

TEST_F(HostingDomainOperationsTest, LinkUnlinkAndRemoveRunUnderTheProgressDialog)
{
    // The spy is attached before the refused call, to show that a refusal neither notifies
    // listeners nor opens the dialog.
    QSignalSpy spy(&hosting, &ChangeNotifier::changed);
    EXPECT_EQ(test::runTask(hosting.linkAccountDomain(QStringLiteral("shop.com"), webProject())),
              QStringLiteral("Buy a hosting plan to link a custom domain. SSL is included."));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(progress->titles.isEmpty());

    loadEntitled();
    QList<bool> busy;
    // Records the busy flag at the moment of each notification. The result {true, false} means
    // exactly two were sent: one when the work starts and one when it has ended, with none for the
    // status update in between.
    QObject::connect(&hosting, &ChangeNotifier::changed, &screen, [&] { busy << hosting.isBusy(); });
    EXPECT_EQ(test::runTask(hosting.linkAccountDomain(QStringLiteral(" Shop.com "), webProject())), std::nullopt);
    EXPECT_EQ(busy, QList<bool>({true, false}));
    EXPECT_EQ(progress->titles, QStringList({"Attaching domain"}));
    EXPECT_EQ(progress->details, QStringList({"shop.com"}));
    EXPECT_EQ(progress->icons, QStringList({"link"}));
    EXPECT_EQ(progress->messages, QStringList({"Pointing shop.com at this site…", "Updating site status…"}));
    EXPECT_EQ(progress->closingTexts, QStringList({"Domain attached"}));
    EXPECT_EQ(callsNamed(QStringLiteral("linkAccountDomain"))[0].data,
              QVariantMap({{QStringLiteral("projectId"), "p1"}, {QStringLiteral("domain"), "shop.com"}}));

    EXPECT_EQ(test::runTask(hosting.removeCustomDomain(QStringLiteral("www.mine.test"), webProject())), std::nullopt);
    EXPECT_EQ(progress->titles.last(), QStringLiteral("Removing domain"));
    EXPECT_EQ(progress->icons.last(), QStringLiteral("link_off"));
    // Removal goes through the same function as saving, setSiteDomain, and is told apart by the
    // remove flag.
    EXPECT_EQ(callsNamed(QStringLiteral("setSiteDomain"))[0].data.value(QStringLiteral("remove")), true);
    EXPECT_EQ(test::runTask(hosting.unlinkAccountDomain(QStringLiteral("  "), webProject())),
              QStringLiteral("Choose a domain to unlink."));
}

TEST_F(HostingDomainOperationsTest, SavingAndTransferAnswerTheirSentences)
{
    loadEntitled();
    const QString hostOnly = QStringLiteral("Enter only the hostname, without https://.");
    // A scheme or a path is refused with one sentence and a blank name with another. None of the
    // three reaches the server, as the call count of 0 shows.
    EXPECT_EQ(test::runTask(hosting.saveCustomDomain(QStringLiteral("https://shop.test"), webProject())), hostOnly);
    EXPECT_EQ(test::runTask(hosting.saveCustomDomain(QStringLiteral("shop.test/path"), webProject())), hostOnly);
    EXPECT_EQ(test::runTask(hosting.saveCustomDomain(QStringLiteral(" "), webProject())),
              QStringLiteral("Enter a hostname such as www.example.com."));
    EXPECT_EQ(callsOf(QStringLiteral("setSiteDomain")), 0);
    EXPECT_EQ(test::runTask(hosting.saveCustomDomain(QStringLiteral("WWW.Shop.test"), webProject())), std::nullopt);
    // The hostname is sent in lower case. The two modes were not chosen here: they are the
    // defaults of a project whose status held no site.
    EXPECT_EQ(callsNamed(QStringLiteral("setSiteDomain"))[0].data,
              QVariantMap({{QStringLiteral("projectId"), "p1"},
                           {QStringLiteral("hostname"), "www.shop.test"},
                           {QStringLiteral("edgeMode"), "orvane"},
                           {QStringLiteral("setupMode"), "manual"}}));

    EXPECT_EQ(test::runTask(hosting.transferOwnedDomainOut(webProject())),
              QStringLiteral("Buy a domain from Orvane first, then transfer it to your own registrar."));
    setStatus({{QStringLiteral("entitled"), true},
               {QStringLiteral("hosting"), QVariantMap{{QStringLiteral("ownedDomain"), QStringLiteral("mysite.test")}}}});
    // The refresh is needed for the controller to learn of the owned domain; until then the
    // transfer is refused with the sentence above.
    test::runTask(hosting.refresh());
    // A code made of blanks counts as no code, so the transfer fails with a message and nothing is
    // stored.
    setReply(QStringLiteral("transferOwnedDomainOut"), {{QStringLiteral("authCode"), QStringLiteral("  ")}});
    EXPECT_EQ(test::runTask(hosting.transferOwnedDomainOut(webProject())),
              QStringLiteral("Could not issue an auth code for this domain."));
    EXPECT_FALSE(hosting.isBusy());
    EXPECT_FALSE(hosting.transferAuthCode());
    setReply(QStringLiteral("transferOwnedDomainOut"), {{QStringLiteral("authCode"), QStringLiteral(" EPP-123 ")}});
    EXPECT_EQ(test::runTask(hosting.transferOwnedDomainOut(webProject())), std::nullopt);
    EXPECT_EQ(hosting.transferAuthCode(), QStringLiteral("EPP-123"));
    // The status reply does not carry the auth code, so a refresh has to leave the stored one
    // alone or the user would lose it.
    test::runTask(hosting.refresh());
    EXPECT_EQ(hosting.transferAuthCode(), QStringLiteral("EPP-123"));
    // Loading a project clears the code, even when it is the same project p1.
    test::runTask(hosting.loadForProject(QStringLiteral("p1")));
    EXPECT_FALSE(hosting.transferAuthCode());
}

// The arguments are valid and no project is loaded, so the answers come from the missing back end
// and not from an input check. Checkout answers with the payments text, the others with the
// hosting text.
TEST_F(HostingDomainOperationsTest, WithoutFunctionsNothingIsAsked)
{
    useEmbeddedBackEnd();
    // The trailing underscore keeps this local from hiding the controller named hosting, which the
    // calls below use.
    const QString hosting_ = Services::siteHostingNotConfiguredText;
    EXPECT_EQ(test::runTask(hosting.searchDomains(QStringLiteral("shop"))), hosting_);
    EXPECT_EQ(test::runTask(hosting.checkDomainAvailability(QStringLiteral("shop.com"))), hosting_);
    EXPECT_EQ(test::runTask(hosting.saveCustomDomain(QStringLiteral("www.shop.test"), webProject())), hosting_);
    EXPECT_EQ(test::runTask(hosting.unlinkAccountDomain(QStringLiteral("shop.com"), webProject())), hosting_);
    EXPECT_EQ(test::runTask(hosting.removeCustomDomain(QStringLiteral("www.shop.test"), webProject())), hosting_);
    EXPECT_EQ(test::runTask(hosting.startDomainCheckout(&screen, QStringLiteral("shop.com"), webProject())),
              Services::paymentsNotConfiguredText);
    EXPECT_EQ(functions.requestCount(), 0);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(progress->titles.isEmpty());
    EXPECT_FALSE(hosting.isBusy());
    EXPECT_FALSE(hosting.isSearchingDomains());
}

} // namespace
} // namespace orvane
