/*
 * Checks what BackendStart::choose does when the settings ask for a hosted back end. Without
 * firebaseApiKey it returns a number, tells a sentence and leaves the embedded clients in place;
 * with the key it returns nothing and the hosted clients take over. The choice lives in
 * process-wide state, so the fixture sets the settings before each test and puts everything back
 * after it.
 */
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/hosted/hosted_auth_client.h"
#include "app/platform/backend/hosted/hosted_file_store.h"
#include "app/platform/backend/hosted/hosted_remote_config_client.h"
#include "app/platform/embedded_auth_client.h"
#include "app/platform/remote_config_client.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/embedded_token_grant.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/shell/backend_start.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::runTask;

class BackendStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // firebaseApiKey stays unset here: one test relies on its absence, the other adds it
        // before calling choose.
        AppSettings::setOverride(QStringLiteral("backend"), QStringLiteral("hosted"));
        AppSettings::setOverride(QStringLiteral("firebaseProjectId"), QStringLiteral("team-project"));
        AppSettings::setOverride(QStringLiteral("googleDesktopOAuthClientId"), QStringLiteral("client.apps.example"));
        AppSettings::setOverride(QStringLiteral("storageBucket"), QStringLiteral("team-project.appspot.com"));
        AppSettings::setOverride(QStringLiteral("firebaseAppId"), QStringLiteral("1:123:web:abc"));
    }
    void TearDown() override
    {
        // Overrides, the chosen back end and the installed clients outlive a test object; left in
        // place, they would carry a hosted set-up into the next test of the process.
        AppSettings::clearOverrides();
        BackendStart::reset();
        BackendApp::reset();
        AuthClient::install(nullptr);
        RemoteConfigClient::install(nullptr);
        BackendApp::installFileStore(nullptr);
    }

    std::optional<int> choose()
    {
        // Sentences meant for the user are collected in told. An empty result lets the start go
        // on, a number stops it.
        return BackendStart::choose([this](const QString &sentence) { told.append(sentence); });
    }

    QStringList told;
};

TEST_F(BackendStartTest, AHostedSetUpWithoutItsKeyStopsTheStartWithTheSentenceAndOpensNoStore)
{
    EXPECT_EQ(choose(), 2);

    EXPECT_EQ(told, QStringList{QStringLiteral("The hosted back end needs the setting firebaseApiKey.")});
    EXPECT_FALSE(BackendApp::isHosted());
    EXPECT_FALSE(BackendApp::isInitialized());
    EXPECT_FALSE(BackendStart::hostedSettings());
    // The stopped start must not create the local document file either; this holds only if no file
    // was there before.
    EXPECT_FALSE(QFile::exists(EmbeddedDocumentStore::defaultFilePath()));
    // dynamic_cast on a pointer gives null for another type, so a non-null result proves which
    // client is installed.
    EXPECT_NE(dynamic_cast<EmbeddedAuthClient *>(&AuthClient::instance()), nullptr);
}

TEST_F(BackendStartTest, AHostedBackEndSignsInAtTheServiceAndAnswersNoFunctionInProcess)
{
    AppSettings::setOverride(QStringLiteral("firebaseApiKey"), QStringLiteral("key-1"));
    // Registered before the choice, so the checks below show that a hosted back end hides even a
    // function that exists.
    EmbeddedFunctions::registerFunction(QStringLiteral("backendStartProbe"),
                                        [](QVariantMap, QString) -> QCoro::Task<QVariantMap> { co_return {}; });
    // A store a test installed is still no back-end handle once hosted.
    BackendApp::installDocumentStore(EmbeddedDocumentStore::openInMemory());

    EXPECT_EQ(choose(), std::nullopt);

    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(BackendApp::isHosted());
    // Asserted, not just expected, because the next line reads through the result.
    ASSERT_TRUE(BackendStart::hostedSettings());
    EXPECT_EQ(BackendStart::hostedSettings()->projectId, QStringLiteral("team-project"));
    EXPECT_NE(dynamic_cast<HostedAuthClient *>(&AuthClient::instance()), nullptr);
    // Files and configuration come from the team's project too.
    EXPECT_NE(dynamic_cast<HostedFileStore *>(BackendApp::fileStore().get()), nullptr);
    EXPECT_NE(dynamic_cast<HostedRemoteConfigClient *>(RemoteConfigClient::instance().get()), nullptr);
    // Caught by hand so that the error code can be checked too, not only the type; ADD_FAILURE is
    // reached only if nothing was thrown.
    try {
        (void)BackendApp::backEndStore();
        ADD_FAILURE() << "a hosted back end has no back-end handle here";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.code(), StoreCode::FailedPrecondition);
    }
    EXPECT_FALSE(EmbeddedFunctions::has(QStringLiteral("backendStartProbe")));
    // invoke gives a task, and runTask passes on the exception that ends it.
    try {
        (void)runTask(EmbeddedFunctions::invoke(QStringLiteral("backendStartProbe"), {}));
        ADD_FAILURE() << "a hosted back end answers no function in process";
    } catch (const OrvaneCallableException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("not-found"));
        EXPECT_EQ(error.message(), QStringLiteral("backendStartProbe is not configured on this installation."));
    }
    EXPECT_FALSE(EmbeddedTokenGrant::ledgerIsEmbedded());
}

} // namespace
} // namespace orvane
