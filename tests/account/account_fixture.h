#pragma once

#include "app/account/account_hooks.h"
#include "app/account/controller_account.h"
#include "app/account/download_helper.h"
#include "app/core/app_container.h"
#include "app/platform/app_settings.h"
#include "app/account/email_sender_helper.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/memory_secure_store.h"
#include "app/platform/name_resolver.h"
#include "app/platform/navigation_service.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/fixtures/test_root_navigator.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane::test {

// A signed-out machine: an in-memory store bound to the signed-in user, a local key-value store in a temp
// folder, a resolver that answers (online), the device clock as network time,
// no back-end function endpoints, and a mounted root navigator.
class AccountEnvironment : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<StoreFixture> store = std::make_unique<StoreFixture>();
    std::shared_ptr<FakeNameResolver> resolver = std::make_shared<FakeNameResolver>();
    std::unique_ptr<TestRootNavigator> root;

    void SetUp() override
    {
        // The program's own wiring: account writes pass the store's rules as
        // the signed-in user.
        BackendApp::installDocumentStore(store->shared()->boundTo(&BackendApp::signedInCaller), store->shared());
        appContainer().resetForTest();
        AppSettings::setOverride(QStringLiteral("networkTimeSources"), QStringLiteral(" "));
        AppSettings::setOverride(QStringLiteral("functionsBaseUrl"), QString());
        NameResolver::install(resolver);
        runTask(GetStorageHelper::instance().initAt(dir.filePath(QStringLiteral("boxes"))));
        DownloadHelper::instance().setDocumentsFolder(dir.filePath(QStringLiteral("documents")));
        AccountHooks::installed() = AccountHooks{};
        root = std::make_unique<TestRootNavigator>();
    }
    void TearDown() override
    {
        root.reset();
        runTask(GetStorageHelper::instance().flush());
        AuthClient::install(nullptr);
        NameResolver::install(nullptr);
        AppSettings::clearOverrides();
        AccountHooks::installed() = AccountHooks{};
        appContainer().resetForTest();
    }

    ControllerAccount &account() { return appContainer().read<ControllerAccount>(); }
    QWidget *screen() { return NavigationService::currentContext(); }
};

// Signed in at the authentication service as "u1" (Ada), with an in-memory
// secure store and no e-mail code left from another test.
class ProfileEnvironment : public AccountEnvironment {
protected:
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();
    std::shared_ptr<MemorySecureStore> secrets = std::make_shared<MemorySecureStore>();

    void SetUp() override
    {
        AccountEnvironment::SetUp();
        AuthClient::install(auth);
        SecureStore::install(secrets);
        EmailSenderHelper::forgetLastCode();
        auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
    }
    void TearDown() override
    {
        SecureStore::install(nullptr);
        AccountEnvironment::TearDown();
    }
};

} // namespace orvane::test
