/*
 * Covers both ways of letting go of a Firebase project: disconnecting the app, which keeps the
 * cloud project, and deleting the cloud project itself. Disconnecting touches a stored link
 * document and a binding in the project folder. Deleting first reads the project's state, then
 * asks the cloud API, clears liens if they block it, and falls back to gcloud when the API
 * refuses. The fixture supplies the store, the fake Google server and drive(), which runs a task
 * to its end. Routes and tools are set up before the call, and the recorded requests are examined
 * after it.
 */
#include "app/firebase/connect/firebase_project_setup_exception.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/integrations/integration_binding_helper.h"
#include "tests/firebase/firebase_connect_fixture.h"

namespace orvane::test {
namespace {

const QString kUnlinkPath = QStringLiteral("Projects/p1/FirebaseConfig/config");
const QString kCloudProject = QStringLiteral("/v1/projects/del-1");
// The refusal Google's API gives while a lien protects a project: status 400, with the lien named
// in the message.
const QByteArray kLienRefusal =
    R"({"error":{"code":400,"message":"A lien to prevent deletion was placed on the project.","status":"FAILED_PRECONDITION"}})";

class FirebaseUnlinkTest : public FirebaseConnectFixture {
protected:
    void bindGoogle()
    {
        drive(IntegrationBindingHelper::upsertBinding(IntegrationBindingModel("shop-1", QStringLiteral("Shop")), root()));
        // Makes sure the binding is really there, since a test for its removal would otherwise
        // pass without one.
        ASSERT_TRUE(IntegrationBindingHelper::readCacheSync(root()).forProvider("google").has_value());
    }
    // An active project is one that still has to be deleted, so the call goes on to the DELETE
    // request.
    void activeProject() { google.route("GET", kCloudProject, FakeGoogleServer::json(200, R"({"lifecycleState":"ACTIVE"})")); }
    // gcloud signed in on its own, deleting whatever it is asked to.
    void addGcloud(const QByteArray &deleteOutcome = "exit 0")
    {
        FakeTools::Behaviour behaviour;
        // The arguments are matched as one string. A request for a token succeeds, which is how
        // gcloud appears signed in, a project deletion runs the given outcome, and anything else
        // ends with 0 and no output.
        behaviour.script = "case \"$*\" in\n*print-access-token*) echo gtok; exit 0;;\n*projects*delete*) " +
                           deleteOutcome + ";;\nesac\n";
        tools.add("gcloud", behaviour);
    }
    FirebaseCliResult remove(const QString &id = QStringLiteral("del-1"))
    {
        return drive(FirebaseCliHelper::deleteGoogleCloudProject(id));
    }
};

TEST_F(FirebaseUnlinkTest, DisconnectKeepsWhichProjectItWasAndDropsTheBinding)
{
    store.put(kUnlinkPath, {{"uid", "config"}, {"projectId", "p1"}, {"firebaseProjectId", "shop-1"},
                            {"firebaseProjectName", "Shop"}, {"isConnected", true}, {"remoteConfigSeeded", true},
                            {"appIds", QVariantMap{{"android", "1:1:android:a"}}}});
    bindGoogle();
    drive(FirebaseProjectSetupHelper::disconnectFromApp("p1", root()));
    const std::optional<QVariantMap> link = store.read(kUnlinkPath);
    ASSERT_TRUE(link);
    // Only the connection ends. The project id, the seeded flag and the app ids stay in the link,
    // so it still tells which project the app belonged to.
    EXPECT_EQ(link->value("isConnected"), false);
    EXPECT_EQ(link->value("firebaseProjectId"), "shop-1");
    EXPECT_EQ(link->value("remoteConfigSeeded"), true);
    EXPECT_EQ(link->value("appIds").toMap().value("android"), "1:1:android:a");
    EXPECT_FALSE(IntegrationBindingHelper::readCacheSync(root()).forProvider("google").has_value());
    EXPECT_FALSE(drive(FirebaseProjectSetupHelper::isFirebaseConnected("p1")));
}

TEST_F(FirebaseUnlinkTest, DisconnectingANeverConnectedProjectWritesAnEmptyUnconnectedLink)
{
    // With no root there is no folder to hold a binding, and with no earlier link there is nothing
    // to keep. The document is written all the same, with empty names.
    drive(FirebaseProjectSetupHelper::disconnectFromApp("p1", std::nullopt));
    const std::optional<QVariantMap> link = store.read(kUnlinkPath);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->value("isConnected"), false);
    EXPECT_EQ(link->value("firebaseProjectId"), "");
    EXPECT_EQ(link->value("firebaseProjectName"), "");
}

TEST_F(FirebaseUnlinkTest, ARefusedDisconnectWriteThrowsAndKeepsTheBinding)
{
    bindGoogle();
    // The binding has to outlast a refused write. Otherwise the folder would lose it while the
    // stored link stayed as it was.
    store.store().faults().failNext(StoreOperation::Set, kUnlinkPath, StoreCode::PermissionDenied);
    try {
        drive(FirebaseProjectSetupHelper::disconnectFromApp("p1", root()));
        // Reached only if nothing was thrown; without this line a silent success would pass the
        // test.
        ADD_FAILURE() << "a refused write read as a disconnect";
    } catch (const FirebaseProjectSetupException &error) {
        EXPECT_EQ(error.message(), "Could not disconnect Firebase.");
    }
    EXPECT_TRUE(IntegrationBindingHelper::readCacheSync(root()).forProvider("google").has_value());
}

TEST_F(FirebaseUnlinkTest, AProjectAlreadyGoneOnTheFirstReadIsDeletedWithoutADelete)
{
    const struct {
        const char *name;
        int status;
        QByteArray body;
    } cases[] = {
        {"not found", 404, R"({"error":{"code":404,"status":"NOT_FOUND"}})"},
        {"pending", 200, R"({"lifecycleState":"DELETE_REQUESTED"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        google.route("GET", kCloudProject, FakeGoogleServer::json(c.status, c.body));
        EXPECT_EQ(remove().exitCode, 0);
        EXPECT_TRUE(google.requests("DELETE").isEmpty());
    }
}

TEST_F(FirebaseUnlinkTest, ALienIsListedOnceEachLienDeletedAndTheProjectDeletedOnceMore)
{
    activeProject();
    // The first DELETE meets the lien and the second goes through. The project is therefore
    // deleted again after its liens are gone, and the liens are listed once.
    google.routeSequence("DELETE", kCloudProject,
                         {FakeGoogleServer::json(400, kLienRefusal), FakeGoogleServer::json(200, R"({"done":true})")});
    // The names come in different shapes: liens/a1 is used as it is, b2 gets the liens/ prefix,
    // and the blank one is skipped.
    google.route("GET", "/v1/liens", FakeGoogleServer::json(200, R"({"liens":[{"name":"liens/a1"},{"name":"b2"},{"name":" "}]})"));
    google.route("DELETE", "/v1/liens/a1", FakeGoogleServer::json(200, "{}"));
    google.route("DELETE", "/v1/liens/b2", FakeGoogleServer::json(200, "{}"));
    EXPECT_EQ(remove().exitCode, 0);
    const QList<FakeRequest> listings = google.requests("GET", "/v1/liens");
    ASSERT_EQ(listings.size(), 1);
    EXPECT_EQ(listings[0].query, "parent=projects/del-1");
    EXPECT_EQ(google.requests("DELETE", "/v1/liens/a1").size(), 1);
    EXPECT_EQ(google.requests("DELETE", "/v1/liens/b2").size(), 1);
    EXPECT_EQ(google.requests("DELETE", kCloudProject).size(), 2);
    // Two for the project and two for the liens, so the blank name caused no request.
    EXPECT_EQ(google.requests("DELETE").size(), 4);
}

TEST_F(FirebaseUnlinkTest, ARefusedApiDeleteFallsBackToGcloudWhenItIsSignedIn)
{
    activeProject();
    google.route("DELETE", kCloudProject, FakeGoogleServer::json(403, R"({"error":{"code":403,"status":"PERMISSION_DENIED"}})"));
    // No gcloud exists yet, so there is no fallback and the HTTP status becomes the exit code.
    EXPECT_EQ(remove().exitCode, 403);

    addGcloud();
    EXPECT_EQ(remove().exitCode, 0);
    const QList<FakeTools::Call> runs = tools.calls("gcloud");
    ASSERT_FALSE(runs.isEmpty());
    // Just the last run is compared, since gcloud is asked for a token before it is told to
    // delete.
    EXPECT_EQ(runs.last().arguments, (QStringList{"projects", "delete", "del-1", "--quiet"}));

    // gcloud fails here, but its message says the project is already on its way out, which counts
    // as deleted.
    addGcloud("echo 'Project del-1 is scheduled for deletion' >&2; exit 1");
    EXPECT_EQ(remove().exitCode, 0);
}

TEST_F(FirebaseUnlinkTest, WithoutATokenOrGcloudTheUserIsAskedToSignIn)
{
    // With the credentials gone and no gcloud added, no token is left from either side. The call
    // ends before it contacts the server.
    FirebaseCliHelper::clearStoredCredentials();
    const FirebaseCliResult result = remove();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.stderrText, "Sign in to Firebase in Orvane, then try again.");
    EXPECT_TRUE(google.requests().isEmpty());

    // A blank id is turned down with its own message, ahead of the question of sign-in.
    const FirebaseCliResult blank = remove(QStringLiteral("  "));
    EXPECT_EQ(blank.stderrText, "Missing Firebase project ID.");
}

TEST_F(FirebaseUnlinkTest, DeletingTheLinkedProjectAsksForASignInAndSpeaksFriendlyText)
{
    // Here a blank id means there is nothing to delete: the call returns quietly, with no
    // exception and no request.
    drive(FirebaseProjectSetupHelper::deleteLinkedFirebaseProject(QStringLiteral(" ")));
    EXPECT_TRUE(google.requests().isEmpty());
    FirebaseCliHelper::clearStoredCredentials();
    try {
        drive(FirebaseProjectSetupHelper::deleteLinkedFirebaseProject(QStringLiteral("del-1")));
        // Guards against a call that returns normally, which the catch block alone would not
        // notice.
        ADD_FAILURE() << "deleted without a sign-in";
    } catch (const FirebaseProjectSetupException &error) {
        EXPECT_EQ(error.message(), "Sign in to Firebase in Orvane, then try again.");
    }
    EXPECT_TRUE(google.requests("DELETE").isEmpty());
}

} // namespace
} // namespace orvane::test
