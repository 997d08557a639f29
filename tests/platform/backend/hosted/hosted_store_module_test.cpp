/*
 * Loads the hosted store module from a directory and runs the store it makes against a fake
 * Firestore server, then checks the error raised when the directory holds no module. Both tests
 * take their settings from one helper, which reads the host of a running fake server, so the
 * server has to be created before the store.
 */
#include "app/core/errors.h"
#include "app/platform/backend/hosted/hosted_store_module.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_firestore/fake_firestore_server.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeFirestoreServer;

HostedBackendSettings settingsFor(const FakeFirestoreServer &server)
{
    HostedBackendSettings settings;
    settings.projectId = FakeFirestoreServer::projectId;
    settings.firestoreHost = server.host();
    return settings;
}

TEST(HostedStoreModuleTest, TheModuleBesideTheProgramMakesAStoreThatAsksTheService)
{
    FakeFirestoreServer server;
    const std::shared_ptr<DocumentStore> store =
        HostedStoreModule::createDocumentStore(settingsFor(server), test::FakeAuthClient::signedIn(QStringLiteral("owner")),
                                               {QStringLiteral(ORVANE_PROGRAM_MODULE_DIR)});
    ASSERT_NE(store, nullptr);
    // ReadSource::Server is asked for, so the missing document must come back as a snapshot not
    // taken from the cache, with the last path segment as its id.
    const DocumentSnapshot missing = test::runTask(store->get(QStringLiteral("Docs/none"), ReadSource::Server));
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.isFromCache);
    EXPECT_EQ(missing.id, QStringLiteral("none"));
}

TEST(HostedStoreModuleTest, AModuleFoundNowhereFailsNamingWhereItWasLookedFor)
{
    FakeFirestoreServer server;
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    try {
        HostedStoreModule::createDocumentStore(settingsFor(server), {}, {empty.path()});
        FAIL() << "a store without its module";
    } catch (const OrvaneError &error) {
        EXPECT_EQ(error.kind(), OrvaneError::Kind::State);
        // The message goes on with the place searched, so its start and the directory are checked
        // apart.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("the hosted document store module could not be loaded (")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(empty.path())) << error.message().toStdString();
    }
}

} // namespace
} // namespace orvane
