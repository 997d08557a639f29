/*
 * Checks the wait that follows a hosted checkout: the page is opened in the browser, then the
 * store is watched until the record for the session appears or a time of silence runs out. Where
 * that record is sought depends on the purpose of the launch. Tests replace the browser with a
 * function that notes the address and answers as told, move a fake clock for the time limit, and
 * write the confirming record themselves. After a finished wait they also check that no listener
 * remains, since a leftover one would go on watching a purchase that is over.
 */
#include "app/billing/hosted_checkout.h"
#include "app/billing/hosted_checkout_dialog_widget.h"
#include "app/billing/hosted_checkout_waits.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/document_store.h"
#include "app/platform/backend/query.h"
#include "app/platform/backend/transaction.h"
#include "app/platform/backend/write_batch.h"
#include "app/platform/url_launcher.h"
#include "app/ui/guarded_buttons.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Launches and stored records use the same session id, which is how a wait recognises the record
// of its own purchase.
const QString kSession = QStringLiteral("cs_42");

TokenCheckoutLaunch paidLaunch(CheckoutPurpose purpose, const QString &url = QStringLiteral("https://pay.example/s"))
{
    TokenCheckoutLaunch launch;
    launch.sessionId = kSession;
    launch.checkoutUrl = url;
    launch.usd = 20;
    launch.purpose = purpose;
    return launch;
}

class HostedCheckoutTest : public ::testing::Test {
protected:
    HostedCheckoutTest()
    {
        auth->setUser(test::FakeAuthClient::sampleUser(QStringLiteral("u1")));
        AuthClient::install(auth);
        // The function stands in for the browser. It captures the fixture, so the destructor has
        // to remove it before the fixture goes away. Setting opens to false imitates a system that
        // cannot open the page.
        UrlLauncher::setOpenerForTest([this](const QUrl &url) {
            opened << url.toString();
            return opens;
        });
    }
    ~HostedCheckoutTest() override
    {
        UrlLauncher::setOpenerForTest({});
        AuthClient::install(nullptr);
    }

    // User and session match the launch whatever the type, so the type alone decides whether a
    // hosting wait accepts the record.
    QVariantMap subscription(const QString &type) const
    {
        return {{QStringLiteral("userUid"), QStringLiteral("u1")},
                {QStringLiteral("checkoutSessionId"), kSession},
                {QStringLiteral("type"), type}};
    }

    test::FakeClock clock;
    test::StoreFixture store;
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
    QStringList opened;
    bool opens = true;
};

TEST_F(HostedCheckoutTest, AnExistingDomainRecordConfirmsWithoutListening)
{
    // The record is in place before the dialog starts, as when a payment is confirmed before the
    // wait begins. The first read finds it and the wait ends there.
    store.put(QStringLiteral("Billing/commerce/TransactionHistory/domain_") + kSession, {{QStringLiteral("usd"), 12}});
    auto result = test::observe(HostedCheckout::showHostedCheckoutDialog({}, paidLaunch(CheckoutPurpose::domain)));
    ASSERT_TRUE(test::pumpUntil([&] { return result->done; }));
    EXPECT_EQ(result->value, std::optional<bool>(true));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://pay.example/s")});
    EXPECT_EQ(store.store().listenerCount(), 0);
    // No timer may remain either: a limit left running would fire after the purchase was
    // confirmed.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(HostedCheckoutTest, HostingWaitSkipsOtherRecordsUntilItsOwnAppears)
{
    auto result = test::observe(HostedCheckout::showHostedCheckoutDialog({}, paidLaunch(CheckoutPurpose::hosting)));
    test::processEvents();
    // This record has the right user and session but the type support. It reaches the listener,
    // yet the wait has to stay open.
    store.put(QStringLiteral("Billing/commerce/Subscriptions/support1"), subscription(QStringLiteral("support")));
    test::StoreFixture::deliver();
    test::processEvents();
    EXPECT_FALSE(result->done);
    // The one listener is still there, so the wait goes on with it and needs no new query for the
    // next record.
    EXPECT_EQ(store.store().listenerCount(), 1);

    store.put(QStringLiteral("Billing/commerce/Subscriptions/hosting1"), subscription(QStringLiteral("hosting")));
    ASSERT_TRUE(test::pumpUntil([&] { return result->done; }));
    EXPECT_EQ(result->value, std::optional<bool>(true));
    // Confirmation ends the subscription to the query along with the wait.
    EXPECT_EQ(store.store().listenerCount(), 0);
}

// The hosted store also sends snapshots in which nothing the reader sees
// changed (metadata); this one lets the test send such a snapshot.
class EchoingStore final : public DocumentStore {
public:
    explicit EchoingStore(std::shared_ptr<DocumentStore> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<DocumentSnapshot> get(QString documentPath, ReadSource source) override
    {
        return m_inner->get(std::move(documentPath), source);
    }
    QCoro::Task<QuerySnapshot> get(Query query, ReadSource source) override { return m_inner->get(std::move(query), source); }
    QCoro::Task<void> commit(WriteBatch batch) override { return m_inner->commit(std::move(batch)); }
    Subscription listenDocument(const QString &documentPath, DocumentListener onNext, StoreErrorListener onError) override
    {
        m_path = documentPath;
        // The listener is copied before it is moved on to the inner store; in the other order the
        // copy would be taken from a moved-from object. With several listens, the last one is
        // kept.
        m_echo = onNext;
        return m_inner->listenDocument(documentPath, std::move(onNext), std::move(onError));
    }
    Subscription listenQuery(const Query &query, QueryListener onNext, StoreErrorListener onError) override
    {
        return m_inner->listenQuery(query, std::move(onNext), std::move(onError));
    }
    void echoMissing()
    {
        // Calls the kept listener directly with a document that does not exist, so nothing in the
        // store has to change. A document listen must have taken place before, or there is no
        // listener to call.
        DocumentSnapshot snapshot;
        snapshot.path = m_path;
        snapshot.exists = false;
        m_echo(snapshot);
    }

protected:
    // The waits run no transactions.
    std::shared_ptr<Transaction> beginTransaction() override
    {
        throw StoreError(StoreCode::Unimplemented, QStringLiteral("no transactions here"));
    }

private:
    std::shared_ptr<DocumentStore> m_inner;
    QString m_path;
    DocumentListener m_echo;
};

TEST_F(HostedCheckoutTest, SilenceEndsTheWaitAndEverySnapshotRestartsTheLimit)
{
    auto echoing = std::make_shared<EchoingStore>(store.shared());
    BackendApp::installDocumentStore(echoing);
    auto result = test::observe(HostedCheckout::showHostedCheckoutDialog({}, paidLaunch(CheckoutPurpose::storage)));
    test::processEvents();
    // 2,000,000 ms of silence pass before the echo, which is less than the limit.
    clock.advance(2000 * 1000);
    echoing->echoMissing();
    test::processEvents();
    EXPECT_FALSE(result->done);

    // Counted from the start, the wait has now lasted 1,999,999 ms longer than the limit. That it
    // is still open shows that the echo restarted the count, although it brought no record.
    clock.advance(HostedCheckout::waitLimitMs - 1);
    test::processEvents();
    EXPECT_FALSE(result->done);
    clock.advance(1);
    ASSERT_TRUE(test::pumpUntil([&] { return result->done; }));
    // Running out of time gives false, not an error, and drops the listener.
    EXPECT_EQ(result->value, std::optional<bool>(false));
    EXPECT_EQ(store.store().listenerCount(), 0);
}

TEST_F(HostedCheckoutTest, OnlySecurePagesOpenAndAFailureIsSaid)
{
    auto *screen = new QWidget;
    OrvaneScaffoldMessenger messenger(screen); // owns the screen
    // One address each for a script, a mail link, a page without encryption and a secure scheme
    // without a host. They must be turned down before the opener is called, so the list of opened
    // pages stays empty.
    for (const QString &address : {QStringLiteral("javascript:alert(1)"), QStringLiteral("mailto:a@b.example"),
                                   QStringLiteral("http://pay.example/s"), QStringLiteral("https://")}) {
        auto result = test::observe(
            HostedCheckout::showHostedCheckoutDialog(screen, paidLaunch(CheckoutPurpose::hosting, address)));
        ASSERT_TRUE(test::pumpUntil([&] { return result->done; })) << address.toStdString();
        EXPECT_EQ(result->value, std::optional<bool>(false));
    }
    EXPECT_TRUE(opened.isEmpty());
    // The wait reports false for a refused address as it does for a timeout, so the message on
    // screen is what tells the user that the page did not open.
    ASSERT_TRUE(messenger.current());
    EXPECT_EQ(messenger.current()->content, HostedCheckout::openFailedText);

    // Here the address is acceptable but the opener fails: it is called once, and no listener is
    // opened for a payment that cannot take place.
    opens = false;
    auto failed = test::observe(HostedCheckout::showHostedCheckoutDialog(screen, paidLaunch(CheckoutPurpose::domain)));
    ASSERT_TRUE(test::pumpUntil([&] { return failed->done; }));
    EXPECT_EQ(failed->value, std::optional<bool>(false));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(store.store().listenerCount(), 0);
}

TEST_F(HostedCheckoutTest, DialogButtonFollowsTheBrowser)
{
    TokenCheckoutLaunch launch = paidLaunch(CheckoutPurpose::token);
    launch.totalTokens = 2000000;
    launch.composition.orderLines = {{QStringLiteral("2000000 tokens"), 20, CheckoutOrderLineKind::oneTime}};
    launch.composition.oneTimeUsd = 20;
    HostedCheckoutDialogWidget dialog(launch);
    // Thousands are grouped with spaces and a whole dollar amount is shown without decimals.
    EXPECT_EQ(dialog.summaryLabel()->text(), QStringLiteral("You are purchasing 2 000 000 tokens for $20."));
    EXPECT_EQ(dialog.openButton()->text(), HostedCheckoutDialogWidget::openLabel);
    const QString before = dialog.infoLabel()->text();

    QString duringOpen;
    // Replaces the fixture's opener to catch the button text in the middle of the opening, a state
    // that is over again once the click has been handled.
    UrlLauncher::setOpenerForTest([&](const QUrl &) {
        duringOpen = dialog.openButton()->text();
        return true;
    });
    dialog.openButton()->click();
    // Both conditions are needed: wasOpened tells that the page opened, and the end of isOpening
    // that the button has left its interim label.
    ASSERT_TRUE(test::pumpUntil([&] { return dialog.wasOpened() && !dialog.isOpening(); }));
    EXPECT_EQ(duringOpen, HostedCheckoutDialogWidget::openingLabel);
    EXPECT_EQ(dialog.openButton()->text(), HostedCheckoutDialogWidget::reopenLabel);
    EXPECT_NE(dialog.infoLabel()->text(), before);
    EXPECT_TRUE(dialog.infoLabel()->text().startsWith(QStringLiteral("Checkout is open in your browser.")));
}

TEST_F(HostedCheckoutTest, ASecondPressOnAWaitingPurchaseJoinsIt)
{
    HostedCheckoutWaits waits;
    // The key joins the kind of purchase and its target, so a second press for the same target
    // finds the wait of the first.
    const QString key = HostedCheckoutWaits::keyOf(QStringLiteral("hosting"), QStringLiteral("p1"));
    auto first = test::observe(waits.run({}, key, paidLaunch(CheckoutPurpose::hosting)));
    test::processEvents();
    EXPECT_TRUE(waits.isWaiting(key));
    auto second = test::observe(waits.joinWaiting({}, key));
    test::processEvents();
    // Joining opens the page again, for a user who has closed it, but attaches to the running wait
    // instead of starting another.
    EXPECT_EQ(opened.size(), 2);

    store.put(QStringLiteral("Billing/commerce/Subscriptions/hosting1"), subscription(QStringLiteral("hosting")));
    ASSERT_TRUE(test::pumpUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(first->value, std::optional<bool>(true));
    // The outer optional is set when the observed task ends; the inner one carries the result
    // shared with the first press.
    EXPECT_EQ(second->value, std::optional<std::optional<bool>>(std::optional<bool>(true)));
    // The key is released once the wait is over, so the same target can be bought again with a new
    // checkout.
    EXPECT_FALSE(waits.isWaiting(key));
}

TEST_F(HostedCheckoutTest, ClientsCannotWriteTheRecordsThatConfirm)
{
    // The client store is bound to the signed-in caller and so subject to access checks; the
    // fixture writes past them, as the back end does.
    BackendApp::installDocumentStore(store.shared()->boundTo(&BackendApp::signedInCaller), store.shared());
    auto result = test::observe(HostedCheckout::showHostedCheckoutDialog({}, paidLaunch(CheckoutPurpose::domain)));
    test::processEvents();
    auto client = BackendApp::documentStore();
    // User and session are the caller's own, so the refusal cannot be put down to a record that
    // belongs to somebody else.
    const QVariantMap mine{{QStringLiteral("userUid"), QStringLiteral("u1")},
                           {QStringLiteral("checkoutSessionId"), kSession},
                           {QStringLiteral("type"), QStringLiteral("hosting")}};
    for (const QString &path : {QStringLiteral("Billing/commerce/TransactionHistory/domain_") + kSession,
                                QStringLiteral("Billing/commerce/Subscriptions/s1"),
                                QStringLiteral("Billing/commerce/DeployOrders/d1")}) {
        // If a client could write one of these, it could confirm a checkout without a payment. The
        // error has to be a refusal of permission, not just some failure.
        EXPECT_EQ(test::storeCodeThrownBy([&] { test::runTask(client->set(path, mine)); }),
                  std::optional<StoreCode>(StoreCode::PermissionDenied))
            << path.toStdString();
    }
    test::StoreFixture::deliver();
    test::processEvents();
    EXPECT_FALSE(result->done);
    // The wait staying open is not enough: this also shows that the refused write left no record
    // behind.
    EXPECT_FALSE(store.read(QStringLiteral("Billing/commerce/TransactionHistory/domain_") + kSession));

    // The back end's own write is what confirms.
    store.put(QStringLiteral("Billing/commerce/TransactionHistory/domain_") + kSession, mine);
    ASSERT_TRUE(test::pumpUntil([&] { return result->done; }));
    EXPECT_EQ(result->value, std::optional<bool>(true));
}

} // namespace
} // namespace orvane
