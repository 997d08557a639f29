/*
 * Drives the full Firebase connect workflow with fake command-line tools, a loopback Google, an
 * in-memory store and virtual time, then checks what it leaves behind. The test class prepares a
 * signed-in, connectable project, and its connect() runs one attempt, recording the progress
 * reports and turning a setup failure into its message. The tests change one precondition at a
 * time, such as the stored link, the tools' answers or a project file, before they call connect().
 * They then compare reports, tool command lines, the link document and the files in the project
 * folder. Failure tests also check that the gate on the project is released.
 */
#include "app/firebase/connect/firebase_project_setup_exception.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/connect/firebase_project_setup_progress_gate.h"
#include "app/firebase/integrations/integration_identity_vault_helper.h"
#include "app/platform/backend/store_fault_hook.h"
#include "tests/ai/qstring_printer.h"
#include "tests/firebase/firebase_connect_fixture.h"
#include "tests/fixtures/log_capture.h"

#include <QPair>

namespace orvane {
namespace {

using Setup = FirebaseProjectSetupHelper;
using Gate = FirebaseProjectSetupProgressGate;

// The link document of "p1". Tests seed it, read it back and aim store faults at it, so it must be
// the path the workflow itself uses for the project uid that connect() passes.
const QString kLinkPath = QStringLiteral("Projects/p1/FirebaseConfig/config");

class FirebaseConnectWorkflowTest : public test::FirebaseConnectFixture {
protected:
    // The base constructor has already signed the user in and started the clock that
    // signedInRecord() reads. The starting state here is one where connecting succeeds, so each
    // test only has to break or replace what it is about.
    FirebaseConnectWorkflowTest()
    {
        addFirebase();
        addFlutterfire();
        writeFlutterApp();
        // The id the vault hands back is kept because the tests expect the same value in the
        // link's appIds and in the local bindings file.
        identityId =
            test::runTask(IntegrationIdentityVaultHelper::saveCredential(signedInRecord(), "u1", "google", {"email"}))
                .identityId;
    }

    // Runs one connect; the progress reports and whether the gate held the
    // project at each of them.
    QString connect(bool createNew, const QString &firebaseProjectId, const QString &displayName = "Shop")
    {
        // Cleared on each run, because some tests connect twice and look only at the latest run's
        // reports. The tools' call log is not cleared here.
        reports.clear();
        gateSeen.clear();
        try {
            drive(Setup::connectProject(
                createNew, displayName, firebaseProjectId, "p1",
                [this](const QString &message, double fraction) {
                    reports.append({message, fraction});
                    // Sampled inside the callback, since the gate is open again by the time
                    // connect() returns.
                    gateSeen.append(Gate::isActive("p1"));
                },
                "shop", root()));
        } catch (const FirebaseProjectSetupException &error) {
            // Only the workflow's own exception becomes a return value; any other type escapes and
            // fails the test.
            return error.message();
        }
        // An empty string means the connect succeeded.
        return QString();
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto &report : reports)
            out.append(report.first);
        return out;
    }
    QList<double> fractions() const
    {
        QList<double> out;
        for (const auto &report : reports)
            out.append(report.second);
        return out;
    }
    // One string per run of the fake firebase tool, its arguments joined by spaces, in call order.
    // The list covers the whole test, so a second connect() adds to the first one's entries.
    QStringList firebaseCommands() const
    {
        QStringList out;
        for (const test::FakeTools::Call &call : tools.calls("firebase"))
            out.append(call.arguments.join(' '));
        return out;
    }
    // Counts by substring: deploys("auth") counts the runs whose command line contains "deploy
    // --only auth".
    int deploys(const QString &what) const
    {
        return int(firebaseCommands().filter("deploy --only " + what).size());
    }
    void putLink(const QVariantMap &fields) { store.put(kLinkPath, fields); }
    // Leaves no token in either place: the vault gets a record with just a user email, and the
    // tools' configstore becomes an empty object.
    void signOut()
    {
        const Json tokenless{{"user", {{"email", "ann@example.com"}}}};
        test::runTask(IntegrationIdentityVaultHelper::saveCredential(tokenless, "u1", "google", {"email"}));
        FirebaseCliHelper::writeConfigstoreBlob(Json::object());
    }

    // Filled together with gateSeen, so entry i of both lists belongs to the same report.
    QList<QPair<QString, double>> reports;
    QList<bool> gateSeen;
    QString identityId;
};

TEST_F(FirebaseConnectWorkflowTest, AnExistingProjectConnectsEndToEnd)
{
    // A link that names another project and is not connected keeps this run off the short
    // reconnect path. Its "web" app id is there to show that existing appIds survive the save.
    putLink({{"firebaseProjectId", "old-1"}, {"isConnected", false}, {"appIds", QVariantMap{{"web", "1:web"}}}});
    EXPECT_EQ(connect(false, " shop-1 "), QString());

    EXPECT_EQ(messages(),
              (QStringList{"Starting Firebase setup…", "Verifying Firebase project…", "Linking FlutterFire…",
                           "Enabling sign-in providers…", "Finishing login on this device…", "Preparing Remote Config…",
                           "Deploying Remote Config…", "Saving connection prefs…", "Saving connection…",
                           "Firebase connected"}));
    EXPECT_EQ(fractions(), (QList<double>{0.05, 0.15, 0.42, 0.52, 0.56, 0.62, 0.78, 0.86, 0.92, 1.0}));
    // Ten reports, so ten samples, each taken while the gate held the project.
    EXPECT_EQ(gateSeen, QList<bool>(10, true));
    EXPECT_FALSE(Gate::isActive("p1"));

    const std::optional<QVariantMap> link = store.read(kLinkPath);
    ASSERT_TRUE(link);
    // QVariantMap keeps its keys sorted, so the expected list is alphabetical. Comparing all the
    // keys makes an unexpected extra field fail too.
    EXPECT_EQ(QStringList(link->keys()),
              (QStringList{"appIds", "firebaseProjectId", "firebaseProjectName", "isConnected", "projectId",
                           "remoteConfigSeeded", "uid", "updatedAt"}));
    EXPECT_EQ(link->value("firebaseProjectId"), "shop-1");
    EXPECT_EQ(link->value("firebaseProjectName"), "Shop");
    EXPECT_EQ(link->value("isConnected"), true);
    EXPECT_EQ(link->value("remoteConfigSeeded"), true);
    EXPECT_EQ(link->value("appIds").toMap(), (QVariantMap{{"identityId", identityId}, {"web", "1:web"}}));

    // The bindings file may appear after connect() has returned, so the test waits for it before
    // reading.
    ASSERT_TRUE(test::pumpUntil([&] { return QFileInfo::exists(file(".orvane/integrations.json")); }));
    const QByteArray bindings = read(".orvane/integrations.json");
    EXPECT_TRUE(bindings.endsWith("}\n"));
    // From here on this local hides the fixture's fake Google server of the same name.
    const Json google = readJson(".orvane/integrations.json")["bindings"]["google"];
    EXPECT_EQ(jsonText(google, "resourceId"), "shop-1");
    EXPECT_EQ(jsonText(google, "resourceName"), "Shop");
    EXPECT_EQ(jsonText(google, "identityId"), identityId);

    const Json firebase = readJson("firebase.json");
    EXPECT_TRUE(firebase.contains("auth"));
    EXPECT_EQ(firebase["remoteconfig"], (Json{{"template", "remoteconfig.template.json"}}));
    // The pubspec says 2.3.1+45; the template takes the part before the plus sign, 2.3.1.
    EXPECT_EQ(jsonText(readJson("remoteconfig.template.json")["parameterGroups"]["App Version"]["parameters"]
                           ["appVersionWeb"]["defaultValue"],
                       "value"),
              "2.3.1");
    EXPECT_EQ(read(".orvane/firebase-services.json"), "{\n  \"openSecurityRulesUntilAuth\": false\n}\n");
    // The fixture's main.dart held this call as "// orvane:firebase-off | init();" between the
    // markers. Connecting turns it into a live line with its two-space indent.
    EXPECT_TRUE(read("lib/main.dart").contains("\n  init();\n"));
    EXPECT_EQ(deploys("auth"), 1);
    EXPECT_EQ(deploys("remoteconfig"), 1);
}

TEST_F(FirebaseConnectWorkflowTest, ANewProjectIsCreatedAndAnExistingPrefsFileKept)
{
    // The unusual spacing matters: a file that was parsed and written again would no longer match
    // byte for byte.
    write(".orvane/firebase-services.json", "{ \"countryCode\" : \"DE\" }");
    const QString id = Setup::deriveFirebaseProjectId("Shop", "p1");
    google.route("GET", "/v1beta1/projects", test::FakeGoogleServer::json(200, QByteArray(R"({"results":[{"projectId":")") + id.toUtf8() + "\"}]}"));
    google.route("GET", "/v1beta1/projects/" + id, test::FakeGoogleServer::json(200, "{}"));
    EXPECT_EQ(connect(true, id), QString());
    EXPECT_EQ(messages().mid(0, 3),
              (QStringList{"Starting Firebase setup…", "Creating Firebase project…", "Waiting for project provisioning…"}));
    // Creating reports 0.12 and 0.28 where an existing project reports 0.15, which makes eleven
    // steps; from 0.42 on both paths are the same.
    EXPECT_EQ(fractions(), (QList<double>{0.05, 0.12, 0.28, 0.42, 0.52, 0.56, 0.62, 0.78, 0.86, 0.92, 1.0}));
    EXPECT_EQ(messages().last(), "Firebase connected");
    EXPECT_EQ(read(".orvane/firebase-services.json"), "{ \"countryCode\" : \"DE\" }");
    EXPECT_EQ(store.read(kLinkPath)->value("firebaseProjectId"), id);
    EXPECT_EQ(readJson(".firebaserc")["projects"]["default"], id.toStdString());
}

TEST_F(FirebaseConnectWorkflowTest, TheRecordedProjectReconnectsWithoutASignInCheck)
{
    putLink({{"firebaseProjectId", "shop-1"}, {"firebaseProjectName", "Shop Live"}, {"isConnected", true},
             {"remoteConfigSeeded", false}, {"appIds", QVariantMap{{"identityId", "old"}, {"ios", "1:ios"}}}});
    // " shop-1" matches the connected link once trimmed, which selects the short path. The blank
    // display name leaves the recorded "Shop Live" in place.
    EXPECT_EQ(connect(false, " shop-1", " "), QString());
    EXPECT_EQ(fractions(), (QList<double>{0.05, 0.12, 0.72, 1.0}));
    EXPECT_EQ(messages()[1], "Refreshing Firebase connection…");
    EXPECT_TRUE(firebaseCommands().filter("login:list").isEmpty());
    EXPECT_TRUE(tools.calls("flutterfire").isEmpty());
    const std::optional<QVariantMap> link = store.read(kLinkPath);
    EXPECT_EQ(link->value("firebaseProjectName"), "Shop Live");
    EXPECT_EQ(link->value("remoteConfigSeeded"), false);
    // The stale identity id is replaced by the vault's, while the "ios" entry is carried over.
    EXPECT_EQ(link->value("appIds").toMap(), (QVariantMap{{"identityId", identityId}, {"ios", "1:ios"}}));
    // FlutterFire did not run on this path, so the workflow itself wrote this file.
    EXPECT_EQ(readJson(".firebaserc")["projects"]["default"], "shop-1");

    // "Create new" never takes the short path, even for the linked id.
    EXPECT_FALSE(test::runTask(Setup::willReconnectOnly(true, "shop-1", "p1")));
    EXPECT_TRUE(test::runTask(Setup::willReconnectOnly(false, "shop-1 ", "p1")));
    EXPECT_EQ(connect(true, "shop-1"), QString());
    EXPECT_EQ(messages()[1], "Creating Firebase project…");
}

TEST_F(FirebaseConnectWorkflowTest, ATakenIdIsUsedWhenItIsOursElseDerivedUntilItGivesUp)
{
    // Google refuses every new id as in use; the command line cannot help.
    google.route("POST", "/v1/projects", test::FakeGoogleServer::json(500, R"({"error":{"message":"Project already in use"}})"));
    // The extra case branch comes first in the script, so creation fails while the other commands
    // keep their usual answers.
    addFirebase("*projects:create*) echo 'no' >&2; exit 1;;\n");
    // Taken, and readable on this account once asked: used as it is.
    google.routeSequence("GET", "/v1beta1/projects/shop-9",
                         {test::FakeGoogleServer::json(404, "{}"), test::FakeGoogleServer::json(200, "{}")});
    google.route("GET", "/v1beta1/projects", test::FakeGoogleServer::json(200, R"({"results":[{"projectId":"shop-9"}]})"));
    EXPECT_EQ(connect(true, "shop-9"), QString());
    EXPECT_EQ(firebaseCommands().filter("projects:create").size(), 1);
    EXPECT_EQ(store.read(kLinkPath)->value("firebaseProjectId"), "shop-9");

    // Taken elsewhere: two derived ids, then the end.
    EXPECT_EQ(connect(true, "someone-else-1"), "Could not create a unique Firebase project ID. Try again.");
    const QStringList creates = firebaseCommands().filter("projects:create");
    // The log still holds the first connect: entry 0 is shop-9, entry 1 someone-else-1, and
    // entries 2 and 3 are the ids derived from "p1-0" and "p1-1".
    ASSERT_EQ(creates.size(), 4);
    EXPECT_TRUE(creates[2].contains(Setup::deriveFirebaseProjectId("Shop", "p1-0")));
    EXPECT_TRUE(creates[3].contains(Setup::deriveFirebaseProjectId("Shop", "p1-1")));
    EXPECT_FALSE(Gate::isActive("p1"));
}

TEST_F(FirebaseConnectWorkflowTest, StillSignedOutAfterTheGraceEndsAtTheThirdStepWritingNothing)
{
    signOut();
    addFirebase("*login:list*) echo 'No authorized accounts'; exit 0;;\n");
    const qint64 start = clock.nowMs();
    EXPECT_EQ(connect(false, "shop-1"), "Sign in from the setup dialog, then try again.");
    // Measured on the virtual clock, which drive() moves forward, so the grace costs no real
    // waiting.
    EXPECT_GE(clock.nowMs() - start, 700);
    EXPECT_EQ(messages(), QStringList{"Starting Firebase setup…"});
    EXPECT_FALSE(store.read(kLinkPath));
    EXPECT_FALSE(QFileInfo::exists(file("firebase.json")));
    EXPECT_FALSE(Gate::isActive("p1"));
}

TEST_F(FirebaseConnectWorkflowTest, ARefusedLinkWriteFailsAndMirrorsNoBinding)
{
    // Denies just the next Set on the link document. The binding mirrors a saved link, so none may
    // exist after this failure.
    store.store().faults().failNext(StoreOperation::Set, kLinkPath, StoreCode::PermissionDenied);
    EXPECT_EQ(connect(false, "shop-1"), "Could not save the Firebase connection. Try again.");
    EXPECT_NE(messages().last(), "Firebase connected");
    EXPECT_FALSE(store.read(kLinkPath));
    EXPECT_FALSE(QFileInfo::exists(file(".orvane/integrations.json")));
    EXPECT_FALSE(Gate::isActive("p1"));
}

TEST_F(FirebaseConnectWorkflowTest, ASeededRemoteConfigIsNeitherCheckedNorDeployed)
{
    // The link names old-1 while shop-1 is requested, so the full workflow runs. With equal ids
    // the reconnect path would skip Remote Config whatever the flag said.
    putLink({{"firebaseProjectId", "old-1"}, {"isConnected", true}, {"remoteConfigSeeded", true}});
    EXPECT_EQ(connect(false, "shop-1"), QString());
    EXPECT_TRUE(messages().contains("Remote Config already initialized…"));
    EXPECT_TRUE(firebaseCommands().filter("remoteconfig").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file("remoteconfig.template.json")));
}

TEST_F(FirebaseConnectWorkflowTest, ABrokenFirebaseJsonIsNeverOverwritten)
{
    // Cut off after a key, so it cannot be parsed. The run must stop before the auth deploy and
    // before the link is saved, with the user's bytes untouched.
    write("firebase.json", "{ \"hosting\": ");
    EXPECT_EQ(connect(false, "shop-1"), "firebase.json is not valid JSON. Fix it, then tap Connect again.");
    EXPECT_EQ(read("firebase.json"), "{ \"hosting\": ");
    EXPECT_EQ(deploys("auth"), 0);
    EXPECT_FALSE(store.read(kLinkPath));
}

} // namespace
} // namespace orvane
