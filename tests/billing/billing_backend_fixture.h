#pragma once

#include "app/account/controller_account.h"
#include "app/billing/controller_billing.h"
#include "app/core/app_container.h"
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/timestamp.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <atomic>

#include <gtest/gtest.h>

namespace orvane::test {

// The billing pages' back end for a test: the embedded store, the back
// end's functions on a loopback fake (every call answers ok, renewal stops
// as renewalAnswers says) and the fake clock.
class BillingBackendFixture : public ::testing::Test {
protected:
    BillingBackendFixture()
    {
        appContainer().resetForTest();
        NameResolver::install(resolver);
        BackendApp::installDocumentStore(store.shared()->boundTo(&BackendApp::signedInCaller), store.shared());
        AuthClient::install(auth);
        AppSettings::setOverride(QStringLiteral("functionsBaseUrl"), functions.url(QStringLiteral("/")).toString());
        functions.setHandler([this](const FakeRequest &request) {
            FakeResponse response;
            // No connection outlives the test's server.
            response.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
            const QString name = request.path.mid(1);
            response.body = name == QLatin1String("cancelSubscriptionRenewal") && !renewalAnswers
                                ? QByteArray(R"({"result": {"ok": false}})")
                                : QByteArray(R"({"result": {"ok": true}})");
            return response;
        });
    }
    ~BillingBackendFixture() override
    {
        // Each attach asks the back end to sync; its call ends before the server does.
        pumpUntil([&] { return callsOf(QStringLiteral("syncOrvaneSubscriptions")) >= watches; });
        appContainer().read<ControllerBilling>().cancelStreams();
        appContainer().read<ControllerAccount>().setUser(std::nullopt);
        AppSettings::clearOverrides();
        AuthClient::install(nullptr);
        NameResolver::install(nullptr);
        appContainer().resetForTest();
        BackendApp::reset();
    }

    void signIn(const QString &uid, UserRole role = UserRole::member, qint64 tokenBalance = 0)
    {
        auth->setUser(FakeAuthClient::sampleUser(uid));
        UserModel user;
        user.userProvider = UserProvider{uid, "Ada", QString("ada@example.com"), true, false, std::nullopt};
        user.userRole = role;
        user.tokenBalance = tokenBalance;
        appContainer().read<ControllerAccount>().setUser(user);
    }

    // A running hosting subscription of u1 that renews `renewInMs` from now.
    void subscription(const QString &id, bool cancelAtPeriodEnd, qint64 renewInMs = 86400000)
    {
        const QVariant now = QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(clock.nowMs()));
        const QVariant renew = QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(clock.nowMs() + renewInMs));
        store.put(QStringLiteral("Billing/commerce/Subscriptions/") + id,
                  {{"userUid", "u1"}, {"type", "hosting"}, {"status", "active"}, {"usdAmount", 9},
                   {"cancelAtPeriodEnd", cancelAtPeriodEnd}, {"renewDate", renew}, {"createdAt", now},
                   {"updatedAt", now}});
    }

    int callsOf(const QString &name) const
    {
        int count = 0;
        for (const FakeRequest &request : functions.requests())
            count += request.path == QLatin1Char('/') + name ? 1 : 0;
        return count;
    }

    ControllerBilling &billing() { return appContainer().read<ControllerBilling>(); }

    FakeClock clock;
    StoreFixture store;
    std::shared_ptr<FakeNameResolver> resolver = std::make_shared<FakeNameResolver>();
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();
    FakeHttpServer functions;
    std::atomic<bool> renewalAnswers = true;
    // Attaches of the controller to a user: each sends one sync.
    int watches = 0;
};

} // namespace orvane::test
